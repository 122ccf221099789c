#pragma once
// The windows were laid out in pixels for a small font: MS Sans Serif 8 pt at
// 96 dpi, 13 px a line and about 5.5 px a letter. A font that is wider or
// taller enlarges every such figure by one factor, so the layout keeps its
// proportions and the texts keep their room. Figures are in logical pixels;
// a high-density screen multiplies them again on its own.

#include <QRect>
#include <QSize>

class QFontMetricsF;
class QWidget;

// How much larger Metrics' font is than the design font; never below 1.
double DesignScale(const QFontMetricsF& Metrics);
// The same for Widget's font, or the application's without a widget.
double DesignScale(const QWidget* Widget);

// Design pixels in Widget's font.
int DesignPx(int Px, const QWidget* Widget);
QSize DesignPx(QSize Size, const QWidget* Widget);
// Edges are scaled, not sizes, so rectangles that touched still touch.
QRect DesignPx(const QRect& Rect, const QWidget* Widget);

// Back from Widget's pixels to design pixels, as a width is stored.
int ToDesignPx(int Px, const QWidget* Widget);
