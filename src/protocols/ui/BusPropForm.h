#pragma once
// "Bus Properties": the modal dialog in which a bus is made or changed. The
// right half holds the bus's look (name, colour, display, base), the left half
// the protocol: a two-level combo box (groups, then the entries of one group)
// and the settings frame of the chosen entry. The navigation and the frames'
// contents belong to the decoders and to TBusDialog; this file only gives
// them Qt controls. Made once; the page prepares it (PrepareDialog), shows it
// with RunDialog and, on OK, hands it to the document (AddBus or
// ApplyBusDialog). OK only closes the dialog when the chosen protocol takes
// the settings as entered.

#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QWidget>
#include <functional>
#include <string>

#include "protocols/BusDialog.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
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
// (currentIndexChanged); what the navigation does to it stays silent, so that
// ProtocolSelectBoxClick runs exactly where the navigation runs it.
class TProtocolComboBox : public QComboBox, public TProtocolItems {
public:
  explicit TProtocolComboBox(QWidget* Parent = nullptr);

  void Clear() override;
  void AddItem(const std::string& Text, TProtocol* Object) override;
  void InsertItem(int Index, const std::string& Text, TProtocol* Object) override;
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
  void InsertItem(int Index, const std::string& Text, TProtocol* Object) override;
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
class TFourLineSettingsFrame : public QWidget, public TFourLineFrame {
public:
  explicit TFourLineSettingsFrame(QWidget* Parent = nullptr);

  QLabel* CLKLabel = nullptr;
  QLabel* DILabel = nullptr;
  QLabel* DOLabel = nullptr;
  QLabel* CSLabel = nullptr;

  void BringToFront() override;
  TTraceComboBox& CLKCombo() override { return *FCLKCombo; }
  TTraceComboBox& DICombo() override { return *FDICombo; }
  TTraceComboBox& DOCombo() override { return *FDOCombo; }
  TTraceComboBox& CSCombo() override { return *FCSCombo; }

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

class TI2CSettingsFrame : public QWidget, public TI2CProtFrame {
public:
  explicit TI2CSettingsFrame(QWidget* Parent = nullptr);

  QLabel* SCLLabel = nullptr;
  QLabel* SDALabel = nullptr;

  void BringToFront() override;
  TTraceComboBox& SCLCombo() override { return *FSCLCombo; }
  TTraceComboBox& SDACombo() override { return *FSDACombo; }

private:
  TTraceComboBox *FSCLCombo = nullptr, *FSDACombo = nullptr;
};

class TSerialSettingsFrame : public QWidget, public TASerProtFrame {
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
  TTraceComboBox& RxDCombo() override { return *FRxDCombo; }
  std::string BaudRateText() const override;
  void SetBaudRateText(const std::string& Text) override;
  std::string DataBitsText() const override;
  void SetDataBitsText(const std::string& Text) override;
  std::string StopBitsText() const override;
  void SetStopBitsText(const std::string& Text) override;
  int ParityIndex() const override;
  void SetParityIndex(int Index) override;
  bool LSBFirstChecked() const override;
  void SetLSBFirstChecked(bool Checked) override;
  bool MSBFirstChecked() const override;
  void SetMSBFirstChecked(bool Checked) override;

private:
  TTraceComboBox* FRxDCombo = nullptr;
};

class TParallelSettingsFrame : public QWidget, public TParallelProtFrame {
public:
  explicit TParallelSettingsFrame(QWidget* Parent = nullptr);

  TListPair* const Lists;  // the available signals and the bus's, with their buttons

  void BringToFront() override;
  TTraceListItems& WaveFormListBox() override { return Available; }
  TTraceListItems& SelWaveFormListBox() override { return Chosen; }

private:
  TTraceListItems Available, Chosen;
};

// ---- the dialog

class TBusPropForm : public QDialog, public TBusDialog {
  Q_OBJECT
public:
  explicit TBusPropForm(QWidget* Parent = nullptr);

  QGroupBox* ProtocolGroupBox = nullptr;  // " Protocol "
  QLabel* ProtocolInfoText = nullptr;     // the entry's info text, also its tool tip
  QStackedWidget* P1 = nullptr;           // the six frames; the one in front is the current page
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

  // The message of a setting the chosen protocol cannot take as entered;
  // empty when it takes them all. Reads the dialog only: no bus changes.
  std::string CheckSettings();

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
  TMicrowireSettingsFrame& MWFrame() override { return *FMWFrame; }
  TI2CSettingsFrame& I2CFrame() override { return *FI2CFrame; }
  TSPISettingsFrame& SPIFrame() override { return *FSPIFrame; }
  TSerialSettingsFrame& ASerFrame() override { return *FASerFrame; }
  TParallelSettingsFrame& ParallelFrame() override { return *FParallelFrame; }

private:
  void OnOKClicked();

  TProtocolComboBox* FProtocolSelectBox = nullptr;
  TGroupSettingsFrame* FGroupFrame = nullptr;
  TMicrowireSettingsFrame* FMWFrame = nullptr;
  TI2CSettingsFrame* FI2CFrame = nullptr;
  TSPISettingsFrame* FSPIFrame = nullptr;
  TSerialSettingsFrame* FASerFrame = nullptr;
  TParallelSettingsFrame* FParallelFrame = nullptr;
};
