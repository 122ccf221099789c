#include <gtest/gtest.h>

#include "model/WaveFormData.h"
#include "model/WaveFormList.h"

namespace {

TWaveFormData Store(std::vector<int64_t> ends) {
  TWaveFormData d;
  d.RunEnds = std::move(ends);
  return d;
}

TEST(AddSample, BuildsAlternatingRuns) {
  struct Case {
    const char* Name;
    std::vector<std::pair<bool, int64_t>> Samples;
    std::vector<int64_t> Ends;
  } cases[] = {
      {"same level moves the end", {{false, 5}, {false, 9}, {false, 20}}, {20}},
      {"high first adds a leading low run", {{true, 7}}, {0, 7}},
      {"changes append", {{false, 5}, {true, 9}, {true, 12}, {false, 20}}, {5, 12, 20}},
  };
  for (const auto& c : cases) {
    TWaveFormData d;
    for (auto [level, t] : c.Samples) EXPECT_TRUE(d.AddSample(level ? 4 : 0, 4, t));
    EXPECT_EQ(d.RunEnds, c.Ends) << c.Name;
  }
}

TEST(AddSample, HighOnEmptyStoreIsLowAtZero) {
  TWaveFormData d;
  d.AddSample(1, 1, 100);
  EXPECT_EQ(d.LevelCharAt(0), '0');
  EXPECT_EQ(d.LevelCharAt(1), '1');
  EXPECT_EQ(d.LevelCharAt(100), '1');
  EXPECT_EQ(d.LevelCharAt(101), ' ');
}

TEST(Lookup, LevelAtRunBoundaries) {
  // low 0..10, high 11..20, low 21..20 (zero length), high 21..30
  auto d = Store({10, 20, 20, 30});
  struct {
    int64_t Time;
    char Level;
  } cases[] = {{-5, '0'}, {0, '0'}, {10, '0'}, {11, '1'}, {20, '1'}, {21, '1'}, {30, '1'}, {31, ' '}};
  for (auto c : cases) EXPECT_EQ(d.LevelCharAt(c.Time), c.Level) << c.Time;
  EXPECT_EQ(TWaveFormData().LevelCharAt(0), ' ');
}

TEST(Lookup, FromIndexMatchesForwardScan) {
  std::vector<int64_t> ends;
  for (int64_t t = 3; t < 2000; t += (t % 7) + 1) ends.push_back(t);
  ends.push_back(ends.back());  // zero-length runs must give the same run as a scan
  ends.push_back(ends.back() + 5);
  auto d = Store(ends);
  for (int32_t start : {0, 5, 100}) {
    for (int64_t t = -1; t < 2010; t += 3) {
      int32_t scan = start;
      while (scan < d.RunCount() && d.RunEnds[scan] < t) ++scan;
      int32_t index = start;
      const int level = d.LevelFrom(index, t);
      ASSERT_EQ(index, scan) << start << " " << t;
      EXPECT_EQ(level, scan >= d.RunCount() ? -1 : scan % 2);
    }
  }
  int32_t index = 7;
  EXPECT_EQ(d.LevelCharFrom(index, 1000000), ' ');
  EXPECT_EQ(index, d.RunCount());
}

TEST(RunBounds, ValidAndInvalidIndices) {
  auto d = Store({10, 20, 20, 30});
  int64_t s = -1, e = -1;
  EXPECT_TRUE(d.RunBounds(0, s, e));
  EXPECT_EQ(s, 0);
  EXPECT_EQ(e, 10);
  EXPECT_TRUE(d.RunBounds(1, s, e));
  EXPECT_EQ(s, 11);
  EXPECT_EQ(e, 20);
  EXPECT_TRUE(d.RunBounds(2, s, e));  // zero-length run
  EXPECT_EQ(s, 20);
  EXPECT_EQ(e, 20);
  EXPECT_FALSE(d.RunBounds(4, s, e));
  EXPECT_FALSE(d.RunBounds(-1, s, e));
  int64_t t = 0;
  EXPECT_TRUE(d.RunEnd(3, t));
  EXPECT_EQ(t, 30);
  EXPECT_FALSE(d.RunEnd(-1, t));
  EXPECT_FALSE(d.RunEnd(4, t));
}

TEST(DataList, NamesChannelsAndDisplayNames) {
  TWaveFormList list;
  auto* a = list.AddSignal();
  auto* b = list.AddSignal();
  EXPECT_EQ(a->Data->Name, "Signal1");
  EXPECT_EQ(b->Data->Name, "Signal2");
  EXPECT_EQ(list.DataList.NextBusName(), "Bus3");
  EXPECT_EQ(a->Data->Channel, 0);
  EXPECT_EQ(b->Data->Channel, 1);
  EXPECT_EQ(b->Data->DisplayName(), "Signal2 (Ch1)");
  b->Data->Channel = 3;
  EXPECT_EQ(list.DataList.FreeChannel(), 1);
  list.AddSignal()->Data->Channel = 1;  // channels 0, 1, 3 taken
  EXPECT_EQ(list.DataList.FreeChannel(), 2);
  for (int i = 0; i < 13; ++i) list.AddSignal();
  EXPECT_EQ(list.DataList.FreeChannel(), 16);
  auto* extra = list.AddSignal();
  EXPECT_EQ(extra->Data->Channel, 16);
  extra->Data->Channel = -1;
  EXPECT_EQ(extra->Data->DisplayName(), extra->Data->Name);
}

}  // namespace
