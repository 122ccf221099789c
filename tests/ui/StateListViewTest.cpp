// The state list widget over a small document: what a paint draws, clicks,
// keys, wheel and scroll bars, the selection coming from the waveform view,
// which changes rebuild the rows, the header, copy and save, and the fixed
// columns of a new page next to those of a document read from a file.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/Document.h"
#include "file/DocumentFile.h"
#include "statelist/ui/StateListView.h"
#include "ui/UiTest.h"
#include "widgets/ui/DesignScale.h"

namespace {

// The widget's row height, which Cell and Click use to turn slots into pixels.
constexpr int kRowHeight = 17;
constexpr int kWidth = 600;  // wider than all five columns in any font
// Five rows take 85 pixels and 8 more show part of a sixth, which VisibleRows counts, hence
// kVisible is 6.
constexpr int kHeight = 5 * kRowHeight + 8;  // five whole rows and part of a sixth
constexpr int kVisible = 6;
// A's 100 change times (10 to 1000) plus B's 50 times (15 to 995), with 1000 shared and every bus
// end already one of A's, give 150 distinct row times.
constexpr int kRows = 150;
// 150 - 6 + 1 = 145: the last five rows fill slots 0 to 4 and the partly shown slot stays empty.
constexpr int kLastTop = kRows - kVisible + 1;

// A bus decoder over given runs that records the codes whose text was asked for.
class TRecordingDecoder : public TBusDecoder {
public:
  std::vector<uint32_t> Asked;
  std::string Prefix = "v";
  // Leaves the fixture's BusValues as they are and only marks the sources as handled.
  void Decode() override { Owner->Data->SourcesChanged = false; }
  // Records each code in call order and returns, for example, "v3" for code 3.
  std::string ItemText(uint32_t Code, int) override {
    Asked.push_back(Code);
    return Prefix + std::to_string(Code);
  }
};

// Includes Last when the steps reach it, so Steps(10, 10, 1000) has 100 values. Step must be
// positive, or the loop never ends.
std::vector<int64_t> Steps(int64_t First, int64_t Step, int64_t Last) {
  std::vector<int64_t> v;
  for (int64_t t = First; t <= Last; t += Step) v.push_back(t);
  return v;
}

// Signals A (changes every 10 ps) and B (at 15, 35, ...), a bus D (every
// 50 ps, value = run index), all listed: 150 rows, six of them visible in a
// view 600 pixels wide.
struct TListFixture {
  TDocument Doc;
  TWaveForm* A = nullptr;
  TWaveForm* B = nullptr;
  TWaveForm* Bus = nullptr;
  TRecordingDecoder* Decoder = nullptr;
  // Declared after Doc, so the view is destroyed before the document it shows.
  std::unique_ptr<TStateListView> View;

  TListFixture() {
    TestApp();
    A = Doc.AddSignal();
    A->Data->Name = "A";
    A->Data->RunEnds = Steps(10, 10, 1000);
    B = Doc.AddSignal();
    B->Data->Name = "B";
    B->Data->RunEnds = Steps(15, 20, 995);
    // The extra end at 1000 makes B finish at the same time as A and the bus.
    B->Data->RunEnds.push_back(1000);
    Bus = Doc.Traces.AddBusTrace();
    Bus->Data->Name = "D";
    Bus->Data->RunEnds = Steps(50, 50, 1000);
    // Run i covers (50i, 50i+50], and its value is i.
    for (size_t i = 0; i < Bus->Data->RunEnds.size(); ++i) Bus->Data->BusValues.push_back(static_cast<uint32_t>(i));
    auto decoder = std::make_unique<TRecordingDecoder>();
    // Decode reads Owner->Data, so the owner is set before the decoder is handed over.
    decoder->Owner = Bus;
    Decoder = decoder.get();
    Bus->Decoder = std::move(decoder);
    Doc.Traces.EndTime = Doc.Traces.ComputeEndTime();
    Doc.ResetView();

    View = std::make_unique<TStateListView>(Doc);
    // The three traces come after the fixed sample number and time columns, which gives five
    // sections.
    for (TWaveForm* t : {A, B, Bus}) Doc.AddStateListColumn(t);
    View->resize(kWidth + 40, kHeight + 60);
    View->show();
    QApplication::processEvents();
    // The first size is a guess; this corrects it by the space the header and scroll bars actually
    // took, so the viewport becomes exactly kWidth by kHeight.
    View->resize(View->width() + kWidth - Vp()->width(), View->height() + kHeight - Vp()->height());
    QApplication::processEvents();
    Paint();  // the rows as the widget built them
  }

  QWidget* Vp() const { return View->viewport(); }
  TStateList& List() { return Doc.StateList; }
  // A column width of the document as the widget shows it.
  int Px(int Width) const { return DesignPx(Width, View.get()); }

  // Draws the rows straight into an image; the black fill makes any pixel that PaintRows leaves
  // untouched easy to spot.
  QImage Paint() {
    QImage image(Vp()->size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    View->PaintRows(painter);
    return image;
  }
  // The section position already allows for sideways scrolling, and the slot counts rows from the
  // top row.
  QRect Cell(int Section, int Slot) const {
    return QRect(View->Header->sectionViewportPosition(Section), Slot * kRowHeight, View->Header->sectionSize(Section),
                 kRowHeight);
  }
  // The middle of row Row's interval: where a synchronised choice centres the view.
  int64_t Middle(int Row) {
    // Row 0 starts at RangeBegin and every later row starts where the one before it ended. Row 100
    // runs from 670 to 675, so its middle is 672.
    const int64_t begin = Row == 0 ? List().RangeBegin : List().RowTimes[Row - 1];
    return (begin + List().RowTimes[Row]) / 2;
  }
  void Click(int Y, Qt::MouseButton Button = Qt::LeftButton) { QTest::mouseClick(Vp(), Button, {}, QPoint(20, Y)); }
  // A synthetic vertical wheel event sent straight to the viewport, where 120 is one notch.
  void Wheel(int Delta) {
    QWheelEvent e(QPointF(20, 20), Vp()->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, Delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Vp(), &e);
  }
  std::vector<std::string> Captions() const {
    std::vector<std::string> out;
    for (int i = 0; i < View->Header->count(); ++i)
      out.push_back(View->Header->model()->headerData(i, Qt::Horizontal).toString().toStdString());
    return out;
  }
};

// The pixels of Rect that differ from Background, as their bounding box.
QRect Ink(const QImage& Image, const QRect& Rect, const QColor& Background) {
  // Clipped to the image, so pixelColor is never asked for a point outside it; an empty result
  // means only background was found.
  const QRect area = Rect & Image.rect();
  QRect box;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (Image.pixelColor(x, y) != Background) box |= QRect(x, y, 1, 1);
  return box;
}

TEST(StateListView, PaintAsksOnlyForTheVisibleRowsAndHighlightsTheSelection) {
  TListFixture f;
  ASSERT_EQ(f.List().RowCount(), kRows);
  ASSERT_EQ(f.View->VisibleRows(), kVisible);
  ASSERT_EQ(f.Vp()->width(), kWidth);

  // Top row 140 puts the selected row 142 in slot 2.
  f.View->SetTopRow(140);
  f.List().SelRow = 142;
  f.Decoder->Asked.clear();
  QImage image = f.Paint();
  // One bus text per visible row, for exactly the rows on screen, in order.
  std::vector<uint32_t> expected;
  for (int row = 140; row < 140 + kVisible; ++row)
    expected.push_back(static_cast<uint32_t>((f.List().RowTimes[row] - 1) / 50));
  EXPECT_EQ(f.Decoder->Asked, expected);

  for (int section = 0; section < 5; ++section) {
    const QRect selected = f.Cell(section, 2);
    const QRect plain = f.Cell(section, 1);
    EXPECT_EQ(image.pixelColor(selected.topLeft()), f.View->HighLightColor) << section;
    EXPECT_EQ(image.pixelColor(plain.topLeft()), f.View->BKColor) << section;
    EXPECT_FALSE(Ink(image, selected, f.View->HighLightColor).isEmpty()) << section;
    // Centred in the cell, across and down.
    const QRect ink = Ink(image, plain, f.View->BKColor);
    ASSERT_FALSE(ink.isEmpty()) << section;
    // The left and right margins of the text differ by at most 2 pixels, and the top and bottom
    // margins by at most 4.
    EXPECT_LE(std::abs((ink.left() - plain.left()) - (plain.right() - ink.right())), 2) << section;
    EXPECT_LE(std::abs((ink.top() - plain.top()) - (plain.bottom() - ink.bottom())), 4) << section;
  }
  // Right of the last section the list is white.
  EXPECT_EQ(image.pixelColor(f.Cell(4, 0).right() + 5, 2), QColor(Qt::white));

  // The last page: its last slot is past the last row and stays empty.
  f.View->SetTopRow(1'000'000);
  // The top row is clamped to the last page.
  EXPECT_EQ(f.View->TopRow(), kLastTop);
  f.Decoder->Asked.clear();
  image = f.Paint();
  // The last page holds five rows, so five texts are asked for.
  EXPECT_EQ(f.Decoder->Asked.size(), static_cast<size_t>(kVisible - 1));
  for (int section = 0; section < 5; ++section) {
    EXPECT_FALSE(Ink(image, f.Cell(section, kVisible - 2), f.View->BKColor).isEmpty()) << section;
    EXPECT_TRUE(Ink(image, f.Cell(section, kVisible - 1), f.View->BKColor).isEmpty()) << section;
  }
}

TEST(StateListView, LongTextEndsInAnEllipsisInsideItsCell) {
  TListFixture f;
  // A text far wider than the bus column's 50 design pixels.
  f.Decoder->Prefix = "MMMMMMMMMMMMMMMMMMMM";
  const QImage image = f.Paint();
  const QRect cell = f.Cell(4, 0);
  const QRect ink = Ink(image, cell, f.View->BKColor);
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_TRUE(cell.contains(ink));
  // Nothing is drawn into the white area past the last section.
  EXPECT_TRUE(Ink(image, QRect(cell.right() + 1, 0, kWidth - cell.right() - 1, kHeight), Qt::white).isEmpty());
  // Letters at the start, only the low dots of the ellipsis at the end.
  const QRect start = Ink(image, QRect(ink.left(), cell.top(), 4, kRowHeight), f.View->BKColor);
  const QRect end = Ink(image, QRect(ink.right() - 3, cell.top(), 4, kRowHeight), f.View->BKColor);
  EXPECT_GT(start.height(), 2 * end.height());
  EXPECT_GE(end.top(), start.top() + start.height() / 2);
}

TEST(StateListView, LeftClickChoosesTheRowUnderThePointer) {
  struct TCase {
    const char* Name;
    bool Synchronized;
    int Top;
    int Y;
    int Row;
  };
  // With top row 10, y 33 is the last pixel of slot 1 (row 11), and y 92 falls in the partly shown
  // slot 5 (row 15). A click below the rows takes the last visible row. On the last page, the
  // empty slot gives the last row.
  const TCase cases[] = {
      {"first slot", true, 0, 0, 0},
      {"bottom pixel of a slot", true, 10, 2 * kRowHeight - 1, 11},
      {"partly shown slot", true, 10, kHeight - 1, 15},
      {"below the rows: the last visible", true, 10, kHeight + 40, 15},
      {"last page: past the last row", true, kLastTop, kHeight - 1, kRows - 1},
      {"not synchronised", false, 40, 3 * kRowHeight + 2, 43},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TListFixture f;
    f.Doc.SetStateListSynchronized(c.Synchronized);
    // A view span of 100 lets the synchronised choice centre the view at middle - 50, clamped at
    // 0.
    f.Doc.TimeBase.ViewSpan = 100;
    f.Doc.TimeBase.ViewStart = 0;
    f.Doc.MarkerCursor.Time = 0;
    f.Doc.MarkerCursor.Visible = false;
    f.View->SetTopRow(c.Top);
    f.Click(c.Y);
    EXPECT_EQ(f.List().SelRow, c.Row);
    EXPECT_EQ(f.View->TopRow(), c.Top);  // the widget's own choice is not centred
    const int64_t middle = f.Middle(c.Row);
    if (c.Synchronized) {
      EXPECT_EQ(f.Doc.TimeBase.ViewStart, std::max<int64_t>(0, middle - 50));
      EXPECT_EQ(f.Doc.MarkerCursor.Time, middle);
      EXPECT_TRUE(f.Doc.MarkerCursor.Visible);
    } else {
      EXPECT_EQ(f.Doc.TimeBase.ViewStart, 0);
      EXPECT_EQ(f.Doc.MarkerCursor.Time, 0);
      EXPECT_FALSE(f.Doc.MarkerCursor.Visible);
    }
  }
}

TEST(StateListView, RightClickAsksForThePopupWithoutSelecting) {
  TListFixture f;
  std::vector<QPoint> popups;
  f.View->OnPopup = [&](const QPoint& At) { popups.push_back(At); };
  // A right click selects nothing; the popup comes only from the context menu event, at its global
  // position.
  f.Click(20, Qt::RightButton);
  EXPECT_EQ(f.List().SelRow, -1);
  QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(30, 25), QPoint(530, 425));
  QApplication::sendEvent(f.Vp(), &e);
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0], QPoint(530, 425));
}

TEST(StateListView, KeysWheelAndScrollBarMoveSelectionAndTopRow) {
  using TAction = std::function<void(TListFixture&)>;
  auto key = [](Qt::Key Key, Qt::KeyboardModifiers Mods = {}) {
    return [=](TListFixture& F) { QTest::keyClick(F.View.get(), Key, Mods); };
  };
  auto wheel = [](std::vector<int> Deltas) {
    return [=](TListFixture& F) {
      for (int d : Deltas) F.Wheel(d);
    };
  };
  auto bar = [](QAbstractSlider::SliderAction Action) {
    return [=](TListFixture& F) { F.View->verticalScrollBar()->triggerAction(Action); };
  };
  struct TCase {
    const char* Name;
    int Sel, Top;
    TAction Action;
    int WantSel, WantTop;
  };
  // A key that leaves the page moves the top row so the new row sits at an edge: from 40 to 41
  // gives top 41 - 5 = 36, and from 3 to 4 gives top 4. Paging moves by 6 rows. A wheel notch of
  // 120 moves one row, and smaller deltas add up until they reach a notch, so three steps of 30
  // leave the top row at 20 and a fourth moves it to 21.
  const TCase cases[] = {
      {"Down without a selection", -1, 0, key(Qt::Key_Down), 0, 0},
      {"Down inside the page", 2, 0, key(Qt::Key_Down), 3, 0},
      {"Down past the page: last visible", 5, 0, key(Qt::Key_Down), 6, 1},
      {"Down from far below the page", 40, 0, key(Qt::Key_Down), 41, 36},
      {"Down from far above the page", 3, 90, key(Qt::Key_Down), 4, 4},
      {"Down on the last row", kRows - 1, kLastTop, key(Qt::Key_Down), kRows - 1, kLastTop},
      {"Up inside the page", 12, 10, key(Qt::Key_Up), 11, 10},
      {"Up above the page: top", 10, 10, key(Qt::Key_Up), 9, 9},
      {"Up from far below the page", 60, 0, key(Qt::Key_Up), 59, 54},
      {"Up on the first row", 0, 0, key(Qt::Key_Up), 0, 0},
      {"Up without a selection", -1, 7, key(Qt::Key_Up), -1, 7},
      {"Page Down", 4, 20, key(Qt::Key_PageDown), 4, 26},
      {"Page Down past the end", 4, 142, key(Qt::Key_PageDown), 4, kLastTop},
      {"Page Up", 4, 20, key(Qt::Key_PageUp), 4, 14},
      {"Page Up at the start", 4, 3, key(Qt::Key_PageUp), 4, 0},
      {"Ctrl+End", 4, 20, key(Qt::Key_End, Qt::ControlModifier), 4, kLastTop},
      {"Ctrl+Home", 4, 20, key(Qt::Key_Home, Qt::ControlModifier), 4, 0},
      {"wheel down a notch", 4, 20, wheel({-120}), 4, 21},
      {"wheel up three notches", 4, 20, wheel({360}), 4, 17},
      {"fine wheel adds up to a notch", 4, 20, wheel({-30, -30, -30}), 4, 20},
      {"fine wheel, fourth part", 4, 20, wheel({-30, -30, -30, -30}), 4, 21},
      {"wheel up at the start", 4, 0, wheel({120}), 4, 0},
      {"bar arrow down", 4, 20, bar(QAbstractSlider::SliderSingleStepAdd), 4, 21},
      {"bar arrow up", 4, 20, bar(QAbstractSlider::SliderSingleStepSub), 4, 19},
      {"bar page down", 4, 20, bar(QAbstractSlider::SliderPageStepAdd), 4, 26},
      {"bar page up", 4, 20, bar(QAbstractSlider::SliderPageStepSub), 4, 14},
      {"bar dragged", 4, 20, [](TListFixture& F) { F.View->verticalScrollBar()->setSliderPosition(77); }, 4, 77},
  };
  // A fresh fixture for each case, so no earlier selection or scrolling carries over.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TListFixture f;
    f.View->SetTopRow(c.Top);
    f.List().SelRow = c.Sel;
    c.Action(f);
    EXPECT_EQ(f.List().SelRow, c.WantSel);
    EXPECT_EQ(f.View->TopRow(), c.WantTop);
  }
}

TEST(StateListView, RowSelectedFromTheWaveformViewIsCentred) {
  struct TCase {
    const char* Name;
    int64_t Time;
    int Top;
    int WantSel, WantTop;
  };
  // Rows come in threes per 20 ps (10, 15, 20, 30, 35, 40, ...): row 100 ends at 675.
  const TCase cases[] = {
      {"middle", 672, 0, 100, 100 - kVisible / 2},
      {"near the start", 12, 50, 1, 0},
      {"near the end", 1000, 0, kRows - 1, kLastTop},
      {"past the end: nothing", 1001, 50, -1, 50},
      {"negative: nothing", -5, 50, -1, 50},
  };
  // Time 672 lies in row 100's interval (670 to 675), so the top row becomes 100 - 3 = 97; near
  // either end it is clamped. A time outside the document leaves nothing selected and the top row
  // where it was.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TListFixture f;
    f.View->SetTopRow(c.Top);
    f.Doc.SelectStateListRowAt(c.Time);
    EXPECT_EQ(f.List().SelRow, c.WantSel);
    EXPECT_EQ(f.View->TopRow(), c.WantTop);
  }
}

TEST(StateListView, RowsAreRebuiltForChangesOfTheirSourcesOnly) {
  using TChange = std::function<void(TListFixture&)>;
  constexpr int kStale = kRows + 1;  // the old rows with a marker row: no rebuild
  struct TCase {
    const char* Name;
    TChange Change;
    int WantRows;
    int WantTop;  // after a rebuild
  };
  const TCase cases[] = {
      {"samples (Refresh)", [](TListFixture& F) { F.Doc.Refresh(); }, kRows, 30},
      {"trace renamed", [](TListFixture& F) { F.Doc.RenameTrace(0, "A2"); }, kRows, 30},
      {"document loaded: from the top", [](TListFixture& F) { F.Doc.Notify(dcLoaded); }, kRows, 0},
      {"column removed behind the layer",
       [](TListFixture& F) {
         // Without B only A's 100 times remain, since every bus end is also one of A's.
         F.List().RemoveTraceColumn(F.B);
         F.Doc.Notify(dcStateList);
       },
       100, 30},
      {"samples set behind the layer",
       [](TListFixture& F) {
         // B's 50 times plus the bus's 20 ends, which include 500 and 1000, give 50 + 20 = 70
         // rows.
         F.A->Data->RunEnds = {500, 1000};
         F.Doc.Notify(dcStateList);
       },
       70, 30},
      {"marker moved", [](TListFixture& F) { F.Doc.MoveMarker(300); }, kStale, 0},
      {"origin set", [](TListFixture& F) { F.Doc.SetOrigin(F.Doc.AddCursor("C", 0, 0, 300)); }, kStale, 0},
      {"row chosen here", [](TListFixture& F) { F.Click(20); }, kStale, 0},
      {"row selected in the view", [](TListFixture& F) { F.Doc.SelectStateListRowAt(300); }, kStale, 0},
      {"synchronisation switched", [](TListFixture& F) { F.Doc.SetStateListSynchronized(false); }, kStale, 0},
      {"edit preview", [](TListFixture& F) { F.Doc.Notify(dcPreview); }, kStale, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TListFixture f;
    f.View->SetTopRow(30);
    f.List().RowTimes.push_back(5000);  // only a rebuild takes it away
    c.Change(f);
    f.Paint();
    EXPECT_EQ(f.List().RowCount(), c.WantRows);
    if (c.WantRows != kStale) {
      // The scroll bar's maximum is the last top row, for example 150 - 6 + 1 = 145.
      EXPECT_EQ(f.View->verticalScrollBar()->maximum(), c.WantRows - kVisible + 1);
      EXPECT_EQ(f.View->TopRow(), c.WantTop);
    }
  }
}

TEST(StateListView, HeaderShowsTheSectionsAndKeepsResizedWidths) {
  TListFixture f;
  EXPECT_EQ(f.Captions(), (std::vector<std::string>{"Sample#", "Time", "A", "B", "D"}));
  // The document's widths are design pixels; the header shows them in the font at hand.
  EXPECT_EQ(f.View->Header->length(), f.Px(50) + f.Px(100) + 3 * f.Px(50));

  // A width the user drags is kept as it is, and stored in design pixels.
  f.View->Header->resizeSection(3, 77);
  const TStateListSection& section = f.List().Sections[3];
  // The dragged width turns back into exactly 77 pixels, so storing it in design pixels loses
  // nothing.
  const int stored = ToDesignPx(77, f.View.get());
  EXPECT_EQ(section.Width, stored);
  EXPECT_EQ(f.List().Columns[section.ColumnIndex]->Width, stored);
  EXPECT_EQ(f.Px(stored), 77);
  // A rebuild of the rows keeps the dragged width.
  f.Doc.Refresh();
  f.Paint();
  EXPECT_EQ(f.View->Header->sectionSize(3), 77);

  // A narrow list scrolls sideways, the header and the cells alike.
  f.View->resize(f.View->width() - kWidth + 250, f.View->height());
  QApplication::processEvents();
  const int width = f.Vp()->width();
  QScrollBar* h = f.View->horizontalScrollBar();
  // The scroll range is the total width of the sections minus the viewport width.
  EXPECT_EQ(h->maximum(), f.Px(50) + f.Px(100) + 2 * f.Px(50) + 77 - width);
  // A selected row gives the image a highlight band whose shift can be seen.
  f.List().SelRow = 1;
  const QImage unscrolled = f.Paint();
  h->setValue(40);
  EXPECT_EQ(f.View->Header->offset(), 40);
  EXPECT_EQ(f.View->Header->sectionViewportPosition(1), f.Px(50) - 40);
  const QImage scrolled = f.Paint();
  // The scrolled paint equals the unscrolled one moved 40 pixels left.
  EXPECT_EQ(scrolled.copy(0, 0, width - 40, f.Vp()->height()), unscrolled.copy(40, 0, width - 40, f.Vp()->height()));
  // The two images differ, so the scroll really moved the picture.
  EXPECT_NE(scrolled, unscrolled);

  // Nothing listed: the header says so.
  TStateListArrangement none;
  none.SampleNumberColumnVisible = false;
  none.TimeColumnVisible = false;
  f.Doc.ArrangeStateList(none);
  EXPECT_EQ(f.Captions(), (std::vector<std::string>{"No Defined Column"}));
  f.View->Header->resizeSection(0, 20);  // stores nothing anywhere
  for (const auto& c : f.List().Columns) EXPECT_NE(c->Width, 20);
  // The first real column replaces the placeholder section.
  f.Doc.AddStateListColumn(f.A);
  EXPECT_EQ(f.Captions(), (std::vector<std::string>{"A"}));
}

TEST(StateListView, CopyPutsExactlyTheExportOnTheClipboard) {
  TListFixture f;
  f.Doc.RenameTrace(1, "B\xB5s");  // a name byte outside ASCII stays that byte
  f.Paint();
  std::vector<int> shapes;
  // Records the override cursor at the moment the clipboard changes, so the wait cursor must be up
  // while the text is set. The check at 1052 then shows it was taken down afterwards.
  QObject::connect(QApplication::clipboard(), &QClipboard::dataChanged, f.View.get(), [&] {
    shapes.push_back(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : -1);
  });
  f.View->CopyToClipboard();
  const std::string expected = f.List().ExportText();
  ASSERT_NE(expected.find("B\xB5s"), std::string::npos);
  // toLatin1 turns each character back into one byte, so the byte B5 compares as itself with the
  // export.
  const QByteArray copied = QApplication::clipboard()->text().toLatin1();
  EXPECT_EQ(std::string(copied.constData(), static_cast<size_t>(copied.size())), expected);
  EXPECT_EQ(shapes, std::vector<int>{Qt::WaitCursor});
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

std::string FileText(const std::string& Name) {
  std::ifstream in(Name, std::ios::binary);
  // Read in binary, so the CR LF line ends are compared as written.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(StateListView, SaveWritesTheExportAndAFailureLeavesFilesAlone) {
  TListFixture f;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string folder = dir.path().toStdString();
  std::string error;
  const std::string target = folder + "/list.txt";
  ASSERT_TRUE(f.View->SaveToFile(target, error)) << error;
  EXPECT_EQ(error, "");
  EXPECT_EQ(FileText(target), f.List().ExportText());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // An existing file that a failed save must not touch.
  const std::string old = folder + "/old.txt";
  std::ofstream(old, std::ios::binary) << "old contents\r\n";
  std::string failing;
  // Root ignores folder permissions, so another way of making the save fail is needed.
  const bool root = geteuid() == 0;
  if (root) {
    // Permissions do not stop root: a path through the existing file cannot be made.
    failing = old + "/list.txt";
  } else {
    const std::string locked = folder + "/locked";
    std::filesystem::create_directory(locked);
    std::ofstream(locked + "/list.txt", std::ios::binary) << "old contents\r\n";
    // The folder is read-only while the file in it stays writable; the save must fail even so, and
    // it must leave the file and the folder as they were.
    chmod(locked.c_str(), 0555);
    failing = locked + "/list.txt";
  }
  EXPECT_FALSE(f.View->SaveToFile(failing, error));
  EXPECT_EQ(error, "Cannot write file \"" + failing + "\"");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(FileText(old), "old contents\r\n");
  if (!root) {
    EXPECT_EQ(FileText(failing), "old contents\r\n");
    // The locked folder still holds only its one file, so the failed save left no file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder + "/locked"), {}), 1);
    // Gives the write permission back, so the temporary folder can be removed.
    chmod((folder + "/locked").c_str(), 0755);
  }
}

// Pages as the main window makes them: the state list exists before the
// reader fills the document.
struct TViewHost : TDocumentHost {
  std::vector<std::unique_ptr<TDocument>> Docs;
  std::vector<std::unique_ptr<TStateListView>> Views;  // go before their documents
  // Each page gets its view at once, before the reader fills the document, as a real window would
  // do.
  TDocument* CreatePage() override {
    Docs.push_back(std::make_unique<TDocument>());
    Views.push_back(std::make_unique<TStateListView>(*Docs.back()));
    return Docs.back().get();
  }
  TDocument* CurrentPage() override { return Docs.empty() ? nullptr : Docs.back().get(); }
};

std::vector<int> Kinds(const TDocument& Doc) {
  std::vector<int> kinds;
  for (const auto& c : Doc.StateList.Columns) kinds.push_back(c->ColumnKind);
  return kinds;
}

TEST(StateListView, ANewListHasTheFixedColumnsOnceAndAReadDocumentKeepsItsOwn) {
  TestApp();
  TDocument doc;
  TStateListView first(doc);
  // A second view over the same document does not add the fixed columns again.
  TStateListView second(doc);
  EXPECT_EQ(Kinds(doc), (std::vector<int>{ckSampleNumber, ckTime}));
  ASSERT_EQ(first.Header->count(), 2);
  EXPECT_EQ(first.Header->model()->headerData(1, Qt::Horizontal).toString(), "Time");

  QTemporaryDir dir;
  ASSERT_EQ(WriteSampleDocuments(dir.path().toStdString()), "");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path().toStdString())) {
    const std::string name = entry.path().string();
    SCOPED_TRACE(name);
    ++files;
    TDocumentCollection plain;
    // A collection without views is the reference for the same file read with views.
    ASSERT_EQ(LoadOLMFile(name, plain), "");
    TViewHost withView;
    ASSERT_EQ(LoadOLMFile(name, withView), "");
    ASSERT_EQ(withView.Docs.size(), plain.Pages.size());
    for (size_t i = 0; i < plain.Pages.size(); ++i) {
      const std::vector<int> kinds = Kinds(*withView.Docs[i]);
      EXPECT_EQ(kinds, Kinds(*plain.Pages[i]));
      EXPECT_EQ(std::count(kinds.begin(), kinds.end(), ckSampleNumber), 1);
      EXPECT_EQ(std::count(kinds.begin(), kinds.end(), ckTime), 1);
      const std::string text = withView.Docs[i]->StateList.ExportText();
      const std::string want = plain.Pages[i]->StateList.ExportText();
      // Compared with EXPECT_TRUE so a failure prints only the two header lines, not both whole
      // exports.
      EXPECT_TRUE(text == want) << "header lines:\n"
                                << text.substr(0, text.find('\n')) << "\n"
                                << want.substr(0, want.find('\n'));
    }
  }
  // Fails if no sample file was written, so the loop cannot pass by testing nothing.
  EXPECT_GT(files, 0);
}

}  // namespace
