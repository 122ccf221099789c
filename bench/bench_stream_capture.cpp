// A capture recorded to disk against one recorded into memory, from the same
// samples to the same document file: eight channels, one byte a sample, fed
// in 64 KiB packets as a device's arrive, a channel changing every Spacing
// samples on average. Then the memory a streamed capture far larger than its
// buffers needs at its peak.
//
// The files go to ./olm-bench-stream (run it from a folder on the disk to
// measure).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/Document.h"
#include "capture/CaptureRecorder.h"
#include "capture/CaptureSettings.h"
#include "capture/CaptureSpool.h"
#include "file/DocumentFile.h"
#include "file/SpooledCapture.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kBlock = 64 << 20;  // samples made once, fed again and again
constexpr size_t kPacket = 64 << 10;

std::vector<uint8_t> Block(size_t Spacing) {
  std::mt19937 rng(1);
  std::vector<uint8_t> s(kBlock);
  uint8_t v = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (rng() % Spacing == 0) v ^= static_cast<uint8_t>(1u << (rng() % 8));
    s[i] = v;
  }
  return s;
}

void FeedSamples(TCaptureRecorder& R, const std::vector<uint8_t>& Block, uint64_t Samples) {
  for (uint64_t fed = 0; fed < Samples; fed += kPacket) R.Feed(Block.data() + fed % kBlock, kPacket, 1);
  R.Finish();
}

std::string Target() {
  fs::create_directories("olm-bench-stream");
  return (fs::path("olm-bench-stream") / "capture.olm").string();
}

double RunBytes(const std::string& File) {
  TDocumentCollection docs;
  if (!LoadOLMFile(File, docs).empty() || docs.Pages.empty()) return 0;
  double bytes = 0;
  for (int i = 0; i < docs.Pages[0]->Traces.Count(); ++i) bytes += 8.0 * docs.Pages[0]->Traces[i]->Data->RunCount();
  return bytes;
}

void Report(benchmark::State& State, uint64_t Samples, double RunBytes) {
  State.counters["samples/s"] =
      benchmark::Counter(static_cast<double>(Samples), benchmark::Counter::kIsIterationInvariantRate);
  State.counters["run_MB/s"] = benchmark::Counter(RunBytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  State.counters["run_MB"] = RunBytes / 1e6;
}

// Into memory: records in a buffer, converted to the document's runs, saved.
void BM_CaptureIntoMemory(benchmark::State& State) {
  const auto block = Block(static_cast<size_t>(State.range(0)));
  const uint64_t samples = static_cast<uint64_t>(State.range(1));
  const std::string file = Target();
  for (auto _ : State) {
    TCaptureRecorder r;
    r.Begin(cfModeA8, 48.0, UINT32_MAX, trDisable, 0xFFFF, samples);
    FeedSamples(r, block, samples);
    TDocument doc;
    doc.HandOverCapture(r.Buffer().data(), r.Buffer().size(), r.RateMHz(), r.Format());
    std::string error;
    if (!SaveDocumentToFile(doc, file, error)) State.SkipWithError(error.c_str());
  }
  Report(State, samples, RunBytes(file));
  fs::remove(file);
}

// To disk: runs to the spool files as they come, the document written from them.
void BM_CaptureToDisk(benchmark::State& State) {
  const auto block = Block(static_cast<size_t>(State.range(0)));
  const uint64_t samples = static_cast<uint64_t>(State.range(1));
  const std::string file = Target();
  for (auto _ : State) {
    TCaptureSpool spool(file);
    TCaptureRecorder r;
    r.StreamTo(&spool, samples);
    r.Begin(cfModeA8, 48.0, 0, trDisable, 0xFFFF);
    FeedSamples(r, block, samples);
    std::string error;
    if (!SaveSpooledCapture(spool, error)) State.SkipWithError(error.c_str());
  }
  Report(State, samples, RunBytes(file));
  fs::remove(file);
}

// A change every 10 samples (a fast bus) and every 1000 (a quiet line), over
// 128 Mi samples: as much as memory takes comfortably.
BENCHMARK(BM_CaptureIntoMemory)->Args({10, 128 << 20})->Args({1000, 128 << 20})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CaptureToDisk)->Args({10, 128 << 20})->Args({1000, 128 << 20})->Unit(benchmark::kMillisecond)->UseRealTime();

// The process's resident memory in bytes, now or at its peak, from /proc.
double StatusBytes(const char* Field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(Field, 0) == 0) return std::stod(line.substr(std::string(Field).size())) * 1024;
  return 0;
}

// A streamed capture of 2 Gi samples with a change every 10: about 1.7 GB of
// run ends, through buffers of 1 MiB a channel. The peak is reset first (Linux
// keeps it per process), so it is this capture's own.
void BM_StreamedCapturePeakMemory(benchmark::State& State) {
  const auto block = Block(10);
  const uint64_t samples = uint64_t{2} << 30;
  const std::string file = Target();
  double growth = 0, peak = 0;
  for (auto _ : State) {
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts at the present
    const double before = StatusBytes("VmRSS:");
    TCaptureSpool spool(file);
    TCaptureRecorder r;
    r.StreamTo(&spool, samples);
    r.Begin(cfModeA8, 48.0, 0, trDisable, 0xFFFF);
    FeedSamples(r, block, samples);
    std::string error;
    if (!SaveSpooledCapture(spool, error)) State.SkipWithError(error.c_str());
    peak = StatusBytes("VmHWM:");
    growth = peak - before;
  }
  Report(State, samples, RunBytes(file));
  State.counters["peak_rss_MB"] = peak / 1e6;
  State.counters["peak_growth_MB"] = growth / 1e6;
  State.counters["sample_block_MB"] = kBlock / 1e6;
  fs::remove(file);
}
BENCHMARK(BM_StreamedCapturePeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
