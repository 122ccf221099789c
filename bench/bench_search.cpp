// Searches over 10 M runs: edges, a pattern of three lines and bus items,
// each with its one hit near the end of the data.

#include <benchmark/benchmark.h>

#include <random>

#include "measure/Search.h"
#include "model/WaveFormList.h"

namespace {

constexpr int kRuns = 10'000'000;

// Three lines of kRuns runs each. A runs 100..1,099 ps long; B is A one run
// later, so B is high exactly where A is low and "A=1, B=1" never holds, until
// near the end, where one of B's high runs reaches 50 ps into A's next high
// run. C follows A with its changes moved by up to 10 ps, so it takes part
// in every step without ruling that overlap out.
struct TLines {
  TWaveFormData A, B, C;
  int64_t HitAfter = 0;  // where the overlap begins
};

const TLines& Lines() {
  static const TLines lines = [] {
    TLines l;
    std::mt19937 rng(26);
    std::vector<int64_t> a;
    a.reserve(kRuns + 1);
    int64_t t = -1;
    for (int i = 0; i < kRuns + 1; ++i) a.push_back(t += 100 + rng() % 1000);
    l.A.RunEnds.assign(a.begin(), a.begin() + kRuns);
    l.B.RunEnds.assign(a.begin() + 1, a.end());
    l.C.RunEnds.reserve(kRuns);
    for (int i = 0; i < kRuns; ++i) l.C.RunEnds.push_back(a[i] + static_cast<int64_t>(rng() % 21) - 10);
    // B's run k covers A's run k + 1; for an odd k B is high there while A is
    // low, and A's high run k + 2 follows.
    int k = kRuns - 100;
    if (k % 2 == 0) ++k;
    l.B.RunEnds.Mutable()[k] += 50;
    l.HitAfter = a[k + 1];
    return l;
  }();
  return lines;
}

void BM_FindEdgeForward(benchmark::State& state) {
  const TLines& l = Lines();
  const TSpan lastPercent{l.A.RunEnds[kRuns - kRuns / 100], INT64_MAX};
  for (auto _ : state) benchmark::DoNotOptimize(FindEdge(l.A, ekRising, -1, true, lastPercent));
}
BENCHMARK(BM_FindEdgeForward)->Unit(benchmark::kMicrosecond);

void BM_FindEdgeBackwardFromEnd(benchmark::State& state) {
  const TLines& l = Lines();
  for (auto _ : state) benchmark::DoNotOptimize(FindEdge(l.A, ekFalling, INT64_MAX, false));
}
BENCHMARK(BM_FindEdgeBackwardFromEnd)->Unit(benchmark::kMicrosecond);

// Every edge of the line: the longest any edge search can take.
void BM_FindAllEdges(benchmark::State& state) {
  const TLines& l = Lines();
  size_t hits = 0;
  for (auto _ : state) hits = FindAllEdges(l.A, ekAny, -1).size();
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_FindAllEdges)->Unit(benchmark::kMillisecond);

// The argument is how many of the three lines' runs are searched, in
// millions: 30 searches from the start, 10 from two thirds of the way in (a
// document of 10 M runs in all).
int64_t PatternFrom(const TLines& L, int64_t Millions) {
  return Millions >= 30 ? -1 : L.A.RunEnds[kRuns - static_cast<int>(Millions * kRuns / 30)];
}

void BM_FindPatternNearEnd(benchmark::State& state) {
  const TLines& l = Lines();
  TPatternQuery query;
  query.Terms = {{&l.A, lmHigh}, {&l.B, lmHigh}, {&l.C, lmHigh}};
  const int64_t from = PatternFrom(l, state.range(0));
  std::optional<TSpan> hit;
  for (auto _ : state) benchmark::DoNotOptimize(hit = FindPattern(query, from, true));
  if (!hit || hit->Start <= l.HitAfter) state.SkipWithError("the pattern's hit is not where it was put");
}
BENCHMARK(BM_FindPatternNearEnd)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);

// From the end backward to the start: every run is passed.
void BM_FindPatternBackwardNone(benchmark::State& state) {
  const TLines& l = Lines();
  TPatternQuery query;
  query.Terms = {{&l.A, lmHigh}, {&l.B, lmHigh}, {&l.C, lmHigh}};
  std::optional<TSpan> hit;
  for (auto _ : state) benchmark::DoNotOptimize(hit = FindPattern(query, l.HitAfter, false));
  if (hit) state.SkipWithError("a hit where none was put");
}
BENCHMARK(BM_FindPatternBackwardNone)->Unit(benchmark::kMillisecond);

void BM_FindPatternRisingNearEnd(benchmark::State& state) {
  const TLines& l = Lines();
  TPatternQuery query;
  query.Terms = {{&l.A, lmRising}, {&l.B, lmHigh}, {&l.C, lmAny}};
  const int64_t from = PatternFrom(l, state.range(0));
  std::optional<TSpan> hit;
  for (auto _ : state) benchmark::DoNotOptimize(hit = FindPattern(query, from, true));
  if (!hit || hit->Start <= l.HitAfter) state.SkipWithError("the pattern's hit is not where it was put");
}
BENCHMARK(BM_FindPatternRisingNearEnd)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);

class THexDecoder : public TBusDecoder {
public:
  std::string ItemText(uint32_t Code, int Radix) override { return RadixText(Code, Radix, 2, 8); }
};

// A bus of kRuns items, byte values other than 5A except for one near the end.
void BM_FindBusItemNearEnd(benchmark::State& state) {
  static TWaveFormList traces;
  static TWaveForm* bus = [] {
    TWaveForm* b = traces.AddBusTrace();
    b->Decoder = std::make_unique<THexDecoder>();
    b->Decoder->Owner = b;
    b->Data->RunEnds = Lines().A.RunEnds.ToVector();
    std::mt19937 rng(3);
    for (int i = 0; i < kRuns; ++i) {
      uint32_t v = rng() % 256;
      b->Data->BusValues.push_back(i % 2 ? 0xFFFFFFFF : v == 0x5A ? 0x5B : v);
    }
    b->Data->BusValues[kRuns - 10] = 0x5A;
    return b;
  }();
  TBusQuery query;
  query.IsRegex = state.range(0) != 0;
  query.Value = "5ah";
  query.Regex = std::regex("^5A");
  for (auto _ : state) benchmark::DoNotOptimize(FindBusItem(*bus, query, -1, true));
}
BENCHMARK(BM_FindBusItemNearEnd)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
