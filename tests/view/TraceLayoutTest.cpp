// The traces as the view's rows: tops and sizes from the stored heights, the
// point and rectangle tests, and the selection by a band of rows.

#include <gtest/gtest.h>

#include "model/WaveFormList.h"
#include "view/TraceLayout.h"

namespace {

TEST(TraceLayout, RowsAndProportionalSize) {
  TWaveFormList list;
  TTraceLayout layout{list};
  list.AddSignal()->Height = 40;
  list.AddSignal()->Height = 60;
  ASSERT_EQ(layout.TotalHeight(), 100);
  layout.SetSize(300, 200, true);  // 40 and 60 out of 100 scale by 2
  layout.SetSize(300, 100, true);  // ... and back: total 200 → 100
  EXPECT_EQ(list[0]->Height, 40);
  layout.SetSize(500, 50, true);
  EXPECT_EQ(list[0]->Height, 20);
  EXPECT_EQ(list[1]->Height, 30);
  EXPECT_EQ(layout.TotalHeight(), 50);
  EXPECT_EQ(layout.Row(1).Width, 500);
  EXPECT_EQ(layout.Row(0).LowY, 20 - 7 - 1);
  EXPECT_EQ(layout.Row(0).HighY, 6);

  list.SetTraceHeight(1, 33);
  EXPECT_EQ(layout.Row(1).Top, 20);
  EXPECT_EQ(layout.Row(1).Height, 33);

  TWaveFormList none;
  TTraceLayout empty{none};
  empty.SetSize(10, 10, true);
  EXPECT_EQ(empty.Width, 100);
}

// The rows follow the list at once: a new height, a move or a delete needs no
// second step before the next hit test.
TEST(TraceLayout, RowsFollowTheList) {
  TWaveFormList list;
  TTraceLayout layout{list};
  TWaveForm* a = list.AddSignal();
  TWaveForm* b = list.AddSignal();
  TWaveForm* c = list.AddSignal();
  b->Data->RunEnds = {1000};
  a->Height = 20;
  TRect r;
  EXPECT_EQ(layout.TraceAt(50, 25, 0, r), b);
  EXPECT_EQ(layout.HitTest(*b, 50, 20 + 32, 1000, 0), ehLowStretch);
  list.Move(1, 2);  // a, c, b
  EXPECT_EQ(layout.TraceAt(50, 25, 0, r), c);
  EXPECT_EQ(layout.HitTest(*b, 50, 60 + 32, 1000, 0), ehLowStretch);
  list.Delete(0);  // c, b
  EXPECT_EQ(layout.TraceAt(50, 45, 0, r), b);
  EXPECT_EQ(r.Top, 40);
  EXPECT_EQ(layout.HitTest(*b, 50, 40 + 32, 1000, 0), ehLowStretch);
}

TEST(TraceLayout, SelectInRectIgnoresOrientation) {
  TWaveFormList list;
  TTraceLayout layout{list};
  for (int i = 0; i < 4; ++i) list.AddSignal();  // tops 0, 40, 80, 120
  std::vector<std::pair<TWaveForm*, bool>> events;
  list.OnTraceSelect = [&](TWaveForm* t, bool b) { events.emplace_back(t, b); };
  for (TRect r : {TRect{0, 30, 10, 90}, TRect{0, 90, 10, 30}}) {
    list.DeselectAll();
    events.clear();
    layout.SelectInRect(r, 5, 9);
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

TEST(TraceLayout, HitTestAndPositions) {
  TWaveFormList list;
  TTraceLayout layout{list};
  list.AddSignal();
  list.AddSignal();
  TRect r;
  EXPECT_EQ(layout.TraceAt(50, 45, 0, r), list[1]);
  EXPECT_EQ(r.Top, 40);
  EXPECT_EQ(r.Bottom, 79);
  EXPECT_EQ(r.Right, 99);
  EXPECT_EQ(layout.TraceAt(50, 5, 40, r), list[1]);
  EXPECT_EQ(r.Top, 0);
  EXPECT_EQ(layout.TraceAt(100, 5, 0, r), nullptr);
  int x, y;
  EXPECT_TRUE(layout.TracePos(1, x, y));
  EXPECT_EQ(y, 40);
  EXPECT_FALSE(layout.TracePos(2, x, y));
  list.CurrentIndex = 5;
  EXPECT_EQ(list.CurrentTrace(), nullptr);
}

}  // namespace
