#include "base/TimeBase.h"

#include "base/TimeMath.h"

int64_t TTimeBase::XToTime(int X) const {
  if (ViewSpan == 0 || ClientWidth <= 0) return ViewSpan == 0 ? 0 : ViewStart;
  const long double pixelsPerPs = static_cast<long double>(ClientWidth) / static_cast<long double>(ViewSpan);
  // A window that reaches past the largest time gives the largest time.
  return RoundToTime(X / pixelsPerPs + static_cast<long double>(ViewStart));
}

int TTimeBase::TimeToX(int64_t T) const {
  if (T <= ViewStart) return 0;
  // In 128 bits: a window may start far below 0, and a window of many hours
  // times a wide view does not fit 64 bits.
  const __int128 offset = static_cast<__int128>(T) - ViewStart;
  if (ViewSpan <= 0 || offset >= ViewSpan) return ClientWidth;
  const __int128 product = static_cast<__int128>(ClientWidth) * offset;
  return static_cast<int>(product / ViewSpan);
}

int64_t TTimeBase::CalcDeltaTime(int Dx) const {
  if (ClientWidth <= 0) return 0;
  const long double product = static_cast<long double>(Dx) * static_cast<long double>(ViewSpan);
  return RoundToTime(product / ClientWidth);
}
