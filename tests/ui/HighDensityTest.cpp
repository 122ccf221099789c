// What the program draws into pictures of its own is drawn for the screen's
// pixel density, so a dense screen shows it sharp and in proportion. On an
// ordinary screen these hold trivially; the second run of the widget tests,
// at twice the pixels, is where they count.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "ui/PageFixture.h"
#include "widgets/ui/ColorCombo.h"

TEST(HighDensity, TracePicturesAndScrollArrowsHaveTheScreensPixels) {
  TPageFixture f(2, 400, 300);
  QWidget* viewport = f.View.viewport();
  const qreal dpr = viewport->devicePixelRatioF();
  viewport->grab();  // paints the view
  const QImage* picture = f.View.TracePicture(f.Page.Doc.Traces[0]);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->devicePixelRatio(), dpr);
  EXPECT_EQ(picture->width(), qRound(f.View.ClientWidth() * dpr));

  // At the left edge the mouse scrolls, and the cursor says so with an arrow.
  f.View.Focused = true;  // the offscreen window is never active
  QTest::mouseMove(viewport, QPoint(2, 20));
  ASSERT_EQ(f.View.Gestures.Shape, msScrollLeft);
  const QPixmap arrow = viewport->cursor().pixmap();
  EXPECT_EQ(arrow.devicePixelRatio(), dpr);
  EXPECT_EQ(arrow.width(), qRound(16 * dpr));
}

TEST(HighDensity, ColourSwatchesKeepAThinSharpBorder) {
  TestApp();
  TColorCombo combo;
  combo.SetColor(0x0000FF);  // red
  const qreal dpr = qApp->devicePixelRatio();
  const QImage swatch = combo.itemIcon(combo.currentIndex()).pixmap(QSize(16, 12), dpr).toImage();
  ASSERT_EQ(swatch.size(), (QSizeF(16, 12) * dpr).toSize());
  // One logical pixel of border, then the colour: no blur between them.
  const int border = qRound(dpr);
  for (int x = 0; x < border; ++x) EXPECT_EQ(swatch.pixel(x, swatch.height() / 2), QColor(Qt::darkGray).rgb()) << x;
  EXPECT_EQ(swatch.pixel(border, swatch.height() / 2), qRgb(255, 0, 0));
}
