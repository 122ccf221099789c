/*
 * Replaces each list, frame and field of the bus dialog with plain members that a test can set
 * before the dialog code runs and read afterwards. TFakeBusDialog holds one protocol box, one
 * group frame and an array of TFakeFrame indexed by frame kind; Frame(Kind) sends fkGroup to the
 * group frame and every other kind to its array entry. Each frame records a stamp when brought to
 * the front, and FrontFrame compares those stamps to report the frame in front. Both item lists
 * fall back to -1 for any selection outside their items.
 */
#pragma once
// A bus properties dialog without windows: plain controls that remember what
// the dialog did to them. Every frame is the same kind of thing, controls by
// parameter name; what the dialog does with them is the dialog's own.

#include <map>
#include <string>
#include <vector>

#include "protocols/ui/BusDialog.h"

class TFakeTraceItems : public TTraceItems {
public:
  struct Item {
    std::string Text;
    TWaveForm* Object;
  };
  std::vector<Item> Items;
  // -1 means no item is selected; Clear and out-of-range indexes both return to it.
  int Selected = -1;

  void Clear() override {
    Items.clear();
    Selected = -1;
  }
  // The bool argument is ignored, so every item is stored the same way whatever the caller passes.
  void AddItem(const std::string& T, TWaveForm* O, bool) override { Items.push_back({T, O}); }
  int Count() const override { return static_cast<int>(Items.size()); }
  TWaveForm* ItemObject(int I) const override { return Items[I].Object; }
  int ItemIndex() const override { return Selected; }
  void SetText(const std::string&) override {}
  std::string ItemText(int I) const override { return Items[I].Text; }
  // An index outside the list, such as 5 with three items, becomes -1 instead of being kept.
  void SetItemIndex(int I) override { Selected = I >= 0 && I < Count() ? I : -1; }
  void DeleteItem(int I) override {
    Items.erase(Items.begin() + I);
    // The selection follows its item: with Selected 3, deleting item 1 leaves it at 2, and
    // deleting the selected item clears it.
    if (Selected == I) Selected = -1;
    else if (Selected > I) --Selected;
  }
  // Only the items move; Selected stays on the position, so it then names the other item.
  void ExchangeItems(int A, int B) override { std::swap(Items[A], Items[B]); }
};

class TFakeProtocolItems : public TProtocolItems {
public:
  std::vector<std::pair<std::string, TProtocol*>> Items;
  int Selected = -1;

  void Clear() override {
    Items.clear();
    Selected = -1;
  }
  void AddItem(const std::string& T, TProtocol* O) override { Items.emplace_back(T, O); }
  int Count() const override { return static_cast<int>(Items.size()); }
  std::string ItemText(int I) const override { return Items[I].first; }
  TProtocol* ItemObject(int I) const override { return Items[I].second; }
  int ItemIndex() const override { return Selected; }
  void SetItemIndex(int I) override { Selected = I >= 0 && I < Count() ? I : -1; }
};

// One frame of any kind. Frames remember when they were last brought to the
// front, so that a test can tell which one is in front.
class TFakeFrame : public TParamsFrame {
public:
  // std::map::operator[] creates an empty list the first time a name is asked for, so any
  // parameter name yields a list, and the pointers handed out stay valid as further names are
  // added.
  std::map<std::string, TFakeTraceItems> LineItems, Spare;
  std::map<std::string, std::string> Texts;
  TFakeProtocolItems List;  // the group frame's
  std::function<void(int)> Click;
  int FrontedAt = 0;

  void BringToFront() override {
    // The counter is a function-local static, so every frame of every dialog shares it and it is
    // never reset; stamps only show which frame came later, and no frame gets the same stamp as
    // another.
    static int stamp = 0;
    FrontedAt = ++stamp;
  }
  TTraceItems* Lines(const std::string& N) override { return &LineItems[N]; }
  TTraceItems* SpareLines(const std::string& N) override { return &Spare[N]; }
  std::string Text(const std::string& N) const override {
    const auto it = Texts.find(N);
    // A name that was never set reads as an empty string.
    return it == Texts.end() ? "" : it->second;
  }
  void SetText(const std::string& N, const std::string& T) override { Texts[N] = T; }
  bool Declare(const TParamList&) override { return false; }
};

class TFakeGroupFrame : public TProtGroupFrame {
public:
  TFakeFrame Frame;
  void BringToFront() override { Frame.BringToFront(); }
  TProtocolItems& ProtocolList() override { return Frame.List; }
  // The handler is only stored; a test calls Frame.Click to play a click on the list.
  void SetListClick(std::function<void(int)> H) override { Frame.Click = std::move(H); }
};

class TFakeBusDialog : public TBusDialog {
public:
  std::string Name;
  uint32_t BusColor = 0;
  int Base = -1, Display = -1;
  std::string Info;
  TFakeProtocolItems Box;
  TFakeGroupFrame Group;
  TFakeFrame Frames[fkParams + 1];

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
  TProtGroupFrame& GroupFrame() override { return Group; }
  TParamsFrame& ParamsFrame() override { return Frames[fkParams]; }
  TSettingsFrame& Frame(TFrameKind Kind) override {
    if (Kind == fkGroup) return Group;
    // Frame kinds other than fkGroup index Frames directly, so a kind must be at most fkParams.
    return Frames[Kind];
  }

  // The frame brought to the front last, none before the first.
  TSettingsFrame* FrontFrame() {
    // The group frame starts as the candidate only if it has ever been brought to the front; a
    // frame replaces it only with a strictly later stamp, so with no stamps at all the result
    // stays null.
    TSettingsFrame* front = Group.Frame.FrontedAt > 0 ? &Group : nullptr;
    int at = Group.Frame.FrontedAt;
    for (int k = fkMicrowire; k <= fkParams; ++k)
      if (Frames[k].FrontedAt > at) {
        front = &Frames[k];
        at = Frames[k].FrontedAt;
      }
    return front;
  }
};
