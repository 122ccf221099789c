/*
 * Checks TWaveFormList as a whole: deleting traces and how buses lose those sources, end time and
 * level text, filling fake list controls, keyboard mode, and turning stored source indices into
 * trace pointers. It also checks how a bus trace turns runs into texts in each radix.
 * TCountingDecoder counts Decode calls and returns recognizable item texts, which shows when a
 * decoder's text replaces the bus's own formatting.
 */
#include <gtest/gtest.h>

#include "FakeControls.h"
#include "model/WaveFormList.h"
#include "view/TraceLayout.h"

namespace {

class TCountingDecoder : public TBusDecoder {
public:
  int Decodes = 0;
  void Decode() override { ++Decodes; }
  std::string ItemText(uint32_t Code, int Radix) override {
    return "item" + std::to_string(Code) + "/" + std::to_string(Radix);
  }
};

TEST(WaveFormList, DeletingASourceMarksTheBus) {
  TWaveFormList list;
  TTraceLayout layout{list};
  auto* a = list.AddSignal();
  auto* b = list.AddSignal();
  auto* bus = list.AddBusTrace();
  bus->Data->Sources = {a, b};
  bus->Data->SourcesChanged = false;
  // Deleting a source removes it from the bus's Sources, sets SourcesChanged and removes its data
  // entry. The layout's first row moves up to 0.
  list.Delete(0);
  EXPECT_EQ(bus->Data->Sources, std::vector<TWaveForm*>{b});
  EXPECT_TRUE(bus->Data->SourcesChanged);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.DataList.Count(), 2);
  EXPECT_EQ(layout.Row(0).Top, 0);
  list.Delete(7);  // ignored
  EXPECT_EQ(list.Count(), 2);
}

TEST(WaveFormList, EndTimeLevelsAndFills) {
  TWaveFormList list;
  auto* a = list.AddSignal();
  auto* b = list.AddSignal();
  auto* bus = list.AddBusTrace();
  EXPECT_EQ(list.ComputeEndTime(), 0);
  a->Data->RunEnds = {10, 50};
  b->Data->RunEnds = {70};
  EXPECT_EQ(list.ComputeEndTime(), 70);
  // At time 20, b is still in its first run (low) and a is in its second (high). The levels are
  // listed from the last trace back, so the result reads " 01".
  EXPECT_EQ(list.LevelsText(20), " 01");  // last trace first; the bus is a space

  TFakeItems box;
  list.SetVisible(1, false);
  // Index 9 is out of range, and the call is expected to change nothing.
  list.SetVisible(9, false);
  list.FillCheckList(box);
  ASSERT_EQ(box.Count(), 3);
  EXPECT_FALSE(box.Items[1].Checked);
  EXPECT_EQ(box.Items[2].Object, bus);
  list.FillSignalCombo(box);
  EXPECT_EQ(box.Count(), 2);
  EXPECT_EQ(box.Text, "");
  list.FillListBox(box, false);
  EXPECT_EQ(box.Count(), 3);
  // With true only signals are listed, so the bus added third is left out.
  list.FillListBox(box, true);
  EXPECT_EQ(box.Count(), 2);
  EXPECT_EQ(box.Items[0].Object, a);
  EXPECT_EQ(box.Items[1].Object, b);
}

TEST(WaveFormList, KeyboardModeReachesEveryTrace) {
  TWaveFormList list;
  list.AddSignal();
  list.SetKeyboardMode(emOver);
  EXPECT_EQ(list.AddSignal()->EditMode, emOver);
  EXPECT_EQ(list[0]->EditMode, emOver);
}

TEST(WaveForm, ResolveSourcesKeepsLinePositions) {
  TWaveFormList list;
  auto* a = list.AddSignal();
  auto* bus = list.AddBusTrace();
  auto decoder = std::make_unique<TCountingDecoder>();
  auto* dec = decoder.get();
  bus->Decoder = std::move(decoder);
  // Indices -1 and 7 have no trace and resolve to nullptr. Index 1 is the bus itself, and each
  // entry keeps its position in the list.
  bus->Data->StoredSourceIndices = {-1, 0, 7, 1};
  bus->Data->HasStoredSources = true;
  list.ResolveAllSources();
  EXPECT_EQ(bus->Data->Sources, (std::vector<TWaveForm*>{nullptr, a, nullptr, bus}));
  EXPECT_EQ(dec->Decodes, 0);  // left to the bus's next user
  EXPECT_TRUE(bus->Data->SourcesChanged);
  bus->DecodeIfChanged();
  EXPECT_EQ(dec->Decodes, 1);
}

TEST(WaveForm, TextsOfRuns) {
  TWaveFormList list;
  auto* bus = list.AddBusTrace();
  bus->Data->RunEnds = {10, 20, 30};
  bus->Data->BusValues = {0x1F, 5, 0};
  // Six sources set the binary width, so 0x1F prints as 011111b.
  bus->Data->Sources = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  EXPECT_EQ(bus->RunText(0), "0");
  EXPECT_EQ(bus->RunText(1), "1");
  EXPECT_EQ(bus->RunText(3), "");
  struct {
    int Run;
    uint8_t Radix;
    const char* Text;
  } cases[] = {{0, 0, "1Fh"}, {0, 1, "31"}, {0, 2, "011111b"}, {2, 0, "0h"}, {1, 2, "000101b"}};
  for (auto c : cases) {
    bus->Radix = c.Radix;
    EXPECT_EQ(bus->RunValueText(c.Run), c.Text);
  }
  EXPECT_EQ(bus->RunEndTime(1), 20);
  EXPECT_EQ(bus->RunDuration(1), 10);
  // The first run is measured from time 0, so 0..10 lasts 10. Run 1 lasts 20 - 10.
  EXPECT_EQ(bus->RunDuration(0), 10);
  EXPECT_EQ(bus->RunEndTime(3), 0);
  EXPECT_EQ(bus->RunDuration(3), 0);
  EXPECT_EQ(bus->RunValueText(3), "");

  bus->Decoder = std::make_unique<TCountingDecoder>();
  bus->Radix = 1;
  // Once a decoder is set, its ItemText formats the run value using the bus's Radix.
  EXPECT_EQ(bus->RunText(1), "item5/1");
  EXPECT_EQ(bus->RunValueText(0), "item31/1");

  // The first argument is the digit count and the second the value: 3 digits of 5 give 101. 0
  // digits give an empty text, and 70 digits are capped at 64.
  EXPECT_EQ(TWaveForm::BinaryText(3, 5), "101");
  EXPECT_EQ(TWaveForm::BinaryText(70, ~0ull).size(), 64u);
  EXPECT_EQ(TWaveForm::BinaryText(0, 5), "");
}

}  // namespace
