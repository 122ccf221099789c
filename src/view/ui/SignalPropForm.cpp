/*
 * Builds a modal dialog with a name field, a colour combo and a list of sixteen channels plus "Not
 * Connected". Preset fills it from a signal, and the getters read the answers back, mapping any
 * out-of-range channel to the last entry.
 */
#include "view/ui/SignalPropForm.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/WaveForm.h"
#include "widgets/ui/ColorCombo.h"

namespace {
constexpr int NotConnected = 16;  // the entry after the sixteen channels
}

TSignalPropForm::TSignalPropForm(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle("Signal Properties");
  setModal(true);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  NameEdit = new QLineEdit(this);
  ColorComboBox = new TColorCombo(this);
  ChannelComboBox = new QComboBox(this);
  // Channel i sits on connector pin i + 2; the one-digit names are padded so
  // the pins line up in the list.
  for (int i = 0; i < NotConnected; ++i)
    ChannelComboBox->addItem(QString("Ch%1%2(Pin%3)").arg(i).arg(i < 10 ? "   " : " ").arg(i + 2));
  ChannelComboBox->addItem("Not Connected");
  OKBtn = new QPushButton("OK", this);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton("Cancel", this);

  auto* form = new QFormLayout;
  form->addRow("Name", NameEdit);
  form->addRow("Color", ColorComboBox);
  form->addRow("Channel", ChannelComboBox);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  // The dialog takes its layout's size hint and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TSignalPropForm::Preset(const TWaveForm& Signal) {
  const std::string& name = Signal.Data->Name;
  // Names are Latin-1 bytes, read here as Latin-1 and written back by Name with toLatin1, so a
  // stored name comes back byte for byte.
  NameEdit->setText(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
  ColorComboBox->SetColor(Signal.LineColor);
  const int channel = Signal.Data->Channel;
  // Channel 5 selects entry 5; channel -1 or 20 selects entry 16, Not Connected.
  ChannelComboBox->setCurrentIndex(channel >= 0 && channel < NotConnected ? channel : NotConnected);
}

std::string TSignalPropForm::Name() const { return NameEdit->text().toLatin1().toStdString(); }

TColor TSignalPropForm::Color() const { return ColorComboBox->Color(); }

int TSignalPropForm::Channel() const {
  // currentIndex is -1 when nothing is selected, and that also comes back as Not Connected.
  const int i = ChannelComboBox->currentIndex();
  return i >= 0 && i < NotConnected ? i : NotConnected;
}
