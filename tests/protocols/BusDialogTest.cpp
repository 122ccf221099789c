#include <gtest/gtest.h>

#include "FakeBusDialog.h"
#include "I2CWave.h"
#include "model/WaveFormList.h"
#include "protocols/I2CProt.h"
#include "protocols/ParallelProt.h"
#include "protocols/ProtGroup.h"
#include "protocols/SPIProt.h"

namespace {

using TTexts = std::vector<std::string>;

// A page's signals and a dialog prepared the way the page prepares it.
struct TPage {
  TWaveFormList List;
  TFakeBusDialog Dialog;
  std::vector<TWaveForm*> Signals;

  explicit TPage(const TTexts& Names) {
    for (const auto& n : Names) {
      Signals.push_back(List.AddSignal());
      Signals.back()->Data->Name = n;
    }
    for (TFakeTraceItems* c : {&Dialog.I2C.SCL, &Dialog.I2C.SDA, &Dialog.SPI.CLK, &Dialog.SPI.DI, &Dialog.SPI.DO,
                               &Dialog.SPI.CS, &Dialog.MW.CLK, &Dialog.MW.DI, &Dialog.MW.DO, &Dialog.MW.CS,
                               &Dialog.ASer.RxD})
      List.FillSignalCombo(*c);
    List.FillListBox(Dialog.Parallel.Available, true);
    Dialog.Parallel.Chosen.Clear();
  }
};

const TTexts GroupLevel = {"All Protocols",      "I2C Protocol",
                           "SPI Protocol",       "Microwire Protocol",
                           "Asynchronous Serial Protocol", "Parallel Protocol"};

// The captions a full registry lists under Set, in order, as far as their
// classes are present in this build.
TTexts Listed(std::initializer_list<const char*> Names) {
  TTexts out;
  for (const char* n : Names)
    if (TProtocol* p = ProtocolRegistry().FindByName(n)) out.push_back(p->Caption);
  return out;
}

TEST(BusDialog, NewBusFromTheI2CEntry) {
  TPage page({"SCL", "SDA", "Other"});
  auto& d = page.Dialog;
  ASSERT_TRUE(d.SelectProtocol("i2cx_i2c"));
  EXPECT_EQ(d.Box.Texts(), (TTexts{"...", "I2C"}));
  EXPECT_EQ(d.Info, "I2C Protocol");
  EXPECT_GT(d.I2C.Fronts, 0);
  // The I2C prototype preselects the lines named like its labels.
  EXPECT_EQ(d.I2C.SCL.SelectedObject(), page.Signals[0]);
  EXPECT_EQ(d.I2C.SDA.SelectedObject(), page.Signals[1]);

  d.Name = "Bus7";
  d.BusColor = 0x0000FF00;
  d.Base = 1;
  d.Display = 1;
  d.I2C.SDA.SetItemIndex(2);  // the user picks another line
  std::string error = "?";
  TWaveForm* bus = page.List.AddBus(d, &error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(page.List.Count(), 4);
  EXPECT_EQ(page.List[3], bus);
  EXPECT_TRUE(bus->IsBus());
  EXPECT_EQ(bus->Data->Name, "Bus7");
  EXPECT_EQ(bus->Data->Channel, 16);
  EXPECT_EQ(bus->LineColor, 0x0000FF00u);
  EXPECT_EQ(bus->Radix, 1);
  EXPECT_EQ(bus->BusDisplay, 2);
  ASSERT_NE(dynamic_cast<TI2CProt*>(bus->Decoder.get()), nullptr);
  EXPECT_NE(bus->Decoder.get(), ProtocolRegistry().FindByName("i2cx_i2c"));
  EXPECT_EQ(bus->Decoder->Owner, bus);
  EXPECT_EQ(bus->Data->Sources, (std::vector<TWaveForm*>{page.Signals[0], page.Signals[2]}));
  EXPECT_TRUE(bus->Data->SourcesChanged);
}

TEST(BusDialog, PreselectionOnlyWithoutASelection) {
  TPage page({"CS", "X", "CLK", "DI", "DO"});
  auto& d = page.Dialog;
  d.SPI.DI.SetItemIndex(1);  // already chosen: kept
  d.SelectProtocol("spix_spi");
  EXPECT_EQ(d.SPI.CLK.SelectedObject(), page.Signals[2]);
  EXPECT_EQ(d.SPI.DI.SelectedObject(), page.Signals[1]);
  EXPECT_EQ(d.SPI.DO.SelectedObject(), page.Signals[4]);
  EXPECT_EQ(d.SPI.CS.SelectedObject(), page.Signals[0]);
  EXPECT_EQ(d.I2C.SCL.SelectedObject(), nullptr);  // no signal named SCL
}

TEST(BusDialog, EditingABusFillsTheDialog) {
  TPage page({"A", "B", "C", "D", "E"});
  auto& s = page.Signals;
  struct {
    const char* Protocol;
    std::vector<TWaveForm*> Sources;
  } cases[] = {
      {"i2cx_i2c", {s[1], s[0]}},
      {"spix_spi", {s[3], s[1], nullptr, s[4]}},
      {"para_1", {s[2], s[0], s[4]}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Protocol);
    TPage p({"A", "B", "C", "D", "E"});
    auto& d = p.Dialog;
    std::vector<TWaveForm*> sources;
    for (TWaveForm* t : c.Sources) sources.push_back(t ? p.List[page.List.IndexOf(t)] : nullptr);
    TWaveForm* bus = p.List.AddBusTrace();
    bus->Data->Name = "Bus9";
    bus->LineColor = 0x123456;
    bus->Radix = 2;
    bus->BusDisplay = 2;
    bus->Decoder = ProtocolRegistry().FindByName(c.Protocol)->CreateForBus(nullptr, bus);
    bus->Data->Sources = sources;

    bus->FillBusDialog(d);
    EXPECT_EQ(d.Name, "Bus9");
    EXPECT_EQ(d.BusColor, 0x123456u);
    EXPECT_EQ(d.Base, 2);
    EXPECT_EQ(d.Display, 1);
    ASSERT_FALSE(d.Selected.empty());
    EXPECT_EQ(d.Selected.back(), c.Protocol);
    EXPECT_EQ(d.Box.SelectedObject(), ProtocolRegistry().FindByName(c.Protocol));

    // Confirming the dialog unchanged gives the same sources back.
    bus->Data->Sources.clear();
    EXPECT_EQ(bus->ApplyBusDialog(d), "");
    EXPECT_EQ(bus->Data->Sources, sources);
    EXPECT_EQ(bus->Decoder->Name, c.Protocol);
  }
}

TEST(BusDialog, ParallelListsShowTheSourcesInBitOrder) {
  TPage page({"A", "B", "C", "D"});
  auto& s = page.Signals;
  TWaveForm* bus = page.List.AddBusTrace();
  bus->Decoder = ProtocolRegistry().FindByName("para_1")->CreateForBus(nullptr, bus);
  bus->Data->Sources = {s[2], s[0]};
  bus->Decoder->SettingsToDialog(page.Dialog);
  EXPECT_EQ(page.Dialog.Parallel.Chosen.Texts(), (TTexts{"C", "A"}));
  EXPECT_EQ(page.Dialog.Parallel.Available.Texts(), (TTexts{"B", "D"}));
  EXPECT_GT(page.Dialog.Parallel.Fronts, 0);
}

TEST(BusDialog, GroupEntryGivesABusWithoutDecoder) {
  TPage page({"SCL", "SDA"});
  auto& d = page.Dialog;
  // A bus that had a decoder and runs loses both.
  TWaveForm* bus = page.List.AddBusTrace();
  bus->Decoder = ProtocolRegistry().FindByName("i2cx_i2c")->CreateForBus(nullptr, bus);
  bus->Data->RunEnds = {5, 9};
  bus->Data->BusValues = {0x83000000, 0xFFFFFFFF};
  d.SelectProtocol("gproall");
  EXPECT_EQ(d.Box.Texts(), GroupLevel);
  bus->ApplyBusDialog(d);
  EXPECT_EQ(bus->Decoder, nullptr);
  EXPECT_EQ(bus->Data->RunCount(), 0);

  // Without a decoder the dialog shows the group level.
  d.Selected.clear();
  bus->FillBusDialog(d);
  EXPECT_EQ(d.Selected, (TTexts{"gproall"}));
}

TEST(BusDialog, GroupAndExitNavigation) {
  TPage page({});
  auto& d = page.Dialog;
  d.SelectProtocol("gproall");
  EXPECT_EQ(d.Box.ItemText(d.Box.ItemIndex()), "All Protocols");
  EXPECT_EQ(d.Info, "Select a protocol");
  EXPECT_EQ(d.Group.List.Texts(),
            Listed({"miwi_93c46", "miwi_93c46x16", "miwi_93s46", "miwi_93c56", "miwi_93c56x16", "miwi_93S56",
                    "miwi_93C66", "miwi_93C66x16", "miwi_93S66", "miwi_93C76", "miwi_93C76x16", "miwi_93C86",
                    "miwi_93C86x16", "miwi_7002", "i2cx_i2c", "spix_spi", "aser_1", "para_1"}));
  ASSERT_TRUE(d.Group.Click);

  // Clicking "SPI 0,0" in the group list: the member level with it selected.
  const int spi = d.Group.List.IndexOfText("SPI 0,0");
  ASSERT_GE(spi, 0);
  d.Group.Click(spi);
  EXPECT_EQ(d.Box.Texts(), (TTexts{"...", "SPI 0,0"}));
  EXPECT_EQ(d.Box.ItemText(d.Box.ItemIndex()), "SPI 0,0");
  EXPECT_EQ(d.Info, "SPI Protocol");
  EXPECT_GT(d.SPI.Fronts, 0);

  // "..." goes back to the group level with "All Protocols" selected.
  d.Box.SetItemIndex(0);
  d.ProtocolSelectBoxClick();
  EXPECT_EQ(d.Box.Texts(), GroupLevel);
  EXPECT_EQ(d.Box.ItemText(d.Box.ItemIndex()), "All Protocols");
  EXPECT_EQ(d.Shown, ProtocolRegistry().FindByName("gproall"));

  // The I2C group lists its single member.
  d.SelectProtocol("gproi2c");
  EXPECT_EQ(d.Group.List.Texts(), (TTexts{"I2C"}));
}

TEST(BusDialog, DecodeIfChangedDecodesOnlyWhenAsked) {
  TI2CWave w;
  w.Idle();
  w.Start();
  w.Byte(0xA0);
  w.Stop();
  TWaveFormList list;
  auto lines = w.AddTo(list, {"SCL", "SDA"});
  TWaveForm* bus = AddDecodedBus(list, "i2cx_i2c", lines);
  ASSERT_EQ(bus->Data->RunCount(), 5);
  EXPECT_EQ(bus->RunText(2), "C: A0h");
  bus->Radix = 1;
  EXPECT_EQ(bus->HoverValueText(), "");  // run 0 is idle
  bus->HoverRun = 2;
  EXPECT_EQ(bus->HoverValueText(), "C: 160");

  bus->Data->RunEnds.clear();
  bus->Data->BusValues.clear();
  bus->DecodeIfChanged();  // not flagged: nothing happens
  EXPECT_EQ(bus->Data->RunCount(), 0);
  list.Delete(list.IndexOf(lines[1]));  // deleting a source flags the bus
  EXPECT_TRUE(bus->Data->SourcesChanged);
  bus->DecodeIfChanged();  // one line is left: still nothing to decode
  EXPECT_EQ(bus->Data->RunCount(), 0);
  bus->Data->Sources = {lines[0], lines[0]};
  bus->DecodeIfChanged();
  EXPECT_FALSE(bus->Data->SourcesChanged);
}

}  // namespace
