#pragma once
// The document's traces as rows of the waveform view, in pixels: stacked in
// list order, each as tall as its trace's stored height and as wide as the
// view, with the level lines inside; what a point of a row lies on; and the
// edit drag in progress. The traces hold no pixels: the layout turns points
// into runs and times and hands a finished drag to the trace list.

#include <cstdint>
#include <vector>

#include "model/WaveFormList.h"

// One row, in pixels of the whole area (not scrolled).
struct TTraceRow {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  int LowY = 0;   // the low level line, from the row's top
  int HighY = 0;  // the high level line

  bool Contains(int X, int Y) const { return Left <= X && X < Left + Width && Top <= Y && Y < Top + Height; }
};

// The edit drag of a signal's run. An edge follows the mouse in time; a level
// stretch jumps to the level line nearer the mouse.
struct TEditDrag {
  bool Dragging = false;
  uint32_t TraceId = 0;
  TEditHit Kind = ehNone;
  int32_t Run = 0;
  int64_t OrigTime = 0;  // the end of the run when the drag began
  int64_t Time = 0;      // where the edge is now
  int StartY = 0;        // the stretch's level line when the drag began (row pixels)
  int Y = 0;             // ... and now

  TRunDrag RunDrag() const { return {Kind, Run, OrigTime, Time, Y != StartY}; }
};

class TTraceLayout {
public:
  static constexpr int MarginTop = 7;
  // The level lines of a row Height pixels tall.
  static int LowY(int Height) { return Height - MarginTop - 1; }
  static int HighY(int /*Height*/) { return MarginTop - 1; }

  explicit TTraceLayout(TWaveFormList& ATraces) : Traces(ATraces) {}
  TTraceLayout(const TTraceLayout&) = delete;
  TTraceLayout& operator=(const TTraceLayout&) = delete;

  int Width = 100;        // of every row
  int32_t HitRun = 0;     // the run the last hit test ended on
  TEditHit EditHit = ehNone;  // what the last BeginEditDrag pressed on
  TEditDrag Drag;

  // The row of the trace at Index (all zero when there is none).
  TTraceRow Row(int Index) const;
  TTraceRow RowOf(const TWaveForm& Trace) const { return Row(Traces.IndexOf(&Trace)); }
  // Every row, in list order.
  std::vector<TTraceRow> Rows() const;
  int TotalHeight() const;

  // Every row becomes W wide; with Proportional the stored heights scale so
  // that they add up to about H. Without traces nothing changes.
  void SetSize(int W, int H, bool Proportional);
  bool TracePos(int Index, int& X, int& Y) const;
  // The bottom-most trace whose row holds (X, Y + VOffset), and its row in
  // view pixels (scrolled by VOffset).
  TWaveForm* TraceAt(int X, int Y, int VOffset, TRect& Rect) const;
  // Selects [Start, End] on the traces whose top lies between Rect's top and bottom.
  void SelectInRect(const TRect& Rect, int64_t Start, int64_t End);

  // What (X, Y) lies on in Trace's row, for a window of Span picoseconds from
  // Start drawn across the row; sets HitRun. Y with the rows' scrolling.
  TEditHit HitTest(const TWaveForm& Trace, int X, int Y, int64_t Span, int64_t Start);
  // The same over every trace from the bottom up; Index becomes the trace hit
  // (unchanged when none is).
  TEditHit HitTestTraces(int X, int Y, int64_t Span, int64_t Start, int& Index);

  // Edit drags: a press at (X, Y) starts one on the signal's edge or level
  // line there; a move takes it along; the release hands it to the trace
  // list, which changes the runs and commits one step of the edit history.
  void BeginEditDrag(int X, int Y, int64_t Span, int64_t Start);
  void StartDrag(const TWaveForm& Trace, TEditHit Kind, int32_t Run);
  void EditDragMove(int Y, int64_t Time);
  void EndEditDrag();
  // The trace is going: a drag of it ends without changing anything.
  void Forget(const TWaveForm& Trace);
  // The drag Trace is in, or nullptr.
  const TEditDrag* DragOf(const TWaveForm& Trace) const;

private:
  TWaveFormList& Traces;
};
