/*
 * Checks time text, parsing and conversions for times counted in picoseconds: 1'000 formats as
 * "1.000ns". Norm picks a unit and keeps every picosecond digit, while NormEx reports the divisor
 * and unit and formats the quotient briefly. StrToTime and StrToFrequency accept only exact,
 * case-sensitive suffixes. They leave the output untouched on failure. TTimeBase maps times to
 * columns, truncating and clamping.
 */
#include <gtest/gtest.h>

#include <limits>

#include "base/TimeBase.h"
#include "view/TimeText.h"

namespace {

// The fraction always keeps all picosecond digits: 2'500'000 is in microseconds, so it gets six
// decimals. Whole seconds get thousands commas, and the int64 minimum still formats.
TEST(Norm, Examples) {
  struct {
    int64_t Time;
    const char* Text;
  } cases[] = {
      {0, "0ps"},
      {999, "999ps"},
      {1'000, "1.000ns"},
      {1'500, "1.500ns"},
      {-1'500, "-1.500ns"},
      {-999, "-999ps"},
      {2'500'000, "2.500000us"},
      {999'999'999'999, "999.999999999ms"},
      {1'000'000'000'000, "1.000000000000s"},
      {3'000'000'000'000, "3.000000000000s"},
      {1'234'000'000'000'000, "1,234.000000000000s"},
      {1'234'567'000'000'000'001, "1,234,567.000000000001s"},
      {std::numeric_limits<int64_t>::min(), "-9,223,372.036854775808s"},
  };
  for (auto c : cases) EXPECT_EQ(Norm(c.Time), c.Text) << c.Time;
}

// After the first call sets divisor to 10^6, the loop expects "us" for every later time and
// dividing by it. Tiny values are 10 → "0.00001" and 1 → "1E-6", with trailing zeros dropped.
TEST(NormEx, PicksUnitThenDividesByIt) {
  int64_t divisor = 0;
  std::string unit, result;
  NormEx(divisor, unit, result, 2'500'000);
  EXPECT_EQ(divisor, 1'000'000);
  EXPECT_EQ(unit, "us");
  EXPECT_EQ(result, "2.500000");
  struct {
    int64_t Time;
    const char* Text;
  } cases[] = {{0, "0"}, {3'000'000, "3"}, {1'500'000, "1.5"}, {-7'250'000, "-7.25"}, {10, "0.00001"}, {1, "1E-6"},
               {100, "0.0001"}};
  for (auto c : cases) {
    NormEx(divisor, unit, result, c.Time);
    EXPECT_EQ(result, c.Text) << c.Time;
    EXPECT_EQ(unit, "us");
  }
  // The exponent form starts at 1e15, while a 15-digit integer prints in full.
  EXPECT_EQ(FormatGeneral(1e15), "1E+15");
  EXPECT_EQ(FormatGeneral(123456789012345.0), "123456789012345");
  EXPECT_EQ(FormatGeneral(0.1), "0.1");
}

// A bare number is picoseconds. Halves round to even ("2.5 p" → 2, "3.5" → 4), "msec" is accepted
// but "sec" is not, and upper-case units, hex and overflowing values fail.
TEST(StrToTime, AcceptsAndRejects) {
  struct {
    const char* Text;
    bool Ok;
    int64_t Time;
  } cases[] = {
      {"10", true, 10},
      {"1.5 us", true, 1'500'000},
      {"1.5us", true, 1'500'000},
      {"2 msec", true, 2'000'000'000},
      {"-5 ns", true, -5'000},
      {"  7 ns  ", true, 7'000},
      {"0.0005 us", true, 500},
      {"1.5e-3 s", true, 1'500'000'000},
      {"2.5 p", true, 2},  // ties to even
      {"3.5", true, 4},
      {"4 s", true, 4'000'000'000'000},
      {"3 sec", false, 0},
      {"1 MS", false, 0},
      {"7 NS", false, 0},
      {"ns", false, 0},
      {"", false, 0},
      {"1.2.3 ns", false, 0},
      {"0x10", false, 0},
      {"99999999999 s", false, 0},
  };
  for (auto c : cases) {
    // The -42 sentinel shows that a failed parse leaves t unchanged.
    int64_t t = -42;
    EXPECT_EQ(StrToTime(c.Text, t), c.Ok) << c.Text;
    EXPECT_EQ(t, c.Ok ? c.Time : -42) << c.Text;
  }
}

// A bare number is Hz, with k, M and G prefixes only, and the case must match exactly.
TEST(StrToFrequency, AcceptsAndRejects) {
  struct {
    const char* Text;
    bool Ok;
    int64_t Hz;
  } cases[] = {{"100", true, 100},     {"1 GHz", true, 1'000'000'000}, {"2.5 MHz", true, 2'500'000},
               {"48k", true, 48'000},  {"3 kHz", true, 3'000},         {"7 Hz", true, 7},
               {"1 THz", false, 0},    {"1 mhz", false, 0},            {"1 Mhz", false, 0}};
  for (auto c : cases) {
    int64_t f = -1;
    EXPECT_EQ(StrToFrequency(c.Text, f), c.Ok) << c.Text;
    EXPECT_EQ(f, c.Ok ? c.Hz : -1) << c.Text;
  }
}

// Up to 1000 the step rounds up to the next 1, 2 or 5 times a power of ten (11 → 20, 501 → 1000).
// 0 gives 1 and 1001 comes back unchanged.
TEST(RoundUpStep, Series) {
  std::pair<int64_t, int64_t> cases[] = {{0, 1}, {1, 1}, {3, 5}, {7, 10}, {11, 20}, {501, 1000}, {1000, 1000}, {1001, 1001}};
  for (auto [n, step] : cases) EXPECT_EQ(RoundUpStep(n), step) << n;
}

// X is (t - 1'000) * 100 / 10'000, truncated and clamped to 0..100, so 1'099 gives 0 and 1'100
// gives 1. XToTime(50) is 1'000 + 50 * 100.
TEST(TimeBase, ConversionsClampAndNeverDivideByZero) {
  TTimeBase tb;
  tb.ViewStart = 1'000;
  tb.ViewSpan = 10'000;
  tb.ClientWidth = 100;
  EXPECT_EQ(tb.TimeToX(1'000), 0);
  EXPECT_EQ(tb.TimeToX(11'000), 100);
  EXPECT_EQ(tb.TimeToX(-5), 0);
  EXPECT_EQ(tb.TimeToX(1'000'000), 100);
  EXPECT_EQ(tb.TimeToX(1'099), 0);
  EXPECT_EQ(tb.TimeToX(1'100), 1);
  EXPECT_EQ(tb.XToTime(0), 1'000);
  EXPECT_EQ(tb.XToTime(50), 6'000);
  EXPECT_EQ(tb.CalcDeltaTime(3), 300);

  // Many hours across a wide view: the product does not fit 64 bits.
  tb.ViewStart = 0;
  // 18e15 * 1600 is about 2.9e19, past the int64 maximum of about 9.2e18, yet the midpoint must
  // come out as column 800.
  tb.ViewSpan = 36'000'000'000'000'000;  // 10 hours
  tb.ClientWidth = 1600;
  EXPECT_EQ(tb.TimeToX(18'000'000'000'000'000), 800);

  // A zero span must not divide: XToTime gives 0 and any later time maps to the right edge, 1600.
  tb.ViewSpan = 0;
  EXPECT_EQ(tb.XToTime(10), 0);
  EXPECT_EQ(tb.TimeToX(5), 1600);
  tb.ViewSpan = 1;
  // A zero client width puts every time at column 0 and every column delta at zero time.
  tb.ClientWidth = 0;
  EXPECT_EQ(tb.TimeToX(0), 0);
  EXPECT_EQ(tb.CalcDeltaTime(5), 0);
}

}  // namespace
