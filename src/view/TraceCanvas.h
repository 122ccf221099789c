#pragma once
// The drawing surface a trace renders into: the trace's own picture. The
// renderer speaks only to this interface, so it runs without a window system
// (tests record the calls) and the view backs it with an image.

#include <cstdint>
#include <string>

#include "model/WaveForm.h"

struct TCanvasPoint {
  int X = 0, Y = 0;
  bool operator==(const TCanvasPoint&) const = default;
};

class TTraceCanvas {
public:
  virtual ~TTraceCanvas() = default;

  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // The whole picture in one colour.
  virtual void Clear(TColor Color) = 0;
  // A one-pixel line with both end points drawn.
  virtual void Line(int X0, int Y0, int X1, int Y1, TColor Color) = 0;
  // Right and Bottom are exclusive.
  virtual void FillRect(int Left, int Top, int Right, int Bottom, TColor Color) = 0;
  // Joined line segments; Closed joins the last point to the first.
  virtual void Polyline(const TCanvasPoint* Points, int Count, TColor Color, bool Closed) = 0;
  // Text with its top-left corner at (X, Y) on an opaque background.
  virtual void Text(int X, int Y, const std::string& Text, TColor Back) = 0;
  virtual int TextWidth(const std::string& Text) = 0;
  virtual int TextHeight(const std::string& Text) = 0;
  // The selection mark: a checkerboard fill and a white outline, both
  // combined with the picture in not-xor mode. Right and Bottom are exclusive.
  virtual void SelectionMark(int Left, int Top, int Right, int Bottom) = 0;
};
