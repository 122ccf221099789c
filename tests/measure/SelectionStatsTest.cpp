/*
 * Checks TraceStatistics on signals and buses, and SelectionStatistics and StatisticsText over a
 * trace list. Signal figures are compared with a brute-force count over per-instant levels for
 * spans that may start or end anywhere, lie outside the capture or be reversed. Bus figures are
 * compared with a scan counting the non-idle runs that overlap the span and their distinct codes.
 * Further tests cover a bus whose values come from a decoder over two signals, the collection of
 * selected traces in list order, and the tab-separated table text.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "measure/SelectionStats.h"
#include "measure/PulseFigures.h"
#include "measure/RandomRuns.h"
#include "model/WaveFormList.h"
#include "protocols/Protocol.h"
#include "protocols/ProtocolList.h"

namespace {

// A span around the capture [0, Last]: it may start or end inside a run, on a
// run's edge, before 0 or after Last, and sometimes ends before it starts.
std::pair<int64_t, int64_t> RandomSpan(std::mt19937& Rng, int64_t Last) {
  // start falls in [-3, Last + 4] and end in [start − 2, start + Last + 5], so reversed spans
  // occur.
  const int64_t range = Last + 8;
  const int64_t start = -3 + static_cast<int64_t>(Rng() % static_cast<uint64_t>(range));
  const int64_t end = start - 2 + static_cast<int64_t>(Rng() % static_cast<uint64_t>(range));
  return {start, end};
}

// Signal figures worked out from the level of every instant.
TTraceStats BruteSignal(const std::vector<int64_t>& Ends, int64_t Start, int64_t End) {
  TTraceStats s;
  std::vector<int> L;
  for (size_t k = 0; k < Ends.size(); ++k)
    while (static_cast<int64_t>(L.size()) <= Ends[k]) L.push_back(static_cast<int>(k % 2));
  const int64_t n = static_cast<int64_t>(L.size());
  std::vector<int64_t> rises;
  // An edge counts at instant t when t lies in (Start, End] and has data, so a change at Start
  // itself is not counted.
  for (int64_t t = std::max<int64_t>(Start + 1, 1); t <= End && t < n; ++t) {
    if (L[t] == L[t - 1]) continue;
    if (L[t]) {
      ++s.Rising;
      rises.push_back(t);
    } else {
      ++s.Falling;
    }
  }
  // The mean frequency is the rise count minus one, divided by the time from the first rise to the
  // last. Rises at 1, 2, 3 and 4 us give 3 × 1e12 / 3e6 = 1 MHz.
  if (rises.size() >= 2)
    s.MeanFrequencyHz = static_cast<double>(rises.size() - 1) * 1e12 / static_cast<double>(rises.back() - rises.front());
  // Stretches of one level with a change on both sides, wholly within the span.
  int64_t sums[2] = {0, 0};
  for (int64_t a = 0; a < n;) {
    int64_t b = a;
    while (b + 1 < n && L[b + 1] == L[a]) ++b;
    // A pulse needs a change on both sides (a > 0, b + 1 < n) and must lie wholly in the span, so
    // a reversed span has none. The clock in SelectionStatsList gives three high and three low
    // pulses: the first low and the last high lack a change on one side.
    if (a > 0 && b + 1 < n && a >= Start && b <= End) {
      TWidthStats& w = L[a] ? s.High : s.Low;
      const int64_t width = b - a + 1;
      // The first pulse of each level seeds Min and Max.
      w.Min = w.Count ? std::min(w.Min, width) : width;
      w.Max = w.Count ? std::max(w.Max, width) : width;
      ++w.Count;
      sums[L[a]] += width;
      ++s.Pulses;
    }
    a = b + 1;
  }
  if (s.Low.Count) s.Low.Mean = static_cast<double>(sums[0]) / static_cast<double>(s.Low.Count);
  if (s.High.Count) s.High.Mean = static_cast<double>(sums[1]) / static_cast<double>(s.High.Count);
  return s;
}

TEST(SelectionStats, SignalFiguresMatchTheInstantsOfRandomSpans) {
  std::mt19937 rng(21);
  TWaveFormList list;
  TWaveForm* signal = list.AddSignal();
  for (int doc = 0; doc < 300; ++doc) {
    const int runs = doc < 10 ? doc % 2 : static_cast<int>(rng() % 16);
    const auto ends = RandomEnds(rng, runs);
    signal->Data->RunEnds = ends;
    const int64_t last = ends.empty() ? -1 : ends.back();
    // The whole capture, a wider span, a reversed span and a span wholly after the data.
    std::vector<std::pair<int64_t, int64_t>> spans = {{0, last}, {-5, last + 5}, {3, 2}, {last + 1, last + 9}};
    for (int i = 0; i < 40; ++i) spans.push_back(RandomSpan(rng, last));
    for (const auto& [start, end] : spans) {
      const std::string where = "doc " + std::to_string(doc) + " [" + std::to_string(start) + ", " + std::to_string(end) + "]";
      const TTraceStats got = TraceStatistics(*signal, start, end);
      const TTraceStats want = BruteSignal(ends, start, end);
      EXPECT_FALSE(got.IsBus);
      EXPECT_EQ(got.Start, start) << where;
      EXPECT_EQ(got.End, end) << where;
      EXPECT_EQ(got.Rising, want.Rising) << where;
      EXPECT_EQ(got.Falling, want.Falling) << where;
      EXPECT_EQ(got.Pulses, want.Pulses) << where;
      for (const auto& [g, w] : {std::pair{&got.High, &want.High}, std::pair{&got.Low, &want.Low}}) {
        EXPECT_EQ(g->Count, w->Count) << where;
        EXPECT_EQ(g->Min, w->Min) << where;
        EXPECT_EQ(g->Max, w->Max) << where;
        EXPECT_DOUBLE_EQ(g->Mean, w->Mean) << where;
      }
      EXPECT_DOUBLE_EQ(got.MeanFrequencyHz, want.MeanFrequencyHz) << where;
      // A signal has no bus items.
      EXPECT_EQ(got.Items, 0) << where;
    }
  }
}

TEST(SelectionStats, BusFiguresMatchAScanOfRandomSpans) {
  std::mt19937 rng(22);
  TWaveFormList list;
  TWaveForm* bus = list.AddBusTrace();
  for (int doc = 0; doc < 300; ++doc) {
    const int runs = static_cast<int>(rng() % 14);
    const auto ends = RandomEnds(rng, runs);
    // Few codes: equal neighbours, repeats further on and idle stretches.
    std::vector<uint32_t> values;
    // Codes 0..2 or idle.
    for (int k = 0; k < runs; ++k) values.push_back(rng() % 4 == 0 ? kIdle : rng() % 3);
    bus->Data->RunEnds = ends;
    bus->Data->BusValues.assign(values.begin(), values.end());
    const int64_t last = ends.empty() ? -1 : ends.back();
    std::vector<std::pair<int64_t, int64_t>> spans = {{0, last}, {3, 2}, {last + 1, last + 9}};
    for (int i = 0; i < 40; ++i) spans.push_back(RandomSpan(rng, last));
    for (const auto& [start, end] : spans) {
      int64_t items = 0;
      std::set<uint32_t> distinct;
      for (int k = 0; k < runs; ++k) {
        const int64_t from = k ? ends[k - 1] + 1 : 0;
        // A run counts if it is not idle and overlaps the span at all, even partly; a reversed
        // span counts nothing.
        if (values[k] == kIdle || from > end || ends[k] < start || end < start) continue;
        ++items;
        distinct.insert(values[k]);
      }
      const std::string where = "doc " + std::to_string(doc) + " [" + std::to_string(start) + ", " + std::to_string(end) + "]";
      const TTraceStats got = TraceStatistics(*bus, start, end);
      EXPECT_TRUE(got.IsBus);
      EXPECT_EQ(got.Items, items) << where;
      EXPECT_EQ(got.DistinctValues, static_cast<int64_t>(distinct.size())) << where;
      // A bus gets no edge or pulse figures.
      EXPECT_EQ(got.Rising + got.Falling + got.Pulses, 0) << where;
    }
  }
}

TEST(SelectionStats, ManyDistinctCodes) {
  // Enough codes to make the set grow several times, each seen twice.
  TWaveFormList list;
  TWaveForm* bus = list.AddBusTrace();
  std::vector<int64_t> ends;
  std::vector<uint32_t> values;
  for (uint32_t i = 0; i < 20'000; ++i) {
    ends.push_back(i);
    // The multiplier is odd, so multiplying modulo 2^32 maps the 10,000 values of i % 10,000 to
    // 10,000 distinct codes. Runs i and i + 10,000 share a code.
    values.push_back((i % 10'000) * 2'654'435'761u);
  }
  bus->Data->RunEnds = ends;
  bus->Data->BusValues.assign(values.begin(), values.end());
  const TTraceStats s = TraceStatistics(*bus, 0, 19'999);
  EXPECT_EQ(s.Items, 20'000);
  EXPECT_EQ(s.DistinctValues, 10'000);
}

TEST(SelectionStats, ABusIsDecodedBeforeItIsCounted) {
  TWaveFormList list;
  TWaveForm* a = list.AddSignal();
  a->Data->RunEnds = {9, 19, 29};
  TWaveForm* b = list.AddSignal();
  b->Data->RunEnds = {14, 29};
  TWaveForm* bus = list.AddBusTrace();
  // With a as bit 0 and b as bit 1, the bus reads 0, 1, 3 and 2 over the runs, as the comment
  // below states.
  bus->Data->Sources = {a, b};
  TProtocol* parallel = nullptr;
  // The lookup reports success and fills parallel.
  ASSERT_TRUE(ProtocolRegistry().FindByName("para_1", parallel));
  bus->Decoder = parallel->CreateForBus(bus);
  // Marking the sources changed makes the statistics work on decoded values. Span 12..29 overlaps
  // the runs holding 1, 3 and 2, giving three items and three distinct values.
  bus->Data->SourcesChanged = true;
  // 0 until 10, 1 until 15, 3 until 20, then 2.
  const TTraceStats s = TraceStatistics(*bus, 12, 29);
  EXPECT_EQ(s.Items, 3);
  EXPECT_EQ(s.DistinctValues, 3);
  // The run holding 3 is 15..19, shown with its end as the next instant.
  EXPECT_EQ(BusItemText(BusItemAt(*bus, 17), 0), "3h: 15ps .. 20ps (5ps)");
}

class SelectionStatsList : public ::testing::Test {
protected:
  TWaveFormList List;
  TWaveForm* Clock = nullptr;
  TWaveForm* Quiet = nullptr;
  TWaveForm* Bus = nullptr;

  // Clock rises at 1, 2, 3 and 4 us and falls at 1.4, 2.4 and 3.4 us; its data ends at 4.4 us
  // without a final fall. The bus holds idle, 0x41, 0x41, idle and 0x42.
  void SetUp() override {
    // A 1MHz clock, 400ns high, from 1us to 4.4us.
    Clock = List.AddSignal();
    Clock->Data->Name = "CLK";
    Clock->Data->RunEnds = {999'999, 1'399'999, 1'999'999, 2'399'999, 2'999'999, 3'399'999, 3'999'999, 4'399'999};
    Quiet = List.AddSignal();
    Quiet->Data->Name = "EN";
    Quiet->Data->RunEnds = {4'399'999};
    Bus = List.AddBusTrace();
    Bus->Data->Name = "DATA";
    Bus->Data->RunEnds = {499'999, 999'999, 1'499'999, 1'999'999, 4'399'999};
    Bus->Data->BusValues = {kIdle, 0x41, 0x41, kIdle, 0x42};
  }
};

TEST_F(SelectionStatsList, EverySelectedTraceOverItsOwnSpanInListOrder) {
  // With nothing selected, there are no rows.
  EXPECT_TRUE(SelectionStatistics(List).empty());
  // Each trace keeps its own span. Rows follow list order, not the order of selection.
  Bus->SetSelection(true, 1'200'000, 2'500'000);
  Clock->SetSelection(true, 0, 4'399'999);
  const auto stats = SelectionStatistics(List);
  ASSERT_EQ(stats.size(), 2u);
  EXPECT_EQ(stats[0].Name, "CLK (Ch0)");  // as the names column shows it
  EXPECT_EQ(stats[0].Start, 0);
  EXPECT_EQ(stats[0].Rising, 4);
  EXPECT_EQ(stats[0].Falling, 3);
  EXPECT_EQ(stats[1].Name, "DATA");
  EXPECT_EQ(stats[1].Start, 1'200'000);
  // 1.2..2.5 us overlaps the 0x41 run ending at 1.5 us and the 0x42 run from 2.0 us: two items
  // with two codes.
  EXPECT_EQ(stats[1].Items, 2);
  EXPECT_EQ(stats[1].DistinctValues, 2);
}

TEST_F(SelectionStatsList, Text) {
  const std::vector<TTraceStats> stats = {
      TraceStatistics(*Clock, 0, 4'399'999),
      TraceStatistics(*Quiet, 0, 4'399'999),
      TraceStatistics(*Bus, 0, 1'800'000),
  };
  // Cells that do not apply to a trace's kind are empty, as are EN's widths and frequency, since
  // it never changes. End shows the span's last instant itself, and the bus up to 1.8 us sees two
  // runs of 0x41, giving one distinct value.
  EXPECT_EQ(StatisticsText(stats),
            "Trace\tStart\tEnd\tRising edges\tFalling edges\tPulses\tHigh min\tHigh mean\tHigh max\t"
            "Low min\tLow mean\tLow max\tMean frequency\tItems\tDistinct values\n"
            "CLK (Ch0)\t0ps\t4.399999us\t4\t3\t6\t400.000ns\t400.000ns\t400.000ns\t600.000ns\t600.000ns\t600.000ns\t1MHz\t\t\n"
            "EN (Ch1)\t0ps\t4.399999us\t0\t0\t0\t\t\t\t\t\t\t\t\t\n"
            "DATA\t0ps\t1.800000us\t\t\t\t\t\t\t\t\t\t\t2\t1\n");
  // An empty list gives only the header row.
  EXPECT_EQ(StatisticsText({}),
            "Trace\tStart\tEnd\tRising edges\tFalling edges\tPulses\tHigh min\tHigh mean\tHigh max\t"
            "Low min\tLow mean\tLow max\tMean frequency\tItems\tDistinct values\n");
}

}  // namespace
