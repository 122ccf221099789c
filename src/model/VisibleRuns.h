#pragma once
// The runs a rendering of a trace visits for a time window, as the drawing
// loop finds them: the first run ending at or after the window start, and the
// first run ending at or after the window end (RunCount when the data ends
// inside the window). The runs in between end inside the window. The hit test
// of the edit drags scans the same runs the picture shows.
//
// These are the bounds of a picture without an edit-drag preview; while a
// drag is shown in insert mode the drawing moves later run ends along, but
// no hit test runs during a drag.

#include <cstdint>

class TWaveFormData;

// Start + Span, held at the largest time instead of overflowing.
int64_t WindowEnd(int64_t Start, int64_t Span);
int32_t FirstVisibleRun(const TWaveFormData& Data, int64_t Start);
int32_t LastVisibleRun(const TWaveFormData& Data, int32_t First, int64_t End);
