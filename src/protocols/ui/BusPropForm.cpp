/*
 * Implements the dialog's controls in Qt. QComboBox and QListWidget are adapted as TTraceItems and
 * TProtocolItems. Fixed frames serve the known protocols, and one frame builds a control for each
 * declared parameter. TBusPropForm lays everything out and answers the TBusDialog calls. Items
 * carry traces or registry entries as untyped pointers in their item data, and text crosses
 * between bytes and Qt as Latin-1. Each frame is a page of one QStackedWidget, so bringing a frame
 * to the front switches the page. Changes the code makes to the protocol controls run under
 * QSignalBlocker, so only the user's own choices reach ProtocolSelectBoxClick.
 */
#include "protocols/ui/BusPropForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <utility>

#include "widgets/ui/ListPair.h"
#include "widgets/ui/MessageBoxes.h"
#include "model/WaveFormList.h"
#include "protocols/Protocol.h"
#include "widgets/ui/ColorCombo.h"
#include "widgets/ui/DesignScale.h"

namespace {

// Names are bytes; the controls show them as Latin-1.
QString Latin1(const std::string& Text) {
  // Each byte 0..255 becomes one character, and Bytes turns it back, so names survive the round
  // trip unchanged.
  return QString::fromLatin1(Text.data(), static_cast<qsizetype>(Text.size()));
}

std::string Bytes(const QString& Text) { return Text.toLatin1().toStdString(); }

// The pointer is stored as is, without ownership. Carried casts it back, so it must be read as the
// type that was stored.
QVariant Carry(void* Object) { return QVariant::fromValue<void*>(Object); }

template <class T>
T* Carried(const QVariant& Data) {
  return static_cast<T*>(Data.value<void*>());
}

bool InRange(int Index, int Count) { return Index >= 0 && Index < Count; }

// Adding to an empty combo box makes the new item current; the items keep
// whatever choice they had, as a list does.
void AddKeepingChoice(QComboBox* Combo, int Index, const QString& Text, const QVariant& Data) {
  // For example, with item 2 current, an insert at 1 keeps the same item by moving to 3. On an
  // empty combo box, keep is -1 and Qt makes the new item current; want stays -1, so the selection
  // is cleared again.
  const int keep = Combo->currentIndex();
  Combo->insertItem(Index, Text, Data);
  const int want = keep >= Index ? keep + 1 : keep;
  if (Combo->currentIndex() != want) Combo->setCurrentIndex(want);
}

void SwapComboItems(QComboBox* Combo, int A, int B) {
  // Only text and data are swapped, and the current index stays on its position, so the choice
  // does not follow the item.
  const QString text = Combo->itemText(A);
  const QVariant data = Combo->itemData(A);
  Combo->setItemText(A, Combo->itemText(B));
  Combo->setItemData(A, Combo->itemData(B));
  Combo->setItemText(B, text);
  Combo->setItemData(B, data);
}

// An editable combo box shows a listed value as that item and anything else
// as typed text.
void SetComboText(QComboBox* Combo, const std::string& Text) {
  // setCurrentIndex(-1) clears the edit text, so the typed text is written after it.
  const int i = Combo->findText(Latin1(Text), Qt::MatchExactly);
  Combo->setCurrentIndex(i);
  if (i < 0) Combo->setEditText(Latin1(Text));
}

QComboBox* EditableCombo(QWidget* Parent, const QStringList& Items, const QString& Text) {
  auto* combo = new QComboBox(Parent);
  combo->setEditable(true);
  // Return confirms the dialog; it does not add what was typed to the list.
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->addItems(Items);
  // A default that is not among the items leaves index -1, with nothing selected.
  combo->setCurrentIndex(combo->findText(Text));
  return combo;
}

// Each frame is a page of the dialog's panel; the front one is the current page.
void RaisePage(QWidget* Frame) {
  // A frame outside a stacked widget is left as it is.
  if (auto* stack = qobject_cast<QStackedWidget*>(Frame->parentWidget())) stack->setCurrentWidget(Frame);
}

TTraceComboBox* LineCombo(QWidget* Parent, const char* Name) {
  auto* combo = new TTraceComboBox(Parent);
  combo->setObjectName(Name);
  combo->setMinimumWidth(DesignPx(140, combo));
  return combo;
}

}  // namespace

// ---------------------------------------------------------------------------

TTraceComboBox::TTraceComboBox(QWidget* Parent) : QComboBox(Parent) {}

void TTraceComboBox::Clear() { clear(); }

// The flag argument is not used. Appending keeps the combo box's choice, so the first signal added
// does not become the selected line.
void TTraceComboBox::AddItem(const std::string& Text, TWaveForm* Object, bool) {
  AddKeepingChoice(this, count(), Latin1(Text), Carry(Object));
}

int TTraceComboBox::Count() const { return count(); }

TWaveForm* TTraceComboBox::ItemObject(int Index) const { return Carried<TWaveForm>(itemData(Index)); }

int TTraceComboBox::ItemIndex() const { return currentIndex(); }

// The lines are picked from the list only: a text selects its item, or none.
void TTraceComboBox::SetText(const std::string& Text) {
  // Empty or unlisted text both give -1, with no line chosen.
  setCurrentIndex(Text.empty() ? -1 : findText(Latin1(Text), Qt::MatchExactly));
}

std::string TTraceComboBox::ItemText(int Index) const { return Bytes(itemText(Index)); }

// An index out of range, such as a trace not in the list, clears the choice.
void TTraceComboBox::SetItemIndex(int Index) { setCurrentIndex(InRange(Index, count()) ? Index : -1); }

// Removing the current item would make Qt choose another. Here the choice is dropped instead.
void TTraceComboBox::DeleteItem(int Index) {
  const bool chosen = currentIndex() == Index;
  removeItem(Index);
  if (chosen) setCurrentIndex(-1);  // the combo box would choose a neighbour
}

void TTraceComboBox::ExchangeItems(int A, int B) { SwapComboItems(this, A, B); }

// ---------------------------------------------------------------------------

void TTraceListItems::Clear() {
  // The list's signals are blocked, so changes the dialog makes itself emit no selection change.
  const QSignalBlocker quiet(List);
  List->clear();
}

void TTraceListItems::AddItem(const std::string& Text, TWaveForm* Object, bool) {
  const QSignalBlocker quiet(List);
  auto* item = new QListWidgetItem(Latin1(Text));
  item->setData(Qt::UserRole, Carry(Object));
  List->addItem(item);
}

int TTraceListItems::Count() const { return List->count(); }

TWaveForm* TTraceListItems::ItemObject(int Index) const {
  return Carried<TWaveForm>(List->item(Index)->data(Qt::UserRole));
}

int TTraceListItems::ItemIndex() const { return ChosenRow(List); }

// A list box takes no text, so this does nothing.
void TTraceListItems::SetText(const std::string&) {}

std::string TTraceListItems::ItemText(int Index) const { return Bytes(List->item(Index)->text()); }

void TTraceListItems::SetItemIndex(int Index) {
  const QSignalBlocker quiet(List);
  Choose(InRange(Index, List->count()) ? Index : -1);
}

void TTraceListItems::DeleteItem(int Index) {
  const QSignalBlocker quiet(List);
  const int chosen = ChosenRow(List);
  delete List->takeItem(Index);
  // The list would pass the choice on to a neighbour; it goes with the item.
  Choose(chosen == Index ? -1 : chosen > Index ? chosen - 1 : chosen);
}

void TTraceListItems::ExchangeItems(int A, int B) { ExchangeListItems(List, A, B); }

// A negative index clears both the current item and the selection, so ItemIndex then reads no
// choice.
void TTraceListItems::Choose(int Index) {
  if (Index >= 0) {
    List->setCurrentRow(Index);
  } else {
    List->setCurrentItem(nullptr);
    List->clearSelection();
  }
}

// ---------------------------------------------------------------------------

TProtocolComboBox::TProtocolComboBox(QWidget* Parent) : QComboBox(Parent) {}

void TProtocolComboBox::Clear() {
  const QSignalBlocker quiet(this);
  clear();
}

void TProtocolComboBox::AddItem(const std::string& Text, TProtocol* Object) {
  const QSignalBlocker quiet(this);
  AddKeepingChoice(this, count(), Latin1(Text), Carry(Object));
}

int TProtocolComboBox::Count() const { return count(); }

std::string TProtocolComboBox::ItemText(int Index) const { return Bytes(itemText(Index)); }

TProtocol* TProtocolComboBox::ItemObject(int Index) const { return Carried<TProtocol>(itemData(Index)); }

int TProtocolComboBox::ItemIndex() const { return currentIndex(); }

void TProtocolComboBox::SetItemIndex(int Index) {
  const QSignalBlocker quiet(this);
  setCurrentIndex(InRange(Index, count()) ? Index : -1);
}

// ---------------------------------------------------------------------------

TProtocolListBox::TProtocolListBox(QWidget* Parent) : QListWidget(Parent) {
  // One registry entry at a time, and item captions cannot be edited.
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void TProtocolListBox::Clear() {
  const QSignalBlocker quiet(this);
  clear();
}

void TProtocolListBox::AddItem(const std::string& Text, TProtocol* Object) {
  const QSignalBlocker quiet(this);
  auto* item = new QListWidgetItem(Latin1(Text));
  item->setData(Qt::UserRole, Carry(Object));
  addItem(item);
}

int TProtocolListBox::Count() const { return count(); }

std::string TProtocolListBox::ItemText(int Index) const { return Bytes(item(Index)->text()); }

TProtocol* TProtocolListBox::ItemObject(int Index) const { return Carried<TProtocol>(item(Index)->data(Qt::UserRole)); }

int TProtocolListBox::ItemIndex() const { return ChosenRow(this); }

void TProtocolListBox::SetItemIndex(int Index) {
  const QSignalBlocker quiet(this);
  if (InRange(Index, count())) {
    setCurrentRow(Index);
  } else {
    setCurrentItem(nullptr);
    clearSelection();
  }
}

// ---------------------------------------------------------------------------

TGroupSettingsFrame::TGroupSettingsFrame(QWidget* Parent) : QWidget(Parent) {
  FProtocolList = new TProtocolListBox(this);
  FProtocolList->setObjectName("ProtocolList");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FProtocolList);
  // The handler refills the list, so it gets the row, never the item.
  connect(FProtocolList, &QListWidget::itemClicked, this, [this](QListWidgetItem* Item) {
    // A row of -1, or no handler set, is ignored.
    const int row = FProtocolList->row(Item);
    if (ListClick && row >= 0) ListClick(row);
  });
}

void TGroupSettingsFrame::BringToFront() { RaisePage(this); }

TFourLineSettingsFrame::TFourLineSettingsFrame(QWidget* Parent) : QWidget(Parent) {
  auto* layout = new QGridLayout(this);
  int row = 0;
  // Adds one labelled line combo box per row. The label is its buddy, so the label's shortcut
  // focuses the combo box.
  auto line = [&](const char* Name, const char* ComboName, QLabel*& Label, TTraceComboBox*& Combo) {
    Label = new QLabel(Name, this);
    Combo = LineCombo(this, ComboName);
    Label->setBuddy(Combo);
    layout->addWidget(Label, row, 0);
    layout->addWidget(Combo, row, 1);
    ++row;
  };
  line("CLK", "CLKCombo", CLKLabel, FCLKCombo);
  line("DI", "DICombo", DILabel, FDICombo);
  line("DO", "DOCombo", DOLabel, FDOCombo);
  line("CS", "CSCombo", CSLabel, FCSCombo);
  // The empty row under the last line and the third column take the spare room, so the controls
  // stay packed at the top left.
  layout->setRowStretch(row, 1);
  layout->setColumnStretch(2, 1);
}

void TFourLineSettingsFrame::BringToFront() { RaisePage(this); }

// Names other than the four lines give none, as the base frame does.
TTraceItems* TFourLineSettingsFrame::Lines(const std::string& Name) {
  if (Name == "CLK") return FCLKCombo;
  if (Name == "DI") return FDICombo;
  if (Name == "DO") return FDOCombo;
  if (Name == "CS") return FCSCombo;
  return nullptr;
}

TI2CSettingsFrame::TI2CSettingsFrame(QWidget* Parent) : QWidget(Parent) {
  SCLLabel = new QLabel("SCL", this);
  SDALabel = new QLabel("SDA", this);
  FSCLCombo = LineCombo(this, "SCLCombo");
  FSDACombo = LineCombo(this, "SDACombo");
  SCLLabel->setBuddy(FSCLCombo);
  SDALabel->setBuddy(FSDACombo);
  auto* layout = new QGridLayout(this);
  layout->addWidget(SCLLabel, 0, 0);
  layout->addWidget(FSCLCombo, 0, 1);
  layout->addWidget(SDALabel, 1, 0);
  layout->addWidget(FSDACombo, 1, 1);
  layout->setRowStretch(2, 1);
  layout->setColumnStretch(2, 1);
}

void TI2CSettingsFrame::BringToFront() { RaisePage(this); }

TTraceItems* TI2CSettingsFrame::Lines(const std::string& Name) {
  if (Name == "SCL") return FSCLCombo;
  if (Name == "SDA") return FSDACombo;
  return nullptr;
}

TSerialSettingsFrame::TSerialSettingsFrame(QWidget* Parent) : QWidget(Parent) {
  FRxDCombo = LineCombo(this, "RxDCombo");
  // Baud rate, data bits and stop bits are editable, so a value outside the list can be typed.
  // Parity is fixed to its list.
  BaudRateCombo = EditableCombo(this,
                                {"115200", "57600", "38400", "19200", "14400", "9600", "7200", "4800", "2400", "1800",
                                 "1200", "600", "300", "150", "134", "110", "75"},
                                "9600");
  DataBitsCombo = EditableCombo(this, {"8", "7", "6", "5", "4"}, "8");
  StopBitsCombo = EditableCombo(this, {"1", "2"}, "1");
  ParityCombo = new QComboBox(this);
  ParityCombo->addItems({"None", "Odd", "Even", "Mark", "Space", "Ignore"});
  ParityCombo->setCurrentIndex(0);
  BaudRateCombo->setObjectName("BaudRateCombo");
  DataBitsCombo->setObjectName("DataBitsCombo");
  StopBitsCombo->setObjectName("StopBitsCombo");
  ParityCombo->setObjectName("ParityCombo");
  LSBFirstRadio = new QRadioButton("LSB First", this);
  MSBFirstRadio = new QRadioButton("MSB First", this);
  LSBFirstRadio->setChecked(true);

  auto* layout = new QGridLayout(this);
  int row = 0;
  auto field = [&](const char* Caption, QLabel*& Label, QWidget* Control) {
    Label = new QLabel(Caption, this);
    Label->setBuddy(Control);
    layout->addWidget(Label, row, 0);
    layout->addWidget(Control, row, 1);
    ++row;
  };
  field("Signal", RxDLabel, FRxDCombo);
  field("Baud Rate", BaudRateLabel, BaudRateCombo);
  field("Data Bits", DataBitsLabel, DataBitsCombo);
  field("Parity", ParityLabel, ParityCombo);
  field("Stop Bits", StopBitsLabel, StopBitsCombo);
  auto* order = new QHBoxLayout;
  order->addWidget(LSBFirstRadio);
  order->addWidget(MSBFirstRadio);
  order->addStretch();
  // The bit-order buttons span both columns of the row after the fields.
  layout->addLayout(order, row++, 0, 1, 2);
  layout->setRowStretch(row, 1);
  layout->setColumnStretch(2, 1);
}

void TSerialSettingsFrame::BringToFront() { RaisePage(this); }

TTraceItems* TSerialSettingsFrame::Lines(const std::string& Name) { return Name == "RxD" ? FRxDCombo : nullptr; }

// Reads each serial value by its parameter name. Unknown names give an empty text.
std::string TSerialSettingsFrame::Text(const std::string& Name) const {
  if (Name == "baudrate") return Bytes(BaudRateCombo->currentText());
  if (Name == "databits") return Bytes(DataBitsCombo->currentText());
  if (Name == "stopbits") return Bytes(StopBitsCombo->currentText());
  // No parity chosen reads as the first one.
  if (Name == "parity") return Bytes(ParityCombo->itemText(std::max(ParityCombo->currentIndex(), 0)));
  if (Name == "lsbfirst") return LSBFirstRadio->isChecked() ? "1" : "0";
  return {};
}

// Each name is tested on its own. Parity text that is not listed leaves no parity chosen, which
// Text then reads as the first one. For "lsbfirst", any text except "0" checks LSB first.
void TSerialSettingsFrame::SetText(const std::string& Name, const std::string& Text) {
  if (Name == "baudrate") SetComboText(BaudRateCombo, Text);
  if (Name == "databits") SetComboText(DataBitsCombo, Text);
  if (Name == "stopbits") SetComboText(StopBitsCombo, Text);
  if (Name == "parity") ParityCombo->setCurrentIndex(ParityCombo->findText(Latin1(Text), Qt::MatchExactly));
  // The two buttons are one choice: one of them is always checked.
  if (Name == "lsbfirst") (Text != "0" ? LSBFirstRadio : MSBFirstRadio)->setChecked(true);
}

// Available and Chosen adapt the pair's left and right list boxes as TTraceItems.
TParallelSettingsFrame::TParallelSettingsFrame(QWidget* Parent)
    : QWidget(Parent),
      Lists(new TListPair(this)),
      Available(Lists->WaveFormListBox),
      Chosen(Lists->SelWaveFormListBox) {
  // Here a double click in the bus's list disables "<<", as "<<" itself does.
  Lists->BackDoubleClickDisablesAdd = false;
  Lists->WaveFormListBox->setObjectName("WaveFormListBox");
  Lists->SelWaveFormListBox->setObjectName("SelWaveFormListBox");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Lists);
}

void TParallelSettingsFrame::BringToFront() { RaisePage(this); }

// Only the line list "Signals" exists here. Its bus side is Chosen and its spare side is
// Available.
TTraceItems* TParallelSettingsFrame::Lines(const std::string& Name) { return Name == "Signals" ? &Chosen : nullptr; }

TTraceItems* TParallelSettingsFrame::SpareLines(const std::string& Name) {
  return Name == "Signals" ? &Available : nullptr;
}

// ---------------------------------------------------------------------------

struct TParamsSettingsFrame::TRow {
  // The declaration the row was built from. Its Kind tells which widget class Control is, for the
  // casts in Text and SetText.
  TParamDecl Param;
  QLabel* Label = nullptr;  // none for a flag, whose check box says what it is
  QWidget* Control = nullptr;
  // Set only for a line list. The two adapters wrap the list boxes of the row's TListPair.
  std::unique_ptr<TTraceListItems> Chosen, Spare;  // a line list's two lists
};

TParamsSettingsFrame::TParamsSettingsFrame(QWidget* Parent) : QWidget(Parent) {
  Grid = new QGridLayout(this);
  Grid->setColumnStretch(2, 1);
}

TParamsSettingsFrame::~TParamsSettingsFrame() = default;

void TParamsSettingsFrame::BringToFront() { RaisePage(this); }

// Compares every declared field except Default. A list that differs only in its defaults therefore
// keeps its controls and returns false.
bool TParamsSettingsFrame::Declare(const TParamList& Params) {
  auto same = [](const TParamDecl& A, const TParamDecl& B) {
    return A.Name == B.Name && A.Caption == B.Caption && A.Kind == B.Kind && A.Min == B.Min && A.Max == B.Max &&
           A.Unit == B.Unit && A.Choices == B.Choices && A.Help == B.Help;
  };
  if (Params.size() == Declared.size() && std::equal(Params.begin(), Params.end(), Declared.begin(), same))
    return false;
  // Deleting the widgets also removes them from the grid. Label is null for a flag, and deleting
  // null does nothing.
  for (TRow& row : Rows) {
    delete row.Label;
    delete row.Control;
  }
  Rows.clear();
  Declared = Params;
  int line = 0;
  for (const TParamDecl& p : Params) {
    TRow row;
    row.Param = p;
    // For example, caption "Rate" with unit "Hz" shows "Rate (Hz)".
    const QString caption = Latin1(p.Unit.empty() ? p.Caption : p.Caption + " (" + p.Unit + ")");
    QStringList choices;
    for (const std::string& c : p.Choices) choices << Latin1(c);
    switch (p.Kind) {
      case pkLine:
        // The object name is set below from the parameter name.
        row.Control = LineCombo(this, nullptr);
        break;
      case pkLineList: {
        auto* lists = new TListPair(this);
        row.Spare = std::make_unique<TTraceListItems>(lists->WaveFormListBox);
        row.Chosen = std::make_unique<TTraceListItems>(lists->SelWaveFormListBox);
        row.Control = lists;
        break;
      }
      case pkNumber:
        // A number's choices are suggestions: any value can be typed, and the default is selected
        // when it is listed.
        row.Control = EditableCombo(this, choices, Latin1(p.Default));
        break;
      case pkChoice: {
        auto* combo = new QComboBox(this);
        // Adding items to an empty combo box makes the first one current until SetText chooses
        // another.
        combo->addItems(choices);
        row.Control = combo;
        break;
      }
      case pkFlag:
        row.Control = new QCheckBox(caption, this);
        break;
      case pkText:
        row.Control = new QLineEdit(this);
        break;
    }
    // Object name and tooltip come from the declaration, so each control can be found by parameter
    // name.
    row.Control->setObjectName(Latin1(p.Name));
    row.Control->setToolTip(Latin1(p.Help));
    // A flag's check box spans the label and control columns. Every other kind gets a label as
    // buddy in column 0.
    if (p.Kind == pkFlag) {
      Grid->addWidget(row.Control, line, 0, 1, 2);
    } else {
      row.Label = new QLabel(caption, this);
      row.Label->setBuddy(row.Control);
      row.Label->setToolTip(Latin1(p.Help));
      Grid->addWidget(row.Label, line, 0);
      Grid->addWidget(row.Control, line, 1);
    }
    ++line;
    Rows.push_back(std::move(row));
  }
  // The grid keeps its old row count after rows are removed, so every earlier stretch is reset
  // first. For example, going from five parameters to two resets row 5 and stretches row 2.
  for (int r = 0; r < Grid->rowCount(); ++r) Grid->setRowStretch(r, 0);
  Grid->setRowStretch(line, 1);
  return true;
}

// Finds the first row whose parameter has Name, or none.
const TParamsSettingsFrame::TRow* TParamsSettingsFrame::Find(const std::string& Name) const {
  for (const TRow& row : Rows)
    if (row.Param.Name == Name) return &row;
  return nullptr;
}

QWidget* TParamsSettingsFrame::Control(const std::string& Name) const {
  const TRow* row = Find(Name);
  return row ? row->Control : nullptr;
}

TTraceItems* TParamsSettingsFrame::Lines(const std::string& Name) {
  const TRow* row = Find(Name);
  if (!row) return nullptr;
  // A line's control is its combo box. A line list gives its bus-side adapter, and any other kind
  // gives none.
  if (row->Param.Kind == pkLine) return static_cast<TTraceComboBox*>(row->Control);
  return row->Chosen.get();
}

// Only line lists have a spare side.
TTraceItems* TParamsSettingsFrame::SpareLines(const std::string& Name) {
  const TRow* row = Find(Name);
  return row ? row->Spare.get() : nullptr;
}

// Numbers and choices give the combo box's current text, a flag gives "1" or "0", and lines give
// nothing because they are read through Lines.
std::string TParamsSettingsFrame::Text(const std::string& Name) const {
  const TRow* row = Find(Name);
  if (!row) return {};
  switch (row->Param.Kind) {
    case pkNumber:
    case pkChoice:
      return Bytes(static_cast<QComboBox*>(row->Control)->currentText());
    case pkFlag:
      return static_cast<QCheckBox*>(row->Control)->isChecked() ? "1" : "0";
    case pkText:
      return Bytes(static_cast<QLineEdit*>(row->Control)->text());
    case pkLine:
    case pkLineList:
      break;
  }
  return {};
}

// A flag is checked only by exactly "1". A choice that is not listed leaves none selected.
void TParamsSettingsFrame::SetText(const std::string& Name, const std::string& Text) {
  const TRow* row = Find(Name);
  if (!row) return;
  switch (row->Param.Kind) {
    case pkNumber:
      SetComboText(static_cast<QComboBox*>(row->Control), Text);
      break;
    case pkChoice: {
      auto* combo = static_cast<QComboBox*>(row->Control);
      combo->setCurrentIndex(combo->findText(Latin1(Text), Qt::MatchExactly));
      break;
    }
    case pkFlag:
      static_cast<QCheckBox*>(row->Control)->setChecked(Text == "1");
      break;
    case pkText:
      static_cast<QLineEdit*>(row->Control)->setText(Latin1(Text));
      break;
    case pkLine:
    case pkLineList:
      break;
  }
}

// ---------------------------------------------------------------------------

TBusPropForm::TBusPropForm(QWidget* Parent) : QDialog(Parent) {
  setModal(true);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowTitle("Bus Properties");

  ProtocolGroupBox = new QGroupBox(" Protocol ", this);
  FProtocolSelectBox = new TProtocolComboBox(ProtocolGroupBox);
  FProtocolSelectBox->setObjectName("ProtocolSelectBox");
  FProtocolSelectBox->setMinimumWidth(DesignPx(220, this));
  ProtocolInfoText = new QLabel(ProtocolGroupBox);
  // The frames are added as pages in the order of TFrameKind. Frame still maps kinds through a
  // switch, not by page index.
  P1 = new QStackedWidget(ProtocolGroupBox);
  FGroupFrame = new TGroupSettingsFrame(P1);
  FMWFrame = new TMicrowireSettingsFrame(P1);
  FI2CFrame = new TI2CSettingsFrame(P1);
  FSPIFrame = new TSPISettingsFrame(P1);
  FASerFrame = new TSerialSettingsFrame(P1);
  FParallelFrame = new TParallelSettingsFrame(P1);
  FParamsFrame = new TParamsSettingsFrame(P1);
  for (QWidget* frame : std::initializer_list<QWidget*>{FGroupFrame, FMWFrame, FI2CFrame, FSPIFrame, FASerFrame,
                                                        FParallelFrame, FParamsFrame})
    P1->addWidget(frame);
  auto* protocol = new QVBoxLayout(ProtocolGroupBox);
  protocol->addWidget(FProtocolSelectBox);
  protocol->addWidget(ProtocolInfoText);
  protocol->addWidget(P1, 1);
  // Only a choice of the user arrives here; the navigation's own changes are silent.
  connect(FProtocolSelectBox, &QComboBox::currentIndexChanged, this, [this](int Index) {
    // A cleared box (index -1) is not a choice and is ignored.
    if (Index >= 0) ProtocolSelectBoxClick();
  });

  SettingsGroupBox = new QGroupBox(" Settings ", this);
  NameEdit = new QLineEdit(SettingsGroupBox);
  ColorCombo = new TColorCombo(SettingsGroupBox);
  DisplayCombo = new QComboBox(SettingsGroupBox);
  // Item order matches DisplayIndex: 0 literal, 1 analog.
  DisplayCombo->addItems({"Literal", "Analog"});
  BaseComboBox = new QComboBox(SettingsGroupBox);
  // Item order matches the radix values 0..2 that Value and ShowSetup use.
  BaseComboBox->addItems({"Hexadecimal", "Decimal", "Binary"});
  auto* settings = new QGridLayout(SettingsGroupBox);
  int row = 0;
  auto field = [&](const char* Caption, QLabel*& Label, QWidget* Control) {
    Label = new QLabel(Caption, SettingsGroupBox);
    Label->setBuddy(Control);
    settings->addWidget(Label, row, 0);
    settings->addWidget(Control, row, 1);
    ++row;
  };
  field("Name", NameLabel, NameEdit);
  field("Color", ColorLabel, ColorCombo);
  field("Display", DisplayLabel, DisplayCombo);
  field("Base", BaseLabel, BaseComboBox);
  settings->setRowStretch(row, 1);

  OKBtn = new QPushButton("OK", this);
  CancelBtn = new QPushButton("Cancel", this);
  // OK is the default button, so Return in a field confirms through OnOKClicked.
  OKBtn->setDefault(true);
  connect(OKBtn, &QPushButton::clicked, this, &TBusPropForm::OnOKClicked);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);

  auto* halves = new QHBoxLayout;
  halves->addWidget(ProtocolGroupBox, 1);
  halves->addWidget(SettingsGroupBox);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(halves, 1);
  layout->addLayout(buttons);

  // The group level, nothing chosen yet.
  for (TProtocol* entry : Chooser.Entries) FProtocolSelectBox->AddItem(entry->Caption, entry);
}

// fkParams, and any value the switch does not list, gives the frame of declared parameters.
TSettingsFrame& TBusPropForm::Frame(TFrameKind Kind) {
  switch (Kind) {
    case fkGroup: return *FGroupFrame;
    case fkMicrowire: return *FMWFrame;
    case fkI2C: return *FI2CFrame;
    case fkSPI: return *FSPIFrame;
    case fkSerial: return *FASerFrame;
    case fkParallel: return *FParallelFrame;
    case fkParams: break;
  }
  return *FParamsFrame;
}

void TBusPropForm::OnOKClicked() {
  // The dialog closes only when the chosen protocol takes every setting. Otherwise the message is
  // shown and the dialog stays open for correction.
  const std::string error = CheckValue();
  if (!error.empty()) {
    ShowMessageBox(this, "Error", Latin1(error), QMessageBox::Critical);
    return;
  }
  accept();
}

std::string TBusPropForm::NameText() const { return Bytes(NameEdit->text()); }

void TBusPropForm::SetNameText(const std::string& Text) { NameEdit->setText(Latin1(Text)); }

uint32_t TBusPropForm::Color() const { return ColorCombo->Color(); }

void TBusPropForm::SetColor(uint32_t AColor) { ColorCombo->SetColor(AColor); }

// -1 when no base is chosen; Value turns that into 0.
int TBusPropForm::BaseIndex() const { return BaseComboBox->currentIndex(); }

void TBusPropForm::SetBaseIndex(int Index) {
  // An index out of range, such as a radix above 2, clears the choice.
  BaseComboBox->setCurrentIndex(InRange(Index, BaseComboBox->count()) ? Index : -1);
}

int TBusPropForm::DisplayIndex() const { return DisplayCombo->currentIndex(); }

void TBusPropForm::SetDisplayIndex(int Index) {
  DisplayCombo->setCurrentIndex(InRange(Index, DisplayCombo->count()) ? Index : -1);
}

void TBusPropForm::SetProtocolInfoText(const std::string& Text) {
  // The same text is also the tooltip, so all of it can be read on hover.
  ProtocolInfoText->setText(Latin1(Text));
  ProtocolInfoText->setToolTip(Latin1(Text));
}
