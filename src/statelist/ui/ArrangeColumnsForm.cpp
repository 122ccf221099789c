/*
 * Builds the arrange-columns dialog: a pair of lists of available and chosen traces, two check
 * boxes for the fixed columns, three range buttons with a From and a To cursor list, and OK and
 * Cancel. Fill copies the state list's layout into the widgets, and Arrangement reads them back as
 * a TStateListArrangement. Both look traces up by id and cursors by pointer in the document again,
 * so anything deleted while the dialog was open is left out. RangeClick keeps the cursor lists
 * enabled only for the cursor range.
 */
#include "statelist/ui/ArrangeColumnsForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/Document.h"
#include "widgets/ui/DesignScale.h"
#include "widgets/ui/ListPair.h"

namespace {

QString Latin1(const std::string& Text) {
  // Each byte becomes one character, and the explicit size keeps the whole string rather than
  // stopping at a zero byte.
  return QString::fromLatin1(Text.data(), static_cast<qsizetype>(Text.size()));
}

void FillCursors(QComboBox* Combo, const TCursorList& Cursors, const TCursor* Chosen) {
  Combo->clear();
  for (int i = 0; i < Cursors.Count(); ++i)
    Combo->addItem(Latin1(Cursors[i]->Name), QVariant::fromValue<void*>(Cursors[i]));
  // With no cursor given, the index is -1 and the combo shows no entry.
  Combo->setCurrentIndex(Chosen ? Cursors.IndexOf(Chosen) : -1);
}

// The chosen entry's cursor, provided it is still one of the page's.
TCursor* ChosenCursor(const QComboBox* Combo, const TCursorList& Cursors) {
  const int i = Combo->currentIndex();
  if (i < 0) return nullptr;
  // The pointer was stored at fill time and its cursor may have been deleted since, so it is only
  // compared against the page's list and never used before that check.
  auto* cursor = static_cast<TCursor*>(Combo->itemData(i).value<void*>());
  return Cursors.IndexOf(cursor) >= 0 ? cursor : nullptr;
}

}  // namespace

TArrangeColumnStateListForm::TArrangeColumnStateListForm(QWidget* Parent) : QDialog(Parent) {
  setModal(true);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowTitle("Arrange Columns");

  ColumnsGroupBox = new QGroupBox(" Columns ", this);
  Columns = new TListPair(ColumnsGroupBox);
  Columns->BackDoubleClickDisablesAdd = false;
  TimeColumnCheckBox = new QCheckBox("Time Column", ColumnsGroupBox);
  SampleColumnCheckBox = new QCheckBox("Sample# Column", ColumnsGroupBox);
  TimeColumnCheckBox->setChecked(true);
  SampleColumnCheckBox->setChecked(true);
  auto* checks = new QHBoxLayout;
  checks->addWidget(TimeColumnCheckBox);
  checks->addWidget(SampleColumnCheckBox);
  checks->addStretch();
  auto* columns = new QVBoxLayout(ColumnsGroupBox);
  columns->addWidget(Columns);
  columns->addLayout(checks);

  RangeGroupBox = new QGroupBox(" Range ", this);
  AllRadioButton = new QRadioButton("All", RangeGroupBox);
  SelectedRadioButton = new QRadioButton("Selected", RangeGroupBox);
  CursorRadioButton = new QRadioButton("From/To Cursor", RangeGroupBox);
  AllRadioButton->setChecked(true);
  FromCursorCombo = new QComboBox(RangeGroupBox);
  ToCursorCombo = new QComboBox(RangeGroupBox);
  // 110 design pixels, scaled for this widget in the same way as the list's column widths.
  for (QComboBox* c : {FromCursorCombo, ToCursorCombo}) c->setMinimumWidth(DesignPx(110, c));
  auto* range = new QHBoxLayout(RangeGroupBox);
  for (QWidget* w : std::initializer_list<QWidget*>{AllRadioButton, SelectedRadioButton, CursorRadioButton,
                                                    FromCursorCombo, ToCursorCombo})
    range->addWidget(w);
  range->addStretch();
  for (QRadioButton* r : {AllRadioButton, SelectedRadioButton, CursorRadioButton})
    connect(r, &QRadioButton::clicked, this, &TArrangeColumnStateListForm::RangeClick);

  OKBtn = new QPushButton("OK", this);
  CancelBtn = new QPushButton("Cancel", this);
  OKBtn->setDefault(true);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ColumnsGroupBox);
  layout->addWidget(RangeGroupBox);
  layout->addLayout(buttons);
  // The dialog takes its contents' size and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TArrangeColumnStateListForm::Fill(const TDocument& Doc) {
  const TStateList& list = Doc.StateList;
  Columns->Clear();
  for (int i = 0; i < Doc.Traces.Count(); ++i) Columns->AddAvailable(Doc.Traces[i]->Data->Name, Doc.Traces[i]->Id);
  // Outside the cursor range both lists start empty, even when the state list still holds cursors.
  const bool cursors = list.RangeMode == rmCursors;
  FillCursors(FromCursorCombo, Doc.Cursors, cursors ? list.FromCursor : nullptr);
  FillCursors(ToCursorCombo, Doc.Cursors, cursors ? list.ToCursor : nullptr);
  SampleColumnCheckBox->setChecked(list.SampleNumberColumnVisible);
  TimeColumnCheckBox->setChecked(list.TimeColumnVisible);
  (list.RangeMode == rmSelected ? SelectedRadioButton : cursors ? CursorRadioButton : AllRadioButton)
      ->setChecked(true);
  // A column whose trace is gone has nothing to choose.
  for (const auto& c : list.Columns)
    if (c->ColumnKind == ckTrace && Doc.Traces.TraceById(c->TraceId)) Columns->Choose(c->TraceId);
}

TStateListArrangement TArrangeColumnStateListForm::Arrangement(const TDocument& Doc) const {
  TStateListArrangement a;
  // Chosen gives ids in column order, and an id whose trace is gone is skipped.
  for (uint32_t id : Columns->Chosen())
    if (TWaveForm* t = Doc.Traces.TraceById(id)) a.Traces.push_back(t);
  a.SampleNumberColumnVisible = SampleColumnCheckBox->isChecked();
  a.TimeColumnVisible = TimeColumnCheckBox->isChecked();
  a.RangeMode = SelectedRadioButton->isChecked() ? rmSelected : CursorRadioButton->isChecked() ? rmCursors : rmAll;
  // Cursors are handed back only for the cursor range and stay null otherwise.
  if (a.RangeMode == rmCursors) {
    a.FromCursor = ChosenCursor(FromCursorCombo, Doc.Cursors);
    a.ToCursor = ChosenCursor(ToCursorCombo, Doc.Cursors);
  }
  return a;
}

void TArrangeColumnStateListForm::showEvent(QShowEvent* Event) {
  // Fill checks the range buttons with setChecked, which does not emit clicked, so the cursor
  // lists' enabled state is set here before the dialog appears.
  RangeClick();
  QDialog::showEvent(Event);
}

void TArrangeColumnStateListForm::RangeClick() {
  const bool cursors = CursorRadioButton->isChecked();
  FromCursorCombo->setEnabled(cursors);
  ToCursorCombo->setEnabled(cursors);
}
