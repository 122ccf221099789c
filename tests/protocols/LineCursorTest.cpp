#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "protocols/SerialProt.h"

namespace {

// Run ends with glitches of one instant, zero-length runs and long stretches.
std::vector<int64_t> RandomEnds(uint32_t Seed, int Count) {
  std::mt19937 rng(Seed);
  std::vector<int64_t> ends;
  int64_t t = static_cast<int64_t>(rng() % 3);
  for (int i = 0; i < Count; ++i) {
    const uint32_t kind = rng() % 8;
    t += kind == 0 ? 0 : kind == 1 ? 1 : static_cast<int64_t>(rng() % (kind == 7 ? 5000 : 40));
    ends.push_back(t);
  }
  return ends;
}

}  // namespace

// The cursor must answer every forward lookup as a binary search over the whole
// line does, whether the time stays in the run, moves one run on or far ahead.
TEST(LineCursor, ForwardLookupsMatchABinarySearch) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    TWaveFormData data;
    data.RunEnds = RandomEnds(seed, 3000);
    const int64_t last = data.RunEnds.back();
    std::mt19937 rng(seed * 77);
    TLineCursor cursor;
    cursor.Reset(&data);
    for (int64_t t = 0; t <= last + 3;) {
      const auto it = std::lower_bound(data.RunEnds.begin(), data.RunEnds.end(), t);
      const int expected = it == data.RunEnds.end() ? -1 : static_cast<int>((it - data.RunEnds.begin()) % 2);
      ASSERT_EQ(cursor.Level(t), expected) << "seed " << seed << " time " << t;
      if (expected >= 0) {
        ASSERT_EQ(cursor.Index, it - data.RunEnds.begin());
        int64_t start = 0, end = 0;
        ASSERT_TRUE(cursor.Bounds(start, end));
        EXPECT_EQ(end, *it);
      }
      const uint32_t jump = rng() % 10;
      t += jump < 6 ? static_cast<int64_t>(jump) : static_cast<int64_t>(rng() % 20000);
    }
  }
}
