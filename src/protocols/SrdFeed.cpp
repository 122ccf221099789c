#include "protocols/SrdFeed.h"

#include <algorithm>
#include <numeric>

#include <cstdio>
#include "model/WaveFormData.h"

namespace {

using u128 = unsigned __int128;
constexpr uint64_t kPs = 1'000'000'000'000;
constexpr uint64_t kMinRunSamples = 8;

// Whether Time is within a picosecond of a sample start of RateHz.
bool OnRate(int64_t Time, uint64_t RateHz) {
  const u128 scaled = static_cast<u128>(Time) * RateHz;
  const u128 nearest = (scaled + kPs / 2) / kPs * kPs;
  return (nearest > scaled ? nearest - scaled : scaled - nearest) < RateHz;
}

}  // namespace

uint64_t TSampleClock::FirstSampleAfter(int64_t End) const {
  if (End < -1) return 0;
  // The first j with TimeOf(j) >= End + 2, less one: sample j - 1 ends at TimeOf(j) - 1.
  const u128 need = static_cast<u128>(static_cast<uint64_t>(End) + 2) * Den;
  const u128 j = (need + Num - 1) / Num;
  return j == 0 ? 0 : static_cast<uint64_t>(j - 1);
}

uint64_t TSampleClock::RateHz() const { return static_cast<uint64_t>((static_cast<u128>(kPs) * Den + Num / 2) / Num); }

TSampleClock ChooseSampleClock(const std::vector<const TRunEnds*>& Lines, uint64_t RateHz, uint64_t MaxSamples) {
  // Edges as session runs give them (an end a picosecond before the change)
  // and as capture runs give them (the end itself); the coarser grid wins.
  // A line's last run end is where the recording stops, not an edge: a dump
  // ends at its last timestamp, off the grid of its changes.
  int64_t afterEnds = 0, atEnds = 0, end = 0;
  bool onRate = RateHz > 0, onRateAt = RateHz > 0;
  for (const TRunEnds* line : Lines) {
    if (!line || line->empty()) continue;
    end = std::max(end, line->back());
    for (size_t k = 0; k + 1 < line->size(); ++k) {
      const int64_t e = (*line)[k];
      if (e <= 0 || e == INT64_MAX) continue;
      afterEnds = std::gcd(afterEnds, e + 1);
      atEnds = std::gcd(atEnds, e);
      if (onRate) onRate = OnRate(e + 1, RateHz);
      if (onRateAt) onRateAt = OnRate(e, RateHz);
    }
  }
  TSampleClock clock;
  if (onRate || onRateAt) {
    clock.Num = kPs;
    clock.Den = RateHz;
    if (kPs % RateHz == 0) {
      clock.Num = kPs / RateHz;
      clock.Den = 1;
    }
  } else {
    // The coarsest period that keeps every edge, divided so that the shortest
    // run spans kMinRunSamples samples: a decoder that samples in the middle
    // of a bit (UART, CAN) needs a few samples per bit to find the middle.
    auto period = static_cast<uint64_t>(std::max<int64_t>({afterEnds, atEnds, 1}));
    int64_t shortest = INT64_MAX;
    for (const TRunEnds* line : Lines)
      if (line)
        for (size_t k = 1; k + 1 < line->size(); ++k)
          if ((*line)[k] > (*line)[k - 1]) shortest = std::min(shortest, (*line)[k] - (*line)[k - 1]);
    if (shortest != INT64_MAX && static_cast<uint64_t>(shortest) / period < kMinRunSamples) {
      uint64_t divisor = (kMinRunSamples * period + static_cast<uint64_t>(shortest) - 1) / static_cast<uint64_t>(shortest);
      while (divisor < period && period % divisor != 0) ++divisor;
      period = divisor >= period ? 1 : period / divisor;
    }
    clock.Num = period;
  }
  const u128 span = static_cast<u128>(end) + 1;
  if (span * clock.Den / clock.Num > MaxSamples) {
    clock.Num = static_cast<uint64_t>((span + MaxSamples - 1) / MaxSamples);
    clock.Den = 1;
    const auto P = static_cast<int64_t>(clock.Num);
    for (const TRunEnds* line : Lines)
      if (line)
        for (size_t k = 0; k + 1 < line->size(); ++k) {
          const int64_t e = (*line)[k];
          if (e < 0 || e == INT64_MAX) continue;
          const int64_t off = (e + 1) % P;
          clock.MaxShift = std::max(clock.MaxShift, std::min(off, P - off));
        }
  }
  clock.Count = static_cast<uint64_t>((span * clock.Den + clock.Num - 1) / clock.Num);
  return clock;
}

namespace {

// A time in the largest unit that keeps it at 1 or more, e.g. "2.5 us".
std::string TimeText(int64_t Ps) {
  static const std::pair<int64_t, const char*> units[] = {
      {1'000'000'000'000, "s"}, {1'000'000'000, "ms"}, {1'000'000, "us"}, {1'000, "ns"}, {1, "ps"}};
  for (const auto& [scale, name] : units)
    if (Ps >= scale || scale == 1) {
      char text[64];
      std::snprintf(text, sizeof text, "%.3f", static_cast<double>(Ps) / static_cast<double>(scale));
      std::string t = text;
      while (t.back() == '0') t.pop_back();
      if (t.back() == '.') t.pop_back();
      return t + " " + name;
    }
  return {};
}

}  // namespace

std::string SampleClockNote(const TSampleClock& Clock) {
  if (Clock.MaxShift == 0) return {};
  return "the samples are taken every " + TimeText(static_cast<int64_t>(Clock.Num)) + "; edges moved by up to " +
         TimeText(Clock.MaxShift);
}

void FillSamples(const std::vector<const TRunEnds*>& Lines, const TSampleClock& Clock, uint64_t First,
                 uint64_t Count, unsigned UnitSize, std::vector<uint8_t>& Out) {
  Out.assign(Count * UnitSize, 0);
  const uint64_t last = First + Count;  // one past
  // The last instant of sample First: the run reaching it holds that sample.
  const int64_t firstTime = Clock.TimeOf(First + 1) - 1;
  for (size_t n = 0; n < Lines.size(); ++n) {
    const TRunEnds* line = Lines[n];
    if (!line || line->empty()) continue;
    const uint8_t bit = static_cast<uint8_t>(1u << (n % 8));
    const size_t byte = n / 8;
    size_t k = static_cast<size_t>(std::lower_bound(line->begin(), line->end(), firstTime) - line->begin());
    for (; k < line->size(); ++k) {
      const uint64_t from = std::max(First, k == 0 ? 0 : Clock.FirstSampleAfter((*line)[k - 1]));
      if (from >= last) break;
      const uint64_t to = std::min(last, Clock.FirstSampleAfter((*line)[k]));  // one past
      if (k % 2 == 1)
        for (uint64_t i = from; i < to; ++i) Out[(i - First) * UnitSize + byte] |= bit;
    }
    // Past the last run the line keeps its last level.
    if (k >= line->size() && line->size() % 2 == 0) {
      const uint64_t from = std::max(First, Clock.FirstSampleAfter(line->back()));
      for (uint64_t i = from; i < last; ++i) Out[(i - First) * UnitSize + byte] |= bit;
    }
  }
}

std::string DecodeWithLibrary(const std::vector<TSrdStackEntry>& Stack, const std::vector<const TRunEnds*>& Lines,
                              const TSampleClock& Clock, const std::function<void(const TSrdAnnotation&)>& Take,
                              const std::function<void(double)>& Progress, const std::atomic<bool>* Cancel) {
  const unsigned unit = static_cast<unsigned>(std::max<size_t>(1, (Lines.size() + 7) / 8));
  TSrdRun run;
  run.OnAnnotation = Take;
  if (std::string error = run.Start(Stack, Clock.RateHz(), unit); !error.empty()) return error;
  constexpr uint64_t kChunk = uint64_t{1} << 20;
  std::vector<uint8_t> samples;
  for (uint64_t first = 0; first < Clock.Count; first += kChunk) {
    if (Cancel && Cancel->load()) break;
    const uint64_t count = std::min(kChunk, Clock.Count - first);
    FillSamples(Lines, Clock, first, count, unit, samples);
    if (std::string error = run.Send(first, samples.data(), count); !error.empty()) return error;
    if (Progress) Progress(static_cast<double>(first + count) / static_cast<double>(Clock.Count));
  }
  return run.Finish();
}
