/*
 * Tests TViewWindow, which moves a time window (start, span, total) over a TTimeBase and records
 * its steps in a TUndoRedoEx history. A table of cases runs one operation each through RunOp on a
 * fresh TFixture. Each case then compares the resulting window, counts OnChange calls and, for
 * recorded operations, steps Back and Forward through the history. The fixture routes the
 * history's undo and redo callbacks into Window.Apply, so Back and Forward replay encoded
 * view-position records. Further tests cover repeated zooms, empty selections, which records Apply
 * accepts, wheel notch counting and the values of both scroll bars.
 */
#include "view/ViewWindow.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/TimeMath.h"
#include "model/UndoRecords.h"

namespace {

// The order is relied on: IsRecorded treats every op up to opCenterOnTime as one that leaves a
// history step. A new recorded op must therefore go before opReset, and an unrecorded one after
// it.
enum TOp {
  opZoomIn,
  opZoomOut,
  opFit,
  opZoomSelection,
  opLineLeft,
  opLineRight,
  opPageLeft,
  opPageRight,
  opBeginning,
  opEnd,
  opCenterOnX,
  opCenterOnTime,
  opReset,
  opClear,
  opPan,
  opThumb
};

bool IsRecorded(TOp Op) { return Op <= opCenterOnTime; }

// The three time-base fields a case compares; the defaulted == compares all three, so a changed
// total fails a case even when start and span match.
struct TWindow {
  int64_t Start, Span, Total;
  bool operator==(const TWindow&) const = default;
};

// Google Test finds PrintTo by argument-dependent lookup, so failed EXPECT_EQs and PrintToString
// show a TWindow as its three numbers instead of raw bytes.
void PrintTo(const TWindow& W, std::ostream* Os) {
  *Os << "{start " << W.Start << ", span " << W.Span << ", total " << W.Total << "}";
}

// One table row: the window and client width before, the operation with its arguments, and the
// window expected after it. Ops that take no argument leave A and B at 0.
struct TCase {
  const char* Name;
  TWindow Before;
  // Copied into ClientWidth; a width of 0 lets the zoom-out and pan rows check what happens with
  // no client area.
  int Width;
  TOp Op;
  int64_t A;  // column, time, end time, dx or thumb position
  int64_t B;  // the selection's end
  TWindow After;
};

constexpr int64_t M = 1'000'000;
// Rows near Max and Min check that results stop at these bounds, as in "pan saturates", where the
// start lands on Min instead of wrapping.
constexpr int64_t Max = kMaxTime;
constexpr int64_t Min = kMinTime;

// clang-format off
const TCase Cases[] = {
  // Zooming around a column: the time under it stays put.
  {"zoom in, middle",            {0, M, M},               1000, opZoomIn, 500, 0,    {166'667, 666'667, M}},
  {"zoom in, left edge",         {1000, 3000, M},         1000, opZoomIn, 0, 0,      {1000, 2000, M}},
  {"zoom in, span 1 stays 1",    {5, 1, M},               1000, opZoomIn, 1000, 0,   {5, 1, M}},
  {"zoom in, span 2 to 1",       {5, 2, M},               1000, opZoomIn, 1000, 0,   {6, 1, M}},
  {"zoom in near largest time",  {Max - 1000, 1000, Max}, 1000, opZoomIn, 500, 0,    {Max - 833, 667, Max}},
  // The right edge lies past the largest time: it counts as the largest time.
  {"zoom in, window past end",   {Max, 1000, Max},        1000, opZoomIn, 1000, 0,   {Max, 667, Max}},
  {"zoom out, middle",           {0, M, M},               1000, opZoomOut, 500, 0,   {-250'000, 1'500'000, M}},
  {"zoom out, span 1",           {10, 1, M},              1000, opZoomOut, 0, 0,     {10, 2, M}},
  {"zoom out, span tie to even", {0, 3, M},               1000, opZoomOut, 0, 0,     {0, 4, M}},
  {"zoom out, start tie to even",{0, 1000, M},            1000, opZoomOut, 5, 0,     {-2, 1500, M}},
  {"zoom out, span saturates",   {0, Max, Max},           1000, opZoomOut, 0, 0,     {0, Max, Max}},
  {"zoom out, start saturates",  {Min + 100, 1000, M},    1000, opZoomOut, 1000, 0,  {Min, 1500, M}},
  {"zoom out, no client width",  {100, 1000, M},          0,    opZoomOut, 500, 0,   {100, 1500, M}},

  {"fit",                        {123, 456, 789},         1000, opFit, 5 * M, 0,     {0, 5 * M, 5 * M}},
  {"fit, empty document",        {123, 456, 789},         1000, opFit, 0, 0,         {0, 1, 0}},
  {"fit, largest time",          {123, 456, 789},         1000, opFit, Max, 0,       {0, Max, Max}},
  {"zoom to selection",          {100, 1000, M},          1000, opZoomSelection, 2000, 3000, {2000, 1000, M}},
  {"zoom to selection, 1 ps",    {100, 1000, M},          1000, opZoomSelection, 7, 8,       {7, 1, M}},
  {"zoom to selection, widest",  {100, 1000, M},          1000, opZoomSelection, Min, Max,   {Min, Max, M}},

  {"line left",                  {1600, 1600, M},         1000, opLineLeft, 0, 0,    {1500, 1600, M}},
  {"line left at 0",             {0, 1600, M},            1000, opLineLeft, 0, 0,    {0, 1600, M}},
  {"line left stops at 0",       {50, 1600, M},           1000, opLineLeft, 0, 0,    {0, 1600, M}},
  {"line left, span below 16",   {10, 15, M},             1000, opLineLeft, 0, 0,    {9, 15, M}},
  {"line left from before 0",    {-500, 1600, M},         1000, opLineLeft, 0, 0,    {0, 1600, M}},
  {"line right",                 {0, 1600, M},            1000, opLineRight, 0, 0,   {100, 1600, M}},
  {"line right, span below 16",  {5, 10, 100},            1000, opLineRight, 0, 0,   {6, 10, 100}},
  {"line right past the end",    {999'000, 1600, M},      1000, opLineRight, 0, 0,   {999'100, 1600, 1'000'700}},
  {"line right at largest time", {Max - 10, 1600, Max},   1000, opLineRight, 0, 0,   {Max, 1600, Max}},
  {"page left",                  {5000, 2000, M},         1000, opPageLeft, 0, 0,    {3000, 2000, M}},
  {"page left stops at 0",       {1000, 2000, M},         1000, opPageLeft, 0, 0,    {0, 2000, M}},
  {"page left at 0",             {0, 2000, M},            1000, opPageLeft, 0, 0,    {0, 2000, M}},
  {"page right keeps total",     {5000, 2000, 6000},      1000, opPageRight, 0, 0,   {7000, 2000, 6000}},
  {"page right at largest time", {Max - 5, 1000, Max},    1000, opPageRight, 0, 0,   {Max, 1000, Max}},
  {"beginning",                  {5000, 2000, M},         1000, opBeginning, 0, 0,   {0, 2000, M}},
  {"beginning from before 0",    {-300, 2000, M},         1000, opBeginning, 0, 0,   {0, 2000, M}},
  {"end",                        {0, 2000, 10'000},       1000, opEnd, 0, 0,         {8000, 2000, 10'000}},
  {"end, span wider than total", {50, 20'000, 10'000},    1000, opEnd, 0, 0,         {0, 20'000, 10'000}},
  {"end, largest time",          {0, 1, Max},             1000, opEnd, 0, 0,         {Max - 1, 1, Max}},

  {"center on column",           {1000, 1000, M},         500,  opCenterOnX, 250, 0, {1000, 1000, M}},
  {"center on left column",      {1000, 1000, M},         500,  opCenterOnX, 0, 0,   {500, 1000, M}},
  {"center on column, below 0",  {0, 1001, M},            1000, opCenterOnX, 0, 0,   {-500, 1001, M}},
  {"center on column, smallest", {Min + 10, 1000, M},     1000, opCenterOnX, 0, 0,   {Min, 1000, M}},
  {"center on time",             {0, 2000, M},            1000, opCenterOnTime, 10'000, 0, {9000, 2000, M}},
  {"center on time stops at 0",  {500, 2000, M},          1000, opCenterOnTime, 300, 0,    {0, 2000, M}},
  {"center on largest time",     {0, 1000, M},            1000, opCenterOnTime, Max, 0,    {Max - 500, 1000, M}},
  {"center on smallest time",    {500, 1000, M},          1000, opCenterOnTime, Min, 0,    {0, 1000, M}},

  {"reset",                      {123, 456, 789},         1000, opReset, 5 * M, 0,   {0, 5 * M, 5 * M}},
  {"reset, empty document",      {123, 456, 789},         1000, opReset, 0, 0,       {0, 1, 0}},
  {"clear",                      {123, 456, 789},         1000, opClear, 0, 0,       {0, M, M}},

  // A ruler drag moves the window 1.31 times the dragged time.
  {"pan right",                  {100'000, M, M},         1000, opPan, 10, 0,        {86'900, M, M}},
  {"pan left",                   {100'000, M, M},         1000, opPan, -10, 0,       {113'100, M, M}},
  {"pan rounds the extra",       {100, 1000, M},          1000, opPan, 5, 0,         {93, 1000, M}},
  {"pan, no client width",       {100, 1000, M},          0,    opPan, 5, 0,         {100, 1000, M}},
  {"pan saturates",              {Min + 100, M, M},       1000, opPan, 1000, 0,      {Min, M, M}},
  {"pan, drag wider than view",  {0, Max, Max},           100,  opPan, 200, 0,       {Min + 1, Max, Max}},
  {"thumb",                      {0, 1000, M},            1000, opThumb, 250, 0,     {250'000, 1000, M}},
  {"thumb, total below 1000",    {7, 10, 999},            1000, opThumb, 500, 0,     {0, 10, 999}},
  {"thumb, largest total",       {0, 1000, Max},          1000, opThumb, 1000, 0,    {9'223'372'036'854'775'000, 1000, Max}},
};
// clang-format on

void RunOp(TViewWindow& W, const TCase& C) {
  // Narrowed to int only for the ops that take a column, dx or thumb position; the time-taking ops
  // read C.A directly, so 64-bit times such as Max reach them intact.
  const int column = static_cast<int>(C.A);
  switch (C.Op) {
    // In "zoom in, middle" the span goes from 1'000'000 to 666'667, and column 500 of 1000 keeps
    // time 500'000 under it. The start therefore becomes 500'000 − 333'333.5, which rounds to
    // 166'667.
    case opZoomIn: W.ZoomIn(column); break;
    case opZoomOut: W.ZoomOut(column); break;
    // A is the document's end time, and "fit" expects {0, A, A}. An end of 0 still gives span 1,
    // so no row produces a zero span.
    case opFit: W.FitInWindow(C.A); break;
    // ZoomToSelection returns false for an empty or reversed selection (see
    // EmptySelectionChangesNothing), so every table row gives B greater than A.
    case opZoomSelection: EXPECT_TRUE(W.ZoomToSelection(C.A, C.B)); break;
    case opLineLeft: W.ScrollLineLeft(); break;
    case opLineRight: W.ScrollLineRight(); break;
    case opPageLeft: W.ScrollPageLeft(); break;
    case opPageRight: W.ScrollPageRight(); break;
    case opBeginning: W.GoToBeginning(); break;
    case opEnd: W.GoToEnd(); break;
    case opCenterOnX: W.CenterOnX(column); break;
    case opCenterOnTime: W.CenterOnTime(C.A); break;
    case opReset: W.Reset(C.A); break;
    case opClear: W.Clear(); break;
    // Pan takes dx in columns. In "pan right", 10 of 1000 columns over a 1'000'000 span are 10'000
    // of time, and times 1.31 that is 13'100, so the start falls from 100'000 to 86'900.
    case opPan: W.Pan(column); break;
    // In "thumb", position 250 puts the start at 250'000, a thousandth of the 1'000'000 total per
    // unit; below a total of 1000 that thousandth is 0, so the start goes to 0.
    case opThumb: W.ThumbTrack(column); break;
  }
}

TWindow WindowOf(const TTimeBase& Tb) { return {Tb.ViewStart, Tb.ViewSpan, Tb.TotalTime}; }

// A view window over its own time base and history, with Back and Forward
// wired to Apply as the widget wires them.
struct TFixture {
  // Declared before Window because members are initialised in declaration order and Window is
  // constructed from both Tb and History.
  TTimeBase Tb;
  TUndoRedoEx History{100, nullptr};
  TViewWindow Window{Tb, History};
  // The table expects exactly one call per operation, even one that leaves the window as it was,
  // such as "line left at 0".
  int Changes = 0;

  TFixture() {
    Window.OnChange = [this] { ++Changes; };
    // A false result from Apply here would mean the history handed back a record the view cannot
    // read.
    History.OnUndo = [this](TUndoRedoEx*, const uint8_t* D, uint32_t N) { EXPECT_TRUE(Window.Apply(D, N)); };
    History.OnRedo = [this](TUndoRedoEx*, const uint8_t* D, uint32_t N) { EXPECT_TRUE(Window.Apply(D, N)); };
  }
  // Writes the time base directly instead of going through Window, so setting up a case neither
  // counts a change nor records a step.
  void Set(const TWindow& W, int Width) {
    Tb.ViewStart = W.Start;
    Tb.ViewSpan = W.Span;
    Tb.TotalTime = W.Total;
    Tb.ClientWidth = Width;
  }
};

}  // namespace

TEST(ViewWindow, OperationsMoveTheWindowAndRecordOneStep) {
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    // A fresh fixture per row, so the change count and the history start empty and no step from an
    // earlier row can be undone.
    TFixture f;
    f.Set(c.Before, c.Width);
    RunOp(f.Window, c);
    EXPECT_EQ(WindowOf(f.Tb), c.After);
    EXPECT_EQ(f.Changes, 1);
    if (!IsRecorded(c.Op)) {
      // Reset, Clear, Pan and ThumbTrack must leave nothing to go back to.
      EXPECT_FALSE(f.History.CanUndo);
      continue;
    }
    // Back restores start and span (the total is not part of a step); Forward repeats the step.
    ASSERT_TRUE(f.History.Undo());
    // In "line right past the end", Back gives {999'000, 1600, 1'000'700}: the grown total stays
    // while start and span return.
    EXPECT_EQ(WindowOf(f.Tb), (TWindow{c.Before.Start, c.Before.Span, c.After.Total}));
    ASSERT_TRUE(f.History.Redo());
    EXPECT_EQ(WindowOf(f.Tb), c.After);
    // Forward used the only step, so nothing is left to redo.
    EXPECT_FALSE(f.History.CanRedo);
  }
}

TEST(ViewWindow, BackAfterThreeZoomsReturnsToTheWindowBeforeTheThird) {
  TFixture f;
  f.Set({0, M, M}, 1000);
  f.Window.ZoomIn(100);
  f.Window.ZoomIn(900);
  const TWindow beforeThird = WindowOf(f.Tb);
  f.Window.ZoomIn(300);
  const TWindow afterThird = WindowOf(f.Tb);
  // Without this, a third zoom that changed nothing would make the Undo check below pass without
  // proving anything.
  ASSERT_NE(beforeThird, afterThird);

  ASSERT_TRUE(f.History.Undo());
  EXPECT_EQ(WindowOf(f.Tb), beforeThird);
  ASSERT_TRUE(f.History.Redo());
  EXPECT_EQ(WindowOf(f.Tb), afterThird);

  // Three steps back lead to the first window and no further.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(f.History.Undo());
  EXPECT_EQ(WindowOf(f.Tb), (TWindow{0, M, M}));
  // With every step undone, Undo reports false instead of moving the window further.
  EXPECT_FALSE(f.History.Undo());
}

TEST(ViewWindow, EmptySelectionChangesNothing) {
  // 2000 to 2000 is an empty selection and 2000 to 1999 a reversed one. Both must return false,
  // keep the window, fire no OnChange and record no step.
  for (const int64_t to : {int64_t{2000}, int64_t{1999}}) {
    TFixture f;
    f.Set({100, 1000, M}, 1000);
    EXPECT_FALSE(f.Window.ZoomToSelection(2000, to));
    EXPECT_EQ(WindowOf(f.Tb), (TWindow{100, 1000, M}));
    EXPECT_EQ(f.Changes, 0);
    EXPECT_FALSE(f.History.CanUndo);
  }
}

TEST(ViewWindow, ApplyTakesOnlyViewPositionRecords) {
  TFixture f;
  f.Set({100, 1000, M}, 1000);
  std::vector<uint8_t> edit;
  // A wave edit is a history record of another kind; Apply must refuse it even though it arrives
  // through the same byte interface.
  AppendWaveEdit(edit, 1, 0, 0, 0, 5, 6);
  EXPECT_FALSE(f.Window.Apply(edit.data(), static_cast<uint32_t>(edit.size())));
  const std::vector<uint8_t> view = EncodeViewPosition({-7, 9});
  // A record one byte short must be refused whole, with neither start nor span taken from it.
  EXPECT_FALSE(f.Window.Apply(view.data(), static_cast<uint32_t>(view.size() - 1)));  // cut short
  EXPECT_FALSE(f.Window.Apply(nullptr, 0));
  EXPECT_EQ(WindowOf(f.Tb), (TWindow{100, 1000, M}));
  EXPECT_EQ(f.Changes, 0);

  // The full record sets start and span exactly as stored, even a negative start, and keeps the
  // total.
  EXPECT_TRUE(f.Window.Apply(view.data(), static_cast<uint32_t>(view.size())));
  EXPECT_EQ(WindowOf(f.Tb), (TWindow{-7, 9, M}));
  EXPECT_EQ(f.Changes, 1);
}

TEST(ViewWindow, WheelCollectsWholeNotches) {
  struct TWheelCase {
    const char* Name;
    std::vector<int> Deltas;
    std::vector<int> Notches;
  };
  // A notch is 120 units, and the remainder carries over. In "rest carries over", the running sums
  // are 100, 200 (one notch, 80 left) and 180 (one notch, 60 left). A delta against the running
  // direction discards the rest, and a zero delta keeps it.
  const TWheelCase cases[] = {
      {"fine steps", {15, 15, 15, 15, 15, 15, 15, 15, 15}, {0, 0, 0, 0, 0, 0, 0, 1, 0}},
      {"two notches at once", {240, 120}, {2, 1}},
      {"rest carries over", {100, 100, 100}, {0, 1, 1}},
      {"reversing acts at once", {60, -120}, {0, -1}},
      {"reversing drops the rest", {-90, 60, 60}, {0, 0, 1}},
      {"fine steps down", {-30, -30, -30, -30}, {0, 0, 0, -1}},
      {"no turn", {0, 119, 0, 1}, {0, 0, 0, 1}},
  };
  for (const TWheelCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh fixture per case, so the carried remainder starts at zero.
    TFixture f;
    std::vector<int> notches;
    for (const int d : c.Deltas) notches.push_back(f.Window.WheelNotches(d));
    EXPECT_EQ(notches, c.Notches);
  }
}

TEST(ViewWindow, HorizontalScrollBar) {
  struct TBarCase {
    TWindow Window;
    TViewWindow::TScrollBar Bar;
  };
  // The bar runs in thousandths of the total, and in every valid case Maximum plus PageStep is
  // 1001. For example, a window starting 250'000 into 1'000'000 gives value 250, with maximum 900
  // and page step 101. A total of 0 or less gives an invalid bar.
  const TBarCase cases[] = {
      {{0, M, M}, {true, 1, 1000, 0}},
      {{250'000, 100'000, M}, {true, 900, 101, 250}},
      {{950'000, 100'000, M}, {true, 900, 101, 900}},  // the value stays within the range
      {{-1000, M, M}, {true, 1, 1000, 0}},
      {{500'000, 1, M}, {true, 1000, 1, 500}},
      {{0, 4 * M, M}, {true, 1, 1000, 0}},
      // 1000 times these times does not fit 64 bits.
      {{Max / 2, Max / 4, Max}, {true, 751, 250, 499}},
      // After scrolling on past the end the page shrinks.
      {{999'100, 1600, 1'000'700}, {true, 999, 2, 998}},
      {{0, M, 0}, {false, 0, 1, 0}},
      {{0, M, -5}, {false, 0, 1, 0}},
  };
  for (const TBarCase& c : cases) {
    TFixture f;
    f.Set(c.Window, 1000);
    const TViewWindow::TScrollBar bar = f.Window.HScrollBar();
    SCOPED_TRACE(testing::PrintToString(c.Window));
    EXPECT_EQ(bar.Valid, c.Bar.Valid);
    EXPECT_EQ(bar.Maximum, c.Bar.Maximum);
    EXPECT_EQ(bar.PageStep, c.Bar.PageStep);
    EXPECT_EQ(bar.Value, c.Bar.Value);
  }
}

TEST(ViewWindow, VerticalScrollBar) {
  struct TRowCase {
    int Rows, Visible, TopRow;
    TViewWindow::TRowBar Bar;
  };
  // The bar is enabled only when there are more rows than fit. Maximum is the row count minus one
  // and the page step is the visible count, and the last case shows a top row of 12 clamped to
  // that maximum, 9. A disabled bar reports zeros.
  const TRowCase cases[] = {
      {0, 0, 0, {false, 0, 0, 0}},  // no grid, no rows
      {5, 5, 0, {false, 0, 0, 0}},  // every row fits
      {6, 5, 0, {true, 5, 5, 0}},
      {10, 5, 3, {true, 9, 5, 3}},
      {10, 5, 12, {true, 9, 5, 9}},
  };
  for (const TRowCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Rows << " rows, " << c.Visible << " visible, top " << c.TopRow);
    // Static, so it needs no fixture: the result depends only on the three counts passed in.
    const TViewWindow::TRowBar bar = TViewWindow::VScrollBar(c.Rows, c.Visible, c.TopRow);
    EXPECT_EQ(bar.Enabled, c.Bar.Enabled);
    EXPECT_EQ(bar.Maximum, c.Bar.Maximum);
    EXPECT_EQ(bar.PageStep, c.Bar.PageStep);
    EXPECT_EQ(bar.Value, c.Bar.Value);
  }
}
