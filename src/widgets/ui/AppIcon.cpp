/*
 * Draws the program icon from one set of constants on a 64-unit grid. WavePoints computes each
 * wave's corners. PaintAppIcon scales the grid to any rectangle and strokes the gradient square
 * and the waves. AppIconImage and AppIcon rasterize that drawing at fixed pixel sizes. AppIconSvg
 * writes the same geometry and colours as SVG text, so raster and vector icons match.
 */
#include "widgets/ui/AppIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// The drawing on a 64 x 64 grid.
constexpr double kGrid = 64;
// The inset of 1 keeps half the 1.5 frame pen inside the grid; radius and pen widths are in grid
// units, so they scale with the icon.
constexpr double kInset = 1, kCorner = 10.5, kFramePen = 1.5, kWavePen = 2.5;
const QColor kFillTop(0x1E, 0x3C, 0x78), kFillBottom(0x0A, 0x14, 0x30), kFrame(0x90, 0xA8, 0xD0);

struct TWave {
  double Top, Bottom;
  bool StartHigh;
  QColor Color;
};
// Two channels, the lower one shifted by half a period.
const TWave kWaves[] = {{0.20, 0.42, false, QColor(0x5C, 0xE6, 0x5C)}, {0.56, 0.78, true, QColor(0xFF, 0xD2, 0x3C)}};
// These are fractions of the inner side: a wave starts at 0.12 and four half periods of 0.19 end
// it at 0.88, the mirror of the start.
constexpr double kWaveLeft = 0.12, kWaveStep = 0.19;
constexpr int kHalfPeriods = 4;

// A wave's corners in grid units.
QPolygonF WavePoints(const TWave& Wave) {
  const double inner = kGrid - 2 * kInset;
  const double top = kInset + inner * Wave.Top, bottom = kInset + inner * Wave.Bottom;
  double x = kInset + inner * kWaveLeft;
  bool high = Wave.StartHigh;
  // Each step adds two points at the same x, a vertical edge, so four half periods give nine
  // points.
  QPolygonF points{{x, high ? top : bottom}};
  for (int i = 0; i < kHalfPeriods; ++i) {
    x += inner * kWaveStep;
    points << QPointF(x, high ? top : bottom);
    high = !high;
    points << QPointF(x, high ? top : bottom);
  }
  return points;
}

}  // namespace

void PaintAppIcon(QPainter& Painter, const QRectF& Bounds) {
  Painter.save();
  Painter.setRenderHint(QPainter::Antialiasing);
  Painter.translate(Bounds.topLeft());
  // The scale can differ per axis; the pens are not cosmetic, so their widths scale too.
  Painter.scale(Bounds.width() / kGrid, Bounds.height() / kGrid);
  const QRectF square(kInset, kInset, kGrid - 2 * kInset, kGrid - 2 * kInset);
  QLinearGradient fill(square.topLeft(), square.bottomRight());
  fill.setColorAt(0, kFillTop);
  fill.setColorAt(1, kFillBottom);
  Painter.setPen(QPen(kFrame, kFramePen));
  Painter.setBrush(fill);
  Painter.drawRoundedRect(square, kCorner, kCorner);
  Painter.setBrush(Qt::NoBrush);
  for (const TWave& wave : kWaves) {
    Painter.setPen(QPen(wave.Color, kWavePen, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    Painter.drawPolyline(WavePoints(wave));
  }
  Painter.restore();
}

QImage AppIconImage(int Size) {
  QImage image(Size, Size, QImage::Format_ARGB32_Premultiplied);
  // The transparent fill leaves the area outside the rounded corners clear.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  PaintAppIcon(painter, QRectF(0, 0, Size, Size));
  return image;
}

QIcon AppIcon() {
  QIcon icon;
  // Each size is drawn anew rather than scaled down from one image.
  for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(QPixmap::fromImage(AppIconImage(size)));
  return icon;
}

QString AppIconSvg() {
  // Two fixed decimals, so the first wave's start x, 1 + 62 × 0.12, is written as 8.44.
  auto number = [](double V) { return QString::number(V, 'f', 2); };
  const double side = kGrid - 2 * kInset;
  QString svg = QString(
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">\n"
                    "  <defs>\n"
                    "    <linearGradient id=\"fill\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\">\n"
                    "      <stop offset=\"0\" stop-color=\"%1\"/>\n"
                    "      <stop offset=\"1\" stop-color=\"%2\"/>\n"
                    "    </linearGradient>\n"
                    "  </defs>\n"
                    "  <rect x=\"%3\" y=\"%3\" width=\"%4\" height=\"%4\" rx=\"%5\" ry=\"%5\" fill=\"url(#fill)\" "
                    "stroke=\"%6\" stroke-width=\"%7\"/>\n")
                    .arg(kFillTop.name(), kFillBottom.name(), number(kInset), number(side), number(kCorner),
                         kFrame.name(), number(kFramePen));
  for (const TWave& wave : kWaves) {
    QStringList points;
    for (const QPointF& p : WavePoints(wave)) points << number(p.x()) + "," + number(p.y());
    svg += QString("  <polyline points=\"%1\" fill=\"none\" stroke=\"%2\" stroke-width=\"%3\" "
                   "stroke-linecap=\"butt\" stroke-linejoin=\"miter\"/>\n")
               .arg(points.join(' '), wave.Color.name(), number(kWavePen));
  }
  return svg + "</svg>\n";
}
