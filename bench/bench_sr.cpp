// Import and export of a sigrok session of 100 M samples (8 lines, one byte a
// sample), reported as samples per second.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/Document.h"
#include "file/SrFile.h"

namespace {

constexpr int64_t kSamples = 100'000'000;
constexpr int64_t kPeriod = 1'000;  // 1 GHz

// Line k toggles every 40 + 17k samples: busy enough that the runs, not just
// the inflating, are measured (about 14 M level changes in all).
std::unique_ptr<TDocument> MakeDocument() {
  auto doc = std::make_unique<TDocument>();
  for (int k = 0; k < 8; ++k) {
    TWaveForm* trace = doc->AddSignal();
    trace->Data->Name = "D" + std::to_string(k);
    const int64_t step = 40 + 17 * k;
    for (int64_t s = step; s < kSamples; s += step) trace->Data->RunEnds.push_back(s * kPeriod - 1);
    trace->Data->RunEnds.push_back(kSamples * kPeriod - 1);
  }
  return doc;
}

std::string MakeSession() {
  const std::string path = (std::filesystem::temp_directory_path() / "olm-bench-sr.sr").string();
  const std::string error = WriteSrFile(*MakeDocument(), path);
  if (!error.empty()) std::abort();
  return path;
}

void BM_ReadSr(benchmark::State& State) {
  static const std::string path = MakeSession();
  for (auto _ : State) {
    TDocument doc;
    std::string warnings;
    const std::string error = ReadSrFile(path, doc, warnings);
    if (!error.empty()) State.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(doc.Traces[0]->Data->RunEnds.size());
  }
  State.SetItemsProcessed(State.iterations() * kSamples);
  State.counters["MSamples/s"] =
      benchmark::Counter(static_cast<double>(kSamples) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadSr)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same session written: compare with BM_ReadSr.
void BM_WriteSr(benchmark::State& State) {
  static const auto doc = MakeDocument();
  const std::string path = (std::filesystem::temp_directory_path() / "olm-bench-sr-out.sr").string();
  for (auto _ : State) {
    const std::string error = WriteSrFile(*doc, path);
    if (!error.empty()) State.SkipWithError(error.c_str());
  }
  std::filesystem::remove(path);
  State.SetItemsProcessed(State.iterations() * kSamples);
  State.counters["MSamples/s"] =
      benchmark::Counter(static_cast<double>(kSamples) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WriteSr)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
