#pragma once
// A trace canvas that paints into an image. Straight lines and filled
// rectangles, all that a signal needs, are written into the image directly;
// a painter is started only for texts, slanted lines, outlines and the
// selection, and from then on draws everything, so the two never interleave.

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "view/TraceCanvas.h"
#include "widgets/ui/QtColor.h"

class TQtTraceCanvas : public TTraceCanvas {
public:
  TQtTraceCanvas(QImage& AImage, const QFont& AFont);

  int Width() const override { return Image.width(); }
  int Height() const override { return Image.height(); }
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

  QImage& Image;
  QFont Font;
  QPainter Painter;
  QFontMetrics Metrics;
  TColor PenColor = 0xFFFFFFFF;  // none yet
};
