/*
 * Builds the two modal measurement dialogs and the cursor combos they share. Each combo entry
 * stores its TCursor pointer as a void* in the item data. ComboCursor reads the choice back by
 * casting that pointer, and SelectComboCursor finds an entry by comparing pointers. A caller fills
 * a dialog from the document, may then preselect entries, runs it, and reads back the cursors and,
 * for the value dialog, the base as a measure kind. Fill has to come before any preselection,
 * because it clears the combos and resets the choice.
 */
#include "measure/ui/MeasurementDialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/Document.h"
#include "widgets/ui/DesignScale.h"
#include "widgets/ui/ListPair.h"

namespace {

// Converts by byte count, so every byte of the name becomes one Latin-1 character.
QString Latin1(const std::string& Text) {
  return QString::fromLatin1(Text.data(), static_cast<qsizetype>(Text.size()));
}

// OK (the default button) and Cancel at the bottom right.
QHBoxLayout* ButtonRow(QDialog* Dialog, QPushButton*& OK, QPushButton*& Cancel) {
  // Both buttons are parented to the dialog; the out parameters let the dialog keep them in its
  // own fields.
  OK = new QPushButton("OK", Dialog);
  Cancel = new QPushButton("Cancel", Dialog);
  // As the default button, OK is what Enter presses.
  OK->setDefault(true);
  QObject::connect(OK, &QPushButton::clicked, Dialog, &QDialog::accept);
  QObject::connect(Cancel, &QPushButton::clicked, Dialog, &QDialog::reject);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(OK);
  row->addWidget(Cancel);
  return row;
}

void SetUpDialog(QDialog* Dialog, const QString& Caption) {
  Dialog->setModal(true);
  Dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  Dialog->setWindowTitle(Caption);
}

QComboBox* NewCursorCombo(QWidget* Parent) {
  auto* combo = new QComboBox(Parent);
  combo->setMinimumWidth(DesignPx(140, combo));
  return combo;
}

}  // namespace

void FillCursorCombo(QComboBox* Combo, TDocument& Doc) {
  Combo->clear();
  for (int i = 0; i < Doc.Cursors.Count(); ++i)
    Combo->addItem(Latin1(Doc.Cursors[i]->Name), QVariant::fromValue<void*>(Doc.Cursors[i]));
  // The marker always comes last, so a filled combo holds the page's cursor count plus one entries
  // and is never empty.
  Combo->addItem(Latin1(Doc.MarkerCursor.Name), QVariant::fromValue<void*>(&Doc.MarkerCursor));
  // Index 0 is the first page cursor, or the marker when the page has no cursors.
  Combo->setCurrentIndex(0);
}

TCursor* ComboCursor(const QComboBox* Combo) {
  const int i = Combo->currentIndex();
  // Index -1, left when SelectComboCursor found nothing, yields a null cursor, which the callers
  // take as no choice.
  return i < 0 ? nullptr : static_cast<TCursor*>(Combo->itemData(i).value<void*>());
}

void SelectComboCursor(QComboBox* Combo, const TCursor* Cursor) {
  int found = -1;
  // A null Cursor or no match leaves found at -1, and setCurrentIndex(-1) then clears the choice.
  for (int i = 0; Cursor && i < Combo->count() && found < 0; ++i)
    if (Combo->itemData(i).value<void*>() == Cursor) found = i;
  Combo->setCurrentIndex(found);
}

// ---------------------------------------------------------------------------

TTimeIntervalForm::TTimeIntervalForm(QWidget* Parent) : QDialog(Parent) {
  SetUpDialog(this, "Time Interval Measutement");
  FromCombo = NewCursorCombo(this);
  ToCombo = NewCursorCombo(this);
  auto* form = new QFormLayout;
  form->addRow("From", FromCombo);
  form->addRow("To", ToCombo);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(ButtonRow(this, OKBtn, CancelBtn));
  // The dialog takes the layout's size and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TTimeIntervalForm::Fill(TDocument& Doc) {
  FillCursorCombo(FromCombo, Doc);
  FillCursorCombo(ToCombo, Doc);
  // With only the marker, min(1, 0) is 0, so both combos show the marker, which the list view
  // turns into a cursor time.
  ToCombo->setCurrentIndex(std::min(1, ToCombo->count() - 1));
}

// ---------------------------------------------------------------------------

TValueAtForm::TValueAtForm(QWidget* Parent) : QDialog(Parent) {
  SetUpDialog(this, "Value At Measurement");
  CursorCombo = NewCursorCombo(this);
  BaseCombo = new QComboBox(this);
  // The order matters: Kind maps entry i to mkValueHex + i, so Decimal at index 1 gives mkValueHex
  // + 1.
  BaseCombo->addItems({"Hexadecimal", "Decimal", "Binary"});
  BaseCombo->setCurrentIndex(0);
  Signals = new TListPair(this);

  auto* form = new QFormLayout;
  form->addRow("Cursor", CursorCombo);
  form->addRow("Base", BaseCombo);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(Signals, 1);
  layout->addLayout(ButtonRow(this, OKBtn, CancelBtn));
  // Fixed width, free to grow downwards for long signal lists.
  setFixedWidth(sizeHint().width());
  setMinimumHeight(sizeHint().height());
}

void TValueAtForm::Fill(TDocument& Doc) {
  FillCursorCombo(CursorCombo, Doc);
  Signals->Clear();
  for (int i = 0; i < Doc.Traces.Count(); ++i) {
    const TWaveForm* t = Doc.Traces[i];
    // Signals are listed by Id, and the chosen ids are mapped back to traces after the dialog
    // closes.
    if (!t->IsBus()) Signals->AddAvailable(t->Data->Name, t->Id);
  }
}

uint8_t TValueAtForm::Kind() const {
  // An unset index (-1) is clamped to 0 and reads as hexadecimal.
  return static_cast<uint8_t>(mkValueHex + std::max(0, BaseCombo->currentIndex()));
}

void TValueAtForm::SetKind(uint8_t Kind) {
  // A kind outside the value range leaves the base at its previous choice.
  if (Kind >= mkValueHex && Kind <= mkValueBin) BaseCombo->setCurrentIndex(Kind - mkValueHex);
}
