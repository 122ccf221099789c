/*
 * Checks LayoutRuler on a ruler as wide as the time base's client area, with text measured at 6
 * pixels a character. The tests compare major and minor tick columns, label texts and their X, and
 * the unit text and its X. The windows cover a narrow ruler, spans down to 1 ps and up to hours, a
 * shifted time origin, a start before zero and an empty span.
 */
#include "view/Ruler.h"

#include <gtest/gtest.h>

namespace {

// Six pixels a character.
int Width6(const std::string& S) { return 6 * static_cast<int>(S.size()); }

struct TLabels {
  std::vector<std::string> Texts;
  std::vector<int> Xs;
};

TLabels LabelsOf(const TRulerLayout& R) {
  TLabels l;
  for (const auto& x : R.Labels) {
    l.Texts.push_back(x.Text);
    l.Xs.push_back(x.X);
  }
  return l;
}

TRulerLayout Layout(int64_t Start, int64_t Span, int64_t Origin, int Width) {
  TTimeBase tb;
  tb.ViewStart = Start;
  tb.ViewSpan = Span;
  tb.TimeOrigin = Origin;
  tb.ClientWidth = Width;
  return LayoutRuler(tb, 0, 1, Width, Width6);
}

}  // namespace

// 10 us over 1000 pixels is 10 ns a pixel, so 1 us steps fall every 100 pixels, with minor ticks
// halfway at 50, 150 and so on.
TEST(Ruler, TenMicrosecondsFromZeroStepsByOneMicrosecond) {
  const TRulerLayout r = Layout(0, 10'000'000, 0, 1000);
  EXPECT_EQ(r.MajorTicks, (std::vector<int>{0, 100, 200, 300, 400, 500, 600, 700, 800, 900}));
  EXPECT_EQ(r.MinorTicks, (std::vector<int>{50, 150, 250, 350, 450, 550, 650, 750, 850, 950}));
  // "0" would reach left of the band; the others are centred on their ticks.
  const TLabels l = LabelsOf(r);
  EXPECT_EQ(l.Texts, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
  // "1" is 6 pixels wide, so centring puts it at 100 - 3.
  EXPECT_EQ(l.Xs.front(), 100 - 3);  // "1" centred on its tick
  EXPECT_EQ(r.Unit, "us");
  // "us" is 12 pixels wide, and it ends 3 pixels short of the right edge.
  EXPECT_EQ(r.UnitX, 1000 - 3 - 12);
}

// At 100 pixels the major ticks are 10 pixels apart, and the labels thin out to "2", "4" and "6".
TEST(Ruler, NarrowRulerSkipsLabelsThatWouldOverlapButKeepsEveryTick) {
  const TRulerLayout r = Layout(0, 10'000'000, 0, 100);
  EXPECT_EQ(r.MajorTicks.size(), 10u);
  EXPECT_EQ(LabelsOf(r).Texts, (std::vector<std::string>{"2", "4", "6"}));
}

// With the origin at 2.5 us, ticks sit at 250 ± 100k pixels, so labels count from the origin and
// the first drawn is "-2".
TEST(Ruler, WindowsOfItsEdgeCases) {
  struct Case {
    const char* Name;
    int64_t Start, Span, Origin;
    int Width;
    std::vector<int> Major;
    std::string FirstLabel;  // of the labels drawn
    std::string Unit;
  } cases[] = {
      {"below 10 ps: 1 ps steps", 0, 7, 0, 700, {0, 100, 200, 300, 400, 500, 600}, "1", "ps"},
      {"1 ps", 5, 1, 0, 1600, {0}, "", "ps"},
      {"origin inside the window", 0, 10'000'000, 2'500'000, 1000,
       {50, 150, 250, 350, 450, 550, 650, 750, 850, 950}, "-2", "us"},
      {"ten hours", 0, 36'000'000'000'000'000, 0, 1000,
       {0, 100, 200, 300, 400, 500, 600, 700, 800, 900}, "3600", "s"},
      {"zoomed out left of the capture", -5'000'000, 10'000'000, 0, 1000,
       {0, 100, 200, 300, 400, 500, 600, 700, 800, 900}, "-4", "us"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRulerLayout r = Layout(c.Start, c.Span, c.Origin, c.Width);
    EXPECT_EQ(r.MajorTicks, c.Major);
    EXPECT_EQ(r.Unit, c.Unit);
    const TLabels l = LabelsOf(r);
    EXPECT_EQ(l.Texts.empty() ? "" : l.Texts.front(), c.FirstLabel);
    // In each window the minor ticks never outnumber the major ones.
    EXPECT_LE(r.MinorTicks.size(), r.MajorTicks.size());
  }
}

TEST(Ruler, EmptyWindowDrawsNothing) {
  const TRulerLayout r = Layout(0, 0, 0, 1000);
  EXPECT_TRUE(r.MajorTicks.empty());
  EXPECT_TRUE(r.Labels.empty());
}
