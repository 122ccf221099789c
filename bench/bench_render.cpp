// Repaint of the waveform view: one signal in a 1,600-pixel view, for a
// 10,000,000-run trace and a 10,000-run trace of the same length (0.1 s), at
// the whole capture, a 1 ms window and a 1 us window. Runs under one pixel
// are passed over, so the two traces should cost about the same. The
// renderer's full scan of every run is measured for comparison.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <map>
#include <memory>
#include <random>

#include "view/TraceRenderer.h"
#include "view/ui/Analyser.h"
#include "app/ui/AnlForm.h"
#include "view/ui/QtTraceCanvas.h"

namespace {

constexpr int64_t kLength = 100'000'000'000;  // 0.1 s
constexpr int kWidth = 1600;

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_render";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

// Run ends spread evenly over the length with some jitter.
std::vector<int64_t> Runs(int64_t Count) {
  std::mt19937_64 rng(Count);
  const int64_t period = kLength / Count;
  std::vector<int64_t> ends(static_cast<size_t>(Count));
  int64_t t = 0;
  for (auto& e : ends) e = t += period / 2 + static_cast<int64_t>(rng() % static_cast<uint64_t>(period));
  return ends;
}

// A page showing one signal of Count runs in a view exactly kWidth wide.
struct TPage {
  std::unique_ptr<TAnlForm> Page;
  explicit TPage(int64_t Count) {
    App();
    Page = std::make_unique<TAnlForm>();
    Page->resize(kWidth + 600, 300);
    Page->show();
    QApplication::processEvents();
    Page->resize(Page->width() + kWidth - Page->View->ClientWidth(), 300);
    QApplication::processEvents();
    Page->Doc.AddSignal()->Data->RunEnds = Runs(Count);
    Page->Doc.Traces.EndTime = Page->Doc.Traces.ComputeEndTime();
    Page->Doc.ResetView();
  }
};

TPage& PageOf(int64_t Count) {
  static std::map<int64_t, std::unique_ptr<TPage>> pages;
  auto& p = pages[Count];
  if (!p) p = std::make_unique<TPage>(Count);
  return *p;
}

int64_t SpanOf(int Which) { return Which == 0 ? kLength : Which == 1 ? 1'000'000'000 : 1'000'000; }
const char* SpanName(int Which) { return Which == 0 ? "fit" : Which == 1 ? "1ms" : "1us"; }

void BM_Repaint(benchmark::State& state) {
  TPage& page = PageOf(state.range(0));
  TAnalyser& view = *page.Page->View;
  if (view.ClientWidth() != kWidth) state.SkipWithError("view width");
  TTimeBase& tb = page.Page->Doc.TimeBase;
  tb.ViewSpan = SpanOf(static_cast<int>(state.range(1)));
  tb.ViewStart = state.range(1) == 0 ? 0 : kLength / 2;
  QImage image(view.viewport()->size(), QImage::Format_RGB32);
  for (auto _ : state) {
    page.Page->Doc.Notify(dcSamples);  // the pictures are drawn again, not reused
    QPainter painter(&image);
    view.PaintView(painter);
  }
  state.SetLabel(std::to_string(state.range(0)) + " runs, " + SpanName(static_cast<int>(state.range(1))));
}
BENCHMARK(BM_Repaint)
    ->ArgsProduct({{10'000'000, 10'000}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

// One frame of mouse work over the whole capture: a hover move, a cursor
// drag move or a band move, then the repaint it asks for.
void BM_MouseFrame(benchmark::State& state) {
  TPage& page = PageOf(state.range(0));
  TAnalyser& view = *page.Page->View;
  TDocument& doc = page.Page->Doc;
  doc.TimeBase.ViewStart = 0;
  doc.TimeBase.ViewSpan = kLength;
  view.Focused = true;
  const int kind = static_cast<int>(state.range(1));
  const int y = 15;
  TCursor* cursor = doc.AddCursor("Drag", 0, 0xFF, kLength / 2);
  if (kind == 1) view.Gestures.Press(kWidth / 2, y, mbLeft, false, false);
  if (kind == 2) view.Gestures.Press(100, y, mbLeft, false, false);
  QImage image(view.viewport()->size(), QImage::Format_RGB32);
  int x = 0;
  for (auto _ : state) {
    view.Gestures.Move(200 + (x++ % 1000), y, false, false);
    QPainter painter(&image);
    view.PaintView(painter);
  }
  view.Gestures.Release(200, y);
  doc.DeleteCursor(cursor);
  doc.DeselectAll();
  const char* kinds[] = {"hover", "cursor drag", "band"};
  state.SetLabel(std::to_string(state.range(0)) + " runs, " + kinds[kind]);
}
BENCHMARK(BM_MouseFrame)
    ->ArgsProduct({{10'000'000, 10'000}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

// The same picture made by visiting every run in the window.
void BM_RenderFullScan(benchmark::State& state) {
  App();
  TWaveFormList list;
  TWaveForm* t = list.AddSignal();
  t->Data->RunEnds = Runs(state.range(0));
  QImage image(kWidth, t->Height, QImage::Format_RGB32);
  TTraceRenderer r;
  r.SkipDense = state.range(2) == 0;
  const int64_t span = SpanOf(static_cast<int>(state.range(1)));
  const int64_t start = state.range(1) == 0 ? 0 : kLength / 2;
  for (auto _ : state) {
    TQtTraceCanvas canvas(image, QApplication::font());
    r.Render(*t, canvas, span, start);
  }
  state.SetLabel(std::to_string(state.range(0)) + " runs, " + SpanName(static_cast<int>(state.range(1))) +
                 (r.SkipDense ? ", skipping" : ", full scan"));
}
BENCHMARK(BM_RenderFullScan)
    ->ArgsProduct({{10'000'000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// An analog bus of random values drawn onto a canvas that only counts the
// calls, so the figure is the renderer's own walk over runs and columns.
class TCountingCanvas : public TTraceCanvas {
public:
  TCountingCanvas(int W, int H) : W(W), H(H) {}
  int W, H;
  int64_t Calls = 0;
  int Width() const override { return W; }
  int Height() const override { return H; }
  void Clear(TColor) override { ++Calls; }
  void Line(int, int, int, int, TColor) override { ++Calls; }
  void FillRect(int, int, int, int, TColor) override { ++Calls; }
  void Polyline(const TCanvasPoint*, int, TColor, bool) override { ++Calls; }
  void Text(int, int, const std::string&, TColor) override { ++Calls; }
  int TextWidth(const std::string& T) override { return 6 * static_cast<int>(T.size()); }
  int TextHeight(const std::string&) override { return 13; }
  void SelectionMark(int, int, int, int) override { ++Calls; }
};

void BM_RenderAnalogBus(benchmark::State& state) {
  TWaveFormList list;
  TWaveForm* t = list.AddBusTrace();
  t->BusDisplay = 2;
  t->Data->RunEnds = Runs(state.range(0));
  std::mt19937 rng(9);
  t->Data->BusValues.resize(t->Data->RunEnds.size());
  for (uint32_t& v : t->Data->BusValues) v = rng() & 0xFF;
  t->Data->MaxBusValue = 0xFF;
  t->Data->SourcesChanged = false;
  TTraceRenderer r;
  r.SkipDense = state.range(2) == 0;
  const int64_t span = SpanOf(static_cast<int>(state.range(1)));
  const int64_t start = state.range(1) == 0 ? 0 : kLength / 2;
  int64_t calls = 0;
  for (auto _ : state) {
    TCountingCanvas canvas(kWidth, t->Height);
    r.Render(*t, canvas, span, start);
    calls = canvas.Calls;
  }
  state.counters["calls"] = static_cast<double>(calls);
  state.SetLabel(std::to_string(state.range(0)) + " runs, " + SpanName(static_cast<int>(state.range(1))) +
                 (r.SkipDense ? ", skipping" : ", full scan"));
}
BENCHMARK(BM_RenderAnalogBus)
    ->ArgsProduct({{10'000'000, 10'000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
