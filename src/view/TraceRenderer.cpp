#include "view/TraceRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/TimeMath.h"
namespace {

uint32_t RunValue(const TWaveFormData& Data, int32_t Run) {
  return static_cast<size_t>(Run) < Data.BusValues.size() ? Data.BusValues[Run] : 0;
}

// The first run at or after From whose end is >= Time, as FindRun finds it,
// with ends[From] < Time. The search starts at Guess (where the answer was
// expected) and widens its steps outward from there, so in evenly dense data
// it probes a few neighbouring cache lines instead of halving the whole store.
int32_t FindRunNear(const TWaveFormData& Data, int32_t From, int64_t Guess, int64_t Time) {
  const TRunEnds& ends = Data.RunEnds;
  const int64_t n = Data.RunCount();
  int64_t lo = From;  // ends[lo] < Time
  int64_t hi = n;     // ends[hi] >= Time, or the end
  const int64_t g = std::clamp<int64_t>(Guess, lo + 1, n);
  if (g < n && ends[g] < Time) {
    lo = g;
    for (int64_t step = 1;; step *= 2) {
      if (lo + step >= n) break;
      if (ends[lo + step] >= Time) {
        hi = lo + step;
        break;
      }
      lo += step;
    }
  } else {
    hi = g;
    for (int64_t step = 1; hi - step > lo; step *= 2) {
      if (ends[hi - step] < Time) {
        lo = hi - step;
        break;
      }
      hi -= step;
    }
  }
  return static_cast<int32_t>(std::lower_bound(ends.begin() + lo + 1, ends.begin() + hi, Time) - ends.begin());
}

}  // namespace

TDragPreview DragPreviewOf(const TTraceLayout& Layout, const TWaveForm& Trace) {
  TDragPreview d;
  const TEditDrag* drag = Layout.DragOf(Trace);
  if (!drag) return d;
  d.Dragging = true;
  d.EdgeDrag = drag->Kind == ehEdge;
  d.InsertMode = Trace.EditMode == emInsert;
  d.DragTime = drag->Time;
  d.DragOrigTime = drag->OrigTime;
  d.DragY = drag->Y;
  // The runs the preview replaces: the dragged run itself; an edge moved in
  // overwrite mode also covers what it passes; moved left in insert mode it
  // removes what it passes, moved right it pushes the rest along.
  d.RangeStart = d.RangeEnd = drag->OrigTime;
  if (d.EdgeDrag && (drag->Time < drag->OrigTime || !d.InsertMode)) {
    d.RangeStart = std::min(drag->Time, drag->OrigTime);
    d.RangeEnd = std::max(drag->Time, drag->OrigTime);
  }
  return d;
}

TColumnMap::TColumnMap(int AWidth, int64_t AStart, int64_t ASpan)
    : Width(AWidth), Start(AStart), Span(ASpan), End(SaturatingAdd(AStart, ASpan)) {}

int TColumnMap::TimeToX(int64_t T) const {
  if (T <= Start) return 0;
  if (T >= End || Span <= 0) return Width;
  const __int128 x = static_cast<__int128>(Width) * (static_cast<__int128>(T) - Start) / Span;
  return static_cast<int>(x);
}

int TColumnMap::StartX(int64_t T) const {
  if (T >= End || Span <= 0) return Width;
  const __int128 x = static_cast<__int128>(Width) * (static_cast<__int128>(T) - Start) / Span;
  return x < TTraceRenderer::LeftmostX ? TTraceRenderer::LeftmostX : static_cast<int>(x);
}

int64_t TColumnMap::FirstTimeOf(int Column) const {
  if (Column <= 0) return kMinTime;
  if (Column >= Width || Span <= 0) return End;
  // Smallest d with Width*d >= Column*Span.
  const __int128 need = static_cast<__int128>(Column) * Span;
  const __int128 d = (need + Width - 1) / Width;
  return static_cast<int64_t>(Start + d);  // d < Span, so this stays below End
}

void TTraceRenderer::Render(TWaveForm& Trace, TTraceCanvas& Canvas, int64_t Span, int64_t Start,
                            const TDragPreview* Drag) {
  const int w = Canvas.Width();
  const int h = Canvas.Height();
  if (w <= 0 || h <= 0 || !Trace.Data) return;
  DragInfo = Drag && Drag->Dragging ? Drag : nullptr;
  LowY = TTraceLayout::LowY(Trace.Height);
  HighY = TTraceLayout::HighY(Trace.Height);

  bool decoded = true;
  if (Trace.Visible && Trace.IsBus()) {
    if (Trace.BusDisplay != 1 && Trace.BusDisplay != 2) return;  // an unknown look keeps its old picture
    decoded = Trace.DecodeForView(Start, SaturatingAdd(Start, Span));
  }

  Canvas.Clear(Trace.BackColor);
  Canvas.Line(0, h - 1, w - 1, h - 1, SeparatorColor);

  if (!Trace.Visible) {
    RenderHidden(Trace, Canvas);
    return;
  }
  if (Span <= 0) return;  // no window to draw
  const TColumnMap map(w, Start, Span);
  if (!Trace.IsBus())
    RenderSignal(Trace, Canvas, map, DragInfo);
  else if (Trace.BusDisplay == 1)
    RenderLiteralBus(Trace, Canvas, map, DragInfo);
  else
    RenderAnalogBus(Trace, Canvas, map, DragInfo);
  RenderSelection(Trace, Canvas, map);
  // A bus decoding in the background with nothing yet for this stretch.
  if (!decoded) RenderCentredText(Trace, Canvas, "Decoding...");
}

void TTraceRenderer::RenderHidden(TWaveForm& Trace, TTraceCanvas& Canvas) { RenderCentredText(Trace, Canvas, "Hidden"); }

void TTraceRenderer::RenderCentredText(TWaveForm& Trace, TTraceCanvas& Canvas, const std::string& Text) {
  const int x = (Canvas.Width() - Canvas.TextWidth(Text)) / 2;
  const int y = (Canvas.Height() - Canvas.TextHeight(Text)) / 2;
  Canvas.Text(x, y, Text, Trace.BackColor);
}

bool TTraceRenderer::Begin(TWaveForm& Trace, const TColumnMap& Map, const TDragPreview* Drag) {
  const TWaveFormData& data = *Trace.Data;
  ScanRun = data.FindRun(0, Map.Start);
  FirstVisibleRun = LastVisibleRun = ScanRun;
  if (data.RunCount() == 0) return false;
  PenX = Map.StartX(ScanRun > 0 ? data.RunEnds[ScanRun - 1] : 0);
  PenY = ScanRun < data.RunCount() ? LevelY(ScanRun) : LowY;
  NextX = PenX;
  NextY = PenY;
  DenseRect = {PenX, HighY, PenX, LowY + 1};
  DensePending = false;
  Shift = 0;
  AllowDense = true;
  PreviewPending = Drag != nullptr;
  LastSkip = 1;
  return true;
}

int32_t TTraceRenderer::SkipColumn(const TWaveFormData& Data, const TColumnMap& Map) {
  if (!SkipDense || !AllowDense || PenX < 0 || PenX >= Map.Width || ScanRun >= Data.RunCount()) return -1;
  // Cheap test first: with sparse runs the next one is already further right.
  const int64_t next = Map.FirstTimeOf(PenX + 1);
  if (SaturatingAdd(Data.RunEnds[ScanRun], Shift) >= next) return -1;
  // The column before held about as many runs as this one.
  int32_t stop = FindRunNear(Data, ScanRun, static_cast<int64_t>(ScanRun) + LastSkip, SaturatingAdd(next, -Shift));
  LastSkip = std::max(1, stop - ScanRun);
  // The runs of an edit drag are drawn by the preview, never passed over.
  if (DragInfo) stop = std::min(stop, Data.FindRun(ScanRun, DragInfo->RangeStart));
  if (stop <= ScanRun) return -1;
  DensePending = true;
  ScanRun = stop;
  return stop - 1;
}

void TTraceRenderer::SkipMarked(const TWaveFormData& Data, const TColumnMap& Map) {
  const TRunMarks* marks = Data.RunEnds.Marks();
  if (!marks || !SkipDense || DragInfo || Shift != 0 || !AllowDense || PenX < 0) return;
  // The pen stands at the end of run ScanRun - 1. The runs up to a mark whose
  // column is at most MinSignalRunWidth - 1 further right all end in the
  // columns between, so each of them is narrow; so are the runs between two
  // such marks. The loop would only carry the pen over them.
  const std::vector<int64_t>& ends = marks->Ends;
  size_t mark = (static_cast<uint64_t>(ScanRun) + TRunMarks::Stride - 1) / TRunMarks::Stride;
  size_t reached = SIZE_MAX;
  int x = PenX;
  for (; mark < ends.size() && ends[mark] < Map.End; ++mark) {
    const int markX = Map.TimeToX(ends[mark]);
    if (markX - x >= MinSignalRunWidth) break;
    x = markX;
    reached = mark;
  }
  if (reached == SIZE_MAX) return;
  const auto run = static_cast<int32_t>(reached * TRunMarks::Stride);
  ScanRun = run + 1;
  PenX = NextX = x;
  PenY = NextY = LevelY(run);
  DensePending = true;
}

void TTraceRenderer::FillDense(TTraceCanvas& Canvas) {
  if (!DensePending) return;
  if (PenX > DenseRect.Left) Canvas.FillRect(DenseRect.Left, DenseRect.Top, PenX, DenseRect.Bottom, DenseColor);
  DensePending = false;
}

void TTraceRenderer::DrawPreview(TWaveForm& Trace, TTraceCanvas& Canvas, const TColumnMap& Map, int RunLevelY) {
  FillDense(Canvas);
  const int dragY = DragInfo->EdgeDrag ? RunLevelY : DragInfo->DragY;
  PreviewPending = false;
  const int x = Map.TimeToX(DragInfo->DragTime);
  Canvas.Line(PenX, PenY, PenX, dragY, Trace.LineColor);
  Canvas.Line(PenX, dragY, x, dragY, Trace.LineColor);
  PenX = NextX = x;
  PenY = NextY = dragY;
  DenseRect.Left = PenX;
  AllowDense = false;
  if (DragInfo->EdgeDrag && DragInfo->InsertMode) Shift = DragInfo->DragTime - DragInfo->DragOrigTime;
}

void TTraceRenderer::RenderSignal(TWaveForm& Trace, TTraceCanvas& Canvas, const TColumnMap& Map,
                                  const TDragPreview* Drag) {
  if (!Begin(Trace, Map, Drag)) return;
  const TWaveFormData& data = *Trace.Data;
  const int32_t count = data.RunCount();
  const TColor pen = Trace.LineColor;
  while (ScanRun < count && SaturatingAdd(data.RunEnds[ScanRun], Shift) < Map.End) {
    const int64_t end = data.RunEnds[ScanRun];
    if (Drag && Drag->InRange(end)) {
      if (PreviewPending) DrawPreview(Trace, Canvas, Map, LevelY(ScanRun));
      ++ScanRun;
      continue;
    }
    NextY = LevelY(ScanRun);
    NextX = Map.TimeToX(SaturatingAdd(end, Shift));
    if (NextX - PenX < MinSignalRunWidth && AllowDense) {
      DensePending = true;
    } else {
      AllowDense = true;
      Canvas.Line(PenX, PenY, PenX, NextY, pen);
      Canvas.Line(PenX, NextY, NextX, NextY, pen);
      FillDense(Canvas);
      DenseRect.Left = NextX;
    }
    PenX = NextX;
    PenY = NextY;
    ++ScanRun;
    SkipMarked(data, Map);
    const int32_t last = SkipColumn(data, Map);
    if (last >= 0) PenY = NextY = LevelY(last);
  }
  LastVisibleRun = ScanRun;
  if (ScanRun < count) {
    const int64_t end = data.RunEnds[ScanRun];
    if (Drag && Drag->InRange(end)) {
      if (PreviewPending) DrawPreview(Trace, Canvas, Map, LevelY(ScanRun));
      FillDense(Canvas);
      return;
    }
    NextY = LevelY(ScanRun);
    NextX = Map.TimeToX(SaturatingAdd(end, Shift));
    Canvas.Line(PenX, PenY, PenX, NextY, pen);
    Canvas.Line(PenX, NextY, NextX, NextY, pen);
  }
  FillDense(Canvas);
}

void TTraceRenderer::BusLabel(TTraceCanvas& Canvas, const std::string& Text, int TextY) {
  const int tw = Canvas.TextWidth(Text);
  if (PenX < 0) {
    if (tw < NextX - 2 * ChevronWidth) Canvas.Text(NextX / 2 - tw / 2 + 1, TextY, Text, LabelBackColor);
  } else if (tw < NextX - PenX - 2 * ChevronWidth) {
    Canvas.Text(PenX + (NextX - PenX) / 2 - tw / 2 + 1, TextY, Text, LabelBackColor);
  }
}

void TTraceRenderer::RenderLiteralBus(TWaveForm& Trace, TTraceCanvas& Canvas, const TColumnMap& Map,
                                      const TDragPreview* Drag) {
  const int midY = LowY - (LowY - HighY) / 2;
  const int textY = midY - Canvas.TextHeight("A") / 2;
  if (!Begin(Trace, Map, Drag)) return;
  const TWaveFormData& data = *Trace.Data;
  const int32_t count = data.RunCount();
  const TColor pen = Trace.LineColor;
  const int c = ChevronWidth;
  // The run's text in the form that fits between PenX and NextX, as BusLabel places it.
  auto text = [&](int32_t Run) {
    if (!Trace.Decoder) return std::string();
    const int room = (PenX < 0 ? NextX : NextX - PenX) - 2 * c;
    return Trace.RunTextWithin(Run, [&](const std::string& Text) { return Canvas.TextWidth(Text) < room; });
  };

  while (ScanRun < count && SaturatingAdd(data.RunEnds[ScanRun], Shift) < Map.End) {
    const int64_t end = data.RunEnds[ScanRun];
    if (Drag && Drag->InRange(end)) {
      if (PreviewPending) DrawPreview(Trace, Canvas, Map, HighY);
      ++ScanRun;
      continue;
    }
    NextX = Map.StartX(SaturatingAdd(end, Shift));
    if (NextX - PenX < MinBusRunWidth && AllowDense) {
      DensePending = true;
    } else {
      AllowDense = true;
      const std::string label = text(ScanRun);
      if (!label.empty()) {
        const TCanvasPoint hexagon[] = {{PenX + c, LowY}, {NextX - c, LowY}, {NextX, midY},
                                        {NextX - c, HighY}, {PenX + c, HighY}, {PenX, midY}};
        Canvas.Polyline(hexagon, 6, pen, true);
        BusLabel(Canvas, label, textY);
      } else {
        Canvas.Line(PenX, midY, NextX, midY, pen);
      }
      FillDense(Canvas);
      DenseRect.Left = NextX;
    }
    PenX = NextX;
    ++ScanRun;
    SkipColumn(data, Map);
  }
  LastVisibleRun = ScanRun;
  if (ScanRun < count) {
    const int64_t end = data.RunEnds[ScanRun];
    if (Drag && Drag->InRange(end)) {
      if (PreviewPending) DrawPreview(Trace, Canvas, Map, HighY);
    } else {
      NextX = Map.TimeToX(SaturatingAdd(end, Shift));
      const std::string label = text(ScanRun);
      if (!label.empty()) {
        const TCanvasPoint open[] = {{NextX, HighY}, {PenX + c, HighY}, {PenX, midY},
                                     {PenX + c, LowY}, {NextX, LowY}};
        Canvas.Polyline(open, 5, pen, false);
        BusLabel(Canvas, label, textY);
      } else {
        Canvas.Line(PenX, midY, NextX, midY, pen);
      }
    }
  }
  FillDense(Canvas);
}

void TTraceRenderer::RenderAnalogBus(TWaveForm& Trace, TTraceCanvas& Canvas, const TColumnMap& Map,
                                     const TDragPreview* Drag) {
  const TWaveFormData& data = *Trace.Data;
  const float scale = data.MaxBusValue == 0
                          ? 0.0f
                          : static_cast<float>(LowY - HighY) / static_cast<float>(data.MaxBusValue);
  auto valueY = [&](int32_t Run) {
    return LowY - static_cast<int>(std::nearbyint(static_cast<float>(RunValue(data, Run)) * scale));
  };
  if (!Begin(Trace, Map, Drag)) return;
  if (ScanRun < data.RunCount()) PenY = valueY(ScanRun);
  const int32_t count = data.RunCount();
  const TColor pen = Trace.LineColor;
  // No dense blocks here: every run adds a point of the graph.
  while (ScanRun < count && SaturatingAdd(data.RunEnds[ScanRun], Shift) < Map.End) {
    const int64_t end = data.RunEnds[ScanRun];
    if (Drag && Drag->InRange(end)) {
      if (PreviewPending) DrawPreview(Trace, Canvas, Map, HighY);
      ++ScanRun;
      continue;
    }
    NextY = valueY(ScanRun);
    NextX = Map.TimeToX(SaturatingAdd(end, Shift));
    if (NextX != PenX || NextY != PenY) Canvas.Line(PenX, PenY, NextX, NextY, pen);
    PenX = NextX;
    PenY = NextY;
    ++ScanRun;
    // The runs that end in the pen's column would each add a vertical stroke
    // there; joined end to end they cover the column from the highest to the
    // lowest of their points, which one stroke draws.
    if (!SkipDense || PenX < 0 || PenX >= Map.Width || ScanRun >= count) continue;
    const int64_t next = Map.FirstTimeOf(PenX + 1);
    if (SaturatingAdd(data.RunEnds[ScanRun], Shift) >= next) continue;
    int32_t stop = FindRunNear(data, ScanRun, static_cast<int64_t>(ScanRun) + LastSkip, SaturatingAdd(next, -Shift));
    LastSkip = std::max(1, stop - ScanRun);
    if (Drag) stop = std::min(stop, data.FindRun(ScanRun, Drag->RangeStart));
    if (stop <= ScanRun) continue;
    uint32_t low = 0, high = 0;
    ValueRange(data, ScanRun, stop, low, high);
    const int top = std::min(PenY, LowY - static_cast<int>(std::nearbyint(static_cast<float>(high) * scale)));
    const int bottom = std::max(PenY, LowY - static_cast<int>(std::nearbyint(static_cast<float>(low) * scale)));
    if (top != bottom) Canvas.Line(PenX, top, PenX, bottom, pen);
    ScanRun = stop;
    PenY = NextY = valueY(stop - 1);
  }
  LastVisibleRun = ScanRun;
  if (ScanRun < count) {
    const int64_t end = data.RunEnds[ScanRun];
    if (Drag && Drag->InRange(end)) {
      if (PreviewPending) DrawPreview(Trace, Canvas, Map, HighY);
    } else {
      NextY = valueY(ScanRun);
      NextX = Map.TimeToX(SaturatingAdd(end, Shift));
      Canvas.Line(PenX, PenY, NextX, NextY, pen);
    }
  }
  DensePending = false;
}

void TTraceRenderer::ValueRange(const TWaveFormData& Data, int32_t First, int32_t Last, uint32_t& Min,
                                uint32_t& Max) {
  const size_t runs = static_cast<size_t>(Data.RunCount());
  if (Blocks.Data != &Data || Blocks.Revision != Data.Revision || Blocks.Values != Data.BusValues.data() ||
      Blocks.Runs != runs) {
    Blocks.Data = &Data;
    Blocks.Revision = Data.Revision;
    Blocks.Values = Data.BusValues.data();
    Blocks.Runs = runs;
    auto summarize = [](const std::vector<uint32_t>& Lo, const std::vector<uint32_t>& Hi, size_t Group,
                        std::vector<uint32_t>& OutLo, std::vector<uint32_t>& OutHi) {
      OutLo.assign((Lo.size() + Group - 1) / Group, UINT32_MAX);
      OutHi.assign(OutLo.size(), 0);
      for (size_t i = 0; i < Lo.size(); ++i) {
        OutLo[i / Group] = std::min(OutLo[i / Group], Lo[i]);
        OutHi[i / Group] = std::max(OutHi[i / Group], Hi[i]);
      }
    };
    std::vector<uint32_t> values(runs);
    for (size_t i = 0; i < runs; ++i) values[i] = RunValue(Data, static_cast<int32_t>(i));
    summarize(values, values, 64, Blocks.Min64, Blocks.Max64);
    summarize(Blocks.Min64, Blocks.Max64, 64, Blocks.Min4096, Blocks.Max4096);
  }
  Min = UINT32_MAX;
  Max = 0;
  size_t i = static_cast<size_t>(First);
  const size_t last = static_cast<size_t>(Last);
  auto take = [&](uint32_t Lo, uint32_t Hi) {
    Min = std::min(Min, Lo);
    Max = std::max(Max, Hi);
  };
  while (i < last && i % 64) take(RunValue(Data, static_cast<int32_t>(i)), RunValue(Data, static_cast<int32_t>(i))), ++i;
  while (i + 64 <= last && i % 4096) take(Blocks.Min64[i / 64], Blocks.Max64[i / 64]), i += 64;
  while (i + 4096 <= last) take(Blocks.Min4096[i / 4096], Blocks.Max4096[i / 4096]), i += 4096;
  while (i + 64 <= last) take(Blocks.Min64[i / 64], Blocks.Max64[i / 64]), i += 64;
  while (i < last) take(RunValue(Data, static_cast<int32_t>(i)), RunValue(Data, static_cast<int32_t>(i))), ++i;
}

void TTraceRenderer::RenderSelection(TWaveForm& Trace, TTraceCanvas& Canvas, const TColumnMap& Map) {
  if (!Trace.Selected) return;
  Canvas.SelectionMark(Map.TimeToX(Trace.SelStart), HighY - 1, Map.TimeToX(Trace.SelEnd), LowY + 2);
}
