/*
 * Builds a resizable modal check list with OK and Cancel. Fill rebuilds the entries from the trace
 * list, one per trace, ticked when it is visible. Ticks reads them back in the same order, so
 * entry i still matches trace i.
 */
#include "view/ui/VisibilityForm.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/WaveFormList.h"
#include "widgets/ui/DesignScale.h"

TSignalBusVisibilityForm::TSignalBusVisibilityForm(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle("Signal/Bus Visibility");
  setModal(true);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setSizeGripEnabled(true);  // long trace lists want a taller window

  SignalBusCheckListBox = new QListWidget(this);
  OKBtn = new QPushButton("OK", this);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton("Cancel", this);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(SignalBusCheckListBox, 1);
  layout->addLayout(buttons);
  // The starting size is in design pixels and grows with the dialog font.
  resize(DesignPx(QSize(260, 320), this));

  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TSignalBusVisibilityForm::Fill(const TWaveFormList& Traces) {
  // Clearing first keeps the entries one-to-one with the traces when the form is filled again.
  SignalBusCheckListBox->clear();
  for (int i = 0; i < Traces.Count(); ++i) {
    const TWaveForm* trace = Traces[i];
    const std::string& name = trace->Data->Name;
    auto* item = new QListWidgetItem(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())),
                                     SignalBusCheckListBox);
    // Without ItemIsEditable an entry can be ticked but not renamed.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(trace->Visible ? Qt::Checked : Qt::Unchecked);
  }
  // The first row becomes current so the keyboard starts there; an empty list has no row to
  // select.
  if (SignalBusCheckListBox->count() > 0) SignalBusCheckListBox->setCurrentRow(0);
}

std::vector<bool> TSignalBusVisibilityForm::Ticks() const {
  std::vector<bool> ticks;
  ticks.reserve(static_cast<size_t>(SignalBusCheckListBox->count()));
  for (int i = 0; i < SignalBusCheckListBox->count(); ++i)
    ticks.push_back(SignalBusCheckListBox->item(i)->checkState() == Qt::Checked);
  return ticks;
}
