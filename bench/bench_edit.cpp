// Edit benchmarks: SetLevel, DeleteInterval and PasteBlock on a store of ten
// million runs, near its start, where every edit moves the whole tail. The
// second argument is 1 when the edit writes its undo and redo records.

#include <benchmark/benchmark.h>

#include <random>

#include "base/LittleEndian.h"
#include "base/UndoRedoEx.h"
#include "model/WaveFormList.h"

namespace {

constexpr int BigRuns = 10'000'000;

const std::vector<int64_t>& BigRunEnds() {
  static const std::vector<int64_t> runs = [] {
    std::vector<int64_t> r;
    r.reserve(BigRuns);
    std::mt19937 rng(3);
    int64_t t = 0;
    for (int i = 0; i < BigRuns; ++i) r.push_back(t += 100 + rng() % 1000);
    return r;
  }();
  return runs;
}

struct TBigTrace {
  TWaveFormList List;
  TUndoRedoEx History{100, nullptr};
  TWaveForm* Trace;

  TBigTrace() : Trace(List.AddSignal()) {
    List.UndoRedo = &History;
    // Room to grow, as a store filled run by run has: the figures are the
    // edits' own, not a first reallocation.
    Trace->Data->RunEnds.reserve(BigRuns + 64);
    Restore();
  }
  // Back to the original runs, without reallocating.
  void Restore() { Trace->Data->RunEnds.assign(BigRunEnds().begin(), BigRunEnds().end()); }
};

// A time inside the 11th run (a low one), 20 ps after its start.
int64_t NearStart() { return BigRunEnds()[9] + 20; }

void BM_SetLevel(benchmark::State& state) {
  TBigTrace big;
  const bool record = state.range(0) != 0;
  const int64_t t = NearStart();
  bool high = true;
  for (auto _ : state) {
    // A high pulse inside the low run splits it (two more runs); setting it
    // low again joins the three (two fewer). Either way the tail moves.
    big.Trace->SetLevel(high, record, t, t + 50);
    if (record) big.History.CommitStep();
    high = !high;
  }
  state.counters["runs"] = static_cast<double>(big.Trace->Data->RunCount());
}
BENCHMARK(BM_SetLevel)->ArgName("record")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DeleteInterval(benchmark::State& state) {
  TBigTrace big;
  const bool record = state.range(0) != 0;
  const int64_t t = NearStart();
  for (auto _ : state) {
    // About ten runs go; every later run end moves left.
    big.Trace->DeleteInterval(record, t, t + 5000);
    if (record) big.History.CommitStep();
    state.PauseTiming();
    big.Restore();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DeleteInterval)->ArgName("record")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A copied block of eight runs.
std::vector<uint8_t> Block() {
  const std::vector<int64_t> entries = {100, 250, 400, 420, 700, 900, 1000, 1200};
  std::vector<uint8_t> b(8 + 8 * entries.size());
  PutLE<uint32_t>(b.data(), static_cast<uint32_t>(b.size()));
  for (size_t k = 0; k < entries.size(); ++k) PutLE<int64_t>(b.data() + 8 + 8 * k, entries[k]);
  return b;
}

void BM_PasteBlock(benchmark::State& state) {
  TBigTrace big;
  const bool record = state.range(0) != 0;
  const TKeyboardMode mode = state.range(1) ? emInsert : emOver;
  const auto block = Block();
  const int64_t t = NearStart();
  for (auto _ : state) {
    big.Trace->PasteBlock(block.data(), block.size(), mode, record, t);
    if (record) big.History.CommitStep();
    state.PauseTiming();
    big.Restore();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PasteBlock)
    ->ArgNames({"record", "insert"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
