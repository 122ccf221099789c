#pragma once
// The time window of a view and the conversions between times and pixel
// columns. The view control owns one; the rendering, the ruler, the hit test
// and the gestures read it.

#include <cstdint>

class TTimeBase {
public:
  int64_t ViewStart = 0;
  int64_t ViewSpan = 1'000'000;
  int64_t TotalTime = 1'000'000;
  int64_t TimeOrigin = 0;
  int ClientWidth = 0;

  // The time under column X (nearest picosecond, ties to even); 0 for an empty window.
  int64_t XToTime(int X) const;
  // The column of time T, clamped to 0 .. ClientWidth.
  int TimeToX(int64_t T) const;
  // The time distance of Dx columns.
  int64_t CalcDeltaTime(int Dx) const;
};
