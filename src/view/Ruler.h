#pragma once
// The time ruler above the waveform view: where its ticks and labels go for a
// time window. Pure layout, so the drawing code only copies it to the screen.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/TimeBase.h"

struct TRulerLabel {
  int X = 0;  // left end of the text
  std::string Text;
};

struct TRulerLayout {
  std::vector<int> MajorTicks;  // columns of the 6-pixel ticks
  std::vector<int> MinorTicks;  // columns of the 2-pixel ticks half-way between them
  std::vector<TRulerLabel> Labels;
  std::string Unit;  // drawn at the right end of the label band
  int UnitX = 0;
};

// Lays out the ruler for the window of TimeBase. Columns are TimeToX of the
// time base plus Left (the ruler's left edge, which lies above column 0 of the
// view); LabelLeft and LabelRight bound the label band; TextWidth measures a
// text in the ruler's font.
TRulerLayout LayoutRuler(const TTimeBase& TimeBase, int Left, int LabelLeft, int LabelRight,
                         const std::function<int(const std::string&)>& TextWidth);
