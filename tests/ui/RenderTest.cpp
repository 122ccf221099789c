// Trace pictures as the view paints them: images checked pixel by pixel.

#include <gtest/gtest.h>

#include <random>

#include "model/WaveFormList.h"
#include "ui/UiTest.h"
#include "view/TraceRenderer.h"
#include "view/ui/QtTraceCanvas.h"

namespace {

const QRgb White = qRgb(255, 255, 255);
const QRgb Blue = qRgb(0, 0, 255);  // the default line colour
const QRgb Gray = qRgb(0x80, 0x80, 0x80);
const QRgb Silver = qRgb(0xC0, 0xC0, 0xC0);

class TTextDecoder : public TBusDecoder {
public:
  std::string Text;
  std::string ItemText(uint32_t, int) override { return Text; }
};

// The trace's picture, Width pixels wide; with Dpr above 1 made for a dense
// screen, in Dpr times as many pixels.
QImage Render(TWaveForm& Trace, int Width, int64_t Span, int64_t Start, bool Skip = true, int Dpr = 1) {
  TestApp();
  QImage image(Width * Dpr, Trace.Height * Dpr, QImage::Format_RGB32);
  image.setDevicePixelRatio(Dpr);
  TQtTraceCanvas canvas(image, QApplication::font());
  TTraceRenderer r;
  r.SkipDense = Skip;
  r.Render(Trace, canvas, Span, Start);
  return image;
}

// The x range where row Y has colour C.
std::pair<int, int> Extent(const QImage& I, int Y, QRgb C) {
  int lo = -1, hi = -1;
  for (int x = 0; x < I.width(); ++x)
    if (I.pixel(x, Y) == C) {
      if (lo < 0) lo = x;
      hi = x;
    }
  return {lo, hi};
}

}  // namespace

TEST(RenderImage, SignalLevelLinesLieOnTheirRows) {
  TWaveFormList list;
  TWaveForm* t = list.AddSignal();  // 40 pixels high: high line 6, low line 32
  t->Data->RunEnds = {49, 99};
  const QImage img = Render(*t, 100, 100, 0);
  EXPECT_EQ(Extent(img, 32, Blue), std::make_pair(0, 49));   // low until 49
  EXPECT_EQ(Extent(img, 6, Blue), std::make_pair(49, 99));   // then high
  for (int y = 7; y < 32; ++y) EXPECT_EQ(img.pixel(49, y), Blue) << y;  // the edge
  EXPECT_EQ(img.pixel(25, 20), White);
  EXPECT_EQ(Extent(img, 39, Silver), std::make_pair(0, 99));  // separator
}

TEST(RenderImage, DenseRunsShowAsAGrayBlockBetweenTheLevelLines) {
  TWaveFormList list;
  TWaveForm* t = list.AddSignal();
  std::vector<int64_t> ends{100};
  for (int i = 1; i <= 1000; ++i) ends.push_back(100 + i / 10);  // 1000 transitions in 100 columns
  ends.push_back(300);
  ends.push_back(400);
  t->Data->RunEnds = ends;
  const QImage img = Render(*t, 400, 400, 0);
  for (int y : {7, 20, 31}) {
    EXPECT_EQ(Extent(img, y, Gray), std::make_pair(100, 199)) << y;
  }
  EXPECT_EQ(img.pixel(150, 5), White);
  EXPECT_EQ(img.pixel(150, 34), White);
  EXPECT_EQ(Extent(img, 6, Blue).second, 300);  // the high stretch after the burst
}

TEST(RenderImage, BusLabelIsDrawnOnlyWhenItFits) {
  TestApp();
  const int wide = QFontMetrics(QApplication::font()).horizontalAdvance("WWWWWW");
  struct Case {
    int Segment;
    bool Shown;
  } cases[] = {{wide + 20, true}, {wide - 5, false}};
  for (const auto& c : cases) {
    TWaveFormList list;
    TWaveForm* bus = list.AddBusTrace();
    auto decoder = std::make_unique<TTextDecoder>();
    decoder->Text = "WWWWWW";
    bus->Decoder = std::move(decoder);
    bus->Data->RunEnds = {c.Segment, 400'000};
    bus->Data->BusValues = {1, 2};
    const QImage img = Render(*bus, 400, 400, 0);
    // Text pixels are black; the hexagon is blue.
    int black = 0;
    for (int x = 3; x < c.Segment - 3; ++x)
      for (int y = 8; y < 31; ++y) black += img.pixel(x, y) == qRgb(0, 0, 0);
    EXPECT_EQ(black > 0, c.Shown) << c.Segment;
    EXPECT_EQ(img.pixel(c.Segment / 2, 32), Blue) << "the segment is drawn anyway";
  }
}

TEST(RenderImage, SelectionAndHiddenTrace) {
  TWaveFormList list;
  TWaveForm* t = list.AddSignal();
  t->Data->RunEnds = {10};
  t->SetSelection(true, 1'020, 1'060);  // after all data
  QImage img = Render(*t, 100, 100, 1'000);
  // The checkerboard turns every other white pixel gray inside the mark.
  EXPECT_NE(img.pixel(22, 8), img.pixel(23, 8));
  EXPECT_EQ(img.pixel(10, 20), White);
  t->Visible = false;
  img = Render(*t, 100, 100, 1'000);
  EXPECT_TRUE(img.pixel(22, 8) == White && img.pixel(23, 8) == White) << "no mark on a hidden trace";
  int dark = 0;
  for (int y = 0; y < 39; ++y)
    for (int x = 0; x < 100; ++x) dark += qGray(img.pixel(x, y)) < 128;
  EXPECT_GT(dark, 0) << "the word Hidden";
}

// On a dense screen the picture is drawn, not enlarged: the same lines, each
// pixel of them a square of Dpr x Dpr, the selection's outline included.
TEST(RenderImage, DenseScreenGetsTheSamePictureInFinerPixels) {
  TWaveFormList list;
  TWaveForm* t = list.AddSignal();
  t->Data->RunEnds = {9, 30, 31, 32, 55, 99};
  t->SetSelection(true, 40, 70);
  const QImage plain = Render(*t, 100, 100, 0);
  for (int dpr : {2, 3}) {
    const QImage dense = Render(*t, 100, 100, 0, true, dpr);
    EXPECT_EQ(dense.size(), plain.size() * dpr);
    QImage enlarged = plain.scaled(plain.size() * dpr, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    enlarged.setDevicePixelRatio(dpr);
    EXPECT_TRUE(dense == enlarged) << dpr;
  }
}

TEST(RenderImage, SkippingGivesTheSamePictureAsTheFullScan) {
  TWaveFormList list;
  TWaveForm* t = list.AddSignal();
  std::mt19937 rng(3);
  int64_t time = 0;
  std::vector<int64_t> ends;
  for (int i = 0; i < 200'000; ++i) ends.push_back(time += (i / 500) % 2 ? 1 + rng() % 5 : 1 + rng() % 50'000);
  t->Data->RunEnds = ends;
  for (int64_t span : {time, time / 37, int64_t{1'000'000}, int64_t{1}}) {
    const int64_t start = time / 3;
    EXPECT_EQ(Render(*t, 1600, span, start, true), Render(*t, 1600, span, start, false)) << span;
  }
}

// While an edge or a level stretch is dragged, the picture shows the edit as
// it will be when the mouse is released.
TEST(RenderImage, EditDragPreviewShowsTheOutcome) {
  struct Case {
    const char* Name;
    TEditHit Hit;
    TKeyboardMode Mode;
    int64_t DragTime;
  } cases[] = {
      {"edge moved right, insert", ehEdge, emInsert, 50},
      {"edge moved right, overwrite", ehEdge, emOver, 50},
      {"high stretch pulled low", ehHighStretch, emInsert, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TWaveFormList list;
    TTraceLayout layout{list};
    TWaveForm* t = list.AddSignal();
    t->Data->RunEnds = {20, 40, 60, 80};
    t->EditMode = c.Mode;
    layout.StartDrag(*t, c.Hit, 1);  // the high run ending at 40
    const TTraceRow row = layout.Row(0);
    layout.EditDragMove(c.Hit == ehEdge ? 0 : row.Top + row.LowY, c.DragTime);
    TTraceRenderer r;
    const TDragPreview drag = DragPreviewOf(layout, *t);
    ASSERT_TRUE(drag.Dragging);
    QImage preview(100, t->Height, QImage::Format_RGB32);
    {
      TQtTraceCanvas canvas(preview, QApplication::font());
      r.Render(*t, canvas, 100, 0, &drag);
    }
    layout.EndEditDrag();
    EXPECT_EQ(preview, Render(*t, 100, 100, 0));
  }
}
