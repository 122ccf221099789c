/*
 * Runs the shared bus dialog cases against a windowless fake dialog, then checks two behaviours on
 * the fake directly. The adapter turns each gesture of the shared cases into a change on the fake.
 * Choosing a protocol sets the combo index and then calls the click handler. The parallel frame's
 * buttons are played by moving, swapping and reversing items in that frame's "Signals" lists. The
 * tests check that a bus setup selects its decoder's entry, and that a Microwire device fills its
 * four lines and reads them back.
 */
#include <gtest/gtest.h>

#include "FakeBusDialog.h"
#include "model/WaveFormList.h"
#include "protocols/MWProt.h"
#include "protocols/ProtocolList.h"
#include "protocols/WaveFormBus.h"
#include "ui/BusDialogCases.h"

// The windowless dialog: the user's gestures reach its plain controls; the
// parallel frame's buttons are played by the rules of that frame.
struct TFakeDialogAdapter {
  using TDialog = TFakeBusDialog;

  static std::unique_ptr<TDialog> Make() { return std::make_unique<TDialog>(); }
  static std::string InfoText(TDialog& D) { return D.Info; }
  static TSettingsFrame* FrontFrame(TDialog& D) { return D.FrontFrame(); }
  static void ChooseProtocol(TDialog& D, int Index) {
    D.Box.SetItemIndex(Index);
    // The handler is called after the index is set, as a user's click would follow the selection.
    D.ProtocolSelectBoxClick();
  }
  static void ClickGroupList(TDialog& D, int Index) {
    // ASSERT_TRUE returns from this void function on failure, so an empty handler is never called.
    ASSERT_TRUE(D.Group.Frame.Click);
    D.Group.Frame.Click(Index);
  }
  static void PickParallel(TDialog& D, bool Chosen, int Row) {
    TFakeFrame& frame = D.Frames[fkParallel];
    (Chosen ? frame.LineItems["Signals"] : frame.Spare["Signals"]).SetItemIndex(Row);
  }
  static void PressParallel(TDialog& D, TParallelButton Button) {
    TFakeTraceItems& available = D.Frames[fkParallel].Spare["Signals"];
    TFakeTraceItems& chosen = D.Frames[fkParallel].LineItems["Signals"];
    auto move = [](TFakeTraceItems& From, TFakeTraceItems& To) {
      const int i = From.ItemIndex();
      // With no row selected (index -1), Add and Remove do nothing.
      if (i < 0) return;
      // The moved item keeps its text and object and is appended at the end of the other list.
      To.AddItem(From.ItemText(i), From.ItemObject(i), false);
      From.DeleteItem(i);
    };
    const int i = chosen.ItemIndex();
    const int n = chosen.Count();
    switch (Button) {
      case pbAdd:
        move(available, chosen);
        break;
      case pbRemove:
        move(chosen, available);
        break;
      case pbUp:
        // Up needs a selection below the top row, and the selection follows the item: with i = 2,
        // rows 2 and 1 swap and row 1 is selected.
        if (n >= 2 && i > 0) {
          chosen.ExchangeItems(i, i - 1);
          chosen.SetItemIndex(i - 1);
        }
        break;
      case pbDown:
        // Down needs a selection above the last row.
        if (n >= 2 && i >= 0 && i < n - 1) {
          chosen.ExchangeItems(i, i + 1);
          chosen.SetItemIndex(i + 1);
        }
        break;
      case pbOrder:
        // Order reverses the chosen list by swapping mirror pairs and leaves the selection index
        // as it was. With n = 5, k takes 0 and 1, so rows 0↔4 and 1↔3 swap and row 2 stays.
        for (int k = 0; n >= 2 && k < n / 2; ++k) chosen.ExchangeItems(k, n - 1 - k);
        break;
    }
  }
};

// Every case of BusDialogCases runs with this fake adapter.
INSTANTIATE_TYPED_TEST_SUITE_P(BusDialog, BusDialogCases, TFakeDialogAdapter);

namespace {

using TTexts = std::vector<std::string>;

// A bus's setup shows its protocol's entry: the decoder's Name, or "All
// Protocols" for a bus without decoder.
TEST(BusDialog, ShowSetupSelectsByName) {
  TWaveFormList list;
  TFakeBusDialog d;
  for (const char* protocol : {"i2cx_i2c", "spix_spi", "miwi_93S66", "aser_1", "para_1"}) {
    SCOPED_TRACE(protocol);
    TWaveForm* bus = list.AddBusTrace();
    // Each protocol name set on a fresh bus must come back as the Name of the shown entry.
    SetBusProtocol(*bus, {protocol, {}, {}});
    d.ShowSetup(BusSetupOf(*bus));
    ASSERT_NE(d.Shown(), nullptr);
    EXPECT_EQ(d.Shown()->Name, protocol);
  }
  TWaveForm* plain = list.AddBusTrace();
  d.ShowSetup(BusSetupOf(*plain));
  // A bus with no protocol set shows the "gproall" entry.
  EXPECT_EQ(d.Shown(), ProtocolRegistry().FindByName("gproall"));
}

TEST(BusDialog, MicrowireDevicesAndTheirLines) {
  TWaveFormList list;
  TFakeBusDialog d;
  std::vector<TWaveForm*> s;
  for (const char* n : {"CS", "CLK", "DI", "DO", "X"}) {
    s.push_back(list.AddSignal());
    s.back()->Data->Name = n;
  }
  d.PrepareDialog(list, nullptr);
  TFakeFrame& mw = d.Frames[fkMicrowire];
  TFakeTraceItems &clk = mw.LineItems["CLK"], &di = mw.LineItems["DI"], &dout = mw.LineItems["DO"],
                  &cs = mw.LineItems["CS"];

  // Selecting a device fills the combo with the Microwire devices and preselects each line by its
  // signal name.
  ASSERT_TRUE(d.SelectProtocol("miwi_93C66"));
  EXPECT_EQ(BusDialogCaseData::Texts(d.Box),
            (BusDialogCaseData::TTexts{"...", "93C46 x 8", "93C46 x 16", "93S46", "93C56 x 8", "93C56 x 16", "93S56", "93C66 X 8",
                    "93C66 X 16", "93S66", "93C76 X 8", "93C76 X 16", "93C86 X 8", "93C86 X 16", "7002"}));
  EXPECT_EQ(d.Box.ItemText(d.Box.ItemIndex()), "93C66 X 8");
  EXPECT_EQ(d.Info, "Microwire 512 x 8");
  EXPECT_EQ(d.FrontFrame(), &mw);
  EXPECT_EQ(clk.SelectedObject(), s[1]);
  EXPECT_EQ(di.SelectedObject(), s[2]);
  EXPECT_EQ(dout.SelectedObject(), s[3]);
  EXPECT_EQ(cs.SelectedObject(), s[0]);

  // With one line chosen, the others are not preselected.
  for (TFakeTraceItems* c : {&clk, &di, &dout, &cs}) c->SetItemIndex(-1);
  // Row 4 holds signal "X", so only DO is chosen before the device changes.
  dout.SetItemIndex(4);
  d.SelectProtocol("miwi_7002");
  EXPECT_EQ(clk.ItemIndex(), -1);
  EXPECT_EQ(cs.ItemIndex(), -1);
  EXPECT_EQ(dout.SelectedObject(), s[4]);

  clk.SetItemIndex(1);
  cs.SetItemIndex(0);
  EXPECT_EQ(d.CheckValue(), "");
  TWaveForm* bus = AddBus(list, d.Value());
  ASSERT_NE(dynamic_cast<TMWProt*>(bus->Decoder.get()), nullptr);
  EXPECT_EQ(bus->Decoder->Name, "miwi_7002");
  // Sources follow the order CLK, DI, DO, CS, and the unchosen DI gives nullptr.
  EXPECT_EQ(bus->Data->Sources, (std::vector<TWaveForm*>{s[1], nullptr, s[4], s[0]}));

  // And back: the device entry and the lines by object.
  for (TFakeTraceItems* c : {&clk, &di, &dout, &cs}) c->SetItemIndex(-1);
  bus->Data->Sources = {s[4], s[3], s[2], s[1]};
  // Moving to "gproall" first means ShowSetup must find the device entry and its lines from the
  // bus alone.
  d.SelectProtocol("gproall");
  d.ShowSetup(BusSetupOf(*bus));
  EXPECT_EQ(d.Box.ItemText(d.Box.ItemIndex()), "7002");
  EXPECT_EQ(clk.SelectedObject(), s[4]);
  EXPECT_EQ(di.SelectedObject(), s[3]);
  EXPECT_EQ(dout.SelectedObject(), s[2]);
  EXPECT_EQ(cs.SelectedObject(), s[1]);
}

}  // namespace
