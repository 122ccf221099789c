#include "view/ui/QtTraceCanvas.h"

#include <QPolygon>

namespace {

// One-pixel checkerboard of white and gray.
const QBrush& SelectionBrush() {
  static const QBrush brush = [] {
    QImage pattern(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) pattern.setPixel(x, y, (x + y) % 2 ? qRgb(0x80, 0x80, 0x80) : qRgb(0xFF, 0xFF, 0xFF));
    return QBrush(pattern);
  }();
  return brush;
}

}  // namespace

TQtTraceCanvas::TQtTraceCanvas(QImage& AImage, const QFont& AFont) : Image(AImage), Font(AFont), Metrics(AFont) {
  if (Image.format() != QImage::Format_RGB32) Image = Image.convertToFormat(QImage::Format_RGB32);
}

QPainter& TQtTraceCanvas::P() {
  if (!Painter.isActive()) {
    Painter.begin(&Image);
    Painter.setFont(Font);
    PenColor = 0xFFFFFFFF;
  }
  return Painter;
}

void TQtTraceCanvas::Clear(TColor Color) {
  if (Painter.isActive())
    Painter.fillRect(Image.rect(), ToQColor(Color));
  else
    Image.fill(ToQColor(Color));
}

// Setting a pen costs more than a short line; most lines share one colour.
void TQtTraceCanvas::Pen(TColor Color) {
  if (Color == PenColor) return;
  P().setPen(QPen(ToQColor(Color), 0));
  PenColor = Color;
}

// Right and Bottom inclusive, clipped to the image.
void TQtTraceCanvas::Fill(int Left, int Top, int Right, int Bottom, TColor Color) {
  Left = std::max(Left, 0);
  Top = std::max(Top, 0);
  Right = std::min(Right, Image.width() - 1);
  Bottom = std::min(Bottom, Image.height() - 1);
  if (Right < Left || Bottom < Top) return;
  if (Painter.isActive()) {
    Painter.fillRect(QRect(QPoint(Left, Top), QPoint(Right, Bottom)), ToQColor(Color));
    return;
  }
  const QRgb rgb = ToQColor(Color).rgb();
  uchar* bits = Image.bits();
  const qsizetype stride = Image.bytesPerLine();
  for (int y = Top; y <= Bottom; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(bits + y * stride);
    std::fill(row + Left, row + Right + 1, rgb);
  }
}

void TQtTraceCanvas::Line(int X0, int Y0, int X1, int Y1, TColor Color) {
  // Level lines and edges are straight: the same pixels as a rectangle one
  // pixel wide.
  if (X0 == X1 || Y0 == Y1) {
    Fill(std::min(X0, X1), std::min(Y0, Y1), std::max(X0, X1), std::max(Y0, Y1), Color);
    return;
  }
  Pen(Color);
  Painter.drawLine(X0, Y0, X1, Y1);
}

void TQtTraceCanvas::FillRect(int Left, int Top, int Right, int Bottom, TColor Color) {
  Fill(Left, Top, Right - 1, Bottom - 1, Color);
}

void TQtTraceCanvas::Polyline(const TCanvasPoint* Points, int Count, TColor Color, bool Closed) {
  QPolygon polygon;
  for (int i = 0; i < Count; ++i) polygon << QPoint(Points[i].X, Points[i].Y);
  Pen(Color);
  Painter.setBrush(Qt::NoBrush);
  if (Closed)
    Painter.drawPolygon(polygon);
  else
    Painter.drawPolyline(polygon);
}

void TQtTraceCanvas::Text(int X, int Y, const std::string& Text, TColor Back) {
  const QString s = QString::fromLatin1(Text.data(), static_cast<qsizetype>(Text.size()));
  const QRect box(X, Y, Metrics.horizontalAdvance(s), Metrics.height());
  P().fillRect(box, ToQColor(Back));
  Pen(0);
  Painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, s);
}

int TQtTraceCanvas::TextWidth(const std::string& Text) {
  return Metrics.horizontalAdvance(QString::fromLatin1(Text.data(), static_cast<qsizetype>(Text.size())));
}

int TQtTraceCanvas::TextHeight(const std::string&) { return Metrics.height(); }

void TQtTraceCanvas::SelectionMark(int Left, int Top, int Right, int Bottom) {
  if (Right < Left) std::swap(Left, Right);
  if (Right - Left < 1 || Bottom - Top < 1) return;
  P().save();
  Painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
  // The pattern fills the inside, the outline takes the border pixels, so
  // no pixel is combined twice.
  const QRect box(Left, Top, Right - Left, Bottom - Top);
  Painter.fillRect(box.adjusted(1, 1, -1, -1), SelectionBrush());
  Painter.setPen(QPen(Qt::white, 0));
  Painter.setBrush(Qt::NoBrush);
  Painter.drawRect(box.adjusted(0, 0, -1, -1));
  Painter.restore();
  PenColor = 0xFFFFFFFF;
}
