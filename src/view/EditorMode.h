#pragma once
// What a band and a press on a trace do in the waveform view. The current
// mode is program-wide: every page takes it when it becomes the current one.

#include <cstdint>

enum TWFEditorMode : uint8_t { amZoomWin = 0, amMeasure = 1, amSelect = 2, amEdit = 3 };
