#include "base/TimeBase.h"

#include <cmath>

int64_t TTimeBase::XToTime(int X) const {
  if (ViewSpan == 0 || ClientWidth <= 0) return ViewSpan == 0 ? 0 : ViewStart;
  const long double pixelsPerPs = static_cast<long double>(ClientWidth) / static_cast<long double>(ViewSpan);
  return static_cast<int64_t>(std::nearbyint(X / pixelsPerPs + static_cast<long double>(ViewStart)));
}

int TTimeBase::TimeToX(int64_t T) const {
  if (T <= ViewStart) return 0;
  if (ViewSpan <= 0 || T - ViewStart >= ViewSpan) return ClientWidth;
  // A 128-bit product: a window of many hours times a wide view does not fit 64 bits.
  const __int128 product = static_cast<__int128>(ClientWidth) * (T - ViewStart);
  return static_cast<int>(product / ViewSpan);
}

int64_t TTimeBase::CalcDeltaTime(int Dx) const {
  if (ClientWidth <= 0) return 0;
  const long double product = static_cast<long double>(Dx) * static_cast<long double>(ViewSpan);
  return static_cast<int64_t>(std::nearbyint(product / ClientWidth));
}
