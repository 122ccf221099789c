// The waveform view and the page: zooming and scrolling driven by keys, the
// wheel and the scroll bars; the view history; the ruler; the layout.

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "ui/PageFixture.h"
#include "ui/UiTest.h"
#include "view/ui/Analyser.h"
#include "app/ui/AnlForm.h"
#include "view/ui/HeaderCtrl.h"
#include "view/ui/NamesGrid.h"
#include "view/ui/QtTextMeasurer.h"


TEST(View, ZoomKeysAndWheelKeepTheTimeUnderTheMouse) {
  TPageFixture f;
  // 1000 pixels across 10,000,000 ps: at the start one pixel covers 10,000 ps.
  ASSERT_EQ(f.View.ClientWidth(), 1000);
  EXPECT_EQ(f.Window(), std::make_pair(int64_t{0}, int64_t{10'000'000}));  // the whole capture

  f.Window(0, 1'000'000);
  f.View.LastMouseX = 0;
  // Plus divides the span by 1.5: 1,000,000 / 1.5 = 666,666.7, rounded to 666,667. With the mouse
  // at x 0, the start stays at 0.
  QTest::keyClick(&f.View, Qt::Key_Plus);
  EXPECT_EQ(f.Window(), std::make_pair(int64_t{0}, int64_t{666'667}));
  QTest::keyClick(&f.View, Qt::Key_Minus);  // 1,000,000.5 rounds to even
  EXPECT_EQ(f.Window(), std::make_pair(int64_t{0}, int64_t{1'000'000}));

  f.Window(0, 1'200'000);
  f.View.LastMouseX = 500;  // 600,000 ps
  // The keypad plus zooms as well. Span 1,200,000 / 1.5 = 800,000, and the start is 600,000 − 500
  // · 800 = 200,000, so the time under x 500 is unchanged.
  QTest::keyClick(&f.View, Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_EQ(f.Window(), std::make_pair(int64_t{200'000}, int64_t{800'000}));
  EXPECT_EQ(f.Tb.XToTime(500), 600'000);

  // Span 800,000 · 1.5 · 1.5 = 1,800,000, and the start is 600,000 − 900,000 = −300,000. Zooming
  // may move the window before time 0.
  f.Wheel(-240, 500);  // two notches down: two steps out
  EXPECT_EQ(f.Window(), std::make_pair(int64_t{-300'000}, int64_t{1'800'000}));
  EXPECT_EQ(f.Tb.XToTime(500), 600'000);
  // One notch in: span 1,800,000 / 1.5 = 1,200,000, and the start is 600,000 − 600,000 = 0.
  f.Wheel(120, 500);
  EXPECT_EQ(f.Window(), std::make_pair(int64_t{0}, int64_t{1'200'000}));

  f.Window(0, 1);
  QTest::keyClick(&f.View, Qt::Key_Plus);
  EXPECT_EQ(f.Tb.ViewSpan, 1) << "never below 1 ps";
}

TEST(View, FineWheelStepsAddUpToWholeNotches) {
  TPageFixture f;
  f.Window(0, 1'200'000);
  // Seven deltas of 15 make 105, short of the 120 that one notch takes.
  for (int i = 0; i < 7; ++i) f.Wheel(15, 500);
  EXPECT_EQ(f.Tb.ViewSpan, 1'200'000) << "less than a notch so far";
  f.Wheel(15, 500);
  EXPECT_EQ(f.Tb.ViewSpan, 800'000) << "eight eighths of a notch: one step in";
}

TEST(View, CommentsAreMeasuredInTheirOwnFont) {
  TPageFixture f;
  TFontSpec font;
  font.Size = 20;
  font.Style = 1;
  // The comment's size is fixed when it is added. The test measures the same text with
  // QFontMetrics of CommentFont of the same spec.
  TComment* c = f.Page.Doc.AddComment("Wide comment text", &font, 0, 0);
  const QFontMetrics fm(CommentFont(font));
  EXPECT_EQ(c->Width, fm.horizontalAdvance("Wide comment text"));
  EXPECT_EQ(c->Height, fm.height());
}

TEST(View, ScrollAndGoToKeys) {
  // The expected values follow a line step of one sixteenth of the span (1,600,000 / 16 = 100,000)
  // and a page step of the whole span. Ctrl+End ends the window at the capture's end: 10,000,000 −
  // 1,600,000 = 8,400,000. Home centres the time under x 250: 1,000,000 + 250,000 − 500,000 =
  // 750,000.
  struct Case {
    const char* Name;
    int Key;
    Qt::KeyboardModifiers Mods;
    int64_t Start, Span;
    int64_t ExpectStart, ExpectSpan;
  } cases[] = {
      {"left", Qt::Key_Left, {}, 1'000'000, 1'600'000, 900'000, 1'600'000},
      {"left at 0 stays", Qt::Key_Left, {}, 0, 1'600'000, 0, 1'600'000},
      {"right", Qt::Key_Right, Qt::ShiftModifier, 1'000'000, 1'600'000, 1'100'000, 1'600'000},
      {"below 16 ps a line is 1 ps", Qt::Key_Right, {}, 5, 15, 6, 15},
      {"page up stops at 0", Qt::Key_PageUp, {}, 1'000'000, 1'600'000, 0, 1'600'000},
      {"page down", Qt::Key_PageDown, {}, 1'000'000, 1'600'000, 2'600'000, 1'600'000},
      {"ctrl+home", Qt::Key_Home, Qt::ControlModifier, 3'000'000, 1'600'000, 0, 1'600'000},
      {"ctrl+end", Qt::Key_End, Qt::ControlModifier, 0, 1'600'000, 8'400'000, 1'600'000},
      {"end fits", Qt::Key_End, {}, 3'000'000, 1'600'000, 0, 10'000'000},
      {"home centres on the mouse", Qt::Key_Home, {}, 1'000'000, 1'000'000, 750'000, 1'000'000},
      {"shift+home does nothing", Qt::Key_Home, Qt::ShiftModifier, 1'000'000, 1'000'000, 1'000'000, 1'000'000},
  };
  TPageFixture f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    f.Window(c.Start, c.Span);
    // The mouse position only matters for the Home cases.
    f.View.LastMouseX = 250;
    QTest::keyClick(&f.View, static_cast<Qt::Key>(c.Key), c.Mods);
    EXPECT_EQ(f.Window(), std::make_pair(c.ExpectStart, c.ExpectSpan));
  }
}

TEST(View, LineScrollPastTheEndGrowsTheDocumentAndShrinksTheScrollPage) {
  TPageFixture f;
  // The window ends exactly at the capture's end: 8,400,000 + 1,600,000 = 10,000,000.
  f.Window(8'400'000, 1'600'000);
  f.View.UpdateHScrollBar();
  const int page = f.View.horizontalScrollBar()->pageStep();
  EXPECT_EQ(page, 161);
  QTest::keyClick(&f.View, Qt::Key_Right);
  // One line right gives 8,500,000 + 1,600,000 = 10,100,000, which becomes the new total time.
  EXPECT_EQ(f.Tb.TotalTime, 10'100'000);
  EXPECT_LT(f.View.horizontalScrollBar()->pageStep(), page);
}

TEST(View, ScrollBarsStepPageAndTrack) {
  TPageFixture f;
  QScrollBar* h = f.View.horizontalScrollBar();
  f.Window(1'000'000, 1'600'000);
  // One single step adds 100,000, a sixteenth of the span. The page step back from 1,100,000 is
  // then clamped at 0.
  h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(f.Tb.ViewStart, 1'100'000);
  h->triggerAction(QAbstractSlider::SliderPageStepSub);
  EXPECT_EQ(f.Tb.ViewStart, 0);
  EXPECT_EQ(h->value(), 0);
  const uint32_t steps = f.Page.Doc.ViewHistory.Position;
  h->setSliderPosition(500);  // tracking the thumb: no history
  // A scroll bar value of 500 maps to 5,000,000 ps, 10,000 ps per unit at this total time.
  EXPECT_EQ(f.Tb.ViewStart, 5'000'000);
  EXPECT_EQ(f.Page.Doc.ViewHistory.Position, steps);
}

TEST(View, BackAndForwardWalkTheViewHistory) {
  TPageFixture f;
  f.View.LastMouseX = 300;
  std::vector<std::pair<int64_t, int64_t>> windows{f.Window()};
  for (int i = 0; i < 3; ++i) {
    // Each zoom records one history step; windows[0] is the starting window.
    f.View.ZoomIn();
    windows.push_back(f.Window());
  }
  EXPECT_TRUE(f.View.Back());
  EXPECT_EQ(f.Window(), windows[2]);
  EXPECT_TRUE(f.View.Forward());
  EXPECT_EQ(f.Window(), windows[3]);
  for (int i = 0; i < 3; ++i) f.View.Back();
  EXPECT_EQ(f.Window(), windows[0]);
  // After stepping back to the first window, there is nothing left to undo.
  EXPECT_FALSE(f.Page.Doc.ViewHistory.CanUndo);
}

TEST(View, InsertKeyTogglesTheKeyboardMode) {
  TPageFixture f;
  std::vector<TKeyboardMode> reported;
  f.View.OnChangeKeyboardMode = [&](TAnalyser*, TKeyboardMode M) { reported.push_back(M); };
  QTest::keyClick(&f.View, Qt::Key_Insert);
  QTest::keyClick(&f.View, Qt::Key_Insert, Qt::ShiftModifier);  // not plain: ignored here
  QTest::keyClick(&f.View, Qt::Key_Insert);
  // The first plain Insert reports emOver, so the mode starts as emInsert.
  EXPECT_EQ(reported, (std::vector<TKeyboardMode>{emOver, emInsert}));
  EXPECT_EQ(f.Page.Doc.Traces.KeyboardMode, emInsert);
}

TEST(View, PaintsRowsAtTheirPlacesAndFollowsTheGridsTopRow) {
  TPageFixture f(12, 600, 300);
  TWaveFormList& traces = f.Page.Doc.Traces;
  const TTraceLayout& layout = f.Page.Doc.Layout;
  ASSERT_EQ(f.Page.NamesGrid->rowCount(), 12);
  // Rows are stacked from the top, so row 1 begins where trace 0's height ends.
  EXPECT_EQ(layout.Row(1).Top, traces[0]->Height);
  EXPECT_EQ(traces[0]->Height, f.Page.NamesGrid->rowHeight(0)) << "a trace is as tall as its row";
  EXPECT_TRUE(f.View.verticalScrollBar()->isEnabled());

  // Paints into an image the size of the viewport, so pixels can be checked without showing
  // anything on screen.
  auto paint = [&] {
    QImage img(f.View.viewport()->size(), QImage::Format_RGB32);
    QPainter p(&img);
    f.View.PaintView(p);
    return img;
  };
  QImage img = paint();
  const int rowH = traces[0]->Height;
  // Separator of row 0 on its bottom pixel row; white below all rows.
  EXPECT_EQ(img.pixel(10, rowH - 1), qRgb(0xC0, 0xC0, 0xC0));
  // RowDown moves the grid's top row and the view's pixel offset together. The vertical scroll bar
  // counts rows, not pixels.
  f.View.RowDown();
  EXPECT_EQ(f.Page.NamesGrid->TopRow(), 1);
  EXPECT_EQ(f.View.VerticalOffset(), rowH);
  EXPECT_EQ(f.View.verticalScrollBar()->value(), 1);
  f.View.RowUp();
  f.View.RowUp();  // already at the top
  EXPECT_EQ(f.Page.NamesGrid->TopRow(), 0);

  // The marker is a full-height line at its column.
  f.Page.Doc.MarkerCursor.Visible = true;
  // Going from x to time and back picks the column where the marker is drawn.
  f.Page.Doc.MarkerCursor.SetTime(f.Tb.XToTime(123));
  img = paint();
  // The marker's colour on the bottom pixel row shows that the line runs the full height.
  EXPECT_EQ(img.pixel(f.Tb.TimeToX(f.Page.Doc.MarkerCursor.Time), img.height() - 1), qRgb(255, 0, 0));
}

TEST(View, ExtremeWindowsRenderWithoutFault) {
  TPageFixture f;
  for (auto w : {std::make_pair(int64_t{0}, int64_t{1}), std::make_pair(int64_t{-5}, int64_t{1}),
                 std::make_pair(int64_t{0}, int64_t{36'000'000'000'000'000}),
                 std::make_pair(int64_t{-4'000'000'000'000'000'000}, int64_t{8'000'000'000'000'000'000})}) {
    f.Window(w.first, w.second);
    QImage img(f.View.viewport()->size(), QImage::Format_RGB32);
    QPainter p(&img);
    f.View.PaintView(p);
    QImage ruler(f.Page.HeaderCtrl->size(), QImage::Format_RGB32);
    QPainter r(&ruler);
    f.Page.PaintRuler(r, f.Page.HeaderCtrl->RulerRect());
  }
  // An empty document fits into a 1 ps window, never 0.
  TAnlForm empty;
  empty.View->FitInWindow();
  // With no data, FitInWindow still leaves a span of 1 ps.
  EXPECT_EQ(empty.Doc.TimeBase.ViewSpan, 1);
}

TEST(View, EditKeysActOnTheTracesOnlyInEditMode) {
  TPageFixture f;
  TWaveFormList& traces = f.Page.Doc.Traces;
  auto runs = [&](int I) { return traces[I]->Data->RunEnds; };
  const auto before0 = runs(0), before1 = runs(1);
  traces[0]->SetSelection(true, 2'000'000, 3'000'000);  // inside the second, high run of trace 0

  struct Key {
    int Code;
    Qt::KeyboardModifiers Mods;
  } keys[] = {{Qt::Key_0, {}}, {Qt::Key_Delete, {}}, {Qt::Key_Insert, Qt::ControlModifier}};
  for (const auto& k : keys) QTest::keyClick(&f.View, static_cast<Qt::Key>(k.Code), k.Mods);
  EXPECT_EQ(runs(0), before0) << "select mode leaves the data alone";
  // In select mode even the copy did nothing.
  EXPECT_FALSE(f.View.CanPaste());

  f.View.SetMode(amEdit);
  QTest::keyClick(&f.View, Qt::Key_0);  // the selected span goes low
  EXPECT_NE(runs(0), before0);
  // One key press is one step of the edit history.
  f.Page.Doc.EditHistory.Undo();
  EXPECT_EQ(runs(0), before0) << "one step of the edit history";
  f.Page.Doc.EditHistory.Redo();
  EXPECT_NE(runs(0), before0);
  f.Page.Doc.EditHistory.Undo();

  // Ctrl+Insert copies the selection; Shift+Insert pastes it at the caret, here trace 1 at 500,000
  // ps.
  QTest::keyClick(&f.View, Qt::Key_Insert, Qt::ControlModifier);
  EXPECT_TRUE(f.View.CanPaste());
  f.View.PlaceCaret(1, 500'000);
  QTest::keyClick(&f.View, Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_NE(runs(1), before1) << "pasted at the caret";
  EXPECT_EQ(f.Tb.ViewSpan, 10'000'000) << "a paste keeps the window";

  QTest::keyClick(&f.View, Qt::Key_Delete);
  // The keyboard mode is still emInsert, so deleting the selection shifts the later data earlier
  // and the last run ends sooner.
  EXPECT_LT(runs(0).back(), before0.back()) << "insert mode: the rest moves up";
}

TEST(Page, DraggingTheRulerPansFasterThanTheMouse) {
  TPageFixture f;
  f.Window(1'000'000, 1'000'000);
  THeaderCtrl* header = f.Page.HeaderCtrl;
  const int x = header->RulerRect().left() + 200;
  QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(x, 30));
  QTest::mouseMove(header->viewport(), QPoint(x + 100, 30));
  QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(x + 100, 30));
  // At 1000 ps per pixel, 100 pixels would be 100,000 ps, but the window moves back by 131,000 ps.
  EXPECT_EQ(f.Tb.ViewStart, 1'000'000 - 131'000);
  EXPECT_FALSE(header->Panning());
}

TEST(Page, ResizingTheNameSectionMovesTheViewAndKeepsTheRulerAboveIt) {
  TPageFixture f;
  THeaderCtrl* header = f.Page.HeaderCtrl;
  const int viewLeft = f.View.x();
  const int gridWidth = f.Page.NamesGrid->width();
  // Widening the name section by 60 pixels widens the grid and moves the view right by the same
  // amount.
  header->resizeSection(THeaderCtrl::NameSection, header->sectionSize(THeaderCtrl::NameSection) + 60);
  EXPECT_EQ(f.View.x(), viewLeft + 60);
  EXPECT_EQ(f.Page.NamesGrid->width(), gridWidth + 60);
  EXPECT_EQ(header->RulerRect().left(), f.View.x());
  EXPECT_EQ(header->RulerRect().width(), f.View.width());
}

TEST(Page, ProtocolCommandHidesAndRestoresTheStateList) {
  TPageFixture f;
  const int width = f.Page.StateListPane->width();
  ASSERT_GT(width, 1);
  // The first call collapses the pane to 0 width; the second restores the width it had before.
  f.Page.ShowHideProtocol();
  EXPECT_EQ(f.Page.StateListPane->width(), 0);
  f.Page.ShowHideProtocol();
  EXPECT_EQ(f.Page.StateListPane->width(), width);
}

TEST(Page, RenamingInTheGridMarksTheDocumentModified) {
  TPageFixture f;
  f.Page.Doc.Modified = false;
  TNamesGrid* grid = f.Page.NamesGrid;
  grid->setCurrentCell(0, 0);
  grid->edit(grid->model()->index(0, 0));
  QLineEdit* editor = grid->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  const std::string before = f.Page.Doc.Traces[0]->Data->Name;
  EXPECT_EQ(editor->text().toStdString(), before);
  // End puts the caret after the old name. The typed "X" reaches the trace and sets Modified
  // without the edit being committed.
  QTest::keyClick(editor, Qt::Key_End);
  QTest::keyClicks(editor, "X");
  EXPECT_EQ(f.Page.Doc.Traces[0]->Data->Name, before + "X");
  EXPECT_TRUE(f.Page.Doc.Modified);
}
