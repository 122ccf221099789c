// Measurement benchmarks: the figures under the mouse and the statistics of a
// selection, on a store of 10 M runs.

#include <benchmark/benchmark.h>

#include <random>

#include "measure/PulseFigures.h"
#include "measure/SelectionStats.h"
#include "model/WaveFormList.h"

namespace {

constexpr int kRuns = 10'000'000;

// Runs of 1 to 1,000 ps.
std::vector<int64_t> RandomEnds(uint32_t Seed) {
  std::vector<int64_t> ends;
  ends.reserve(kRuns);
  std::mt19937 rng(Seed);
  int64_t t = -1;
  // t starts at -1 and each step adds 1 to 1,000, so every run spans 1 to 1,000 ps. For example, a
  // first draw of 0 puts the first end at 0, a run one picosecond long.
  for (int i = 0; i < kRuns; ++i) ends.push_back(t += 1 + rng() % 1000);
  return ends;
}

struct TBigDocument {
  TWaveFormList List;
  TWaveForm* Signal = nullptr;
  TWaveForm* Bus = nullptr;
  TBigDocument() {
    Signal = List.AddSignal();
    Signal->Data->RunEnds = RandomEnds(1);
    Bus = List.AddBusTrace();
    Bus->Data->RunEnds = RandomEnds(2);
    // Bytes with an idle stretch now and then, as a serial line decodes.
    std::mt19937 rng(3);
    Bus->Data->BusValues.resize(kRuns);
    // When the one-in-eight test passes, the value is all ones and no second draw is made.
    // Otherwise a second draw gives a byte from 0 to 255, so the idle marks fall about one value
    // in eight.
    for (uint32_t& v : Bus->Data->BusValues) v = rng() % 8 == 0 ? 0xFFFFFFFF : rng() % 256;
  }
};

TBigDocument& Big() {
  // The 10 M-run document is built once, on the first call, which comes before any timed loop.
  // Every benchmark in this file then shares it.
  static TBigDocument doc;
  return doc;
}

void BM_PulseAtRandom(benchmark::State& state) {
  const TWaveFormData& d = *Big().Signal->Data;
  std::mt19937_64 rng(4);
  // rng() % end spreads query times over [0, end), so the last picosecond of the trace is never
  // asked for. The cast makes the modulo unsigned, matching the 64-bit generator.
  const uint64_t end = static_cast<uint64_t>(d.RunEnds.back());
  for (auto _ : state) benchmark::DoNotOptimize(PulseAt(d, static_cast<int64_t>(rng() % end)));
}
BENCHMARK(BM_PulseAtRandom)->Unit(benchmark::kMicrosecond);

void BM_PulseTextRandom(benchmark::State& state) {
  const TWaveFormData& d = *Big().Signal->Data;
  std::mt19937_64 rng(5);
  const uint64_t end = static_cast<uint64_t>(d.RunEnds.back());
  for (auto _ : state) benchmark::DoNotOptimize(PulseText(PulseAt(d, static_cast<int64_t>(rng() % end)), 0));
}
BENCHMARK(BM_PulseTextRandom)->Unit(benchmark::kMicrosecond);

void BM_TraceStatisticsSignal(benchmark::State& state) {
  TWaveForm& t = *Big().Signal;
  const int64_t end = t.Data->RunEnds.back();
  // The span from 0 to the last run end covers the whole trace, so every run is counted.
  for (auto _ : state) benchmark::DoNotOptimize(TraceStatistics(t, 0, end));
  // kIsIterationInvariantRate multiplies kRuns by the iterations and divides by the time, giving
  // runs scanned per second.
  state.counters["runs/s"] = benchmark::Counter(kRuns, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TraceStatisticsSignal)->Unit(benchmark::kMillisecond);

void BM_TraceStatisticsBus(benchmark::State& state) {
  TWaveForm& t = *Big().Bus;
  const int64_t end = t.Data->RunEnds.back();
  for (auto _ : state) benchmark::DoNotOptimize(TraceStatistics(t, 0, end));
  state.counters["runs/s"] = benchmark::Counter(kRuns, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TraceStatisticsBus)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
