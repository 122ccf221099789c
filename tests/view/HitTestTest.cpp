// The zones of the waveform view, in the order they are tested, on plain
// lists without a widget: 1000 pixels show 1 us, rows of 31 pixels.

#include <gtest/gtest.h>

#include "view/HitTest.h"

namespace {

struct THitFixture {
  TTimeBase Tb;
  TWaveFormList Traces;
  TTraceLayout Layout{Traces};
  TCursorList Cursors;
  TCommentList Comments;
  TCursor Marker;
  TViewGeometry G{1000, 1017, 300, 0};

  THitFixture() {
    Tb.ViewStart = 0;
    Tb.ViewSpan = 1'000'000;
    Tb.ClientWidth = 1000;
    for (int i = 0; i < 3; ++i) Traces.AddSignal()->Height = 31;
    Layout.SetSize(1000, 0, false);
    Cursors.Add("A", 0, 0, 500'000);
    Cursors.Add("B", 0, 0, 502'000);
    Comments.Add("Note", nullptr, 700'000, 40);
    Marker.Visible = true;
    Marker.Time = 250'000;
  }
  THit At(int X, int Y, TWFEditorMode Mode = amSelect) {
    return HitTest(X, Y, G, Mode, Tb, Layout, Cursors, Comments, Marker);
  }
};

}  // namespace

TEST(HitTest, ZonesInOrder) {
  struct TCase {
    int X, Y;
    TWFEditorMode Mode;
    THitZone Zone;
  } cases[] = {
      {997, 46, amSelect, hzScrollRight},  // the 3 rightmost columns and more
      {996, 46, amSelect, hzTrace},
      {3, 46, amSelect, hzScrollLeft},     // the 4 leftmost
      {4, 46, amSelect, hzTrace},
      {100, 297, amSelect, hzScrollDown},
      {100, 3, amSelect, hzScrollUp},
      {2, 2, amSelect, hzScrollLeft},      // strips before anything else
      {503, 46, amSelect, hzCursor},
      {503, 46, amEdit, hzTrace},          // no cursors, comments or marker while editing
      {702, 42, amSelect, hzComment},
      {700, 42, amSelect, hzTrace},        // strictly inside its time span
      {252, 150, amSelect, hzMarker},
      {252, 150, amEdit, hzNone},
      {100, 150, amSelect, hzNone},        // below the rows
  };
  THitFixture f;
  for (const TCase& c : cases) EXPECT_EQ(f.At(c.X, c.Y, c.Mode).Zone, c.Zone) << c.X << "," << c.Y;
}

TEST(HitTest, RectanglesAndTheLaterOfTwoCursors) {
  THitFixture f;
  const THit cursor = f.At(501, 46);
  ASSERT_EQ(cursor.Zone, hzCursor);
  EXPECT_EQ(cursor.Cursor, f.Cursors[1]) << "the one added later";
  EXPECT_EQ(cursor.Rect.Left, 502);
  EXPECT_EQ(f.Cursors.CurrentIndex, 1);

  f.G.VOffset = 31;  // one row scrolled away
  const THit trace = f.At(100, 10);
  ASSERT_EQ(trace.Zone, hzTrace);
  EXPECT_EQ(trace.Trace, f.Traces[1]);
  EXPECT_EQ(trace.Rect.Top, 0);
  EXPECT_EQ(trace.Rect.Bottom, 30);
  const THit comment = f.At(702, 42 - 31);
  ASSERT_EQ(comment.Zone, hzComment);
  EXPECT_EQ(comment.Rect.Top, 40 - 31);
  EXPECT_EQ(comment.Rect.Left, 700);
}
