// Samples for the decoder library made from run stores: the clock chosen for
// a set of lines, and the levels each sample reads.

#include <gtest/gtest.h>

#include "model/WaveFormData.h"
#include "protocols/SrdFeed.h"

namespace {

std::string Bits(const std::vector<uint8_t>& Samples, unsigned UnitSize, size_t Line) {
  std::string out;
  for (size_t i = 0; i < Samples.size() / UnitSize; ++i)
    out += (Samples[i * UnitSize + Line / 8] >> (Line % 8)) & 1 ? '1' : '0';
  return out;
}

TEST(SrdFeed, SampleClock) {
  struct {
    const char* Name;
    std::vector<int64_t> Ends;
    uint64_t Rate;  // the document's, 0 for none
    uint64_t Max;
    uint64_t Num, Den, Count;
    int64_t Shift;
  } cases[] = {
      // A session at 1 MHz: runs end a picosecond before the sample that
      // changes. Every edge lies on 1 us, but the shortest run (3 us) would
      // get 3 samples: the period is divided until it gets 8.
      {"session runs", {1'999'999, 4'999'999, 9'999'999}, 0, uint64_t{1} << 32, 250'000, 1, 40, 0},
      {"session runs long enough", {7'999'999, 15'999'999, 16'999'999}, 0, uint64_t{1} << 32, 1'000'000, 1, 17, 0},
      // A line's last run ends where the recording stops, not at an edge: a
      // dump's last timestamp may lie off the grid of its changes.
      {"the end off the grid", {1'999'999, 4'999'999, 10'000'000}, 0, uint64_t{1} << 32, 250'000, 1, 41, 0},
      {"the document's rate where the edges fit it", {1'999'999, 4'999'999, 9'999'999}, 500'000'000, uint64_t{1} << 32,
       2'000, 1, 5'000, 0},
      // A capture's runs end where the changing sample starts.
      {"capture runs", {24'000, 48'000, 96'000}, 0, uint64_t{1} << 32, 3'000, 1, 33, 0},
      // 12 MHz lasts no whole number of picoseconds: the rate itself.
      {"a rate of no whole period", {250'000 - 1, 1'666'666 - 1}, 12'000'000, uint64_t{1} << 32, 1'000'000'000'000,
       12'000'000, 20, 0},
      {"an edge off the document's rate", {1'999'999, 4'999'998, 9'999'999}, 1'000'000, uint64_t{1} << 32, 1, 1,
       10'000'000, 0},
      {"too many samples: the finest period within the bound", {999, 1'499, 9'999}, 0, 4, 2'500, 1, 4, 1'000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRunEnds ends(c.Ends);
    const TSampleClock clock = ChooseSampleClock({&ends, nullptr}, c.Rate, c.Max);
    EXPECT_EQ(clock.Num, c.Num);
    EXPECT_EQ(clock.Den, c.Den);
    EXPECT_EQ(clock.Count, c.Count);
    EXPECT_EQ(clock.MaxShift, c.Shift);
    EXPECT_EQ(SampleClockNote(clock).empty(), c.Shift == 0);
  }
}

// Each sample reads its last instant, so a session's line that starts high
// (its first low run ends at 0) is high from sample 0, and a capture's change
// shows in the sample that starts at its run end.
TEST(SrdFeed, SampleLevels) {
  struct {
    const char* Name;
    std::vector<int64_t> Ends;
    TSampleClock Clock;
    uint64_t First, Count;
    const char* Levels;
  } cases[] = {
      {"session, high first", {0, 2'999, 5'999}, {1'000, 1, 8, 0}, 0, 8, "11100000"},
      {"capture, low first, high after its last run", {3'000, 6'000}, {3'000, 1, 4, 0}, 0, 4, "0111"},
      {"a chunk from the middle", {0, 2'999, 5'999}, {1'000, 1, 8, 0}, 2, 5, "10000"},
      {"after the last run: its level", {0, 999, 1'999}, {1'000, 1, 3, 0}, 0, 3, "100"},
      {"12 MHz", {83'332, 166'665, 999'999}, {1'000'000'000'000, 12'000'000, 4, 0}, 0, 4, "0100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRunEnds ends(c.Ends);
    std::vector<uint8_t> samples;
    FillSamples({nullptr, &ends}, c.Clock, c.First, c.Count, 1, samples);
    ASSERT_EQ(samples.size(), c.Count);
    EXPECT_EQ(Bits(samples, 1, 1), c.Levels);
    EXPECT_EQ(Bits(samples, 1, 0), std::string(c.Count, '0'));  // the null line reads low
  }
  // Lines beyond the first byte of the sample word.
  const TRunEnds ends({0, 1'999, 5'000});
  std::vector<const TRunEnds*> lines(10, nullptr);
  lines[9] = &ends;
  std::vector<uint8_t> samples;
  FillSamples(lines, {1'000, 1, 3, 0}, 0, 3, 2, samples);
  EXPECT_EQ(Bits(samples, 2, 9), "110");
}

}  // namespace
