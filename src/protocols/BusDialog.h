#pragma once
// What the decoders and the bus trace need of the bus properties dialog. The Qt
// dialog implements it; tests use a fake. Each settings frame is reached through
// the dialog; bringing one to the front hides the others.

#include <cstdint>
#include <functional>
#include <string>

#include "model/ItemsControl.h"
#include "protocols/ProtInfo.h"

class TProtocol;
class TWaveForm;
class TWaveFormList;

// A channel combo box or list box: its items carry traces.
class TTraceItems : public TItemsControl {
public:
  virtual std::string ItemText(int Index) const = 0;
  virtual void SetItemIndex(int Index) = 0;  // -1 clears the selection
  virtual void DeleteItem(int Index) = 0;
  virtual void ExchangeItems(int A, int B) = 0;

  int IndexOfObject(const TWaveForm* Object) const {
    if (!Object) return -1;
    for (int i = 0; i < Count(); ++i)
      if (ItemObject(i) == Object) return i;
    return -1;
  }
  int IndexOfText(const std::string& Text) const {
    for (int i = 0; i < Count(); ++i)
      if (ItemText(i) == Text) return i;
    return -1;
  }
  // The trace of the selected item, or none.
  TWaveForm* SelectedObject() const {
    const int i = ItemIndex();
    return i >= 0 && i < Count() ? ItemObject(i) : nullptr;
  }
};

// The protocol combo box and the group frame's list: items carry registry prototypes.
class TProtocolItems {
public:
  virtual ~TProtocolItems() = default;
  virtual void Clear() = 0;
  virtual void AddItem(const std::string& Text, TProtocol* Object) = 0;
  virtual void InsertItem(int Index, const std::string& Text, TProtocol* Object) = 0;
  virtual int Count() const = 0;
  virtual std::string ItemText(int Index) const = 0;
  virtual TProtocol* ItemObject(int Index) const = 0;
  virtual int ItemIndex() const = 0;  // -1 without a selection
  virtual void SetItemIndex(int Index) = 0;

  int IndexOfText(const std::string& Text) const {
    for (int i = 0; i < Count(); ++i)
      if (ItemText(i) == Text) return i;
    return -1;
  }
  TProtocol* SelectedObject() const {
    const int i = ItemIndex();
    return i >= 0 && i < Count() ? ItemObject(i) : nullptr;
  }
};

class TSettingsFrame {
public:
  virtual ~TSettingsFrame() = default;
  virtual void BringToFront() = 0;
};

class TProtGroupFrame : public TSettingsFrame {
public:
  virtual TProtocolItems& ProtocolList() = 0;
  // The handler runs with the index of the clicked item.
  virtual void SetListClick(std::function<void(int Index)> Handler) = 0;
};

class TI2CProtFrame : public TSettingsFrame {
public:
  virtual TTraceItems& SCLCombo() = 0;
  virtual TTraceItems& SDACombo() = 0;
};

// The SPI and Microwire frames: four line combos.
class TFourLineFrame : public TSettingsFrame {
public:
  virtual TTraceItems& CLKCombo() = 0;
  virtual TTraceItems& DICombo() = 0;
  virtual TTraceItems& DOCombo() = 0;
  virtual TTraceItems& CSCombo() = 0;
};

class TASerProtFrame : public TSettingsFrame {
public:
  virtual TTraceItems& RxDCombo() = 0;
  virtual std::string BaudRateText() const = 0;
  virtual void SetBaudRateText(const std::string& Text) = 0;
  virtual std::string DataBitsText() const = 0;
  virtual void SetDataBitsText(const std::string& Text) = 0;
  virtual std::string StopBitsText() const = 0;
  virtual void SetStopBitsText(const std::string& Text) = 0;
  virtual int ParityIndex() const = 0;
  virtual void SetParityIndex(int Index) = 0;
  virtual bool LSBFirstChecked() const = 0;
  virtual void SetLSBFirstChecked(bool Checked) = 0;
  virtual bool MSBFirstChecked() const = 0;
  virtual void SetMSBFirstChecked(bool Checked) = 0;
};

class TParallelProtFrame : public TSettingsFrame {
public:
  virtual TTraceItems& WaveFormListBox() = 0;     // available signals
  virtual TTraceItems& SelWaveFormListBox() = 0;  // bus signals, first = bit 0
};

class TBusDialog {
public:
  virtual ~TBusDialog() = default;

  // The bus's look.
  virtual std::string NameText() const = 0;  // NameEdit
  virtual void SetNameText(const std::string& Text) = 0;
  virtual uint32_t Color() const = 0;  // ColorCombo, 0x00BBGGRR
  virtual void SetColor(uint32_t Color) = 0;
  virtual int BaseIndex() const = 0;  // BaseComboBox: 0 hex, 1 decimal, 2 binary
  virtual void SetBaseIndex(int Index) = 0;
  virtual int DisplayIndex() const = 0;  // DisplayCombo: 0 literal, 1 analog
  virtual void SetDisplayIndex(int Index) = 0;

  // The protocol half.
  virtual TProtocolItems& ProtocolSelectBox() = 0;
  virtual void SetProtocolInfoText(const std::string& Text) = 0;  // caption and hint

  // Navigation between the protocol groups and their entries, the same for
  // every dialog (BusDialog.cpp).
  // Shows the registry entry Name at its level and selects it; false when unknown.
  virtual bool SelectProtocol(const std::string& Name);
  // Lists the registry entries whose Groups contain Set (hidden ones never).
  void FillProtocolBox(const TProtSet& Set);
  // The combo's selection changed: the selected entry's settings are shown.
  void ProtocolSelectBoxClick();
  // The prototype whose settings are shown; it stays between uses.
  TProtocol* Shown = nullptr;
  // The entry a new bus starts with.
  std::string LastProtocolName = "gproall";

  // Before the dialog is shown: the channel lists from the page's signals
  // and the serial defaults; then the new-bus defaults (Bus none) or the
  // look and settings of Bus.
  void PrepareDialog(TWaveFormList& Traces, TWaveForm* Bus);

  // The settings frames.
  virtual TProtGroupFrame& GroupFrame() = 0;
  virtual TFourLineFrame& MWFrame() = 0;
  virtual TI2CProtFrame& I2CFrame() = 0;
  virtual TFourLineFrame& SPIFrame() = 0;
  virtual TASerProtFrame& ASerFrame() = 0;
  virtual TParallelProtFrame& ParallelFrame() = 0;
};

// Selects the item showing Text when the combo has no selection yet.
inline void PreselectByText(TTraceItems& Combo, const std::string& Text) {
  if (Combo.ItemIndex() >= 0) return;
  const int i = Combo.IndexOfText(Text);
  if (i >= 0) Combo.SetItemIndex(i);
}
