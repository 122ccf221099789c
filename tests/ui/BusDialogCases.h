#pragma once
// The bus properties dialog as the page and the decoders see it, written once
// against TBusDialog and run against every dialog: the windowless fake
// (FakeBusDialog.h) and the Qt form. Each run instantiates the
// suite with an adapter that supplies what the interface has no word for:
//
//   using TDialog = ...;                              a TBusDialog
//   static std::unique_ptr<TDialog> Make();           a fresh dialog, ready for clicks
//   static std::string InfoText(TDialog&);            what ProtocolInfoText shows
//   static TSettingsFrame* FrontFrame(TDialog&);      the frame in front, none before any
//   static void ChooseProtocol(TDialog&, int Index);  the user picks entry Index of the protocol combo
//   static void ClickGroupList(TDialog&, int Index);  the user clicks item Index of the group frame's list
//   static void PickParallel(TDialog&, bool Chosen, int Row);  the user clicks a row of the
//                                                     parallel frame's available (false) or bus (true) list
//   static void PressParallel(TDialog&, TParallelButton);      the user presses a parallel frame button
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(Prefix, BusDialogCases, TAdapter);

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/WaveFormList.h"
#include "protocols/ASerProt.h"
#include "protocols/ProtocolChooser.h"
#include "protocols/ui/BusDialog.h"
#include "protocols/I2CProt.h"
#include "protocols/ProtocolList.h"
#include "protocols/SrdLibrary.h"
#include "protocols/WaveFormBus.h"

enum TParallelButton { pbAdd, pbRemove, pbUp, pbDown, pbOrder };

namespace BusDialogCaseData {

using TTexts = std::vector<std::string>;

// The groups, with the decoder library's after the built-in ones where it is installed.
inline const TTexts GroupLevel = [] {
  TTexts groups = {"All Protocols", "I2C Protocol", "SPI Protocol", "Microwire Protocol",
                   "Asynchronous Serial Protocol", "Parallel Protocol"};
  if (!SrdDecoders().empty()) groups.push_back("Decoder Library");
  return groups;
}();

inline const TTexts MicrowireDevices = {"93C46 x 8",  "93C46 x 16", "93S46",      "93C56 x 8", "93C56 x 16",
                                        "93S56",      "93C66 X 8",  "93C66 X 16", "93S66",     "93C76 X 8",
                                        "93C76 X 16", "93C86 X 8",  "93C86 X 16", "7002"};

// What "All Protocols" lists: every entry that a bus can get.
inline TTexts AllMembers() {
  TTexts all = MicrowireDevices;
  for (const char* c : {"I2C", "SPI 0,0", "Asynchronous Serial Protocol", "Parallel Protocol"}) all.push_back(c);
  return all;
}

inline TTexts Texts(const TProtocolItems& Items) {
  TTexts out;
  for (int i = 0; i < Items.Count(); ++i) out.push_back(Items.ItemText(i));
  return out;
}

inline TTexts Texts(const TTraceItems& Items) {
  TTexts out;
  for (int i = 0; i < Items.Count(); ++i) out.push_back(Items.ItemText(i));
  return out;
}

inline std::vector<TWaveForm*> Objects(const TTraceItems& Items) {
  std::vector<TWaveForm*> out;
  for (int i = 0; i < Items.Count(); ++i) out.push_back(Items.ItemObject(i));
  return out;
}

// The text of the selected entry, "" without one.
inline std::string Chosen(const TProtocolItems& Items) {
  const int i = Items.ItemIndex();
  return i >= 0 && i < Items.Count() ? Items.ItemText(i) : "";
}

inline TProtocol* Entry(const std::string& Name) { return ProtocolRegistry().FindByName(Name); }

// Every channel combo box, named for messages.
inline std::vector<std::pair<const char*, TTraceItems*>> ChannelCombos(TBusDialog& D) {
  return {{"I2C SCL", &D.I2CFrame().Line("SCL")}, {"I2C SDA", &D.I2CFrame().Line("SDA")},
          {"SPI CLK", &D.SPIFrame().Line("CLK")}, {"SPI DI", &D.SPIFrame().Line("DI")},
          {"SPI DO", &D.SPIFrame().Line("DO")},   {"SPI CS", &D.SPIFrame().Line("CS")},
          {"MW CLK", &D.MWFrame().Line("CLK")},   {"MW DI", &D.MWFrame().Line("DI")},
          {"MW DO", &D.MWFrame().Line("DO")},     {"MW CS", &D.MWFrame().Line("CS")},
          {"RxD", &D.ASerFrame().Line("RxD")}};
}

using TFrameOf = std::function<TSettingsFrame&(TBusDialog&)>;
inline const TFrameOf GroupFrameOf = [](TBusDialog& D) -> TSettingsFrame& { return D.GroupFrame(); };
inline const TFrameOf MWFrameOf = [](TBusDialog& D) -> TSettingsFrame& { return D.MWFrame(); };
inline const TFrameOf I2CFrameOf = [](TBusDialog& D) -> TSettingsFrame& { return D.I2CFrame(); };
inline const TFrameOf SPIFrameOf = [](TBusDialog& D) -> TSettingsFrame& { return D.SPIFrame(); };
inline const TFrameOf ASerFrameOf = [](TBusDialog& D) -> TSettingsFrame& { return D.ASerFrame(); };
inline const TFrameOf ParallelFrameOf = [](TBusDialog& D) -> TSettingsFrame& { return D.ParallelFrame(); };

}  // namespace BusDialogCaseData

// A page's traces and one dialog, prepared the way the page prepares it.
template <class TAdapter>
class BusDialogCases : public ::testing::Test {
protected:
  using TDialog = typename TAdapter::TDialog;
  using TTexts = BusDialogCaseData::TTexts;

  TWaveFormList List;
  std::vector<TWaveForm*> S;  // the signals, in order
  std::unique_ptr<TDialog> Owned = TAdapter::Make();
  TDialog& D = *Owned;
  TBusDialog& B = *Owned;  // the dialog as the core sees it

  void AddSignals(const TTexts& Names) {
    for (const auto& n : Names) {
      S.push_back(List.AddSignal());
      S.back()->Data->Name = n;
    }
  }
  void Prepare(TWaveForm* Bus = nullptr) { B.PrepareDialog(List, Bus); }
  // OK, as the page takes it: the dialog's check, then a new bus from its value.
  TWaveForm* Confirm(std::string* Error) {
    *Error = B.CheckValue();
    return AddBus(List, B.Value());
  }
  // OK on the dialog prepared for Bus.
  std::string Reconfirm(TWaveForm* Bus) {
    const std::string error = B.CheckValue();
    if (error.empty()) SetBusSetup(*Bus, B.Value());
    return error;
  }

  std::string Info() { return TAdapter::InfoText(D); }
  TSettingsFrame* Front() { return TAdapter::FrontFrame(D); }
  void ChooseProtocol(const std::string& Caption) {
    const int i = B.ProtocolSelectBox().IndexOfText(Caption);
    ASSERT_GE(i, 0) << Caption;
    TAdapter::ChooseProtocol(D, i);
  }
  void ClickGroupList(const std::string& Caption) {
    const int i = B.GroupFrame().ProtocolList().IndexOfText(Caption);
    ASSERT_GE(i, 0) << Caption;
    TAdapter::ClickGroupList(D, i);
  }
  // Moves the signal Trace from the available list to the end of the bus's list.
  void AddToParallel(TWaveForm* Trace) {
    const int row = B.ParallelFrame().SpareLines("Signals")[0].IndexOfObject(Trace);
    ASSERT_GE(row, 0);
    TAdapter::PickParallel(D, false, row);
    TAdapter::PressParallel(D, pbAdd);
  }
  void PickChosen(int Row) { TAdapter::PickParallel(D, true, Row); }
  void Press(TParallelButton Button) { TAdapter::PressParallel(D, Button); }

  // The group level with "All Protocols" selected and its members in the group frame.
  void ExpectAllProtocolsShown() {
    using namespace BusDialogCaseData;
    EXPECT_EQ(Texts(B.ProtocolSelectBox()), GroupLevel);
    EXPECT_EQ(Chosen(B.ProtocolSelectBox()), "All Protocols");
    EXPECT_EQ(B.Shown(), Entry("gproall"));
    EXPECT_EQ(Info(), "Select a protocol");
    EXPECT_EQ(Front(), &B.GroupFrame());
    EXPECT_EQ(Texts(B.GroupFrame().ProtocolList()), AllMembers());
  }
};

TYPED_TEST_SUITE_P(BusDialogCases);

// A new bus starts at "All Protocols" with the default look, whatever the
// dialog showed before; the channel lists hold the page's signals, none chosen.
TYPED_TEST_P(BusDialogCases, NewBusDefaults) {
  using namespace BusDialogCaseData;
  auto& t = *this;
  t.AddSignals({"SCL", "SDA", "RxD"});
  TWaveForm* other = t.List.AddBusTrace();
  other->Data->Name = "Old bus";
  t.Prepare();
  const std::string first = t.B.NameText();
  ASSERT_EQ(first.rfind("Bus", 0), 0u) << first;

  // Whatever the user did last time.
  t.B.SelectProtocol("i2cx_i2c");
  ASSERT_EQ(t.B.I2CFrame().Line("SCL").SelectedObject(), t.S[0]);
  t.B.SelectProtocol("aser_1");
  TSettingsFrame& aser = t.B.ASerFrame();
  aser.SetText("baudrate", "300");
  aser.SetText("databits", "5");
  aser.SetText("stopbits", "2");
  aser.SetText("parity", "Space");
  aser.SetText("lsbfirst", "0");
  t.B.SelectProtocol("para_1");
  t.AddToParallel(t.S[1]);
  t.B.SetNameText("Mine");
  t.B.SetColor(0x0000FF00);
  t.B.SetBaseIndex(2);
  t.B.SetDisplayIndex(1);

  t.Prepare();
  t.ExpectAllProtocolsShown();
  // The name counter moved on, even though no bus was made.
  EXPECT_EQ(t.B.NameText(), "Bus" + std::to_string(std::stoi(first.substr(3)) + 1));
  EXPECT_EQ(t.B.Color(), 0x00FF0000u);
  EXPECT_EQ(t.B.BaseIndex(), 0);
  EXPECT_EQ(t.B.DisplayIndex(), 0);
  for (auto [name, combo] : ChannelCombos(t.B)) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Texts(*combo), (TTexts{"SCL", "SDA", "RxD"}));
    EXPECT_EQ(Objects(*combo), t.S);
    EXPECT_EQ(combo->ItemIndex(), -1);
  }
  EXPECT_EQ(aser.Text("baudrate"), "9600");
  EXPECT_EQ(aser.Text("databits"), "8");
  EXPECT_EQ(aser.Text("stopbits"), "1");
  EXPECT_EQ(aser.Text("parity"), "None");
  // The bit order is left as it was.
  EXPECT_EQ(aser.Text("lsbfirst"), "0");  // MSB first
  EXPECT_EQ(Texts(t.B.ParallelFrame().SpareLines("Signals")[0]), (TTexts{"SCL", "SDA", "RxD"}));
  EXPECT_EQ(t.B.ParallelFrame().Line("Signals").Count(), 0);

  // Confirmed as it is, the group entry gives a bus without decoder.
  std::string error = "?";
  TWaveForm* bus = t.Confirm(&error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(bus->Decoder, nullptr);
  EXPECT_TRUE(bus->IsBus());
  EXPECT_EQ(bus->Data->Name, t.B.NameText());
  EXPECT_EQ(bus->LineColor, 0x00FF0000u);
  EXPECT_EQ(bus->Radix, 0);
  EXPECT_EQ(bus->BusDisplay, 1);
  EXPECT_TRUE(bus->Data->Sources.empty());
}

// A click in the "All Protocols" list switches the combo to that entry's
// level, "..." on top; "..." leads back to the group level.
TYPED_TEST_P(BusDialogCases, GroupListClickAndBack) {
  using namespace BusDialogCaseData;
  struct {
    const char* Caption;
    const char* Name;
    TTexts Level;
    const char* Info;
    const TFrameOf& Frame;
  } cases[] = {
      {"93C66 X 8", "miwi_93C66", {}, "Microwire 512 x 8", MWFrameOf},
      {"7002", "miwi_7002", {}, "Microwire 16 x 16", MWFrameOf},
      {"I2C", "i2cx_i2c", {"...", "I2C"}, "I2C Protocol", I2CFrameOf},
      {"SPI 0,0", "spix_spi", {"...", "SPI 0,0"}, "SPI Protocol", SPIFrameOf},
      {"Asynchronous Serial Protocol",
       "aser_1",
       {"...", "Asynchronous Serial Protocol"},
       "Asynchronous Serial Protocol",
       ASerFrameOf},
      {"Parallel Protocol", "para_1", {"...", "Parallel Protocol"}, "Parallel Protocol", ParallelFrameOf},
  };
  TTexts microwire = {"..."};
  microwire.insert(microwire.end(), MicrowireDevices.begin(), MicrowireDevices.end());
  auto& t = *this;
  t.AddSignals({"A", "B"});
  t.Prepare();
  t.ExpectAllProtocolsShown();
  for (auto& c : cases) {
    SCOPED_TRACE(c.Caption);
    t.ClickGroupList(c.Caption);
    EXPECT_EQ(Texts(t.B.ProtocolSelectBox()), c.Level.empty() ? microwire : c.Level);
    EXPECT_EQ(Chosen(t.B.ProtocolSelectBox()), c.Caption);
    EXPECT_EQ(t.B.ProtocolSelectBox().SelectedObject(), Entry(c.Name));
    EXPECT_EQ(t.B.Shown(), Entry(c.Name));
    EXPECT_EQ(t.Info(), c.Info);
    EXPECT_EQ(t.Front(), &c.Frame(t.B));

    t.ChooseProtocol("...");
    t.ExpectAllProtocolsShown();
  }
}

// A group entry chosen in the combo lists its members; a click in that list
// goes on to the member level.
TYPED_TEST_P(BusDialogCases, GroupEntriesListTheirMembers) {
  using namespace BusDialogCaseData;
  struct {
    const char* Group;
    TTexts Members;
  } cases[] = {
      {"I2C Protocol", {"I2C"}},
      {"SPI Protocol", {"SPI 0,0"}},
      {"Microwire Protocol", MicrowireDevices},
      {"Asynchronous Serial Protocol", {"Asynchronous Serial Protocol"}},
      {"Parallel Protocol", {"Parallel Protocol"}},
  };
  auto& t = *this;
  t.Prepare();
  for (auto& c : cases) {
    SCOPED_TRACE(c.Group);
    t.ChooseProtocol(c.Group);
    EXPECT_EQ(Texts(t.B.ProtocolSelectBox()), GroupLevel);
    EXPECT_EQ(Chosen(t.B.ProtocolSelectBox()), c.Group);
    EXPECT_EQ(t.Info(), "");
    EXPECT_EQ(t.Front(), &t.B.GroupFrame());
    EXPECT_EQ(Texts(t.B.GroupFrame().ProtocolList()), c.Members);

    t.ClickGroupList(c.Members.back());
    EXPECT_EQ(Chosen(t.B.ProtocolSelectBox()), c.Members.back());
    EXPECT_EQ(t.B.ProtocolSelectBox().ItemText(0), "...");
    EXPECT_EQ(t.B.ProtocolSelectBox().Count(), static_cast<int>(c.Members.size()) + 1);
    t.ChooseProtocol("...");
  }
  // The group the combo came from is not remembered: "..." always leads to "All Protocols".
  t.ExpectAllProtocolsShown();
}

// Showing a decoder's frame preselects the lines named like its labels, but
// never overrides a line the user chose.
TYPED_TEST_P(BusDialogCases, PreselectionByLineNames) {
  auto& t = *this;
  t.AddSignals({"CS", "X", "CLK", "DI", "DO", "SDA"});
  auto& s = t.S;
  t.Prepare();
  TSettingsFrame& spi = t.B.SPIFrame();
  spi.Line("DI").SetItemIndex(1);  // already chosen: kept
  ASSERT_TRUE(t.B.SelectProtocol("spix_spi"));
  EXPECT_EQ(spi.Line("CLK").SelectedObject(), s[2]);
  EXPECT_EQ(spi.Line("DI").SelectedObject(), s[1]);
  EXPECT_EQ(spi.Line("DO").SelectedObject(), s[4]);
  EXPECT_EQ(spi.Line("CS").SelectedObject(), s[0]);

  t.B.SelectProtocol("i2cx_i2c");
  EXPECT_EQ(t.B.I2CFrame().Line("SCL").SelectedObject(), nullptr);  // no signal named SCL
  EXPECT_EQ(t.B.I2CFrame().Line("SDA").SelectedObject(), s[5]);
  t.B.SelectProtocol("aser_1");
  EXPECT_EQ(t.B.ASerFrame().Line("RxD").SelectedObject(), nullptr);  // no signal named RxD

  // Microwire preselects only while none of its four lines is chosen.
  TSettingsFrame& mw = t.B.MWFrame();
  mw.Line("CS").SetItemIndex(1);
  t.B.SelectProtocol("miwi_93c46");
  EXPECT_EQ(mw.Line("CLK").ItemIndex(), -1);
  EXPECT_EQ(mw.Line("DI").ItemIndex(), -1);
  EXPECT_EQ(mw.Line("DO").ItemIndex(), -1);
  EXPECT_EQ(mw.Line("CS").SelectedObject(), s[1]);
  t.Prepare();
  t.B.SelectProtocol("miwi_93c46");
  EXPECT_EQ(mw.Line("CLK").SelectedObject(), s[2]);
  EXPECT_EQ(mw.Line("DI").SelectedObject(), s[3]);
  EXPECT_EQ(mw.Line("DO").SelectedObject(), s[4]);
  EXPECT_EQ(mw.Line("CS").SelectedObject(), s[0]);
}

TYPED_TEST_P(BusDialogCases, NewBusFromTheI2CEntry) {
  auto& t = *this;
  t.AddSignals({"SCL", "SDA", "Other"});
  t.Prepare();
  TBusDialog& d = t.B;
  ASSERT_TRUE(d.SelectProtocol("i2cx_i2c"));
  EXPECT_EQ(BusDialogCaseData::Texts(d.ProtocolSelectBox()), (BusDialogCaseData::TTexts{"...", "I2C"}));
  EXPECT_EQ(t.Info(), "I2C Protocol");
  EXPECT_EQ(t.Front(), &d.I2CFrame());
  // The I2C prototype preselects the lines named like its labels.
  EXPECT_EQ(d.I2CFrame().Line("SCL").SelectedObject(), t.S[0]);
  EXPECT_EQ(d.I2CFrame().Line("SDA").SelectedObject(), t.S[1]);

  d.SetNameText("Bus7");
  d.SetColor(0x0000FF00);
  d.SetBaseIndex(1);
  d.SetDisplayIndex(1);
  d.I2CFrame().Line("SDA").SetItemIndex(2);  // the user picks another line
  std::string error = "?";
  TWaveForm* bus = t.Confirm(&error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(t.List.Count(), 4);
  EXPECT_EQ(t.List[3], bus);
  EXPECT_TRUE(bus->IsBus());
  EXPECT_EQ(bus->Data->Name, "Bus7");
  EXPECT_EQ(bus->Data->Channel, 16);
  EXPECT_EQ(bus->LineColor, 0x0000FF00u);
  EXPECT_EQ(bus->Radix, 1);
  EXPECT_EQ(bus->BusDisplay, 2);
  ASSERT_NE(dynamic_cast<TI2CProt*>(bus->Decoder.get()), nullptr);
  EXPECT_NE(bus->Decoder.get(), BusDialogCaseData::Entry("i2cx_i2c"));
  EXPECT_EQ(bus->Decoder->Owner, bus);
  EXPECT_EQ(bus->Data->Sources, (std::vector<TWaveForm*>{t.S[0], t.S[2]}));
  EXPECT_TRUE(bus->Data->SourcesChanged);
}

// Every frame's settings reach the decoder of a new bus, come back into the
// dialog when the bus is edited, and survive a confirmation unchanged.
TYPED_TEST_P(BusDialogCases, EachFrameRoundTrip) {
  using namespace BusDialogCaseData;
  using TLines = std::function<std::vector<TTraceItems*>(TBusDialog&)>;
  const TLines i2c = [](TBusDialog& D) -> std::vector<TTraceItems*> {
    return {&D.I2CFrame().Line("SCL"), &D.I2CFrame().Line("SDA")};
  };
  auto fourLines = [](TSettingsFrame& F) -> std::vector<TTraceItems*> {
    return {&F.Line("CLK"), &F.Line("DI"), &F.Line("DO"), &F.Line("CS")};
  };
  const TLines spi = [&](TBusDialog& D) { return fourLines(D.SPIFrame()); };
  const TLines mw = [&](TBusDialog& D) { return fourLines(D.MWFrame()); };
  const TLines aser = [](TBusDialog& D) -> std::vector<TTraceItems*> { return {&D.ASerFrame().Line("RxD")}; };
  const TLines none = [](TBusDialog&) { return std::vector<TTraceItems*>{}; };
  struct {
    const char* Protocol;
    const TLines& Lines;  // the frame's line combos, in the order of Sources
    std::vector<int> Chosen;  // a signal for each line, -1 for none; the parallel frame's bus list
    const TFrameOf& Frame;
  } cases[] = {
      {"i2cx_i2c", i2c, {1, 0}, I2CFrameOf},
      {"spix_spi", spi, {3, 1, -1, 4}, SPIFrameOf},
      {"miwi_93C76x16", mw, {0, 2, 3, 4}, MWFrameOf},
      {"aser_1", aser, {2}, ASerFrameOf},
      {"para_1", none, {2, 0, 4}, ParallelFrameOf},
  };
  auto& t = *this;
  t.AddSignals({"A", "B", "C", "D", "E"});
  const std::string name = "Bus \xE9t\xE9";  // names are Latin-1 bytes
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Protocol);
    const bool parallel = c.Lines(t.B).empty();
    std::vector<TWaveForm*> sources;
    for (int i : c.Chosen) sources.push_back(i >= 0 ? t.S[i] : nullptr);

    t.Prepare();
    ASSERT_TRUE(t.B.SelectProtocol(c.Protocol));
    if (parallel) {
      for (TWaveForm* s : sources) t.AddToParallel(s);
    } else {
      const auto lines = c.Lines(t.B);
      for (size_t i = 0; i < lines.size(); ++i) lines[i]->SetItemIndex(c.Chosen[i]);
    }
    TSettingsFrame& af = t.B.ASerFrame();
    af.SetText("baudrate", "19200");
    af.SetText("databits", "7");
    af.SetText("stopbits", "2");
    af.SetText("parity", "Even");
    af.SetText("lsbfirst", "0");
    t.B.SetNameText(name);
    t.B.SetColor(0x123456);  // no named colour
    t.B.SetBaseIndex(2);
    t.B.SetDisplayIndex(1);

    std::string error = "?";
    TWaveForm* bus = t.Confirm(&error);
    EXPECT_EQ(error, "");
    ASSERT_NE(bus->Decoder, nullptr);
    EXPECT_EQ(bus->Decoder->Name, c.Protocol);
    EXPECT_EQ(bus->Data->Sources, sources);
    EXPECT_EQ(bus->Data->Name, name);
    EXPECT_EQ(bus->LineColor, 0x123456u);
    EXPECT_EQ(bus->Radix, 2);
    EXPECT_EQ(bus->BusDisplay, 2);
    if (auto* p = dynamic_cast<TASerProt*>(bus->Decoder.get())) {
      EXPECT_EQ(p->BaudRate, 19200.0f);
      EXPECT_EQ(p->DataBits, 7);
      EXPECT_EQ(p->StopBits, 2);
      EXPECT_EQ(p->Parity, 2);
      EXPECT_FALSE(p->LSBFirst);
      // Preparing the dialog keeps the bit order, so turn it back: the bus must set it.
      af.SetText("lsbfirst", "1");
    }

    // Editing the bus: the dialog shows what it was made from.
    t.Prepare(bus);
    EXPECT_EQ(t.B.ProtocolSelectBox().SelectedObject(), Entry(c.Protocol));
    EXPECT_EQ(t.B.ProtocolSelectBox().ItemText(0), "...");
    EXPECT_EQ(t.Front(), &c.Frame(t.B));
    EXPECT_EQ(t.B.NameText(), name);
    EXPECT_EQ(t.B.Color(), 0x123456u);
    EXPECT_EQ(t.B.BaseIndex(), 2);
    EXPECT_EQ(t.B.DisplayIndex(), 1);
    if (parallel) {
      TSettingsFrame& pf = t.B.ParallelFrame();
      EXPECT_EQ(Texts(pf.Line("Signals")), (TTexts{"C", "A", "E"}));
      EXPECT_EQ(Objects(pf.Line("Signals")), sources);
      EXPECT_EQ(Texts(pf.SpareLines("Signals")[0]), (TTexts{"B", "D"}));
    } else {
      const auto lines = c.Lines(t.B);
      for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i]->SelectedObject(), sources[i]) << "line " << i;
    }
    if (bus->Decoder->Name == "aser_1") {
      EXPECT_EQ(af.Text("baudrate"), "19200");
      EXPECT_EQ(af.Text("databits"), "7");
      EXPECT_EQ(af.Text("stopbits"), "2");
      EXPECT_EQ(af.Text("parity"), "Even");
      EXPECT_EQ(af.Text("lsbfirst"), "0");  // MSB first
    }

    // Confirming the dialog unchanged gives the same settings back.
    bus->Data->Sources.clear();
    EXPECT_EQ(t.Reconfirm(bus), "");
    ASSERT_NE(bus->Decoder, nullptr);
    EXPECT_EQ(bus->Decoder->Name, c.Protocol);
    EXPECT_EQ(bus->Data->Sources, sources);
    EXPECT_EQ(bus->Data->Name, name);
    EXPECT_EQ(bus->LineColor, 0x123456u);
  }
}

// "Order" reverses the bus's signals, "Up" moves the chosen one up unless it
// is first; the bus takes them in the order shown.
TYPED_TEST_P(BusDialogCases, ParallelOrderAndUp) {
  using namespace BusDialogCaseData;
  auto& t = *this;
  t.AddSignals({"A", "B", "C"});
  t.Prepare();
  t.B.SelectProtocol("para_1");
  EXPECT_EQ(t.Front(), &t.B.ParallelFrame());
  TTraceItems& available = t.B.ParallelFrame().SpareLines("Signals")[0];
  TTraceItems& chosen = t.B.ParallelFrame().Line("Signals");
  for (TWaveForm* s : t.S) t.AddToParallel(s);
  EXPECT_EQ(Texts(chosen), (TTexts{"A", "B", "C"}));
  EXPECT_EQ(available.Count(), 0);

  t.Press(pbOrder);
  EXPECT_EQ(Texts(chosen), (TTexts{"C", "B", "A"}));
  EXPECT_EQ(Objects(chosen), (std::vector<TWaveForm*>{t.S[2], t.S[1], t.S[0]}));
  t.PickChosen(0);
  t.Press(pbUp);
  EXPECT_EQ(Texts(chosen), (TTexts{"C", "B", "A"}));
  t.PickChosen(2);
  t.Press(pbUp);
  EXPECT_EQ(Texts(chosen), (TTexts{"C", "A", "B"}));
  t.PickChosen(0);
  t.Press(pbDown);
  EXPECT_EQ(Texts(chosen), (TTexts{"A", "C", "B"}));
  t.PickChosen(2);
  t.Press(pbDown);  // the last one stays last
  EXPECT_EQ(Texts(chosen), (TTexts{"A", "C", "B"}));

  // "<<" puts a signal back at the end of the available list.
  t.PickChosen(1);
  t.Press(pbRemove);
  EXPECT_EQ(Texts(chosen), (TTexts{"A", "B"}));
  EXPECT_EQ(Texts(available), (TTexts{"C"}));

  std::string error = "?";
  TWaveForm* bus = t.Confirm(&error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(bus->Data->Sources, (std::vector<TWaveForm*>{t.S[0], t.S[1]}));
}

// With a group entry selected the bus loses its decoder and its runs; editing
// it again shows the group level.
TYPED_TEST_P(BusDialogCases, GroupEntryGivesABusWithoutDecoder) {
  using namespace BusDialogCaseData;
  auto& t = *this;
  t.AddSignals({"SCL", "SDA"});
  for (const char* group : {"gproall", "gproi2c"}) {
    SCOPED_TRACE(group);
    TWaveForm* bus = t.List.AddBusTrace();
    bus->Decoder = Entry("i2cx_i2c")->CreateForBus(bus);
    bus->Data->Sources = {t.S[0], t.S[1]};
    bus->Data->RunEnds = {5, 9};
    bus->Data->BusValues = {0x83000000, 0xFFFFFFFF};
    t.Prepare(bus);
    ASSERT_EQ(t.B.ProtocolSelectBox().SelectedObject(), Entry("i2cx_i2c"));
    t.B.SelectProtocol(group);
    EXPECT_EQ(Texts(t.B.ProtocolSelectBox()), GroupLevel);
    EXPECT_EQ(t.Reconfirm(bus), "");
    EXPECT_EQ(bus->Decoder, nullptr);
    EXPECT_EQ(bus->Data->RunCount(), 0);

    // Without a decoder the dialog shows the group level.
    t.Prepare(bus);
    t.ExpectAllProtocolsShown();
  }
}

REGISTER_TYPED_TEST_SUITE_P(BusDialogCases, NewBusDefaults, GroupListClickAndBack, GroupEntriesListTheirMembers,
                            PreselectionByLineNames, NewBusFromTheI2CEntry, EachFrameRoundTrip, ParallelOrderAndUp,
                            GroupEntryGivesABusWithoutDecoder);
