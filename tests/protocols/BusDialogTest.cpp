/*
 * Runs the shared typed BusDialogCases suite against the windowless fake dialog, and adds two
 * direct tests. The adapter turns each gesture the suite asks for into calls on the fake's plain
 * controls. It plays the parallel frame's buttons itself by moving, swapping and reversing rows
 * between the Available and Chosen lists. The direct tests check two things: that FillBusDialog
 * reports the protocol half only through SelectProtocol names, and that DecodeIfChanged decodes
 * only once a bus is flagged.
 */
#include <gtest/gtest.h>

#include "BusDialogCases.h"
#include "FakeBusDialog.h"
#include "I2CWave.h"
#include "model/WaveFormList.h"
#include "protocols/I2CProt.h"
#include "protocols/WaveFormBus.h"

// The fake answers the user's gestures through its plain controls; the
// parallel frame's buttons are played by the rules of that frame.
struct TFakeDialogAdapter {
  using TDialog = TFakeBusDialog;

  static std::unique_ptr<TDialog> Make() { return std::make_unique<TDialog>(); }
  static std::string InfoText(TDialog& D) { return D.Info; }
  static TSettingsFrame* FrontFrame(TDialog& D) { return D.FrontFrame(); }
  // The index is set before the click handler fires, because the handler reads the box's
  // selection.
  static void ChooseProtocol(TDialog& D, int Index) {
    D.Box.SetItemIndex(Index);
    D.ProtocolSelectBoxClick();
  }
  static void ClickGroupList(TDialog& D, int Index) {
    // If SetListClick never registered a handler, the assertion ends this void helper early and
    // fails the test rather than calling an empty function.
    ASSERT_TRUE(D.Group.Click);
    D.Group.Click(Index);
  }
  static void PickParallel(TDialog& D, bool Chosen, int Row) {
    (Chosen ? D.Parallel.Chosen : D.Parallel.Available).SetItemIndex(Row);
  }
  static void PressParallel(TDialog& D, TParallelButton Button) {
    TFakeTraceItems& available = D.Parallel.Available;
    TFakeTraceItems& chosen = D.Parallel.Chosen;
    // Appends the selected row's text and object to the end of the target list, then deletes it
    // from the source; with no selection nothing moves.
    auto move = [](TFakeTraceItems& From, TFakeTraceItems& To) {
      const int i = From.ItemIndex();
      if (i < 0) return;
      To.AddItem(From.ItemText(i), From.ItemObject(i), false);
      From.DeleteItem(i);
    };
    // Read once before the switch; only the up, down and order buttons use them.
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
        // Example: n=3, i=2 swaps rows 2 and 1 and moves the selection to 1; at i=0 nothing
        // changes.
        if (n >= 2 && i > 0) {
          chosen.ExchangeItems(i, i - 1);
          chosen.SetItemIndex(i - 1);
        }
        break;
      case pbDown:
        if (n >= 2 && i >= 0 && i < n - 1) {
          chosen.ExchangeItems(i, i + 1);
          chosen.SetItemIndex(i + 1);
        }
        break;
      case pbOrder:
        // Reverses the chosen list: n=4 swaps (0,3) and (1,2); n=5 leaves row 2 in place. The
        // selection index is not moved.
        for (int k = 0; n >= 2 && k < n / 2; ++k) chosen.ExchangeItems(k, n - 1 - k);
        break;
    }
  }
};

// The adapter is the suite's single type parameter.
INSTANTIATE_TYPED_TEST_SUITE_P(BusDialog, BusDialogCases, TFakeDialogAdapter);

namespace {

using TTexts = std::vector<std::string>;

// FillBusDialog reaches the protocol half only through SelectProtocol: with
// the decoder's Name, or "gproall" for a bus without decoder.
TEST(BusDialog, FillBusDialogSelectsByName) {
  TWaveFormList list;
  TFakeBusDialog d;
  // Each protocol gets a fresh bus, and Selected is cleared so only this fill's names are
  // compared.
  for (const char* protocol : {"i2cx_i2c", "spix_spi", "miwi_93S66", "aser_1", "para_1"}) {
    SCOPED_TRACE(protocol);
    TWaveForm* bus = list.AddBusTrace();
    bus->Decoder = ProtocolRegistry().FindByName(protocol)->CreateForBus(nullptr, bus);
    d.Selected.clear();
    FillBusDialog(*bus, d);
    EXPECT_EQ(d.Selected, (TTexts{protocol}));
  }
  // A bus without a decoder selects the group name.
  TWaveForm* plain = list.AddBusTrace();
  d.Selected.clear();
  FillBusDialog(*plain, d);
  EXPECT_EQ(d.Selected, (TTexts{"gproall"}));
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
  // The five runs are idle, S, C, A and P; in radix 1, A0h shows as 160.
  ASSERT_EQ(bus->Data->RunCount(), 5);
  EXPECT_EQ(bus->RunText(2), "C: A0h");
  bus->Radix = 1;
  EXPECT_EQ(bus->HoverValueText(), "");  // run 0 is idle
  bus->HoverRun = 2;
  EXPECT_EQ(bus->HoverValueText(), "C: 160");

  // The runs are emptied by hand without flagging the bus, so a decode here would refill them.
  bus->Data->RunEnds.clear();
  bus->Data->BusValues.clear();
  bus->DecodeIfChanged();  // not flagged: nothing happens
  EXPECT_EQ(bus->Data->RunCount(), 0);
  list.Delete(list.IndexOf(lines[1]));  // deleting a source flags the bus
  EXPECT_TRUE(bus->Data->SourcesChanged);
  bus->DecodeIfChanged();  // one line is left: still nothing to decode
  EXPECT_EQ(bus->Data->RunCount(), 0);
  // Giving the bus two sources again lets the decode run, and the run clears the flag.
  bus->Data->Sources = {lines[0], lines[0]};
  bus->DecodeIfChanged();
  EXPECT_FALSE(bus->Data->SourcesChanged);
}

}  // namespace
