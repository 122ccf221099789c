#include "model/CaptureRuns.h"

#include <cmath>
#include <limits>

TCaptureRuns::TCaptureRuns(double Rate, std::function<void(int, int64_t)> TheOut)
    : PsPerStamp((1.0L / Rate) * 1000000.0L), Out(std::move(TheOut)) {
  // The last stamp below the largest time, less one for the rounding up.
  const long double largest = static_cast<long double>(std::numeric_limits<int64_t>::max()) / PsPerStamp - 1;
  LargestStamp = largest >= 18446744073709551615.0L ? UINT64_MAX
                 : largest < 0                      ? 0
                                                    : static_cast<uint64_t>(largest);
}

// Round half to even, as the rounding of the conversion has always been; done
// by hand because the library call dominates the conversion's time.
int64_t TCaptureRuns::TimeOf(uint64_t Stamp) const {
  const long double x = PsPerStamp * Stamp;
  auto t = static_cast<int64_t>(x);
  const long double fraction = x - static_cast<long double>(t);
  if (fraction > 0.5L || (fraction == 0.5L && (t & 1))) ++t;
  return t;
}

void TCaptureRuns::ApplyPending() {
  uint32_t changed = (PendingData ^ Levels) & 0xFFFFu;
  if (!changed) return;
  const int64_t t = TimeOf(PendingStamp);
  Levels ^= changed;
  while (changed) {
    Out(__builtin_ctz(changed), t);
    changed &= changed - 1;
  }
}

void TCaptureRuns::Record(uint64_t Stamp, uint32_t Data) {
  if (HasPending) ApplyPending();
  PendingStamp = Stamp;
  PendingData = Data;
  HasPending = true;
}

void TCaptureRuns::Close(uint64_t Stamp) {
  if (!HasPending) return;
  if (Stamp > PendingStamp) ApplyPending();
  HasPending = false;
  const int64_t t = TimeOf(Stamp);
  for (int c = 0; c < 16; ++c) Out(c, t);
}
