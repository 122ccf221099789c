#pragma once
// Time sums and differences that hold at the ends of the 64-bit range instead
// of wrapping: times read from a file, and windows built from them, may lie
// anywhere.

#include <cmath>
#include <cstdint>
#include <limits>

constexpr int64_t kMaxTime = std::numeric_limits<int64_t>::max();
constexpr int64_t kMinTime = std::numeric_limits<int64_t>::min();

inline int64_t SaturatingAdd(int64_t A, int64_t B) {
  int64_t r = 0;
  if (__builtin_add_overflow(A, B, &r)) return B > 0 ? kMaxTime : kMinTime;
  return r;
}

inline int64_t SaturatingSub(int64_t A, int64_t B) {
  int64_t r = 0;
  if (__builtin_sub_overflow(A, B, &r)) return B < 0 ? kMaxTime : kMinTime;
  return r;
}

// The nearest time (ties to even); values beyond the 64-bit range stick to its ends.
inline int64_t RoundToTime(long double V) {
  if (V >= static_cast<long double>(kMaxTime)) return kMaxTime;
  if (V <= static_cast<long double>(kMinTime)) return kMinTime;
  return static_cast<int64_t>(std::nearbyint(V));
}
