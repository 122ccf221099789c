/*
 * Finds the run range that a time window covers, with the window end saturated so it cannot
 * overflow.
 */
#include "view/VisibleRuns.h"

#include <limits>

#include "model/WaveFormData.h"

int64_t WindowEnd(int64_t Start, int64_t Span) {
  int64_t end = 0;
  // An overflowing sum pins to the int64_t limit on the side of Span's sign.
  if (__builtin_add_overflow(Start, Span, &end))
    return Span > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  return end;
}

int32_t FirstVisibleRun(const TWaveFormData& Data, int64_t Start) { return Data.FindRun(0, Start); }

int32_t LastVisibleRun(const TWaveFormData& Data, int32_t First, int64_t End) { return Data.FindRun(First, End); }
