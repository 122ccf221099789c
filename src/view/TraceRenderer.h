#pragma once
// Draws one trace into its picture for a time window: a signal as level
// steps, a literal bus as value segments with labels, an analog bus as a line
// graph, a hidden trace as the word "Hidden", and the selection on top.
//
// Runs narrower than a few pixels are not drawn one by one: consecutive
// narrow runs become one gray block. Runs that fall into the pixel column the
// pen already stands on cannot change the picture except for the pen's level,
// so they are passed over with one binary search; a repaint costs
// O(width x log runs) however many runs lie under one pixel. Where the run
// ends have marks (a long signal of a mapped file), stretches of columns that
// are all narrow runs are passed over from the marks without reading the runs.

#include <cstdint>

#include "model/WaveForm.h"
#include "model/WaveFormList.h"
#include "view/TraceCanvas.h"
#include "view/TraceLayout.h"

// Live preview of an edit drag: the runs whose end lies in [RangeStart,
// RangeEnd] are replaced by one step to DragY at DragTime.
struct TDragPreview {
  bool Dragging = false;
  bool EdgeDrag = false;    // an edge is dragged; otherwise a level stretch
  bool InsertMode = false;  // an edge drag in insert mode pushes later runs along
  int64_t RangeStart = 0;
  int64_t RangeEnd = -1;
  int64_t DragTime = 0;
  int64_t DragOrigTime = 0;
  int DragY = 0;

  bool InRange(int64_t T) const { return RangeStart <= T && T <= RangeEnd; }
};

// The preview of the edit drag a trace is in (Dragging false when none).
TDragPreview DragPreviewOf(const TTraceLayout& Layout, const TWaveForm& Trace);

// Columns of a picture Width pixels wide showing Span picoseconds from Start.
class TColumnMap {
public:
  TColumnMap(int AWidth, int64_t AStart, int64_t ASpan);

  int Width;
  int64_t Start;
  int64_t Span;
  int64_t End;  // Start + Span, held at the largest time on overflow

  // 0 at or before Start, Width at or after End, else Width*(T-Start) div Span.
  int TimeToX(int64_t T) const;
  // Like TimeToX but keeps times left of the window left of it (down to -10),
  // so an edge there is drawn just outside the picture.
  int StartX(int64_t T) const;
  // The earliest time whose column is Column or further right (1 <= Column).
  int64_t FirstTimeOf(int Column) const;
};

class TTraceRenderer {
public:
  // Colours and sizes of the drawing.
  static constexpr TColor SeparatorColor = 0x00C0C0C0;
  static constexpr TColor DenseColor = 0x00808080;
  static constexpr TColor LabelBackColor = 0x00FFFFFF;
  static constexpr int MinSignalRunWidth = 3;
  static constexpr int MinBusRunWidth = 6;
  static constexpr int ChevronWidth = 3;
  static constexpr int LeftmostX = -10;

  // Drawing state; after Render it describes the last rendering.
  int PenX = 0;
  int PenY = 0;
  int NextX = 0;
  int NextY = 0;
  TRect DenseRect;
  bool DensePending = false;
  int32_t FirstVisibleRun = 0;
  int32_t LastVisibleRun = 0;
  int32_t ScanRun = 0;

  // Off: every run is visited one by one. The picture is the same either way;
  // the tests and the benchmark compare the two.
  bool SkipDense = true;

  // Draws Trace for the window of Span picoseconds from Start into Canvas,
  // which is the trace's picture (its row's width x the trace's Height).
  void Render(TWaveForm& Trace, TTraceCanvas& Canvas, int64_t Span, int64_t Start,
              const TDragPreview* Drag = nullptr);

private:
  void RenderCentredText(TWaveForm& Trace, TTraceCanvas& Canvas, const std::string& Text);
  void RenderHidden(TWaveForm& Trace, TTraceCanvas& Canvas);
  void RenderSignal(TWaveForm& Trace, TTraceCanvas& Canvas, const TColumnMap& Map, const TDragPreview* Drag);
  void RenderLiteralBus(TWaveForm& Trace, TTraceCanvas& Canvas, const TColumnMap& Map, const TDragPreview* Drag);
  void RenderAnalogBus(TWaveForm& Trace, TTraceCanvas& Canvas, const TColumnMap& Map, const TDragPreview* Drag);
  void RenderSelection(TWaveForm& Trace, TTraceCanvas& Canvas, const TColumnMap& Map);

  // Sets up the pen at the first visible run; false when there are no runs.
  bool Begin(TWaveForm& Trace, const TColumnMap& Map, const TDragPreview* Drag);
  // Passes over the runs that end in the pen's own column (they are all
  // narrow); returns the index of the last run passed over, or -1.
  int32_t SkipColumn(const TWaveFormData& Data, const TColumnMap& Map);
  // Carries the pen over whole stretches of narrow runs that the run ends'
  // marks show, without reading them.
  void SkipMarked(const TWaveFormData& Data, const TColumnMap& Map);
  void FillDense(TTraceCanvas& Canvas);
  // The smallest and largest value of the runs First .. Last - 1.
  void ValueRange(const TWaveFormData& Data, int32_t First, int32_t Last, uint32_t& Min, uint32_t& Max);
  // The preview step of an edit drag at the run ScanRun.
  void DrawPreview(TWaveForm& Trace, TTraceCanvas& Canvas, const TColumnMap& Map, int LevelY);
  void BusLabel(TTraceCanvas& Canvas, const std::string& Text, int TextY);

  // The row's level lines for the trace's Height.
  int LowY = 0;
  int HighY = 0;
  int LevelY(int32_t Run) const { return Run % 2 ? HighY : LowY; }

  int64_t Shift = 0;
  bool AllowDense = true;
  bool PreviewPending = false;
  int32_t LastSkip = 1;  // runs passed over in the last column
  const TDragPreview* DragInfo = nullptr;

  // The smallest and largest value of each block of 64 and of 4096 runs of the
  // analog bus last drawn, so a column of many runs costs a few lookups.
  struct TValueBlocks {
    const TWaveFormData* Data = nullptr;
    uint64_t Revision = 0;
    const uint32_t* Values = nullptr;
    size_t Runs = 0;
    std::vector<uint32_t> Min64, Max64, Min4096, Max4096;
  };
  TValueBlocks Blocks;
};
