// The gesture rules without a widget: a fake view port records what the
// gestures ask of the widget.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ViewGestures.h"

namespace {

// Stands in for the widget. Geometry returns G, RowUp and RowDown shift G.VOffset by the 31-pixel
// row height and count Rows, and each text callback stores its argument for the tests to check.
struct TFakePort : TViewPort {
  TViewGeometry G{1000, 1017, 300, 0};
  int Rows = 0;  // rows scrolled away
  std::vector<std::string> Measures;
  std::string Levels, Absolute, T0, T1, Dt;
  bool Sync = false;

  TViewGeometry Geometry() const override { return G; }
  void RowUp() override {
    // Scrolling up stops once no rows are scrolled away, so VOffset never drops below its start.
    if (Rows > 0) G.VOffset -= 31, --Rows;
  }
  void RowDown() override { G.VOffset += 31, ++Rows; }
  void SetValueColumn(const std::string& L) override { Levels = L; }
  bool Synchronized() const override { return Sync; }
  void ShowMeasure(const std::string& Text) override { Measures.push_back(Text); }
  void Changed() override {}
  void MouseTexts(const std::string& A, const std::string& A0, const std::string& A1, const std::string& D) override {
    Absolute = A, T0 = A0, T1 = A1, Dt = D;
  }
};

// Eight 31-pixel rows, each high from 400000 to the end at 1000000, on a 1000-pixel width. After
// ResetView the tests expect 1000 time units per pixel, so pixel 200 reads as 200000.
struct TGestureCore {
  TDocument Doc;
  TFakePort Port;
  TViewGestures G{Doc, Port};

  TGestureCore() {
    Doc.SetNewTraceHeight(31);
    for (int i = 0; i < 8; ++i) Doc.AddSignal()->Data->RunEnds = {400'000, 1'000'000};
    Doc.SetRowWidth(1000);
    Doc.TimeBase.ClientWidth = 1000;
    Doc.Traces.EndTime = 1'000'000;
    Doc.ResetView();
  }
};

}  // namespace

// A leftward drag from 300 to 200 spans 200000 to 300000. From the origin 100000 the edges read
// 100.000ns and 200.000ns, while Absolute is the mouse time without the origin.
TEST(ViewGestures, BandTextsAndMeasure) {
  TGestureCore c;
  c.Doc.TimeBase.TimeOrigin = 100'000;
  c.G.Mode = amMeasure;
  c.G.Press(300, 46, mbLeft, false, false);
  c.G.Move(200, 46, false, false);
  EXPECT_EQ(c.Port.T0, "100.000ns") << "the earlier edge, from the origin";
  EXPECT_EQ(c.Port.T1, "200.000ns");
  EXPECT_EQ(c.Port.Dt, "100.000ns");
  EXPECT_EQ(c.Port.Absolute, "200.000ns");
  c.G.Release(200, 46);
  EXPECT_EQ(c.Port.Measures, (std::vector<std::string>{"Time Measured = 100.000ns"}));
  // Afterwards the texts show the mouse time and the last band's width.
  c.G.Move(500, 150, false, false);
  // The mouse at 500 is 500000, less the origin 100000, which gives 400.000ns.
  EXPECT_EQ(c.Port.T0, "400.000ns");
  EXPECT_EQ(c.Port.T1, "");
  EXPECT_EQ(c.Port.Dt, "100.000ns");
}

// Band edges snap to whole rows. Below the anchor row the band runs from the anchor's top, 31, to
// the current row's bottom, 123. Above the anchor it runs from the anchor's bottom, 61, to the
// current row's top, 0.
TEST(ViewGestures, BandSnapsToRowsAndFollowsVerticalScrolling) {
  TGestureCore c;
  c.G.Press(100, 46, mbLeft, false, false);  // row 1: 31..61
  c.G.Move(200, 100, false, false);           // row 3: 93..123
  EXPECT_EQ(c.G.BandAnchor.Y, 31);
  EXPECT_EQ(c.G.BandCurrent.Y, 123);
  c.G.Move(200, 10, false, false);  // row 0, above the anchor row
  EXPECT_EQ(c.G.BandAnchor.Y, 61);
  EXPECT_EQ(c.G.BandCurrent.Y, 0);

  // Y 298 lies in the bottom strip of the 300-pixel view. Each Tick scrolls one row, and the band
  // anchor moves up by 31 with it.
  c.G.Move(200, 298, false, false);  // the bottom strip
  EXPECT_TRUE(c.G.TimerOn);
  c.G.Tick();
  EXPECT_EQ(c.Port.Rows, 1);
  EXPECT_EQ(c.G.BandAnchor.Y, 0) << "the anchor row moved up with the rows";
  c.G.Release(200, 298);
  EXPECT_FALSE(c.G.TimerOn);
  for (int i : {1, 2, 3, 4, 5, 6, 7}) EXPECT_TRUE(c.Doc.Traces[i]->Selected) << i;
  EXPECT_FALSE(c.Doc.Traces[0]->Selected);
}

// The comment at 600000, y 70, is grabbed 5 pixels right and 2 down. A move of 50 right and 10
// down gives left 650, or time 650000, and a stored Y of 80 once VOffset is added back.
TEST(ViewGestures, CommentDropLandsAtTheGrabOffset) {
  TGestureCore c;
  TComment* note = c.Doc.AddComment("Note", nullptr, 600'000, 70);
  c.Port.G.VOffset = 31;  // the rows are scrolled by one
  c.G.Press(605, 70 - 31 + 2, mbLeft, false, false);
  ASSERT_EQ(c.G.DragState, dsComment);
  c.G.Move(655, 70 - 31 + 12, false, false);
  EXPECT_EQ(c.G.CommentBox.Left, 650);
  c.G.Release(655, 70 - 31 + 12);
  EXPECT_EQ(note->Time, 650'000);
  EXPECT_EQ(note->Y, 80) << "in unscrolled pixels";
  EXPECT_TRUE(c.Doc.Modified);
}

// Y 77 falls in row 2, which spans 62 to 92. The press at time 500000 fills the value column with
// one level per trace, eight '1's, and the synchronized port moves the state list to row 1.
TEST(ViewGestures, PressSetsRowValueColumnAndStateListRow) {
  TGestureCore c;
  c.Doc.AddStateListColumn(c.Doc.Traces[0]);
  c.Port.Sync = true;
  c.G.Press(500, 77, mbRight, false, false);
  EXPECT_EQ(c.Doc.CurrentRow(), 2);
  EXPECT_EQ(c.Port.Levels, std::string(8, '1'));
  EXPECT_EQ(c.Doc.StateList.SelRow, 1);
  EXPECT_EQ(c.G.DragState, dsIdle) << "a right press starts nothing";
}
