/*
 * Thin wrappers over TWaveFormData::FindRun; LastVisibleRun continues the search from First
 * instead of from run 0.
 */
#include "model/VisibleRuns.h"

#include "base/TimeMath.h"
#include "model/WaveFormData.h"

int64_t WindowEnd(int64_t Start, int64_t Span) { return SaturatingAdd(Start, Span); }

int32_t FirstVisibleRun(const TWaveFormData& Data, int64_t Start) { return Data.FindRun(0, Start); }

int32_t LastVisibleRun(const TWaveFormData& Data, int32_t First, int64_t End) { return Data.FindRun(First, End); }
