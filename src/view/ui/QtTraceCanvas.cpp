#include "view/ui/QtTraceCanvas.h"

#include <QPolygon>
#include <cmath>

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
  Dpr = Image.devicePixelRatio();
  const QSize logical = (QSizeF(Image.size()) / Dpr).toSize();
  LogicalWidth = logical.width();
  LogicalHeight = logical.height();
}

int TQtTraceCanvas::Device(int X) const { return Dpr == 1 ? X : static_cast<int>(std::lround(X * Dpr)); }

QPen TQtTraceCanvas::LinePen(const QColor& Color) const {
  // Width 0 is one image pixel; on a dense screen a cosmetic pen of Dpr image
  // pixels keeps the line as wide as the straight ones written directly.
  if (Dpr == 1) return QPen(Color, 0);
  QPen pen(Color, Dpr);
  pen.setCosmetic(true);
  return pen;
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
    Painter.fillRect(QRect(0, 0, LogicalWidth, LogicalHeight), ToQColor(Color));
  else
    Image.fill(ToQColor(Color));
}

// Setting a pen costs more than a short line; most lines share one colour.
void TQtTraceCanvas::Pen(TColor Color) {
  if (Color == PenColor) return;
  P().setPen(LinePen(ToQColor(Color)));
  PenColor = Color;
}

// Right and Bottom inclusive, clipped to the image.
void TQtTraceCanvas::Fill(int Left, int Top, int Right, int Bottom, TColor Color) {
  Left = std::max(Left, 0);
  Top = std::max(Top, 0);
  Right = std::min(Right, LogicalWidth - 1);
  Bottom = std::min(Bottom, LogicalHeight - 1);
  if (Right < Left || Bottom < Top) return;
  if (Painter.isActive()) {
    Painter.fillRect(QRect(QPoint(Left, Top), QPoint(Right, Bottom)), ToQColor(Color));
    return;
  }
  // The image's pixels from where Left starts to where Right + 1 starts.
  const int left = Device(Left), right = std::min(Device(Right + 1), Image.width()) - 1;
  const int top = Device(Top), bottom = std::min(Device(Bottom + 1), Image.height()) - 1;
  const QRgb rgb = ToQColor(Color).rgb();
  uchar* bits = Image.bits();
  const qsizetype stride = Image.bytesPerLine();
  for (int y = top; y <= bottom; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(bits + y * stride);
    std::fill(row + left, row + right + 1, rgb);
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
  // no pixel is combined twice; the outline is four strips, which stay apart
  // at any pixel density.
  const QRect box(Left, Top, Right - Left, Bottom - Top);
  Painter.fillRect(box.adjusted(1, 1, -1, -1), SelectionBrush());
  const int w = box.width(), h = box.height();
  for (const QRect& strip : {QRect(Left, Top, w, 1), QRect(Left, Bottom - 1, w, h > 1 ? 1 : 0),
                             QRect(Left, Top + 1, 1, h - 2), QRect(Right - 1, Top + 1, w > 1 ? 1 : 0, h - 2)})
    if (!strip.isEmpty()) Painter.fillRect(strip, Qt::white);
  Painter.restore();
  PenColor = 0xFFFFFFFF;
}
