// Samples to records, as a libsigrok device's logic packets arrive: eight
// channels, one byte a sample, fed in 64 KiB packets.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "capture/CaptureRecorder.h"
#include "capture/CaptureSettings.h"
#include "capture/SimulatedDevice.h"

namespace {

constexpr size_t kSamples = 64 << 20;
constexpr size_t kPacket = 64 << 10;

// A stream with a change of some channel every Spacing samples on average.
std::vector<uint8_t> Stream(size_t Spacing) {
  std::mt19937 rng(1);
  std::vector<uint8_t> s(kSamples);
  uint8_t v = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (Spacing == 1 || rng() % Spacing == 0) v ^= static_cast<uint8_t>(1u << (rng() % 8));
    s[i] = v;
  }
  return s;
}

void BM_SamplesToRecords(benchmark::State& State) {
  const auto samples = Stream(static_cast<size_t>(State.range(0)));
  size_t bytes = 0;
  for (auto _ : State) {
    TCaptureRecorder r;
    r.Begin(cfModeA8, 10.0, UINT32_MAX, trDisable, 0xFFFF);
    for (size_t at = 0; at < samples.size(); at += kPacket) r.Feed(samples.data() + at, kPacket, 1);
    r.Finish();
    bytes = r.Buffer().size();
    benchmark::DoNotOptimize(bytes);
  }
  State.counters["samples/s"] =
      benchmark::Counter(static_cast<double>(kSamples), benchmark::Counter::kIsIterationInvariantRate);
  State.counters["buffer_bytes"] = static_cast<double>(bytes);
  State.counters["bytes/sample"] = static_cast<double>(bytes) / kSamples;
}
// A change every sample, every 10 samples (a fast bus), every 1000 (a quiet line).
BENCHMARK(BM_SamplesToRecords)->Arg(1)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

// The simulated device end to end: pattern, samples and records.
void BM_SimulatedCapture(benchmark::State& State) {
  TSimulatedDevice device;
  TCaptureSettings s;
  s.Mode = static_cast<int>(State.range(0));
  s.ClockHz = 48000000;
  s.Samples = kCaptureModes[s.Mode].Limit;
  uint64_t samples = 0;
  for (auto _ : State) {
    TCaptureRecorder r;
    std::atomic<bool> stop{false};
    device.Acquire(s, r, stop);
    r.Finish();
    samples = r.Recorded();
  }
  State.counters["samples/s"] =
      benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SimulatedCapture)->Arg(cfModeA8)->Arg(cfModeB8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
