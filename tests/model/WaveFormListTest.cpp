#include <gtest/gtest.h>

#include "FakeControls.h"
#include "model/WaveFormList.h"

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
  auto* a = list.AddSignal();
  auto* b = list.AddSignal();
  auto* bus = list.AddBusTrace();
  bus->Data->Sources = {a, b};
  bus->Data->SourcesChanged = false;
  list.Delete(0);
  EXPECT_EQ(bus->Data->Sources, std::vector<TWaveForm*>{b});
  EXPECT_TRUE(bus->Data->SourcesChanged);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.DataList.Count(), 2);
  EXPECT_EQ(list[0]->Top, 0);
  list.Delete(7);  // ignored
  EXPECT_EQ(list.Count(), 2);
}

TEST(WaveFormList, LayoutAndProportionalSize) {
  TWaveFormList list;
  list.AddSignal()->SetHeight(40);
  list.AddSignal()->SetHeight(60);
  list.Relayout();
  ASSERT_EQ(list.TotalHeight, 100);
  list.SetSize(300, 200, true);  // 40 and 60 out of 100 scale by 2
  list.SetSize(300, 100, true);  // ... and back: total 200 → 100
  EXPECT_EQ(list[0]->TraceHeight, 40);
  list[0]->SetHeight(40);
  list[1]->SetHeight(60);
  list.TotalHeight = 200;
  list.SetSize(500, 100, true);
  EXPECT_EQ(list[0]->TraceHeight, 20);
  EXPECT_EQ(list[1]->TraceHeight, 30);
  EXPECT_EQ(list.TotalHeight, 50);
  EXPECT_EQ(list[1]->TraceWidth, 500);
  EXPECT_EQ(list[0]->LowY, 20 - 7 - 1);
  EXPECT_EQ(list[0]->HighY, 6);

  list.SetTraceHeight(1, 33);
  EXPECT_EQ(list[1]->Top, 20);
  EXPECT_EQ(list[1]->TraceHeight, 33);

  TWaveFormList empty;
  empty.SetSize(10, 10, true);
  EXPECT_EQ(empty.TraceWidth, 100);
}

TEST(WaveFormList, SelectInRectIgnoresOrientation) {
  TWaveFormList list;
  for (int i = 0; i < 4; ++i) list.AddSignal();  // tops 0, 40, 80, 120
  std::vector<std::pair<TWaveForm*, bool>> events;
  list.OnTraceSelect = [&](TWaveForm* t, bool b) { events.emplace_back(t, b); };
  for (TRect r : {TRect{0, 30, 10, 90}, TRect{0, 90, 10, 30}}) {
    list.DeselectAll();
    events.clear();
    list.SelectInRect(r, 5, 9);
    EXPECT_FALSE(list[0]->Selected);
    EXPECT_TRUE(list[1]->Selected);
    EXPECT_TRUE(list[2]->Selected);
    EXPECT_FALSE(list[3]->Selected);
    EXPECT_EQ(events.size(), 2u);
  }
  list[2]->SelStart = 2;
  list[1]->SelEnd = 30;
  int64_t s = 100, e = 0;
  EXPECT_TRUE(list.SelectionBounds(s, e));
  EXPECT_EQ(s, 2);
  EXPECT_EQ(e, 30);
  list.DeselectAll();
  EXPECT_FALSE(list.AnySelected());
  EXPECT_FALSE(list.SelectionBounds(s, e));
}

TEST(WaveFormList, HitTestAndPositions) {
  TWaveFormList list;
  list.AddSignal();
  list.AddSignal();
  TRect r;
  EXPECT_EQ(list.TraceAt(50, 45, 0, r), list[1]);
  EXPECT_EQ(r.Top, 40);
  EXPECT_EQ(r.Bottom, 79);
  EXPECT_EQ(r.Right, 99);
  EXPECT_EQ(list.TraceAt(50, 5, 40, r), list[1]);
  EXPECT_EQ(r.Top, 0);
  EXPECT_EQ(list.TraceAt(100, 5, 0, r), nullptr);
  int x, y;
  EXPECT_TRUE(list.TracePos(1, x, y));
  EXPECT_EQ(y, 40);
  EXPECT_FALSE(list.TracePos(2, x, y));
  list.CurrentIndex = 5;
  EXPECT_EQ(list.CurrentTrace(), nullptr);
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
  EXPECT_EQ(list.LevelsText(20), " 01");  // last trace first; the bus is a space

  TFakeItems box;
  list.SetVisible(1, false);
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
  bus->Data->StoredSourceIndices = {-1, 0, 7, 1};
  bus->Data->HasStoredSources = true;
  list.ResolveAllSources();
  EXPECT_EQ(bus->Data->Sources, (std::vector<TWaveForm*>{nullptr, a, nullptr, bus}));
  EXPECT_EQ(dec->Decodes, 1);
}

TEST(WaveForm, TextsOfRuns) {
  TWaveFormList list;
  auto* bus = list.AddBusTrace();
  bus->Data->RunEnds = {10, 20, 30};
  bus->Data->BusValues = {0x1F, 5, 0};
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
    bus->HoverRun = c.Run;
    bus->Radix = c.Radix;
    EXPECT_EQ(bus->HoverValueText(), c.Text);
  }
  bus->HoverRun = 1;
  EXPECT_EQ(bus->HoverTime(), 20);
  EXPECT_EQ(bus->HoverDuration(), 10);
  bus->HoverRun = 0;
  EXPECT_EQ(bus->HoverDuration(), 10);
  bus->HoverRun = 3;
  EXPECT_EQ(bus->HoverTime(), 0);
  EXPECT_EQ(bus->HoverDuration(), 0);
  EXPECT_EQ(bus->HoverValueText(), "");

  bus->Decoder = std::make_unique<TCountingDecoder>();
  bus->Radix = 1;
  EXPECT_EQ(bus->RunText(1), "item5/1");
  bus->HoverRun = 0;
  EXPECT_EQ(bus->HoverValueText(), "item31/1");

  EXPECT_EQ(TWaveForm::BinaryText(3, 5), "101");
  EXPECT_EQ(TWaveForm::BinaryText(70, ~0ull).size(), 64u);
  EXPECT_EQ(TWaveForm::BinaryText(0, 5), "");
}

}  // namespace
