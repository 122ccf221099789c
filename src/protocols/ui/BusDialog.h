#pragma once
// The Bus Properties dialog as its controls: the protocol chooser's combo box,
// the settings frames and the bus's look. The Qt form implements the controls;
// tests use a fake. Everything the dialog does with them is written once here
// (BusDialog.cpp): it shows the chooser's state, brings the shown protocol's
// frame to the front, preselects lines, and turns the controls into a bus
// setup and back. Bringing one frame to the front hides the others.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/ItemsControl.h"
#include "protocols/BusSettings.h"
#include "protocols/ProtocolChooser.h"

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

// The protocol combo box and the group frame's list: items carry registry entries.
class TProtocolItems {
public:
  virtual ~TProtocolItems() = default;
  virtual void Clear() = 0;
  virtual void AddItem(const std::string& Text, TProtocol* Object) = 0;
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

// A settings frame: the controls of a protocol's parameters, by parameter name.
class TSettingsFrame {
public:
  virtual ~TSettingsFrame() = default;
  virtual void BringToFront() = 0;
  // The control of a line parameter: a combo box for a line, the bus's list
  // for a line list; none when the frame has no such line.
  virtual TTraceItems* Lines(const std::string& /*Name*/) { return nullptr; }
  // A line list's list of the signals not on the bus.
  virtual TTraceItems* SpareLines(const std::string& /*Name*/) { return nullptr; }
  // A value as entered: a number or text as typed, a choice's text, a flag "1" or "0".
  virtual std::string Text(const std::string& /*Name*/) const { return {}; }
  virtual void SetText(const std::string& /*Name*/, const std::string& /*Text*/) {}

  // Lines(Name), which must exist.
  TTraceItems& Line(const std::string& Name) { return *Lines(Name); }
};

class TProtGroupFrame : public TSettingsFrame {
public:
  virtual TProtocolItems& ProtocolList() = 0;
  // The handler runs with the index of the clicked item.
  virtual void SetListClick(std::function<void(int Index)> Handler) = 0;
};

// The frame for any parameter list: it makes a control per parameter.
class TParamsFrame : public TSettingsFrame {
public:
  // Shows controls for Params; true when they are new controls (the
  // parameters differ from those shown), which the dialog then fills.
  virtual bool Declare(const TParamList& Params) = 0;
};

// The frames, in the order of the dialog's panel.
enum TFrameKind : int { fkGroup, fkMicrowire, fkI2C, fkSPI, fkSerial, fkParallel, fkParams };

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
  virtual TProtGroupFrame& GroupFrame() = 0;
  virtual TParamsFrame& ParamsFrame() = 0;
  // The frame of a kind; fkGroup and fkParams give the two above.
  virtual TSettingsFrame& Frame(TFrameKind Kind) = 0;

  TSettingsFrame& MWFrame() { return Frame(fkMicrowire); }
  TSettingsFrame& I2CFrame() { return Frame(fkI2C); }
  TSettingsFrame& SPIFrame() { return Frame(fkSPI); }
  TSettingsFrame& ASerFrame() { return Frame(fkSerial); }
  TSettingsFrame& ParallelFrame() { return Frame(fkParallel); }

  // The frame that shows a registry entry's settings.
  static TFrameKind FrameKindOf(const TProtocol& Entry);

  // The navigation between the protocol groups and their entries.
  TProtocolChooser Chooser;
  TProtocol* Shown() const { return Chooser.Shown; }
  // Shows the registry entry Name at its level and selects it; false when unknown.
  bool SelectProtocol(const std::string& Name);
  // The combo box's selection changed: the selected entry's settings are shown.
  void ProtocolSelectBoxClick();
  // The entry a new bus starts with.
  std::string LastProtocolName = "gproall";

  // Before the dialog is shown: the channel lists from the page's signals and
  // the values' defaults; then the new-bus defaults (Bus none) or Bus's setup.
  void PrepareDialog(TWaveFormList& Traces, TWaveForm* Bus);
  // Shows a bus's setup: its look, its protocol and that protocol's settings.
  void ShowSetup(const TBusSetup& Setup);
  // What the dialog holds: the look and the chosen entry's settings.
  TBusSetup Value();
  // The message of a setting the chosen protocol cannot take as entered;
  // empty when it takes them all.
  std::string CheckValue();

private:
  void ShowChooser();
  void ShowSettings(const TBusSettings& Settings);
  TBusSettings SettingsOf(const TProtocol* Entry);
  void FillLines(TSettingsFrame& Frame, const TParamList& Params);
  void Preselect(TSettingsFrame& Frame, const TProtocol& Entry);

  TWaveFormList* Traces = nullptr;  // the page's, from PrepareDialog
};
