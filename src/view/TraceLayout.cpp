/*
 * Stacks the traces from top to bottom in list order, each row as tall as its trace's Height and
 * Width wide. Rows are recomputed from the heights on each call, not stored. The layout maps view
 * points to traces, selects traces by rectangle, and finds what an edit press touches on a drawn
 * waveform: a low or high stretch, an edge, or a bus segment. BeginEditDrag records the pressed
 * run in Drag, EditDragMove updates its level or time, and EndEditDrag hands it to the trace
 * list's DragRuns. Drag holds a trace id, and Forget clears it when that trace goes away.
 */
#include "view/TraceLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/TimeBase.h"
#include "model/VisibleRuns.h"

namespace {

TTraceRow MakeRow(int Top, int Width, int Height) {
  TTraceRow row;
  row.Top = Top;
  row.Width = Width;
  row.Height = Height;
  row.LowY = TTraceLayout::LowY(Height);
  row.HighY = TTraceLayout::HighY(Height);
  return row;
}

}  // namespace

// ---- rows ---------------------------------------------------------------------

TTraceRow TTraceLayout::Row(int Index) const {
  // An index out of range gives an empty row.
  if (Index < 0 || Index >= Traces.Count()) return {};
  int top = 0;
  // Sums the heights above, so this costs one step per preceding trace.
  for (int i = 0; i < Index; ++i) top += Traces[i]->Height;
  return MakeRow(top, Width, Traces[Index]->Height);
}

std::vector<TTraceRow> TTraceLayout::Rows() const {
  std::vector<TTraceRow> rows;
  rows.reserve(Traces.Count());
  int top = 0;
  for (int i = 0; i < Traces.Count(); ++i) {
    rows.push_back(MakeRow(top, Width, Traces[i]->Height));
    top += Traces[i]->Height;
  }
  return rows;
}

int TTraceLayout::TotalHeight() const {
  int total = 0;
  for (int i = 0; i < Traces.Count(); ++i) total += Traces[i]->Height;
  return total;
}

void TTraceLayout::SetSize(int W, int H, bool Proportional) {
  // With no traces Width is not updated either.
  if (Traces.Count() == 0) return;
  const int total = TotalHeight();
  if (Proportional && total > 0)
    for (int i = 0; i < Traces.Count(); ++i)
      Traces.SetTraceHeight(i, static_cast<int>(std::nearbyint(static_cast<double>(Traces[i]->Height) * H / total)));
  Width = W;
}

bool TTraceLayout::TracePos(int Index, int& X, int& Y) const {
  if (Index < 0 || Index >= Traces.Count()) return false;
  const TTraceRow row = Row(Index);
  X = row.Left;
  Y = row.Top;
  return true;
}

TWaveForm* TTraceLayout::TraceAt(int X, int Y, int VOffset, TRect& Rect) const {
  const std::vector<TTraceRow> rows = Rows();
  for (int i = Traces.Count() - 1; i >= 0; --i) {
    const TTraceRow& row = rows[i];
    // Rows lie at unscrolled Y, so the point is shifted by VOffset and the rectangle shifted back.
    if (!row.Contains(X, Y + VOffset)) continue;
    Rect.Left = row.Left;
    Rect.Top = row.Top - VOffset;
    Rect.Right = row.Left + row.Width - 1;
    Rect.Bottom = Rect.Top + row.Height - 1;
    return Traces[i];
  }
  return nullptr;
}

void TTraceLayout::SelectInRect(const TRect& Rect, int64_t Start, int64_t End) {
  // The rectangle may come with top and bottom either way round. A trace is selected when the top
  // of its row lies in that span, however far the row reaches.
  const int lo = std::min(Rect.Top, Rect.Bottom);
  const int hi = std::max(Rect.Top, Rect.Bottom);
  const std::vector<TTraceRow> rows = Rows();
  for (int i = 0; i < Traces.Count(); ++i)
    if (rows[i].Top >= lo && rows[i].Top <= hi) Traces[i]->SetSelection(true, Start, End);
}

// ---- hit test -------------------------------------------------------------------

TEditHit TTraceLayout::HitTest(const TWaveForm& Trace, int X, int Y, int64_t Span, int64_t Start) {
  const TWaveFormData& d = *Trace.Data;
  const TTraceRow row = RowOf(Trace);
  if (!Trace.Visible || d.RunCount() == 0 || !row.Contains(X, Y)) return ehNone;
  // A time base of the row's width, used to turn run ends into columns for this window.
  TTimeBase base;
  base.ViewStart = Start;
  base.ViewSpan = Span;
  base.ClientWidth = row.Width;
  const int32_t first = FirstVisibleRun(d, Start);
  const int32_t last = LastVisibleRun(d, first, WindowEnd(Start, Span));
  const int lowLine = row.Top + row.LowY;
  const int highLine = row.Top + row.HighY;
  // The press must be within 3 pixels of a level line.
  const auto nearLine = [Y](int Line) { return std::abs(Y - Line) <= 3; };
  const bool bus = Trace.IsBus();
  const bool analog = bus && Trace.BusDisplay == 2;

  TEditHit hit = ehNone;
  bool stop = false;
  bool tested = false;
  int e = 0;
  // Runs ending more than 3 columns left of X can neither be hit nor hold X:
  // one search passes over them, so hovering over millions of runs costs no
  // more than over a few.
  const auto from = d.RunEnds.begin() + first;
  const auto pastLeft =
      std::partition_point(from, d.RunEnds.begin() + last, [&](int64_t T) { return base.TimeToX(T) + 3 < X; });
  int32_t start = first + static_cast<int32_t>(pastLeft - from);
  if (start > first) {
    tested = true;
    // The last skipped run becomes the candidate, and its end column is kept for the check after
    // the loop.
    HitRun = start - 1;
    e = base.TimeToX(d.RunEnds[start - 1]);
  }
  for (int32_t k = start; k < last && hit == ehNone && !stop; ++k) {
    e = base.TimeToX(d.RunEnds[k]);
    tested = true;
    HitRun = k;
    // At least 3 columns left of the run's end means inside the run. Even runs are drawn on the
    // low line and odd runs on the high line; a press on neither stops the search.
    if (e - 3 >= X) {  // inside run k
      if (!bus) {
        if (k % 2 == 0 && nearLine(lowLine))
          hit = ehLowStretch;
        else if (k % 2 == 1 && nearLine(highLine))
          hit = ehHighStretch;
        else
          stop = true;
      } else if (highLine < Y && Y <= lowLine) {
        hit = ehBus;
      }
    } else if (e + 3 >= X) {  // on the end of run k
      // Within 3 columns of a run's end, a press strictly between the lines hits the edge; for a
      // bus with BusDisplay 2 it counts as a bus hit.
      if (highLine < Y && Y < lowLine) hit = analog ? ehBus : ehEdge;
    }
  }
  // When the last end examined lies at or right of X-3, X is within the runs drawn in the window,
  // and the trailing run is not considered.
  if (hit != ehNone || (tested && e + 3 >= X)) return hit;

  // After the last run end drawn inside the window: the run that reaches past
  // the window's right edge. When the data ends inside the window there is no
  // such run and nothing to hit.
  const int32_t f = last;
  if (f >= d.RunCount()) return ehNone;
  HitRun = f;
  // On a bus either line counts.
  if (bus) return nearLine(lowLine) || nearLine(highLine) ? ehBus : ehNone;
  if (f % 2 == 0 && nearLine(lowLine)) return ehLowStretch;
  if (f % 2 == 1 && nearLine(highLine)) return ehHighStretch;
  return ehNone;
}

TEditHit TTraceLayout::HitTestTraces(int X, int Y, int64_t Span, int64_t Start, int& Index) {
  // Last trace first; Index is written only on a hit.
  for (int i = Traces.Count() - 1; i >= 0; --i) {
    const TEditHit hit = HitTest(*Traces[i], X, Y, Span, Start);
    if (hit != ehNone) {
      Index = i;
      return hit;
    }
  }
  return ehNone;
}

// ---- edit drags -----------------------------------------------------------------

void TTraceLayout::BeginEditDrag(int X, int Y, int64_t Span, int64_t Start) {
  // Cleared first, so a press that hits nothing leaves no drag behind.
  Drag = {};
  int index = -1;
  EditHit = HitTestTraces(X, Y, Span, Start, index);
  if (EditHit == ehNone) return;
  const TWaveForm& trace = *Traces[index];
  // Bus segments are not dragged, and a bus's runs are its decoder's.
  if (EditHit != ehBus && !trace.IsBus()) StartDrag(trace, EditHit, HitRun);
}

void TTraceLayout::StartDrag(const TWaveForm& Trace, TEditHit Kind, int32_t Run) {
  Drag = {};
  Drag.Dragging = true;
  Drag.TraceId = Trace.Id;
  Drag.Kind = Kind;
  Drag.Run = Run;
  int64_t end = 0;
  Trace.Data->RunEnd(Run, end);
  Drag.OrigTime = Drag.Time = end;
  const TTraceRow row = RowOf(Trace);
  // Y is kept relative to the row, at the level of the stretch that was pressed.
  Drag.StartY = Drag.Y = Kind == ehLowStretch ? row.LowY : row.HighY;
}

void TTraceLayout::EditDragMove(int Y, int64_t Time) {
  // The trace is looked up by id, so a trace removed meanwhile ends the move quietly.
  const TWaveForm* trace = Drag.Dragging ? Traces.TraceById(Drag.TraceId) : nullptr;
  if (!trace) return;
  if (Drag.Kind == ehLowStretch || Drag.Kind == ehHighStretch) {
    const TTraceRow row = RowOf(*trace);
    // The midpoint between the lines decides: with Top 40, LowY 15 and HighY 3 it lies at 49, so Y
    // = 52 picks the low level.
    Drag.Y = row.Top + row.LowY - (row.LowY - row.HighY) / 2 < Y ? row.LowY : row.HighY;
  } else if (Drag.Kind == ehEdge) {
    Drag.Time = Time;
  }
}

void TTraceLayout::EndEditDrag() {
  if (!Drag.Dragging) return;
  // TraceId stays set after the drag ends; only Dragging and Kind are reset.
  Traces.DragRuns(Drag.TraceId, Drag.RunDrag());
  Drag.Dragging = false;
  Drag.Kind = ehNone;
}

void TTraceLayout::Forget(const TWaveForm& Trace) {
  // Resets the whole drag when it belongs to the trace, whether or not a drag is in progress.
  if (Drag.TraceId == Trace.Id) Drag = {};
}

const TEditDrag* TTraceLayout::DragOf(const TWaveForm& Trace) const {
  return Drag.Dragging && Drag.TraceId == Trace.Id ? &Drag : nullptr;
}
