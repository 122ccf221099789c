#pragma once
// A trace canvas that paints into an image.

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "view/TraceCanvas.h"

QColor ToQColor(TColor Color);

class TQtTraceCanvas : public TTraceCanvas {
public:
  TQtTraceCanvas(QImage& AImage, const QFont& Font);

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
  void Pen(TColor Color);

  QImage& Image;
  QPainter Painter;
  QFontMetrics Metrics;
  TColor PenColor = 0xFFFFFFFF;  // none yet
};
