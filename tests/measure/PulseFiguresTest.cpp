/*
 * Checks pulse and bus-item measurements against brute-force references. Random run lists are
 * expanded to one level per picosecond instant, the figures are recomputed by walking those
 * instants, and every field that PulseAt or BusItemAt returns must match at each instant in and
 * around the capture. Runs alternate in level, starting low at run 0, so run k is high when k is
 * odd. Fixed cases then pin the texts for frequencies, pulses and bus items, including the shift
 * by an origin and the empty text when there is nothing at the instant.
 */
#include <gtest/gtest.h>

#include <random>

#include "measure/PulseFigures.h"
#include "measure/RandomRuns.h"
#include "model/WaveFormList.h"

namespace {

// The level of every instant, written out from the runs.
std::vector<int> Levels(const std::vector<int64_t>& Ends) {
  // Run k fills every instant up to Ends[k] with k % 2; for example, Ends {2, 4} gives 0 0 0 1 1.
  std::vector<int> levels;
  for (size_t k = 0; k < Ends.size(); ++k)
    while (static_cast<int64_t>(levels.size()) <= Ends[k]) levels.push_back(static_cast<int>(k % 2));
  return levels;
}

// The figures worked out from the instants alone.
TPulseFigures BrutePulse(const std::vector<int>& L, int64_t Time) {
  TPulseFigures f;
  const int64_t n = static_cast<int64_t>(L.size());
  // Outside the expanded instants the figures stay default-constructed, which the comparison
  // expects PulseAt to match.
  if (Time < 0 || Time >= n) return f;
  const int level = L[Time];
  // Widen [a, b] to the maximal stretch of Time's level.
  int64_t a = Time, b = Time;
  while (a > 0 && L[a - 1] == level) --a;
  while (b + 1 < n && L[b + 1] == level) ++b;
  f.Valid = true;
  f.High = level == 1;
  f.Start = a;
  f.End = b;
  f.Width = b - a + 1;
  // The period runs from this pulse's start to the start of the next pulse of the same level. For
  // levels 1 1 0 0 0 1 at Time 0: a=0, b=1, next=5, so the period is 5 and the duty is 2/5.
  int64_t next = b + 1;
  while (next < n && L[next] != level) ++next;
  // With no later pulse of the same level, Period, FrequencyHz and DutyCycle keep their defaults.
  if (next < n) {
    f.Period = next - a;
    // Times are in picoseconds, so 1e12 / period gives hertz; a 2,500,000 ps period gives 400 kHz.
    f.FrequencyHz = 1e12 / static_cast<double>(f.Period);
    int64_t high = 0;
    for (int64_t t = a; t < next; ++t) high += L[t];
    f.DutyCycle = static_cast<double>(high) / static_cast<double>(f.Period);
  }
  return f;
}

// Both sides compute the doubles with the same formula, so EXPECT_DOUBLE_EQ's few-ULP tolerance is
// enough.
void ExpectSame(const TPulseFigures& Got, const TPulseFigures& Want, const std::string& Where) {
  EXPECT_EQ(Got.Valid, Want.Valid) << Where;
  EXPECT_EQ(Got.High, Want.High) << Where;
  EXPECT_EQ(Got.Start, Want.Start) << Where;
  EXPECT_EQ(Got.End, Want.End) << Where;
  EXPECT_EQ(Got.Width, Want.Width) << Where;
  EXPECT_EQ(Got.Period, Want.Period) << Where;
  EXPECT_DOUBLE_EQ(Got.FrequencyHz, Want.FrequencyHz) << Where;
  EXPECT_DOUBLE_EQ(Got.DutyCycle, Want.DutyCycle) << Where;
}

TEST(PulseFigures, PulseAtMatchesTheInstantsOfRandomSignals) {
  std::mt19937 rng(11);
  for (int doc = 0; doc < 300; ++doc) {
    // Mostly busy lines, but also lines that never change (one run) and empty stores.
    const int runs = doc < 10 ? doc % 2 : static_cast<int>(rng() % 14);
    TWaveFormData d;
    const auto ends = RandomEnds(rng, runs);
    d.RunEnds = ends;
    const auto levels = Levels(ends);
    // With no runs, last is -1, so the loop still probes -3..2.
    const int64_t last = ends.empty() ? -1 : ends.back();
    // Every instant of the capture, and a few on either side of it.
    for (int64_t t = -3; t <= last + 3; ++t)
      ExpectSame(PulseAt(d, t), BrutePulse(levels, t), "doc " + std::to_string(doc) + " t " + std::to_string(t));
  }
}

TEST(PulseFigures, FarOutsideTheCaptureThereIsNoPulse) {
  TWaveFormData d;
  d.RunEnds = {9, 19};
  // Runs cover 0..19. The int64 extremes and the instants just outside must all give an invalid
  // pulse.
  for (int64_t t : {INT64_MIN, int64_t{-1}, int64_t{20}, INT64_MAX}) EXPECT_FALSE(PulseAt(d, t).Valid) << t;
}

// A bus's items from its runs, scanned from run 0.
TBusItemFigures BruteItem(const std::vector<int64_t>& Ends, const std::vector<uint32_t>& Values, int64_t Time) {
  TBusItemFigures f;
  int64_t start = 0;
  for (size_t k = 0; k < Ends.size(); start = Ends[k] + 1, ++k) {
    if (Time < start || Time > Ends[k]) continue;
    // An idle run yields no item, and the scan stops there.
    if (Values[k] == kIdle) return f;
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    // Digits are prepended from the low nibble, with no leading zeros. The hex.empty() test makes
    // 0 print as "0", and 0x3F prints as "3F".
    for (uint32_t v = Values[k]; hex.empty() || v; v >>= 4) hex.insert(hex.begin(), digits[v & 15]);
    f.Valid = true;
    f.Text = hex + "h";
    f.Start = start;
    f.End = Ends[k];
    f.Duration = Ends[k] - start + 1;
  }
  return f;
}

TEST(PulseFigures, BusItemAtMatchesAScanOfRandomBuses) {
  std::mt19937 rng(12);
  // The one bus trace is reused, and its runs and values are replaced for each document.
  TWaveFormList list;
  TWaveForm* bus = list.AddBusTrace();
  for (int doc = 0; doc < 200; ++doc) {
    const int runs = static_cast<int>(rng() % 12);
    const auto ends = RandomEnds(rng, runs);
    // Few codes, so equal neighbours and idle stretches come up often.
    std::vector<uint32_t> values;
    // Codes 0x3E..0x40 render as "3Eh", "3Fh" and "40h".
    for (int k = 0; k < runs; ++k) values.push_back(rng() % 4 == 0 ? kIdle : 0x3E + rng() % 3);
    bus->Data->RunEnds = ends;
    bus->Data->BusValues.assign(values.begin(), values.end());
    const int64_t last = ends.empty() ? -1 : ends.back();
    for (int64_t t = -2; t <= last + 2; ++t) {
      const TBusItemFigures got = BusItemAt(*bus, t);
      const TBusItemFigures want = BruteItem(ends, values, t);
      const std::string where = "doc " + std::to_string(doc) + " t " + std::to_string(t);
      EXPECT_EQ(got.Valid, want.Valid) << where;
      EXPECT_EQ(got.Text, want.Text) << where;
      EXPECT_EQ(got.Start, want.Start) << where;
      EXPECT_EQ(got.End, want.End) << where;
      EXPECT_EQ(got.Duration, want.Duration) << where;
    }
  }
}

TEST(PulseFigures, FrequencyTexts) {
  const struct {
    double Hz;
    const char* Text;
  } cases[] = {
      {400e3, "400kHz"},      {1.5e6, "1.5MHz"},  {1e12 / 3e6, "333.333kHz"}, {999'999.6, "1MHz"},
      {2.5e9, "2.5GHz"},      {1e12, "1000GHz"}, {50, "50Hz"},               {0.5, "0.5Hz"},
      {999.9999, "1kHz"},     {1e-5, "1e-05Hz"},  {0, ""},                    {-3, ""},
  };
  // Per the table, a value that rounds up to 1000 of a unit moves to the next unit (999,999.6 Hz
  // gives "1MHz"), GHz is the largest unit, and zero or negative frequencies give empty text.
  for (const auto& c : cases) EXPECT_EQ(FrequencyText(c.Hz), c.Text) << c.Hz;
}

TEST(PulseFigures, PulseTexts) {
  // Low 1us, high 1.25us, low 1.25us, high 1.5us, low 1us to the end.
  TWaveFormData d;
  // In picoseconds, each end is the last instant of its run. At time 0 the low pulse is 0..999,999
  // and the next low starts at 2,250,000, so the period is 2.25 us, 1.25 us of which is high:
  // 55.6%. The Origin case prints 1,000,000 − 1,500,000 = −500 ns, and 6,000,000 lies past the
  // data.
  d.RunEnds = {999'999, 2'249'999, 3'499'999, 4'999'999, 5'999'999};
  const struct {
    int64_t Time, Origin;
    const char* Text;
  } cases[] = {
      {1'500'000, 0, "High 1.250000us at 1.000000us, period 2.500000us, 400kHz, duty 50.0%"},
      {2'250'000, 0, "Low 1.250000us at 2.250000us, period 2.750000us, 363.636kHz, duty 54.5%"},
      {0, 0, "Low 1.000000us at 0ps, period 2.250000us, 444.444kHz, duty 55.6%"},
      {4'000'000, 0, "High 1.500000us at 3.500000us, no period"},  // no high run follows
      {5'999'999, 0, "Low 1.000000us at 5.000000us, no period"},
      {1'000'000, 1'500'000, "High 1.250000us at -500.000ns, period 2.500000us, 400kHz, duty 50.0%"},
      {6'000'000, 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PulseText(PulseAt(d, c.Time), c.Origin), c.Text) << c.Time;
}

TEST(PulseFigures, BusItemTexts) {
  TWaveFormList list;
  TWaveForm* bus = list.AddBusTrace();
  // Idle, 0x50, 0x0A, idle. The texts show each run's end as the instant after its last one, so
  // 1,200,000..3,399,999 reads "1.200000us .. 3.400000us"; 0x0A prints as "Ah"; and an origin of
  // 1.2 us shifts both ends.
  bus->Data->RunEnds = {1'199'999, 3'399'999, 3'409'999, 3'500'000};
  bus->Data->BusValues = {kIdle, 0x50, 0x0A, kIdle};
  const struct {
    int64_t Time, Origin;
    const char* Text;
  } cases[] = {
      {2'000'000, 0, "50h: 1.200000us .. 3.400000us (2.200000us)"},
      {3'400'000, 1'200'000, "Ah: 2.200000us .. 2.210000us (10.000ns)"},
      {0, 0, ""},          // idle
      {3'500'001, 0, ""},  // after the capture
  };
  for (const auto& c : cases) EXPECT_EQ(BusItemText(BusItemAt(*bus, c.Time), c.Origin), c.Text) << c.Time;
}

}  // namespace
