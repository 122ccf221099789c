#include "protocols/ui/BusPropForm.h"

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
#include <memory>
#include <utility>

#include "widgets/ui/ListPair.h"
#include "widgets/ui/MessageBoxes.h"
#include "model/WaveFormList.h"
#include "protocols/Protocol.h"
#include "widgets/ui/ColorCombo.h"

namespace {

// Names are bytes; the controls show them as Latin-1.
QString Latin1(const std::string& Text) {
  return QString::fromLatin1(Text.data(), static_cast<qsizetype>(Text.size()));
}

std::string Bytes(const QString& Text) { return Text.toLatin1().toStdString(); }

QVariant Carry(void* Object) { return QVariant::fromValue<void*>(Object); }

template <class T>
T* Carried(const QVariant& Data) {
  return static_cast<T*>(Data.value<void*>());
}

bool InRange(int Index, int Count) { return Index >= 0 && Index < Count; }

// Adding to an empty combo box makes the new item current; the items keep
// whatever choice they had, as a list does.
void AddKeepingChoice(QComboBox* Combo, int Index, const QString& Text, const QVariant& Data) {
  const int keep = Combo->currentIndex();
  Combo->insertItem(Index, Text, Data);
  const int want = keep >= Index ? keep + 1 : keep;
  if (Combo->currentIndex() != want) Combo->setCurrentIndex(want);
}

void SwapComboItems(QComboBox* Combo, int A, int B) {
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
  combo->setCurrentIndex(combo->findText(Text));
  return combo;
}

// Each frame is a page of the dialog's panel; the front one is the current page.
void RaisePage(QWidget* Frame) {
  if (auto* stack = qobject_cast<QStackedWidget*>(Frame->parentWidget())) stack->setCurrentWidget(Frame);
}

TTraceComboBox* LineCombo(QWidget* Parent, const char* Name) {
  auto* combo = new TTraceComboBox(Parent);
  combo->setObjectName(Name);
  combo->setMinimumWidth(140);
  return combo;
}

}  // namespace

// ---------------------------------------------------------------------------

TTraceComboBox::TTraceComboBox(QWidget* Parent) : QComboBox(Parent) {}

void TTraceComboBox::Clear() { clear(); }

void TTraceComboBox::AddItem(const std::string& Text, TWaveForm* Object, bool) {
  AddKeepingChoice(this, count(), Latin1(Text), Carry(Object));
}

int TTraceComboBox::Count() const { return count(); }

TWaveForm* TTraceComboBox::ItemObject(int Index) const { return Carried<TWaveForm>(itemData(Index)); }

int TTraceComboBox::ItemIndex() const { return currentIndex(); }

// The lines are picked from the list only: a text selects its item, or none.
void TTraceComboBox::SetText(const std::string& Text) {
  setCurrentIndex(Text.empty() ? -1 : findText(Latin1(Text), Qt::MatchExactly));
}

std::string TTraceComboBox::ItemText(int Index) const { return Bytes(itemText(Index)); }

void TTraceComboBox::SetItemIndex(int Index) { setCurrentIndex(InRange(Index, count()) ? Index : -1); }

void TTraceComboBox::DeleteItem(int Index) {
  const bool chosen = currentIndex() == Index;
  removeItem(Index);
  if (chosen) setCurrentIndex(-1);  // the combo box would choose a neighbour
}

void TTraceComboBox::ExchangeItems(int A, int B) { SwapComboItems(this, A, B); }

// ---------------------------------------------------------------------------

void TTraceListItems::Clear() {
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

void TProtocolComboBox::AddItem(const std::string& Text, TProtocol* Object) { InsertItem(count(), Text, Object); }

void TProtocolComboBox::InsertItem(int Index, const std::string& Text, TProtocol* Object) {
  const QSignalBlocker quiet(this);
  AddKeepingChoice(this, Index, Latin1(Text), Carry(Object));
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
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void TProtocolListBox::Clear() {
  const QSignalBlocker quiet(this);
  clear();
}

void TProtocolListBox::AddItem(const std::string& Text, TProtocol* Object) { InsertItem(count(), Text, Object); }

void TProtocolListBox::InsertItem(int Index, const std::string& Text, TProtocol* Object) {
  const QSignalBlocker quiet(this);
  auto* item = new QListWidgetItem(Latin1(Text));
  item->setData(Qt::UserRole, Carry(Object));
  insertItem(Index, item);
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
    const int row = FProtocolList->row(Item);
    if (ListClick && row >= 0) ListClick(row);
  });
}

void TGroupSettingsFrame::BringToFront() { RaisePage(this); }

TFourLineSettingsFrame::TFourLineSettingsFrame(QWidget* Parent) : QWidget(Parent) {
  auto* layout = new QGridLayout(this);
  int row = 0;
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
  layout->setRowStretch(row, 1);
  layout->setColumnStretch(2, 1);
}

void TFourLineSettingsFrame::BringToFront() { RaisePage(this); }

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

TSerialSettingsFrame::TSerialSettingsFrame(QWidget* Parent) : QWidget(Parent) {
  FRxDCombo = LineCombo(this, "RxDCombo");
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
  layout->addLayout(order, row++, 0, 1, 2);
  layout->setRowStretch(row, 1);
  layout->setColumnStretch(2, 1);
}

void TSerialSettingsFrame::BringToFront() { RaisePage(this); }

std::string TSerialSettingsFrame::BaudRateText() const { return Bytes(BaudRateCombo->currentText()); }

void TSerialSettingsFrame::SetBaudRateText(const std::string& Text) { SetComboText(BaudRateCombo, Text); }

std::string TSerialSettingsFrame::DataBitsText() const { return Bytes(DataBitsCombo->currentText()); }

void TSerialSettingsFrame::SetDataBitsText(const std::string& Text) { SetComboText(DataBitsCombo, Text); }

std::string TSerialSettingsFrame::StopBitsText() const { return Bytes(StopBitsCombo->currentText()); }

void TSerialSettingsFrame::SetStopBitsText(const std::string& Text) { SetComboText(StopBitsCombo, Text); }

int TSerialSettingsFrame::ParityIndex() const { return ParityCombo->currentIndex(); }

void TSerialSettingsFrame::SetParityIndex(int Index) {
  ParityCombo->setCurrentIndex(InRange(Index, ParityCombo->count()) ? Index : -1);
}

bool TSerialSettingsFrame::LSBFirstChecked() const { return LSBFirstRadio->isChecked(); }

// The two buttons are one choice: one of them is always checked.
void TSerialSettingsFrame::SetLSBFirstChecked(bool Checked) { (Checked ? LSBFirstRadio : MSBFirstRadio)->setChecked(true); }

bool TSerialSettingsFrame::MSBFirstChecked() const { return MSBFirstRadio->isChecked(); }

void TSerialSettingsFrame::SetMSBFirstChecked(bool Checked) { (Checked ? MSBFirstRadio : LSBFirstRadio)->setChecked(true); }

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

// ---------------------------------------------------------------------------

TBusPropForm::TBusPropForm(QWidget* Parent) : QDialog(Parent) {
  setModal(true);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowTitle("Bus Properties");

  ProtocolGroupBox = new QGroupBox(" Protocol ", this);
  FProtocolSelectBox = new TProtocolComboBox(ProtocolGroupBox);
  FProtocolSelectBox->setObjectName("ProtocolSelectBox");
  FProtocolSelectBox->setMinimumWidth(220);
  ProtocolInfoText = new QLabel(ProtocolGroupBox);
  P1 = new QStackedWidget(ProtocolGroupBox);
  FGroupFrame = new TGroupSettingsFrame(P1);
  FMWFrame = new TMicrowireSettingsFrame(P1);
  FI2CFrame = new TI2CSettingsFrame(P1);
  FSPIFrame = new TSPISettingsFrame(P1);
  FASerFrame = new TSerialSettingsFrame(P1);
  FParallelFrame = new TParallelSettingsFrame(P1);
  for (QWidget* frame : std::initializer_list<QWidget*>{FGroupFrame, FMWFrame, FI2CFrame, FSPIFrame, FASerFrame,
                                                        FParallelFrame})
    P1->addWidget(frame);
  auto* protocol = new QVBoxLayout(ProtocolGroupBox);
  protocol->addWidget(FProtocolSelectBox);
  protocol->addWidget(ProtocolInfoText);
  protocol->addWidget(P1, 1);
  // Only a choice of the user arrives here; the navigation's own changes are silent.
  connect(FProtocolSelectBox, &QComboBox::currentIndexChanged, this, [this](int Index) {
    if (Index >= 0) ProtocolSelectBoxClick();
  });

  SettingsGroupBox = new QGroupBox(" Settings ", this);
  NameEdit = new QLineEdit(SettingsGroupBox);
  ColorCombo = new TColorCombo(SettingsGroupBox);
  DisplayCombo = new QComboBox(SettingsGroupBox);
  DisplayCombo->addItems({"Literal", "Analog"});
  BaseComboBox = new QComboBox(SettingsGroupBox);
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
  FillProtocolBox({pgGroup});
}

std::string TBusPropForm::CheckSettings() {
  TProtocol* prototype = ProtocolSelectBox().SelectedObject();
  if (!prototype) return {};
  // A decoder of its own on a trace of its own takes the settings; the bus
  // being edited keeps its decoder until the page applies the dialog.
  TWaveFormList scratch;
  std::unique_ptr<TProtocol> decoder = prototype->CreateForBus(this, scratch.AddBusTrace());
  std::string error;
  if (decoder) decoder->DialogToSettings(*this, error);
  return error;
}

void TBusPropForm::OnOKClicked() {
  const std::string error = CheckSettings();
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

int TBusPropForm::BaseIndex() const { return BaseComboBox->currentIndex(); }

void TBusPropForm::SetBaseIndex(int Index) {
  BaseComboBox->setCurrentIndex(InRange(Index, BaseComboBox->count()) ? Index : -1);
}

int TBusPropForm::DisplayIndex() const { return DisplayCombo->currentIndex(); }

void TBusPropForm::SetDisplayIndex(int Index) {
  DisplayCombo->setCurrentIndex(InRange(Index, DisplayCombo->count()) ? Index : -1);
}

void TBusPropForm::SetProtocolInfoText(const std::string& Text) {
  ProtocolInfoText->setText(Latin1(Text));
  ProtocolInfoText->setToolTip(Latin1(Text));
}
