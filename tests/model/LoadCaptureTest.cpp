/*
 * Checks how TWaveFormList::LoadCapture turns a packed capture buffer into run ends on one trace
 * per channel. ModeA builds buffers of stamped records, and ReferenceConvert replays the same
 * records one at a time through AddSample. Together they let the randomized test compare the fast
 * path against the rule written out step by step. The other cases pin down the record formats,
 * trailing partial records, a stamp that goes backwards, traces that already exist, and how times
 * are rounded.
 */
#include <gtest/gtest.h>

#include <random>

#include "base/LittleEndian.h"
#include "model/WaveFormList.h"

namespace {

struct TRecord {
  uint32_t Stamp;
  uint32_t Data;
};

// Each record is written as its 4-byte stamp followed by the data cut to 2 bytes when wide, or 1
// byte otherwise. For example, the narrow record {10, 8} takes 5 bytes. The tests pass format 0
// for narrow buffers and format 1 for wide ones.
std::vector<uint8_t> ModeA(const std::vector<TRecord>& records, bool wide) {
  TByteWriter w;
  for (auto r : records) {
    w.Put<uint32_t>(r.Stamp);
    if (wide)
      w.Put<uint16_t>(static_cast<uint16_t>(r.Data));
    else
      w.Put<uint8_t>(static_cast<uint8_t>(r.Data));
  }
  return w.Bytes;
}

// The conversion as described record by record: every trace gets AddSample
// with the previous record's data at each stamp.
void ReferenceConvert(TWaveFormList& list, const std::vector<TRecord>& records, double rate) {
  for (int i = 0; i < list.Count(); ++i)
    if (list[i]->Data->Channel >= 0 && list[i]->Data->Channel <= 15) list[i]->Data->RunEnds.clear();
  uint32_t previous = 0;
  for (auto r : records) {
    // The stamp times 1e6 / rate gives picoseconds, so rate 100 gives 10000 per stamp and rate
    // 1000000 gives 1. Rounding uses the current mode, which is half-to-even by default, as
    // TimesRoundHalfToEven expects.
    const auto t = static_cast<int64_t>(std::nearbyint((1.0L / rate) * 1000000.0L * r.Stamp));
    for (int i = 0; i < list.Count(); ++i) {
      const int c = list[i]->Data->Channel;
      // The level held up to this stamp comes from the previous record's data. Traces whose
      // channel is outside 0..15 get mask 0, so they stay low but their last run still grows to
      // this time.
      list[i]->Data->AddSample(previous, c >= 0 && c <= 15 ? 1u << c : 0u, t);
    }
    // Because data applies one record late, the first record always contributes data 0, and the
    // last record's data is never shown.
    previous = r.Data;
  }
}

// At stamp 10 the previous data is 0, so channel 3 is low up to 10. At 25 the bit-3 data closes a
// high run, giving {10, 25}.
TEST(LoadCapture, FirstRecordHighHoldsFromItsStamp) {
  TWaveFormList list;
  const auto buf = ModeA({{10, 1u << 3}, {25, 0}}, false);
  EXPECT_EQ(list.LoadCapture(buf.data(), buf.size(), 1000000.0, 0), "");  // 1 ps per stamp
  ASSERT_EQ(list.Count(), 8);
  EXPECT_EQ(list[3]->Data->RunEnds, (std::vector<int64_t>{10, 25}));
  EXPECT_EQ(list[3]->Data->LevelCharAt(10), '0');
  EXPECT_EQ(list[3]->Data->LevelCharAt(11), '1');
  EXPECT_EQ(list[0]->Data->RunEnds, std::vector<int64_t>{25});
  EXPECT_EQ(list.EndTime, 25);
  EXPECT_TRUE(list[0]->Data->SourcesChanged);
}

// Channel 0 in the Mode A case goes low up to 50000, then has an empty high run at the repeated
// stamp 5, then low up to 90000. The 0x0201 data of stamp 9 is never applied, so channel 9 only
// gets {90000}. The last two bytes are a partial record and are dropped.
TEST(LoadCapture, RecordLayoutsAndPartialRecords) {
  struct Case {
    int Format;
    std::vector<uint8_t> Buffer;
    int Traces;
    std::vector<int64_t> Channel0;
    std::vector<int64_t> Channel9;
    int64_t EndTime;
  } cases[] = {
      // Mode B x 8 at 100 MHz: 10 ns per byte.
      {2, {0, 1, 1, 0}, 8, {10000, 30000}, {}, 30000},
      // Mode B x16: odd size, the last byte is ignored.
      {3, {0x00, 0x02, 0x01, 0x00, 0xFF}, 16, {10000}, {0, 10000}, 10000},
      // Mode A x16 with equal stamps in a row, then a partial record.
      {1, {5, 0, 0, 0, 1, 0, 5, 0, 0, 0, 0, 0, 9, 0, 0, 0, 1, 2, 7, 7}, 16, {50000, 50000, 90000}, {90000}, 90000},
  };
  for (const auto& c : cases) {
    TWaveFormList list;
    EXPECT_EQ(list.LoadCapture(c.Buffer.data(), c.Buffer.size(), 100.0, c.Format), "") << c.Format;
    ASSERT_EQ(list.Count(), c.Traces) << c.Format;
    EXPECT_EQ(list[0]->Data->RunEnds, c.Channel0) << c.Format;
    if (c.Traces > 9) {
      EXPECT_EQ(list[9]->Data->RunEnds, c.Channel9) << c.Format;
    }
    EXPECT_EQ(list.EndTime, c.EndTime) << c.Format;
  }
}

// The fourth record's stamp 2 comes after stamp 3, so conversion stops with a message. The runs 1,
// 2 and 3 built before that point stay, and EndTime stops at 3.
TEST(LoadCapture, BackwardStampStopsAndKeepsRuns) {
  TWaveFormList list;
  const auto buf = ModeA({{1, 1}, {2, 0}, {3, 1}, {2, 0}, {9, 1}}, false);
  EXPECT_EQ(list.LoadCapture(buf.data(), buf.size(), 1000000.0, 0), "Conversion ERROR1\r20");
  EXPECT_EQ(list[0]->Data->RunEnds, (std::vector<int64_t>{1, 2, 3}));
  EXPECT_EQ(list.EndTime, 3);
}

TEST(LoadCapture, KeepsExistingTracesAndReusesTheirChannels) {
  TWaveFormList list;
  auto* named = list.AddSignal();
  named->Data->Channel = 5;
  named->Data->RunEnds = {1, 2, 3};
  auto* bus = list.AddBusTrace();
  bus->Data->RunEnds = {4};
  // Channel 5 is low up to stamp 1 and then holds 0x20 (bit 5) up to stamp 4. This replaces the
  // signal's earlier runs {1, 2, 3} with {1, 4}, while the bus trace takes no channel.
  const auto buf = ModeA({{1, 0x20}, {4, 0}}, false);
  EXPECT_EQ(list.LoadCapture(buf.data(), buf.size(), 1000000.0, 0), "");
  EXPECT_EQ(list.Count(), 2 + 7);  // channels 0..4, 6, 7 were added
  EXPECT_EQ(named->Data->RunEnds, (std::vector<int64_t>{1, 4}));
  // Rate 0 and the unknown format 4 must each return a non-empty message.
  EXPECT_FALSE(list.LoadCapture(buf.data(), buf.size(), 0.0, 0).empty());
  EXPECT_FALSE(list.LoadCapture(buf.data(), buf.size(), 1.0, 4).empty());
}

TEST(LoadCapture, MatchesRecordByRecordConversion) {
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    std::vector<TRecord> records;
    uint32_t stamp = 0;
    const int n = static_cast<int>(rng() % 60);
    for (int i = 0; i < n; ++i) {
      // Stamps never decrease, so the backward-stamp error path is never taken here. Data changes
      // on about one record in four.
      stamp += rng() % 3;  // equal stamps too
      const uint32_t keep = records.empty() ? 0 : records.back().Data;
      records.push_back({stamp, rng() % 4 ? keep : static_cast<uint32_t>(rng() & 0xFFFF)});
    }
    const double rate = 1 + rng() % 200;
    TWaveFormList fast, reference;
    for (auto* l : {&fast, &reference}) {
      l->AddSignal()->Data->Channel = -1;  // takes no capture data but still gets samples
      l->AddSignal()->Data->Channel = 12;
      l->AddSignal()->Data->Channel = 12;  // two traces on one channel
    }
    const auto buf = ModeA(records, true);
    ASSERT_EQ(fast.LoadCapture(buf.data(), buf.size(), rate, 1), "");
    // The per-index comparison holds only if LoadCapture appends missing channels in ascending
    // order, as this loop does, after the three existing traces.
    for (int c = 0; c < 16; ++c)
      if (!reference.HasChannel(c)) reference.AddSignal()->Data->Channel = c;
    ReferenceConvert(reference, records, rate);
    ASSERT_EQ(fast.Count(), reference.Count());
    for (int i = 0; i < fast.Count(); ++i)
      ASSERT_EQ(fast[i]->Data->RunEnds, reference[i]->Data->RunEnds) << round << " trace " << i;
  }
}

}  // namespace

namespace {

TEST(LoadCapture, TimesRoundHalfToEven) {
  // 400000 MHz is 2.5 ps per stamp: stamps 1, 3, 5 give 2.5, 7.5, 12.5.
  TWaveFormList list;
  // At 2.5 ps per stamp, stamps 1, 3, 5 and 6 give 2.5, 7.5, 12.5 and 15. Half-to-even rounding
  // turns these into 2, 8, 12 and 15.
  const auto buf = ModeA({{1, 1}, {3, 0}, {5, 1}, {6, 1}}, false);
  EXPECT_EQ(list.LoadCapture(buf.data(), buf.size(), 400000.0, 0), "");
  EXPECT_EQ(list[0]->Data->RunEnds, (std::vector<int64_t>{2, 8, 12, 15}));
}

}  // namespace
