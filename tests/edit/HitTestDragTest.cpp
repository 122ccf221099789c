/*
 * Tests how the trace layout maps a pixel to a part of a trace and the run under it, how the
 * visible-run helpers bound a window, how stacked rows are picked by y, and how edit drags begun
 * at a pixel change runs. Drags go through the list and leave one undo step in the fixture's
 * history.
 */
#include <gtest/gtest.h>

#include "EditFixture.h"
#include "model/VisibleRuns.h"

namespace {

// A 100 x 40 trace (high line y 6, low line y 32); a window of 1000 ps from
// Start, so a column is 10 ps.
struct THitCase {
  const char* Name;
  TRuns Runs;
  uint8_t BusDisplay;  // 0 signal, 1 literal bus, 2 analog bus
  int64_t Start;
  int X, Y;
  TEditHit Hit;
  // Only compared when the hit is not ehNone.
  int32_t Run;  // the run hit, checked when Hit is not ehNone
};

// With ends {300, 600, 2000} and 10 ps a column, the edges are at x 30 and x 60. A level line is
// hit within 3 pixels, and an edge from x 31 to 33 but not at 27.
TEST(TraceHitTest, FindsLinesEdgesAndSegments) {
  const TRuns runs = {300, 600, 2000};
  const THitCase cases[] = {
      {"low line of a low run", runs, 0, 0, 10, 32, ehLowStretch, 0},
      {"three pixels off the line", runs, 0, 0, 10, 29, ehLowStretch, 0},
      {"four pixels off the line", runs, 0, 0, 10, 28, ehNone, 0},
      {"high line of a low run", runs, 0, 0, 10, 6, ehNone, 0},
      {"high line of a high run", runs, 0, 0, 45, 9, ehHighStretch, 1},
      {"just after an edge", runs, 0, 0, 31, 20, ehEdge, 0},
      {"three pixels after an edge", runs, 0, 0, 33, 20, ehEdge, 0},
      {"three pixels before an edge is inside the run", runs, 0, 0, 27, 20, ehNone, 0},
      {"beside an edge on a level line", runs, 0, 0, 31, 32, ehNone, 0},
      {"second edge", runs, 0, 0, 62, 20, ehEdge, 1},
      {"run reaching past the window", runs, 0, 0, 80, 32, ehLowStretch, 2},
      {"wrong line of the run past the window", runs, 0, 0, 80, 6, ehNone, 0},
      {"below the trace", runs, 0, 0, 50, 45, ehNone, 0},
      {"window starting later", runs, 0, 500, 5, 6, ehHighStretch, 1},
      {"later window, past its last end", runs, 0, 500, 20, 32, ehLowStretch, 2},
      {"data ending inside the window", {300, 600}, 0, 0, 80, 32, ehNone, 0},
      {"window after the data", runs, 0, 5000, 50, 32, ehNone, 0},
      {"one run over the whole window", {5000}, 0, 0, 50, 32, ehLowStretch, 0},
      {"inside a bus segment", runs, 1, 0, 10, 20, ehBus, 0},
      {"edge of a literal bus", runs, 1, 0, 31, 20, ehEdge, 0},
      {"edge of an analog bus", runs, 2, 0, 31, 20, ehBus, 0},
      {"above a bus segment", runs, 1, 0, 10, 4, ehNone, 0},
      {"bus line past the window", runs, 1, 0, 80, 6, ehBus, 2},
  };
  for (const auto& c : cases) {
    TEditFixture f;
    // Any nonzero BusDisplay makes the trace a bus.
    TWaveForm* t = c.BusDisplay ? f.List.AddBusTrace() : f.List.AddSignal();
    t->Data->RunEnds = c.Runs;
    t->BusDisplay = c.BusDisplay;
    // Arguments after the point are the window's width in picoseconds and its start time.
    const TEditHit hit = f.Layout.HitTest(*t, c.X, c.Y, 1000, c.Start);
    EXPECT_EQ(hit, c.Hit) << c.Name;
    if (hit != ehNone) {
      // HitRun is left by the last HitTest.
      EXPECT_EQ(f.Layout.HitRun, c.Run) << c.Name;
    }
  }
  TEditFixture f;
  TWaveForm* hidden = f.Signal(runs);
  hidden->Visible = false;
  // A hidden trace is never hit.
  EXPECT_EQ(f.Layout.HitTest(*hidden, 10, 32, 1000, 0), ehNone);
  TWaveForm* empty = f.Signal({});
  // The empty trace is the second row, so its low line is at y 40 + 32; with no runs it still
  // gives no hit.
  EXPECT_EQ(f.Layout.HitTest(*empty, 10, 40 + 32, 1000, 0), ehNone);  // on its low line
}

TEST(TraceHitTest, VisibleRunsAreThoseTheWindowShows) {
  TWaveFormData d;
  d.RunEnds = {300, 600, 2000};
  EXPECT_EQ(FirstVisibleRun(d, 0), 0);
  EXPECT_EQ(LastVisibleRun(d, 0, 1000), 2);
  // FirstVisibleRun gives the first run ending at or after the start; with start 2001 that is 3,
  // the run count, so no run.
  EXPECT_EQ(FirstVisibleRun(d, 600), 1);  // a run ending at the start still shows
  EXPECT_EQ(LastVisibleRun(d, 1, 600 + 1400), 2);  // ... and one ending at the end is the remaining run
  EXPECT_EQ(FirstVisibleRun(d, 2001), 3);
  // The window end saturates at INT64_MAX instead of overflowing from INT64_MAX − 5 + 10.
  EXPECT_EQ(WindowEnd(INT64_MAX - 5, 10), INT64_MAX);
}

// Rows are 40 pixels apart: y 72 is the low line of row 1 and y 32 that of row 0.
TEST(TraceList, HitTestPicksTheTraceFromTheBottomUp) {
  TEditFixture f;
  f.Signal({1000});
  f.Signal({1000});
  int index = -1;
  EXPECT_EQ(f.Layout.HitTestTraces(50, 40 + 32, 1000, 0, index), ehLowStretch);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(f.Layout.HitTestTraces(50, 32, 1000, 0, index), ehLowStretch);
  EXPECT_EQ(index, 0);
  // Between the lines of row 0 nothing is hit, yet the index is still the row's, 0.
  EXPECT_EQ(f.Layout.HitTestTraces(50, 20, 1000, 0, index), ehNone);
  EXPECT_EQ(index, 0);
}

struct TDragCase {
  const char* Name;
  TKeyboardMode Mode;
  int X, Y;       // press
  int MoveY;      // drag to
  int64_t MoveTime;
  TRuns After;
};

// Every press at x 61, y 20 takes the edge ending run 1 at 600. Insert mode moves every later end
// with it; over mode moves only that end.
TEST(EditDrag, DragsThroughTheList) {
  const TRuns before = {300, 600, 2000};
  const TDragCase cases[] = {
      {"edge right in insert mode moves every later edge", emInsert, 61, 20, 20, 650, {300, 650, 2050}},
      {"edge right in over mode grows the level before it", emOver, 61, 20, 20, 650, {300, 650, 2000}},
      {"edge left in over mode", emOver, 61, 20, 20, 450, {300, 450, 2000}},
      {"edge left in insert mode deletes the time between", emInsert, 61, 20, 20, 450, {300, 450, 1849}},
      {"high stretch down removes it and its edges", emOver, 45, 6, 32, 0, {2000}},
      {"first low stretch up", emOver, 10, 32, 6, 0, {0, 600, 2000}},
      {"last stretch down", emInsert, 80, 32, 6, 0, {300, 2000}},
  };
  for (const auto& c : cases) {
    TEditFixture f;
    TWaveForm* t = f.Signal(before);
    f.List.SetKeyboardMode(c.Mode);
    f.Layout.BeginEditDrag(c.X, c.Y, 1000, 0);
    ASSERT_TRUE(f.Layout.DragOf(*t)) << c.Name;
    f.Layout.EditDragMove(c.MoveY, c.MoveTime);
    f.Layout.EndEditDrag();
    EXPECT_FALSE(f.Layout.DragOf(*t)) << c.Name;
    EXPECT_EQ(t->Data->RunEnds, c.After) << c.Name;
    // The list's end time follows the last run end after the drag.
    EXPECT_EQ(f.List.EndTime, c.After.back()) << c.Name;
    // The whole drag is a single undo step.
    ASSERT_TRUE(f.History.Undo()) << c.Name;
    EXPECT_EQ(t->Data->RunEnds, before) << c.Name;
    ASSERT_TRUE(f.History.Redo()) << c.Name;
    EXPECT_EQ(t->Data->RunEnds, c.After) << c.Name;
  }
}

TEST(EditDrag, StateDuringADrag) {
  TEditFixture f;
  TWaveForm* t = f.Signal({300, 600, 2000});
  const TEditDrag& drag = f.Layout.Drag;
  const TTraceRow row = f.Layout.Row(0);
  f.Layout.BeginEditDrag(61, 20, 1000, 0);
  // Pressing on the edge fixes the trace, the run and its original end; moving changes only Time.
  EXPECT_EQ(drag.TraceId, t->Id);
  EXPECT_EQ(f.Layout.EditHit, ehEdge);
  EXPECT_EQ(drag.Run, 1);
  EXPECT_EQ(drag.OrigTime, 600);
  f.Layout.EditDragMove(20, 700);
  EXPECT_EQ(drag.Time, 700);
  EXPECT_EQ(drag.OrigTime, 600);
  f.Layout.EndEditDrag();

  // A stretch follows the mouse to the nearer line: below the middle is low.
  f.Layout.BeginEditDrag(10, 32, 1000, 0);
  EXPECT_EQ(drag.StartY, row.LowY);
  // The lines are at 6 and 32: y 20 is 12 from low and 14 from high, so it stays low; y 19 is 13
  // from each, and the tie goes to high.
  f.Layout.EditDragMove(20, 0);
  EXPECT_EQ(drag.Y, row.LowY);
  f.Layout.EditDragMove(19, 0);
  EXPECT_EQ(drag.Y, row.HighY);
  f.Layout.EditDragMove(32, 0);
  // The step count before release, to show that ending on the stretch's own line records nothing.
  const uint32_t steps = f.History.Position;
  f.Layout.EndEditDrag();  // back on its own line: nothing changes
  EXPECT_EQ(f.History.Position, steps);
  // The edge drag, in the fixture's default keyboard mode, moved the end at 2000 by the same 100
  // ps.
  EXPECT_EQ(t->Data->RunEnds, (TRuns{300, 700, 2100}));  // the edge drag pushed the rest along
}

TEST(EditDrag, SingleRunStretchUpUndoesAndRedoes) {
  TEditFixture f;
  TWaveForm* t = f.Signal({1000});
  f.Layout.BeginEditDrag(50, 32, 1000, 0);
  f.Layout.EditDragMove(6, 0);
  f.Layout.EndEditDrag();
  // Raising the only run keeps an empty low run at 0, since run 0 is low, and the high run ends at
  // 1000.
  EXPECT_EQ(t->Data->RunEnds, (TRuns{0, 1000}));
  f.History.Undo();
  EXPECT_EQ(t->Data->RunEnds, (TRuns{1000}));
  f.History.Redo();
  EXPECT_EQ(t->Data->RunEnds, (TRuns{0, 1000}));
}

TEST(EditDrag, BusesAreNotDragged) {
  TEditFixture f;
  TWaveForm* bus = f.List.AddBusTrace();
  bus->Data->RunEnds = {300, 600, 2000};
  // A bus edge is still reported as hit, but no drag starts: the runs stay and nothing can be
  // undone.
  f.Layout.BeginEditDrag(31, 20, 1000, 0);  // on a bus edge
  EXPECT_EQ(f.Layout.EditHit, ehEdge);
  EXPECT_FALSE(f.Layout.DragOf(*bus));
  f.Layout.EditDragMove(20, 900);
  f.Layout.EndEditDrag();
  EXPECT_EQ(bus->Data->RunEnds, (TRuns{300, 600, 2000}));
  EXPECT_FALSE(f.History.CanUndo);
}

}  // namespace
