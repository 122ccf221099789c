/*
 * Provides test doubles for the abstract bus dialog. Each control keeps whatever decoder code
 * writes into plain public fields, so tests can read it back or set it. TFakeBusDialog hands out
 * its member frames and protocol box through the overrides. It records every SelectProtocol name
 * before delegating to TBusDialog's own navigation. It finds the front frame by comparing stamps
 * from one shared counter, so each BringToFront outranks every earlier one.
 */
#pragma once
// A bus properties dialog without windows: plain controls that remember what
// the decoders did to them. The protocol navigation is the dialogs' own.

#include <string>
#include <vector>

#include "protocols/BusDialog.h"
#include "protocols/ProtocolList.h"

// Frames remember when they were last brought to the front, so that a test
// can tell which one is in front.
inline int NextFrontStamp() {
  // Starts at zero, so the first stamp is 1 and a FrontedAt of 0 means never brought to the front.
  static int stamp = 0;
  return ++stamp;
}

// Selected is -1 when no row is selected; Text keeps the last SetText apart from the rows.
class TFakeTraceItems : public TTraceItems {
public:
  struct Item {
    std::string Text;
    TWaveForm* Object;
  };
  std::vector<Item> Items;
  int Selected = -1;
  std::string Text;

  void Clear() override {
    Items.clear();
    Selected = -1;
  }
  // The third argument is ignored.
  void AddItem(const std::string& T, TWaveForm* O, bool) override { Items.push_back({T, O}); }
  int Count() const override { return static_cast<int>(Items.size()); }
  TWaveForm* ItemObject(int I) const override { return Items[I].Object; }
  int ItemIndex() const override { return Selected; }
  void SetText(const std::string& T) override { Text = T; }
  std::string ItemText(int I) const override { return Items[I].Text; }
  // An out-of-range index clears the selection: with two rows, SetItemIndex(5) gives -1.
  void SetItemIndex(int I) override { Selected = I >= 0 && I < Count() ? I : -1; }
  // Keeps the same row selected: with 3 selected, deleting row 1 leaves 2; deleting the selected
  // row clears it.
  void DeleteItem(int I) override {
    Items.erase(Items.begin() + I);
    if (Selected == I) Selected = -1;
    else if (Selected > I) --Selected;
  }
  // Swaps only the rows; the selection index stays, so callers move it themselves.
  void ExchangeItems(int A, int B) override { std::swap(Items[A], Items[B]); }

  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& i : Items) out.push_back(i.Text);
    return out;
  }
};

class TFakeProtocolItems : public TProtocolItems {
public:
  struct Item {
    std::string Text;
    TProtocol* Object;
  };
  std::vector<Item> Items;
  int Selected = -1;

  void Clear() override {
    Items.clear();
    Selected = -1;
  }
  void AddItem(const std::string& T, TProtocol* O) override { Items.push_back({T, O}); }
  // Shifts the selection so it stays on the same row: with 2 selected, inserting at 1 or 2 makes
  // it 3. With no selection, -1 stays.
  void InsertItem(int I, const std::string& T, TProtocol* O) override {
    Items.insert(Items.begin() + I, {T, O});
    if (Selected >= I) ++Selected;
  }
  int Count() const override { return static_cast<int>(Items.size()); }
  std::string ItemText(int I) const override { return Items[I].Text; }
  TProtocol* ItemObject(int I) const override { return Items[I].Object; }
  int ItemIndex() const override { return Selected; }
  void SetItemIndex(int I) override { Selected = I >= 0 && I < Count() ? I : -1; }

  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& i : Items) out.push_back(i.Text);
    return out;
  }
};

class TFakeGroupFrame : public TProtGroupFrame {
public:
  TFakeProtocolItems List;
  // Holds the handler the dialog registers through SetListClick; tests invoke it to click a list
  // row.
  std::function<void(int)> Click;
  // Fronts counts BringToFront calls; FrontedAt is the stamp of the latest.
  int Fronts = 0;
  int FrontedAt = 0;
  void BringToFront() override { ++Fronts; FrontedAt = NextFrontStamp(); }
  TProtocolItems& ProtocolList() override { return List; }
  void SetListClick(std::function<void(int)> H) override { Click = std::move(H); }
};

class TFakeI2CFrame : public TI2CProtFrame {
public:
  TFakeTraceItems SCL, SDA;
  int Fronts = 0;
  int FrontedAt = 0;
  void BringToFront() override { ++Fronts; FrontedAt = NextFrontStamp(); }
  TTraceItems& SCLCombo() override { return SCL; }
  TTraceItems& SDACombo() override { return SDA; }
};

class TFakeFourLineFrame : public TFourLineFrame {
public:
  TFakeTraceItems CLK, DI, DO, CS;
  int Fronts = 0;
  int FrontedAt = 0;
  void BringToFront() override { ++Fronts; FrontedAt = NextFrontStamp(); }
  TTraceItems& CLKCombo() override { return CLK; }
  TTraceItems& DICombo() override { return DI; }
  TTraceItems& DOCombo() override { return DO; }
  TTraceItems& CSCombo() override { return CS; }
};

class TFakeASerFrame : public TASerProtFrame {
public:
  TFakeTraceItems RxD;
  // The controls' starting state before any decoder writes: 9600 baud, 8 data bits, 1 stop bit,
  // parity index 0.
  std::string Baud = "9600", DataBits = "8", StopBits = "1";
  int Parity = 0;
  // Two independent flags; the fake does not keep them exclusive.
  bool LSB = true, MSB = false;
  int Fronts = 0;
  int FrontedAt = 0;
  void BringToFront() override { ++Fronts; FrontedAt = NextFrontStamp(); }
  TTraceItems& RxDCombo() override { return RxD; }
  std::string BaudRateText() const override { return Baud; }
  void SetBaudRateText(const std::string& T) override { Baud = T; }
  std::string DataBitsText() const override { return DataBits; }
  void SetDataBitsText(const std::string& T) override { DataBits = T; }
  std::string StopBitsText() const override { return StopBits; }
  void SetStopBitsText(const std::string& T) override { StopBits = T; }
  int ParityIndex() const override { return Parity; }
  void SetParityIndex(int I) override { Parity = I; }
  bool LSBFirstChecked() const override { return LSB; }
  void SetLSBFirstChecked(bool C) override { LSB = C; }
  bool MSBFirstChecked() const override { return MSB; }
  void SetMSBFirstChecked(bool C) override { MSB = C; }
};

class TFakeParallelFrame : public TParallelProtFrame {
public:
  TFakeTraceItems Available, Chosen;
  int Fronts = 0;
  int FrontedAt = 0;
  void BringToFront() override { ++Fronts; FrontedAt = NextFrontStamp(); }
  TTraceItems& WaveFormListBox() override { return Available; }
  TTraceItems& SelWaveFormListBox() override { return Chosen; }
};

class TFakeBusDialog : public TBusDialog {
public:
  std::string Name;
  uint32_t BusColor = 0;
  // Both stay -1 until the dialog sets them.
  int Base = -1, Display = -1;
  std::string Info;
  std::vector<std::string> Selected;  // every SelectProtocol name, in order
  TFakeProtocolItems Box;
  TFakeGroupFrame Group;
  // The two frames share a type but are separate instances, so each keeps its own lines and
  // stamps.
  TFakeFourLineFrame MW, SPI;
  TFakeI2CFrame I2C;
  TFakeASerFrame ASer;
  TFakeParallelFrame Parallel;

  std::string NameText() const override { return Name; }
  void SetNameText(const std::string& T) override { Name = T; }
  uint32_t Color() const override { return BusColor; }
  void SetColor(uint32_t C) override { BusColor = C; }
  int BaseIndex() const override { return Base; }
  void SetBaseIndex(int I) override { Base = I; }
  int DisplayIndex() const override { return Display; }
  void SetDisplayIndex(int I) override { Display = I; }
  TProtocolItems& ProtocolSelectBox() override { return Box; }
  void SetProtocolInfoText(const std::string& T) override { Info = T; }

  // The name is recorded before delegating, so a selection that returns false is still listed.
  bool SelectProtocol(const std::string& N) override {
    Selected.push_back(N);
    return TBusDialog::SelectProtocol(N);
  }
  TProtGroupFrame& GroupFrame() override { return Group; }
  TFourLineFrame& MWFrame() override { return MW; }
  TI2CProtFrame& I2CFrame() override { return I2C; }
  TFourLineFrame& SPIFrame() override { return SPI; }
  TASerProtFrame& ASerFrame() override { return ASer; }
  TParallelProtFrame& ParallelFrame() override { return Parallel; }

  // The frame brought to the front last, none before the first.
  TSettingsFrame* FrontFrame() {
    // Because at starts at 0 and the comparison is strict, a frame never fronted can't win, and
    // the result is null until the first BringToFront. Stamps never repeat, so there are no ties.
    TSettingsFrame* front = nullptr;
    int at = 0;
    auto consider = [&](TSettingsFrame& Frame, int FrontedAt) {
      if (FrontedAt > at) {
        front = &Frame;
        at = FrontedAt;
      }
    };
    consider(Group, Group.FrontedAt);
    consider(MW, MW.FrontedAt);
    consider(I2C, I2C.FrontedAt);
    consider(SPI, SPI.FrontedAt);
    consider(ASer, ASer.FrontedAt);
    consider(Parallel, Parallel.FrontedAt);
    return front;
  }
};
