#pragma once
// A trace canvas that paints into an image. Straight lines and filled
// rectangles, all that a signal needs, are written into the image directly;
// a painter is started only for texts, slanted lines, outlines and the
// selection, and from then on draws everything, so the two never interleave.
// The canvas counts in the image's logical pixels: an image made for a dense
// screen (device pixel ratio above 1) gets the same drawing, only sharper.

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "view/TraceCanvas.h"
#include "widgets/ui/QtColor.h"

class TQtTraceCanvas : public TTraceCanvas {
public:
  TQtTraceCanvas(QImage& AImage, const QFont& AFont);

  int Width() const override { return LogicalWidth; }
  int Height() const override { return LogicalHeight; }
  void Clear(TColor Color) override;
  void Line(int X0, int Y0, int X1, int Y1, TColor Color) override;
  void FillRect(int Left, int Top, int Right, int Bottom, TColor Color) override;
  void Polyline(const TCanvasPoint* Points, int Count, TColor Color, bool Closed) override;
  void Text(int X, int Y, const std::string& Text, TColor Back) override;
  int TextWidth(const std::string& Text) override;
  int TextHeight(const std::string& Text) override;
  void SelectionMark(int Left, int Top, int Right, int Bottom) override;

private:
  QPainter& P();
  void Pen(TColor Color);
  void Fill(int Left, int Top, int Right, int Bottom, TColor Color);
  // A line one logical pixel wide.
  QPen LinePen(const QColor& Color) const;
  // The image's pixel where logical pixel X starts.
  int Device(int X) const;

  QImage& Image;
  qreal Dpr = 1;
  int LogicalWidth = 0, LogicalHeight = 0;
  QFont Font;
  QPainter Painter;
  QFontMetrics Metrics;
  TColor PenColor = 0xFFFFFFFF;  // none yet
};
