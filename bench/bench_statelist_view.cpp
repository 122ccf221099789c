// The state list widget over one listed signal of 10,000, 1,000,000 and
// 10,000,000 runs (as many rows): a scroll step and a jump to the end, each
// with the paint of the visible rows. Only the visible rows are drawn and a
// jump finds its runs by a search, so all three sizes should cost about the
// same. Copying a million rows to the clipboard is compared with building
// the export text alone.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPainter>
#include <map>
#include <memory>

#include "app/Document.h"
#include "statelist/ui/StateListView.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_statelist_view";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

// A document listing one signal of Count runs, 10 ns each, and its state list
// widget of about 35 rows; the rows are built here, once.
struct TList {
  TDocument Doc;
  std::unique_ptr<TStateListView> View;
  QImage Image;

  explicit TList(int64_t Count) {
    App();
    TWaveForm* signal = Doc.AddSignal();
    signal->Data->RunEnds.resize(static_cast<size_t>(Count));
    for (int64_t i = 0; i < Count; ++i) signal->Data->RunEnds.Mutable()[static_cast<size_t>(i)] = (i + 1) * 10'000;
    Doc.Traces.EndTime = Doc.Traces.ComputeEndTime();
    Doc.ResetView();
    View = std::make_unique<TStateListView>(Doc);
    Doc.AddStateListColumn(signal);
    View->resize(300, 620);
    View->show();
    QApplication::processEvents();
    Image = QImage(View->viewport()->size(), QImage::Format_RGB32);
    Paint();
  }
  void Paint() {
    QPainter painter(&Image);
    View->PaintRows(painter);
  }
};

TList& ListOf(int64_t Count) {
  static std::map<int64_t, std::unique_ptr<TList>> lists;
  auto& l = lists[Count];
  if (!l) l = std::make_unique<TList>(Count);
  return *l;
}

void Check(benchmark::State& State, TList& L, int64_t Count) {
  if (L.Doc.StateList.RowCount() != Count) State.SkipWithError("row count");
  State.counters["rows"] = static_cast<double>(Count);
  State.counters["visible"] = L.View->VisibleRows();
}

// One row down and a paint, from the middle of the list.
void BM_ScrollStep(benchmark::State& State) {
  const int64_t count = State.range(0);
  TList& l = ListOf(count);
  Check(State, l, count);
  const int middle = static_cast<int>(count / 2);
  l.View->SetTopRow(middle);
  l.Paint();
  for (auto _ : State) {
    int top = l.View->TopRow() + 1;
    if (top > middle + 10'000) top = middle;  // stays in the middle of the largest list too
    l.View->SetTopRow(top);
    l.Paint();
    benchmark::DoNotOptimize(l.Image.constBits());
  }
}
BENCHMARK(BM_ScrollStep)->Arg(10'000)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMicrosecond);

// From the first page to the last (Ctrl+End) and a paint; the way back is not timed.
void BM_JumpToEnd(benchmark::State& State) {
  const int64_t count = State.range(0);
  TList& l = ListOf(count);
  Check(State, l, count);
  for (auto _ : State) {
    State.PauseTiming();
    l.View->SetTopRow(0);
    l.Paint();
    State.ResumeTiming();
    l.View->SetTopRow(l.Doc.StateList.RowCount());
    l.Paint();
    benchmark::DoNotOptimize(l.Image.constBits());
  }
}
BENCHMARK(BM_JumpToEnd)->Arg(10'000)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMicrosecond);

// Copy on a million rows: the text, its Latin-1 conversion and the clipboard.
void BM_CopyToClipboard(benchmark::State& State) {
  TList& l = ListOf(1'000'000);
  Check(State, l, 1'000'000);
  for (auto _ : State) {
    l.View->CopyToClipboard();
    benchmark::DoNotOptimize(QApplication::clipboard());
  }
}
BENCHMARK(BM_CopyToClipboard)->Unit(benchmark::kMillisecond);

// The export text alone, for comparison.
void BM_ExportText(benchmark::State& State) {
  TList& l = ListOf(1'000'000);
  Check(State, l, 1'000'000);
  for (auto _ : State) {
    std::string text = l.Doc.StateList.ExportText();
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_ExportText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
