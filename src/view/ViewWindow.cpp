/*
 * Holds the time window (ViewStart, ViewSpan, TotalTime in the shared TTimeBase) and every
 * operation that moves it. Recorded operations pass a lambda to Record, which stores the before
 * and after positions as one history step and then calls OnChange. Unrecorded operations write
 * TTimeBase directly and call OnChange only. Apply replays a stored position. HScrollBar and
 * VScrollBar map the window and row counts onto scroll-bar settings.
 */
#include "view/ViewWindow.h"

#include <algorithm>
#include <cmath>

#include "base/TimeMath.h"
#include "model/UndoRecords.h"

namespace {

// Narrows a 128-bit product back to int64_t, clamped between kMinTime and kMaxTime.
int64_t Clamp64(__int128 V) { return static_cast<int64_t>(std::clamp<__int128>(V, kMinTime, kMaxTime)); }

}  // namespace

// Keeps references only, so the time base and history must outlive this object.
TViewWindow::TViewWindow(TTimeBase& ATimeBase, TUndoRedoEx& AHistory) : TimeBase(ATimeBase), History(AHistory) {}

// The undo record is taken before Change runs and the redo record after it, so Back restores the
// old window and Forward the new one. Swapping these steps would store the same position twice.
template <typename TChange>
void TViewWindow::Record(TChange Change) {
  History.AddUndoData(EncodeViewPosition({TimeBase.ViewStart, TimeBase.ViewSpan}));
  Change(TimeBase);
  History.AddRedoData(EncodeViewPosition({TimeBase.ViewStart, TimeBase.ViewSpan}));
  History.CommitStep();
  Changed();
}

void TViewWindow::Changed() {
  if (OnChange) OnChange();
}

// Keeps the time under column X at the same column. Example: start 0, span 1500, X at time 600,
// factor 1.5: start becomes 600·(1−1/1.5)=200 and span 1000, and 600 stays at 40% of the width.
void TViewWindow::ZoomIn(int X) {
  Record([this, X](TTimeBase& Tb) {
    const long double t = static_cast<long double>(Tb.XToTime(X));
    const long double f = ZoomFactor;
    Tb.ViewStart = SaturatingAdd(Tb.ViewStart, RoundToTime((t - Tb.ViewStart) * (1.0L - 1.0L / f)));
    Tb.ViewSpan = std::max<int64_t>(1, RoundToTime(Tb.ViewSpan / f));
  });
}

// The mirror of ZoomIn. Start 0, span 1000, X at time 400: start becomes −200 and span 1500, so
// 400 stays at 40%. ViewStart may fall below zero here.
void TViewWindow::ZoomOut(int X) {
  Record([this, X](TTimeBase& Tb) {
    const long double t = static_cast<long double>(Tb.XToTime(X));
    const long double f = ZoomFactor;
    Tb.ViewStart = SaturatingSub(Tb.ViewStart, RoundToTime((t - Tb.ViewStart) * (f - 1.0L)));
    Tb.ViewSpan = std::max<int64_t>(1, RoundToTime(Tb.ViewSpan * f));
  });
}

void TViewWindow::FitInWindow(int64_t EndTime) {
  Record([EndTime](TTimeBase& Tb) {
    Tb.ViewStart = 0;
    Tb.TotalTime = EndTime;
    // An empty document keeps a window of 1 ps, so zooming can leave it again.
    Tb.ViewSpan = std::max<int64_t>(1, EndTime);
  });
}

// Reversed or empty ranges return false before Record, so no history step is written.
bool TViewWindow::ZoomToSelection(int64_t From, int64_t To) {
  if (To <= From) return false;
  Record([From, To](TTimeBase& Tb) {
    Tb.ViewSpan = SaturatingSub(To, From);
    Tb.ViewStart = From;
  });
  return true;
}

// One line is a sixteenth of the span, at least 1. A span of 1600 steps by 100 and a span of 10 by
// 1. The start never goes below 0.
void TViewWindow::ScrollLineLeft() {
  Record([](TTimeBase& Tb) {
    Tb.ViewStart = std::max<int64_t>(0, SaturatingSub(Tb.ViewStart, std::max<int64_t>(1, Tb.ViewSpan / 16)));
  });
}

void TViewWindow::ScrollLineRight() {
  Record([](TTimeBase& Tb) {
    Tb.ViewStart = SaturatingAdd(Tb.ViewStart, std::max<int64_t>(1, Tb.ViewSpan / 16));
    // Scrolling on past the end makes the document longer, so the scroll bar follows.
    Tb.TotalTime = std::max(Tb.TotalTime, SaturatingAdd(Tb.ViewStart, Tb.ViewSpan));
  });
}

void TViewWindow::ScrollPageLeft() {
  Record([](TTimeBase& Tb) { Tb.ViewStart = std::max<int64_t>(0, SaturatingSub(Tb.ViewStart, Tb.ViewSpan)); });
}

// Unlike ScrollLineRight, a page step does not extend TotalTime.
void TViewWindow::ScrollPageRight() {
  Record([](TTimeBase& Tb) { Tb.ViewStart = SaturatingAdd(Tb.ViewStart, Tb.ViewSpan); });
}

void TViewWindow::GoToBeginning() {
  Record([](TTimeBase& Tb) { Tb.ViewStart = 0; });
}

// Shows the last full window. A document shorter than the span starts at 0.
void TViewWindow::GoToEnd() {
  Record([](TTimeBase& Tb) { Tb.ViewStart = std::max<int64_t>(0, SaturatingSub(Tb.TotalTime, Tb.ViewSpan)); });
}

// Not clamped at 0, unlike CenterOnTime.
void TViewWindow::CenterOnX(int X) {
  Record([X](TTimeBase& Tb) { Tb.ViewStart = SaturatingSub(Tb.XToTime(X), Tb.ViewSpan / 2); });
}

void TViewWindow::CenterOnTime(int64_t T) {
  Record([T](TTimeBase& Tb) { Tb.ViewStart = std::max<int64_t>(0, SaturatingSub(T, Tb.ViewSpan / 2)); });
}

// The same window as FitInWindow, but with no history step.
void TViewWindow::Reset(int64_t EndTime) {
  TimeBase.ViewStart = 0;
  TimeBase.TotalTime = EndTime;
  TimeBase.ViewSpan = std::max<int64_t>(1, EndTime);
  Changed();
}

void TViewWindow::Clear() {
  TimeBase.ViewStart = 0;
  TimeBase.TotalTime = TimeBase.ViewSpan = 1'000'000;
  Changed();
}

// Example: dt 100 gives extra 31, so ViewStart moves back by 131.
void TViewWindow::Pan(int Dx) {
  const int64_t dt = TimeBase.CalcDeltaTime(Dx);
  // The waveforms follow the mouse a little faster than the mouse moves.
  const int64_t extra = RoundToTime(static_cast<long double>(dt) * 0.31L);
  TimeBase.ViewStart = SaturatingSub(TimeBase.ViewStart, SaturatingAdd(dt, extra));
  Changed();
}

void TViewWindow::ThumbTrack(int Position) {
  // Truncating division first: TotalTime 2500 gives 2 per position, so position 400 gives start
  // 800.
  TimeBase.ViewStart = Clamp64(static_cast<__int128>(TimeBase.TotalTime / HRange) * Position);
  Changed();
}

// Only the start and span are restored. TotalTime keeps its current value.
bool TViewWindow::Apply(const uint8_t* Data, uint32_t Size) {
  TViewPositionRecord r;
  if (!DecodeViewPosition(Data, Size, r)) return false;
  TimeBase.ViewStart = r.ViewStart;
  TimeBase.ViewSpan = r.ViewSpan;
  Changed();
  return true;
}

// Sums carry across calls. Two turns of 60 give 0 and then 1 notch. Division truncates toward
// zero, so −150 gives −1 notch with a rest of −30. A rest of 60 followed by a turn of −120 resets
// first and gives −1.
int TViewWindow::WheelNotches(int AngleDelta) {
  // A turn against the collected rest starts afresh, so reversing acts at once.
  if ((AngleDelta > 0 && WheelRest < 0) || (AngleDelta < 0 && WheelRest > 0)) WheelRest = 0;
  const int64_t sum = static_cast<int64_t>(WheelRest) + AngleDelta;
  const int64_t notches = sum / 120;
  WheelRest = static_cast<int>(sum - notches * 120);
  return static_cast<int>(notches);
}

// Example: TotalTime 10000, span 2500, start 5000 give page 251, Maximum 750 and Value 500. A
// non-positive TotalTime returns Valid false.
TViewWindow::TScrollBar TViewWindow::HScrollBar() const {
  TScrollBar bar;
  const TTimeBase& tb = TimeBase;
  if (tb.TotalTime <= 0) return bar;
  // 128-bit products: a window of many hours times 1000 does not fit 64 bits.
  const __int128 page = static_cast<__int128>(HRange) * tb.ViewSpan / tb.TotalTime + 1;
  const __int128 pos = static_cast<__int128>(HRange) * tb.ViewStart / tb.TotalTime;
  bar.Valid = true;
  bar.PageStep = static_cast<int>(std::clamp<__int128>(page, 1, HRange));
  // A scale of 0..1000 with the page inside it: the last position is 1000 - page + 1.
  bar.Maximum = HRange - bar.PageStep + 1;
  // The bar itself keeps its value within its range.
  bar.Value = static_cast<int>(std::clamp<__int128>(pos, 0, bar.Maximum));
  return bar;
}

// Example: 10 rows with 9 visible is enabled with Maximum 9. With 10 visible it returns the
// default disabled bar.
TViewWindow::TRowBar TViewWindow::VScrollBar(int Rows, int Visible, int TopRow) {
  TRowBar bar;
  // Disabled rather than hidden while every row fits.
  if (Rows - 1 < Visible) return bar;
  bar.Enabled = true;
  bar.Maximum = Rows - 1;
  bar.PageStep = Visible;
  bar.Value = std::clamp(TopRow, 0, bar.Maximum);
  return bar;
}
