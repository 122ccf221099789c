/*
 * Checks the parallel bus decoder. Each source line is one bit of the bus value in source order,
 * and the bus has a run wherever any line's level changes, up to where the earliest line ends.
 * TParallelBus turns run-end lists into signal traces and puts a decoded para_1 bus over the
 * chosen ones. The tests then compare runs, values, MaxBusValue and SourcesChanged, and one test
 * checks against a brute-force reference on random lines.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "protocols/WaveFormBus.h"
#include "Lines.h"
#include "protocols/ParallelProt.h"

namespace {

using TTexts = std::vector<std::string>;
using TRuns = std::vector<int64_t>;

struct TParallelBus {
  TWaveFormList List;
  std::vector<TWaveForm*> Signals;
  TWaveForm* Bus = nullptr;

  // Runs holds each line's run ends in the store's encoding (run k low for even k). Use picks a
  // line for each bit, and -1 leaves that bit without a source.
  TParallelBus(const std::vector<TRuns>& Runs, const std::vector<int>& Use) {
    for (const auto& r : Runs) {
      Signals.push_back(List.AddSignal());
      Signals.back()->Data->RunEnds = r;
    }
    std::vector<TWaveForm*> sources;
    for (int i : Use) sources.push_back(i < 0 ? nullptr : Signals[i]);
    Bus = AddDecodedBus(List, "para_1", sources);
  }
  // Copies the bus values so they can be compared with a plain vector.
  std::vector<uint32_t> Values() const { return {Bus->Data->BusValues.begin(), Bus->Data->BusValues.end()}; }
};

TEST(ParallelProt, ValuesAndRuns) {
  // A: low to 9, high to 29, low to 49.  B: low to 19, high to 39.
  const std::vector<TRuns> runs = {{9, 29, 49}, {19, 39}};
  struct {
    const char* Name;
    std::vector<int> Use;
    TRuns Ends;
    std::vector<uint32_t> Values;
    uint32_t Max;
  } cases[] = {
      {"first source is bit 0; the bus ends with the earlier source", {0, 1}, {9, 19, 29, 39}, {0, 1, 3, 2}, 3},
      {"reversed order", {1, 0}, {9, 19, 29, 39}, {0, 2, 3, 1}, 3},
      {"single source", {0}, {9, 29, 49}, {0, 1, 0}, 1},
      {"an unassigned entry keeps its bit and reads low", {-1, 0}, {9, 29, 49}, {0, 2, 0}, 2},
      {"no assigned entry", {-1}, {}, {}, 1},
      {"no sources", {}, {}, {}, 1},
  };
  // For {0, 1}: the value is 0 up to 9, 1 while only A is high to 19, 3 while both are high to 29,
  // and 2 while only B is high to 39. A's run to 49 is cut at 39, where B ends. MaxBusValue is the
  // largest value but at least 1, as the empty cases show.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TParallelBus b(runs, c.Use);
    EXPECT_EQ(b.Bus->Data->RunEnds, c.Ends);
    EXPECT_EQ(b.Values(), c.Values);
    EXPECT_EQ(b.Bus->Data->MaxBusValue, c.Max);
    // A finished decode clears SourcesChanged.
    EXPECT_FALSE(b.Bus->Data->SourcesChanged);
  }
}

// The decoder against the plain definition: from the instant after each run
// end, every line's level is found by a binary search over its whole store.
TEST(ParallelProt, MatchesAPlainReferenceOnRandomLines) {
  std::mt19937 rng(5);
  for (int round = 0; round < 4; ++round) {
    const int lineCount = round == 3 ? 34 : 2 + round * 3;  // beyond 32 lines the high bits drop out
    std::vector<TRuns> runs(static_cast<size_t>(lineCount));
    for (auto& r : runs) {
      int64_t t = 0;
      const int n = 1 + static_cast<int>(rng() % 300);  // lines of different lengths
      for (int i = 0; i < n; ++i) {
        const uint32_t kind = rng() % 6;  // zero-length runs, glitches and longer runs
        t += kind == 0 ? 0 : kind == 1 ? 1 : static_cast<int64_t>(rng() % 50);
        r.push_back(t);
      }
    }
    std::vector<int> use;
    for (int i = 0; i < lineCount; ++i) use.push_back(i == 1 ? -1 : i);
    TParallelBus b(runs, use);

    TRuns ends;
    std::vector<uint32_t> values;
    // For each line, the reference finds the first run end at or after time, and an odd index
    // means a high run. The earliest such end closes the bus run. The walk stops as soon as any
    // assigned line has no end left.
    for (int64_t time = 1;;) {
      uint32_t value = 0;
      int64_t next = INT64_MAX;
      bool ended = false;
      for (int i = 0; i < lineCount && !ended; ++i) {
        if (use[i] < 0) continue;
        const TRuns& r = runs[i];
        const auto it = std::lower_bound(r.begin(), r.end(), time);
        if (it == r.end()) {
          ended = true;
          break;
        }
        // Bits 32 and up cannot be held in the 32-bit value.
        if (i < 32 && (it - r.begin()) % 2) value |= 1u << i;
        next = std::min(next, *it);
      }
      if (ended) break;
      ends.push_back(next);
      values.push_back(value);
      time = next + 1;
    }
    SCOPED_TRACE(lineCount);
    EXPECT_EQ(b.Bus->Data->RunEnds, ends);
    EXPECT_EQ(b.Values(), values);
    // The largest value, or 1 when all values are 0 or there are none.
    EXPECT_EQ(b.Bus->Data->MaxBusValue, std::max<uint32_t>(1, values.empty() ? 0 : *std::max_element(values.begin(), values.end())));
  }
}

TEST(ParallelProt, AllZeroBusKeepsMaxOne) {
  // Both lines are all low and end at 100 and 50, so there is one run to 50 with value 0, and the
  // maximum stays 1.
  TParallelBus b({{100}, {50}}, {0, 1});
  EXPECT_EQ(b.Values(), (std::vector<uint32_t>{0}));
  EXPECT_EQ(b.Bus->Data->RunEnds, (TRuns{50}));
  EXPECT_EQ(b.Bus->Data->MaxBusValue, 1u);
}

TEST(ParallelProt, DeletedSourceDropsOutAtTheNextDecode) {
  // A is high 10–29, B 20–39 and C 5–39, so the values are 0 to 4, 4 to 9, 5 to 19 and 7 to 29.
  TParallelBus b({{9, 29}, {19, 39}, {4, 39}}, {0, 1, 2});
  ASSERT_EQ(b.Values(), (std::vector<uint32_t>{0, 4, 5, 7}));  // ends with A
  b.List.Delete(1);  // B goes; C moves down to bit 1
  EXPECT_TRUE(b.Bus->Data->SourcesChanged);
  b.Bus->DecodeIfChanged();
  EXPECT_EQ(b.Values(), (std::vector<uint32_t>{0, 2, 3}));
  // With A as bit 0 and C as bit 1: 0 to 4, 2 to 9, 3 to 29.
  EXPECT_EQ(b.Bus->Data->RunEnds, (TRuns{4, 9, 29}));
}

TEST(ParallelProt, ItemText) {
  // Four sources, so binary text is padded to four digits; a value wider than that, like
  // 0xFFFFFFFF, is shown whole.
  TParallelBus b({{1}, {1}, {1}, {1}}, {0, 1, 2, 3});
  struct {
    uint32_t Value;
    int Radix;
    const char* Text;
  } cases[] = {
      {5, 2, "0101b"}, {0x0A, 0, "Ah"}, {0, 0, "0h"}, {0xFFFFFFFF, 0, "FFFFFFFFh"}, {300, 1, "300"},
  };
  for (const auto& c : cases) EXPECT_EQ(b.Bus->Decoder->ItemText(c.Value, c.Radix), c.Text);
  int64_t s = 0, e = 0;
  // The parallel decoder gives no item ranges, not even for item 0.
  EXPECT_FALSE(b.Bus->Decoder->GetItemRange(0, s, e));
}

TEST(ParallelProt, OrderOfTheLineListIsTheBitOrder) {
  TParallelBus b({{9, 29}, {19, 39}}, {});
  // Cleared by hand, so the check below shows that SetBusProtocol sets it.
  b.Bus->Data->SourcesChanged = false;
  SetBusProtocol(*b.Bus, {"para_1", {}, {b.Signals[1], b.Signals[0]}});
  EXPECT_EQ(b.Bus->Data->Sources, (std::vector<TWaveForm*>{b.Signals[1], b.Signals[0]}));
  EXPECT_TRUE(b.Bus->Data->SourcesChanged);
  b.Bus->DecodeIfChanged();
  // B is now bit 0 and A bit 1: 0 to 9, 2 to 19, and 3 to 29, where A ends.
  EXPECT_EQ(b.Values(), (std::vector<uint32_t>{0, 2, 3}));
}

}  // namespace
