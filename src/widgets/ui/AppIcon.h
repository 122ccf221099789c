#pragma once
// The program's icon: a dark rounded square with two channels of square
// waves. One description drives the window icon, the About box's logo and the
// icon files the build installs (an SVG and PNGs of the usual sizes), so they
// all look alike.

#include <QIcon>
#include <QImage>
#include <QString>

class QPainter;
class QRectF;

// Paints the icon into Bounds.
void PaintAppIcon(QPainter& Painter, const QRectF& Bounds);
// The icon at Size x Size pixels, transparent around the square.
QImage AppIconImage(int Size);
// The icon at the sizes a desktop asks for.
QIcon AppIcon();
// The same drawing as scalable vector graphics.
QString AppIconSvg();
