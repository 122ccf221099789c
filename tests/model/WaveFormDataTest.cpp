/*
 * Checks the run store of TWaveFormData. RunEnds holds the inclusive end time of each run, and
 * levels alternate starting low from time 0, so run k is high exactly when k is odd. AddSample
 * builds these runs, while LevelCharAt, LevelFrom and FindRun look them up, with FindRun able to
 * use optional marks. RunBounds and RunEnd give bounds by run index. The last test covers the
 * naming and channel numbering that TWaveFormList gives new traces.
 */
#include <gtest/gtest.h>

#include "model/WaveFormData.h"
#include "model/WaveFormList.h"

namespace {

// Fills RunEnds directly, without AddSample, so the lookups can be tested on any end list,
// including repeated ends.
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
    // The value is tested against the mask, so 4 with mask 4 is high and 0 is low. Every sample is
    // expected to be accepted.
    for (auto [level, t] : c.Samples) EXPECT_TRUE(d.AddSample(level ? 4 : 0, 4, t));
    EXPECT_EQ(d.RunEnds, c.Ends) << c.Name;
  }
}

// A high first sample on an empty store adds a low run ending at 0, so the high run covers 1..100.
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
  // An empty store has no run at any time.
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
      // LevelFrom moves the index to that run and returns its parity, or -1 once it is past the
      // last run.
      EXPECT_EQ(level, scan >= d.RunCount() ? -1 : scan % 2);
    }
  }
  int32_t index = 7;
  // A time beyond every end reports a space and leaves the index at RunCount.
  EXPECT_EQ(d.LevelCharFrom(index, 1000000), ' ');
  EXPECT_EQ(index, d.RunCount());
}

// With marks the search reads the runs between two marks only, and must find
// what the plain search finds: repeated ends across a mark, times before,
// between and after the runs, and starts on and beside marks.
TEST(Lookup, MarksFindWhatThePlainSearchFinds) {
  const int64_t stride = TRunMarks::Stride;
  std::vector<int64_t> ends;
  // Each end appears twice, which makes zero-length runs and puts equal ends on both sides of some
  // marks.
  for (int64_t i = 0; i < 5 * stride + 77; ++i) ends.push_back(3 * (i / 2) + 10);  // each end twice
  TWaveFormData plain = Store(ends);
  TWaveFormData marked = Store(ends);
  auto marks = std::make_shared<TRunMarks>();
  // One mark is taken per Stride runs: the end of run 0, run Stride, run 2*Stride and so on.
  for (size_t i = 0; i < ends.size(); i += stride) marks->Ends.push_back(ends[i]);
  marked.RunEnds.SetMarks(marks);
  ASSERT_NE(marked.RunEnds.Marks(), nullptr);
  const int64_t last = ends.back();
  for (int32_t start : {0, 1, int32_t(stride) - 1, int32_t(stride), int32_t(stride) + 1, int32_t(3 * stride + 5),
                        int32_t(ends.size()) - 1, int32_t(ends.size())})
    for (int64_t t : {int64_t{-5}, int64_t{0}, int64_t{10}, ends[stride], ends[stride] + 1, ends[stride - 1] - 1,
                      ends[2 * stride + 1], last / 2, last - 1, last, last + 1})
      EXPECT_EQ(marked.FindRun(start, t), plain.FindRun(start, t)) << "start " << start << " time " << t;
  // Marks for other ends do not attach; a change drops them.
  marked.RunEnds.SetMarks(std::make_shared<TRunMarks>());
  // Marks that do not match the current ends are refused, so Marks() stays null.
  EXPECT_EQ(marked.RunEnds.Marks(), nullptr);
  marked.RunEnds.SetMarks(marks);
  marked.RunEnds.Mutable()[0] = 11;
  // Writing through Mutable() drops marks that were already attached.
  EXPECT_EQ(marked.RunEnds.Marks(), nullptr);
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
  // The zero-length run reports 20 as both its start and its end, not the previous end plus one.
  // Indices outside 0..3 return false.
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
  // Default names number the trace by its position in the list, so the third trace would be Bus3
  // whether or not it is a bus.
  EXPECT_EQ(list.DataList.NextBusName(), "Bus3");
  EXPECT_EQ(a->Data->Channel, 0);
  EXPECT_EQ(b->Data->Channel, 1);
  EXPECT_EQ(b->Data->DisplayName(), "Signal2 (Ch1)");
  b->Data->Channel = 3;
  EXPECT_EQ(list.DataList.FreeChannel(), 1);
  list.AddSignal()->Data->Channel = 1;  // channels 0, 1, 3 taken
  EXPECT_EQ(list.DataList.FreeChannel(), 2);
  for (int i = 0; i < 13; ++i) list.AddSignal();
  // Channels 0..15 are now all taken, so the next free number is 16, and a new signal still gets
  // it.
  EXPECT_EQ(list.DataList.FreeChannel(), 16);
  auto* extra = list.AddSignal();
  EXPECT_EQ(extra->Data->Channel, 16);
  extra->Data->Channel = -1;
  // With channel -1 the display name carries no channel suffix.
  EXPECT_EQ(extra->Data->DisplayName(), extra->Data->Name);
}

}  // namespace
