/*
 * Compares a font with the design font's letter width and line height and takes the larger ratio,
 * never below 1. DesignPx multiplies design pixels by that factor and rounds, and ToDesignPx
 * divides back.
 */
#include "widgets/ui/DesignScale.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

// The design font, measured as the platform measures dialog units: the
// average advance of the 52 letters, and the line height.
constexpr double DesignLetterWidth = 5.5;
constexpr double DesignLineHeight = 13.0;

int Scaled(double Px, double Factor) { return static_cast<int>(std::lround(Px * Factor)); }

}  // namespace

double DesignScale(const QFontMetricsF& Metrics) {
  static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  const double letter = Metrics.horizontalAdvance(letters) / letters.size();
  // A font of 7 px a letter and 16 px a line gives max(1, 1.27, 1.23) = 1.27.
  return std::max({1.0, letter / DesignLetterWidth, Metrics.height() / DesignLineHeight});
}

double DesignScale(const QWidget* Widget) {
  return DesignScale(Widget ? QFontMetricsF(Widget->font(), Widget) : QFontMetricsF(QApplication::font()));
}

int DesignPx(int Px, const QWidget* Widget) { return Scaled(Px, DesignScale(Widget)); }

QSize DesignPx(QSize Size, const QWidget* Widget) {
  const double f = DesignScale(Widget);
  return {Scaled(Size.width(), f), Scaled(Size.height(), f)};
}

QRect DesignPx(const QRect& Rect, const QWidget* Widget) {
  const double f = DesignScale(Widget);
  const int left = Scaled(Rect.x(), f), top = Scaled(Rect.y(), f);
  // At 1.5, x 3 and width 3 give edges 5 and 9, so width 4, not the 5 that scaling the width alone
  // would give.
  return {left, top, Scaled(Rect.x() + Rect.width(), f) - left, Scaled(Rect.y() + Rect.height(), f) - top};
}

int ToDesignPx(int Px, const QWidget* Widget) { return static_cast<int>(std::lround(Px / DesignScale(Widget))); }
