// Sample store benchmarks: capture conversion and level lookups.

#include <benchmark/benchmark.h>

#include <random>

#include "model/WaveFormList.h"

namespace {

// Mode B x16 buffer of random-ish levels: each channel toggles now and then,
// with a different rate per channel, as real captures do.
std::vector<uint8_t> ModeBBuffer(size_t records) {
  std::vector<uint8_t> buf(records * 2);
  std::mt19937 rng(1);
  uint16_t data = 0;
  for (size_t i = 0; i < records; ++i) {
    const uint32_t r = rng();
    for (int c = 0; c < 16; ++c)
      if (((r >> (c % 8)) & ((1u << (c / 4 + 1)) - 1)) == 0 && (rng() & 1)) data ^= static_cast<uint16_t>(1u << c);
    // Each record is two bytes, the low byte first.
    buf[2 * i] = static_cast<uint8_t>(data);
    buf[2 * i + 1] = static_cast<uint8_t>(data >> 8);
  }
  return buf;
}

void BM_LoadCaptureModeBx16(benchmark::State& state) {
  const size_t records = static_cast<size_t>(state.range(0));
  const auto buf = ModeBBuffer(records);
  size_t runs = 0;
  for (auto _ : state) {
    TWaveFormList list;
    benchmark::DoNotOptimize(list.LoadCapture(buf.data(), buf.size(), 100.0, 3));
    // runs is reset each pass, so the counter reports one load's run total summed over all its
    // traces.
    runs = 0;
    for (int i = 0; i < list.Count(); ++i) runs += list[i]->Data->RunEnds.size();
  }
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["runs"] = static_cast<double>(runs);
}
BENCHMARK(BM_LoadCaptureModeBx16)->Arg(16'000'000)->Unit(benchmark::kMillisecond);

TWaveFormData& BigStore() {
  // This lambda runs once and builds the store on the first call. t starts at 0, so the first end
  // lies from 1 to 1,000.
  static TWaveFormData data = [] {
    TWaveFormData d;
    std::mt19937 rng(2);
    int64_t t = 0;
    d.RunEnds.reserve(10'000'000);
    for (int i = 0; i < 10'000'000; ++i) d.RunEnds.push_back(t += 1 + rng() % 1000);
    return d;
  }();
  return data;
}

void BM_LevelFromForwardScan(benchmark::State& state) {
  const TWaveFormData& d = BigStore();
  const int64_t end = d.RunEnds.back();
  // Every run is at least 1 ps, so end is at least 10 M and step at least 1. With a mean run of
  // about 500 ps, step is about 500, giving about 1e7 lookups, the figure the counter uses.
  const int64_t step = end / 10'000'000;
  for (auto _ : state) {
    // index is reset to 0 on each pass, so every pass scans forward again from the first run.
    int32_t index = 0;
    int64_t ones = 0;
    for (int64_t t = 0; t <= end; t += step) ones += d.LevelFrom(index, t);
    benchmark::DoNotOptimize(ones);
  }
  state.counters["lookups/s"] = benchmark::Counter(1e7, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LevelFromForwardScan)->Unit(benchmark::kMillisecond);

void BM_LevelCharAtRandom(benchmark::State& state) {
  const TWaveFormData& d = BigStore();
  std::mt19937_64 rng(3);
  const int64_t end = d.RunEnds.back();
  for (auto _ : state) {
    benchmark::DoNotOptimize(d.LevelCharAt(static_cast<int64_t>(rng() % static_cast<uint64_t>(end))));
  }
}
BENCHMARK(BM_LevelCharAtRandom);

}  // namespace

BENCHMARK_MAIN();
