#include "view/Ruler.h"

#include <cmath>

#include "view/TimeText.h"

TRulerLayout LayoutRuler(const TTimeBase& TimeBase, int Left, int LabelLeft, int LabelRight,
                         const std::function<int(const std::string&)>& TextWidth) {
  TRulerLayout out;
  const int64_t span = TimeBase.ViewSpan;
  if (span <= 0) return out;
  // 128 bits: a window of many hours far from the origin must not wrap.
  const __int128 relStart = static_cast<__int128>(TimeBase.ViewStart) - TimeBase.TimeOrigin;
  const __int128 relEnd = relStart + span;

  // Scale unit from a tenth of the window; the step is a 1-2-5 count of it.
  int64_t d1 = 0;
  std::string unit, text;
  NormEx(d1, unit, text, span / 10);
  const int unitWidth = TextWidth(unit);
  const int64_t step = RoundUpStep(span / (d1 * 10));

  __int128 k = static_cast<__int128>(std::nearbyint(static_cast<long double>(relStart) / d1 / step)) * step;
  if (k * d1 < relStart) k += step;

  int64_t d2 = 0;
  NormEx(d2, unit, text, static_cast<int64_t>((k + 10 * static_cast<__int128>(step)) * d1));
  out.Unit = unit;

  auto column = [&](__int128 Tick) {
    const __int128 t = Tick * d1 + TimeBase.TimeOrigin;
    const int64_t clamped = t > INT64_MAX ? INT64_MAX : t < INT64_MIN ? INT64_MIN : static_cast<int64_t>(t);
    return Left + TimeBase.TimeToX(clamped);
  };
  int lastRight = LabelLeft + 3;
  const int labelLimit = LabelRight - unitWidth - 3;
  int previous = 0;
  auto tick = [&](bool First) {
    const int x = column(k);
    std::string label;
    int64_t divisor = d2;
    NormEx(divisor, unit, label, static_cast<int64_t>(k * d1));
    const int w = TextWidth(label + "  ");
    if (x - w / 2 > lastRight && x + w / 2 < labelLimit) {
      // The blanks only space the labels apart; the digits sit centred on the tick.
      out.Labels.push_back({x - TextWidth(label) / 2, label});
      lastRight = x + w / 2;
    }
    if (!First || (x >= Left && x <= LabelRight)) out.MajorTicks.push_back(x);
    if (!First) out.MinorTicks.push_back((previous + x) / 2);
    previous = x;
  };

  tick(true);
  while ((k + step) * d1 < relEnd) {
    k += step;
    tick(false);
  }
  if (static_cast<long double>(relEnd) > (static_cast<long double>(k) + step / 2.0L) * d1)
    out.MinorTicks.push_back((previous + column(k + step)) / 2);

  out.UnitX = LabelRight - 3 - TextWidth(out.Unit);
  return out;
}
