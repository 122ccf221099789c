#pragma once
// "Bus Properties": the modal dialog in which a bus is made or changed. The
// right half holds the bus's look (name, colour, display, base), the left half
// the protocol: a two-level combo box (groups, then the entries of one group)
// and the settings frame of the chosen entry. What the dialog does belongs to
// TBusDialog; this file only gives it Qt controls. Made once; the page
// prepares it (PrepareDialog), shows it with RunDialog and, on OK, hands its
// Value() to the document (AddBus or SetBusProtocol). OK only closes the
// dialog when the chosen protocol takes the settings as entered.

#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QWidget>
#include <functional>
#include <string>

#include "protocols/ui/BusDialog.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QGridLayout;
class QStackedWidget;
class TColorCombo;
class TListPair;

// A channel combo box: each item carries its signal; it may have no selection.
class TTraceComboBox : public QComboBox, public TTraceItems {
public:
  explicit TTraceComboBox(QWidget* Parent = nullptr);

  void Clear() override;
  void AddItem(const std::string& Text, TWaveForm* Object, bool Checked = false) override;
  int Count() const override;
  TWaveForm* ItemObject(int Index) const override;
  int ItemIndex() const override;
  void SetText(const std::string& Text) override;
  std::string ItemText(int Index) const override;
  void SetItemIndex(int Index) override;
  void DeleteItem(int Index) override;
  void ExchangeItems(int A, int B) override;
};

// One list of a TListPair seen as items that carry signals. Changes made
// through it are no user choice: they leave the pair's buttons as they are.
class TTraceListItems : public TTraceItems {
public:
  explicit TTraceListItems(QListWidget* AList) : List(AList) {}

  QListWidget* const List;

  void Clear() override;
  void AddItem(const std::string& Text, TWaveForm* Object, bool Checked = false) override;
  int Count() const override;
  TWaveForm* ItemObject(int Index) const override;
  int ItemIndex() const override;
  void SetText(const std::string& Text) override;
  std::string ItemText(int Index) const override;
  void SetItemIndex(int Index) override;
  void DeleteItem(int Index) override;
  void ExchangeItems(int A, int B) override;

private:
  void Choose(int Index);
};

// The protocol combo box. Only the user's choice of an entry reports a change
// (currentIndexChanged); what the navigation does to it stays silent.
class TProtocolComboBox : public QComboBox, public TProtocolItems {
public:
  explicit TProtocolComboBox(QWidget* Parent = nullptr);

  void Clear() override;
  void AddItem(const std::string& Text, TProtocol* Object) override;
  int Count() const override;
  std::string ItemText(int Index) const override;
  TProtocol* ItemObject(int Index) const override;
  int ItemIndex() const override;
  void SetItemIndex(int Index) override;
};

// The group frame's list of protocol entries.
class TProtocolListBox : public QListWidget, public TProtocolItems {
public:
  explicit TProtocolListBox(QWidget* Parent = nullptr);

  void Clear() override;
  void AddItem(const std::string& Text, TProtocol* Object) override;
  int Count() const override;
  std::string ItemText(int Index) const override;
  TProtocol* ItemObject(int Index) const override;
  int ItemIndex() const override;
  void SetItemIndex(int Index) override;
};

// ---- the six settings frames, pages of the dialog's panel P1

class TGroupSettingsFrame : public QWidget, public TProtGroupFrame {
public:
  explicit TGroupSettingsFrame(QWidget* Parent = nullptr);

  void BringToFront() override;
  TProtocolListBox& ProtocolList() override { return *FProtocolList; }
  void SetListClick(std::function<void(int Index)> Handler) override { ListClick = std::move(Handler); }

private:
  TProtocolListBox* FProtocolList = nullptr;
  std::function<void(int)> ListClick;
};

// The Microwire and SPI frames: CLK, DI, DO and CS.
class TFourLineSettingsFrame : public QWidget, public TSettingsFrame {
public:
  explicit TFourLineSettingsFrame(QWidget* Parent = nullptr);

  QLabel* CLKLabel = nullptr;
  QLabel* DILabel = nullptr;
  QLabel* DOLabel = nullptr;
  QLabel* CSLabel = nullptr;

  void BringToFront() override;
  TTraceItems* Lines(const std::string& Name) override;
  TTraceComboBox& CLKCombo() { return *FCLKCombo; }
  TTraceComboBox& DICombo() { return *FDICombo; }
  TTraceComboBox& DOCombo() { return *FDOCombo; }
  TTraceComboBox& CSCombo() { return *FCSCombo; }

private:
  TTraceComboBox *FCLKCombo = nullptr, *FDICombo = nullptr, *FDOCombo = nullptr, *FCSCombo = nullptr;
};

class TMicrowireSettingsFrame : public TFourLineSettingsFrame {
public:
  using TFourLineSettingsFrame::TFourLineSettingsFrame;
};

class TSPISettingsFrame : public TFourLineSettingsFrame {
public:
  using TFourLineSettingsFrame::TFourLineSettingsFrame;
};

class TI2CSettingsFrame : public QWidget, public TSettingsFrame {
public:
  explicit TI2CSettingsFrame(QWidget* Parent = nullptr);

  QLabel* SCLLabel = nullptr;
  QLabel* SDALabel = nullptr;

  void BringToFront() override;
  TTraceItems* Lines(const std::string& Name) override;
  TTraceComboBox& SCLCombo() { return *FSCLCombo; }
  TTraceComboBox& SDACombo() { return *FSDACombo; }

private:
  TTraceComboBox *FSCLCombo = nullptr, *FSDACombo = nullptr;
};

class TSerialSettingsFrame : public QWidget, public TSettingsFrame {
public:
  explicit TSerialSettingsFrame(QWidget* Parent = nullptr);

  QLabel* RxDLabel = nullptr;  // "Signal"
  QLabel* BaudRateLabel = nullptr;
  QLabel* DataBitsLabel = nullptr;
  QLabel* ParityLabel = nullptr;
  QLabel* StopBitsLabel = nullptr;
  QComboBox* BaudRateCombo = nullptr;  // editable: any rate may be typed
  QComboBox* DataBitsCombo = nullptr;  // editable
  QComboBox* ParityCombo = nullptr;
  QComboBox* StopBitsCombo = nullptr;  // editable
  QRadioButton* LSBFirstRadio = nullptr;
  QRadioButton* MSBFirstRadio = nullptr;

  void BringToFront() override;
  // "RxD"; "baudrate", "databits" and "stopbits" as typed, "parity" by name,
  // "lsbfirst" 1 or 0.
  TTraceItems* Lines(const std::string& Name) override;
  std::string Text(const std::string& Name) const override;
  void SetText(const std::string& Name, const std::string& Text) override;
  TTraceComboBox& RxDCombo() { return *FRxDCombo; }

private:
  TTraceComboBox* FRxDCombo = nullptr;
};

class TParallelSettingsFrame : public QWidget, public TSettingsFrame {
public:
  explicit TParallelSettingsFrame(QWidget* Parent = nullptr);

  TListPair* const Lists;  // the available signals and the bus's, with their buttons

  void BringToFront() override;
  // "Signals": the bus's list; its spare lines are the available signals.
  TTraceItems* Lines(const std::string& Name) override;
  TTraceItems* SpareLines(const std::string& Name) override;
  TTraceListItems& WaveFormListBox() { return Available; }
  TTraceListItems& SelWaveFormListBox() { return Chosen; }

private:
  TTraceListItems Available, Chosen;
};

// A frame for any declared parameter list: a row per parameter, its caption
// beside a control of its kind (a signal combo box, a pair of signal lists, an
// editable combo box for a number, a combo box for a choice, a check box for a
// flag, an edit field for text), the help text as tool tip.
class TParamsSettingsFrame : public QWidget, public TParamsFrame {
public:
  explicit TParamsSettingsFrame(QWidget* Parent = nullptr);
  ~TParamsSettingsFrame() override;

  void BringToFront() override;
  bool Declare(const TParamList& Params) override;
  TTraceItems* Lines(const std::string& Name) override;
  TTraceItems* SpareLines(const std::string& Name) override;
  std::string Text(const std::string& Name) const override;
  void SetText(const std::string& Name, const std::string& Text) override;

  // The control made for parameter Name, none when there is no such parameter.
  QWidget* Control(const std::string& Name) const;

private:
  struct TRow;
  const TRow* Find(const std::string& Name) const;

  QGridLayout* Grid = nullptr;
  TParamList Declared;
  std::vector<TRow> Rows;
};

// ---- the dialog

class TBusPropForm : public QDialog, public TBusDialog {
  Q_OBJECT
public:
  explicit TBusPropForm(QWidget* Parent = nullptr);

  QGroupBox* ProtocolGroupBox = nullptr;  // " Protocol "
  QLabel* ProtocolInfoText = nullptr;     // the entry's info text, also its tool tip
  QStackedWidget* P1 = nullptr;           // the frames; the one in front is the current page
  QGroupBox* SettingsGroupBox = nullptr;  // " Settings "
  QLabel* NameLabel = nullptr;
  QLabel* ColorLabel = nullptr;
  QLabel* DisplayLabel = nullptr;
  QLabel* BaseLabel = nullptr;
  QLineEdit* NameEdit = nullptr;
  TColorCombo* ColorCombo = nullptr;
  QComboBox* DisplayCombo = nullptr;  // "Literal", "Analog"
  QComboBox* BaseComboBox = nullptr;  // "Hexadecimal", "Decimal", "Binary"
  QPushButton* OKBtn = nullptr;      // "OK"
  QPushButton* CancelBtn = nullptr;     // "Cancel"

  // TBusDialog
  std::string NameText() const override;
  void SetNameText(const std::string& Text) override;
  uint32_t Color() const override;
  void SetColor(uint32_t AColor) override;
  int BaseIndex() const override;
  void SetBaseIndex(int Index) override;
  int DisplayIndex() const override;
  void SetDisplayIndex(int Index) override;
  TProtocolComboBox& ProtocolSelectBox() override { return *FProtocolSelectBox; }
  void SetProtocolInfoText(const std::string& Text) override;
  TGroupSettingsFrame& GroupFrame() override { return *FGroupFrame; }
  TParamsSettingsFrame& ParamsFrame() override { return *FParamsFrame; }
  TSettingsFrame& Frame(TFrameKind Kind) override;
  TMicrowireSettingsFrame& MWFrame() { return *FMWFrame; }
  TI2CSettingsFrame& I2CFrame() { return *FI2CFrame; }
  TSPISettingsFrame& SPIFrame() { return *FSPIFrame; }
  TSerialSettingsFrame& ASerFrame() { return *FASerFrame; }
  TParallelSettingsFrame& ParallelFrame() { return *FParallelFrame; }

private:
  void OnOKClicked();

  TProtocolComboBox* FProtocolSelectBox = nullptr;
  TGroupSettingsFrame* FGroupFrame = nullptr;
  TMicrowireSettingsFrame* FMWFrame = nullptr;
  TI2CSettingsFrame* FI2CFrame = nullptr;
  TSPISettingsFrame* FSPIFrame = nullptr;
  TSerialSettingsFrame* FASerFrame = nullptr;
  TParallelSettingsFrame* FParallelFrame = nullptr;
  TParamsSettingsFrame* FParamsFrame = nullptr;
};
