// State list benchmarks: rows and text export of a 1,000,000-row list made of
// three signals and one decoded-looking bus.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

#include "base/TimeBase.h"
#include "model/WaveFormList.h"
#include "statelist/StateList.h"
#include "view/Cursor.h"

namespace {

constexpr int kRows = 1'000'000;

// Prints item codes the way a parallel bus shows a byte.
class TByteDecoder : public TBusDecoder {
public:
  std::string ItemText(uint32_t Code, int /*Radix*/) override {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02Xh", Code & 0xFF);
    return buf;
  }
};

struct TBenchPage {
  TWaveFormList Traces;
  TCursorList Cursors;
  TTimeBase TimeBase;
  TStateList List{Traces, Cursors, TimeBase};

  TBenchPage() {
    // One change per row, each on one of the three signals picked at random
    // (about 333,000 toggles each); the bus takes a new value every 4th row.
    TWaveForm* s[3];
    for (auto& t : s) {
      t = Traces.AddSignal();
      t->Data->RunEnds.reserve(kRows / 2);
    }
    TWaveForm* bus = Traces.AddBusTrace();
    bus->Data->Name = "Data";
    bus->Decoder = std::make_unique<TByteDecoder>();
    bus->Decoder->Owner = bus;
    std::mt19937 rng(3);
    int64_t time = 0;
    for (int k = 0; k < kRows; ++k) {
      time += 500 + rng() % 1000;
      if (k == kRows - 1) break;
      s[rng() % 3]->Data->RunEnds.push_back(time);
      if (k % 4 == 3) {
        bus->Data->RunEnds.push_back(time);
        bus->Data->BusValues.push_back(static_cast<uint32_t>(k / 4));
      }
    }
    // Every trace lasts to the last row.
    for (auto* t : {s[0], s[1], s[2], bus}) {
      t->Data->RunEnds.push_back(time);
      if (t == bus) bus->Data->BusValues.push_back(0);
    }
    Traces.EndTime = Traces.ComputeEndTime();
    List.AddFixedColumn(ckSampleNumber);
    List.AddFixedColumn(ckTime);
    for (auto* t : {s[0], s[1], s[2], bus}) List.AddTraceColumn(t, 99);
    List.RefreshList();
  }
};

TBenchPage& Page() {
  static TBenchPage page;
  return page;
}

void BM_StateListBuildRows(benchmark::State& state) {
  TBenchPage& p = Page();
  for (auto _ : state) {
    p.List.BuildRows();
    benchmark::DoNotOptimize(p.List.RowTimes.data());
  }
  state.counters["rows"] = static_cast<double>(p.List.RowCount());
}
BENCHMARK(BM_StateListBuildRows)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_StateListWriteText(benchmark::State& state) {
  TBenchPage& p = Page();
  size_t lines = 0;
  for (auto _ : state) {
    auto text = p.List.WriteText();
    lines = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_StateListWriteText)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_StateListExportText(benchmark::State& state) {
  TBenchPage& p = Page();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = p.List.ExportText();
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_StateListExportText)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
