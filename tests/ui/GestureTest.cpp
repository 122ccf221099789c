// The mouse in the waveform view, through real mouse events on a real view:
// each editor mode and gesture (press, moves, release, modifiers, pixels) to
// what it leaves in the document and the view.

#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "measure/PulseFigures.h"
#include "widgets/ui/DialogRunner.h"
#include "ui/PageFixture.h"
#include "view/ui/CursorDialogs.h"
#include "view/TimeText.h"
#include "view/ui/NamesGrid.h"

namespace {

// Three signals in rows of 31 pixels (y 0..30, 31..61, 62..92); the window
// shows 1 us on 1000 pixels, so a pixel is 1 ns. Signal A is high from 300 to
// 600 ns. Cursor1 stands at 500 ns; the comment "Note" at 700 ns, y 40.
struct TGestureFixture : TPageFixture {
  // Records the message boxes a gesture raises, which the measure case reads.
  TBoxRecorder Boxes;
  TCursor* Cursor1 = nullptr;
  TComment* Note = nullptr;

  TGestureFixture() : TPageFixture(3) {
    TWaveFormList& t = Page.Doc.Traces;
    // Times are in picoseconds, so 300'000 is the 300 ns edge of signal A; each list holds where
    // every run ends, the last at the end of the recording.
    t[0]->Data->RunEnds = {300'000, 600'000, 1'000'000};
    t[1]->Data->RunEnds = {200'000, 1'000'000};
    t[2]->Data->RunEnds = {500'000, 1'000'000};
    t.EndTime = 1'000'000;
    // Resets the window after EndTime is set, so it starts at 0 and spans the whole 1 us, as the
    // zoom case checks after going back.
    Page.Doc.ResetView();
    Cursor1 = Page.Doc.AddCursor("Cursor1", 0, 0x0000FF00, 500'000);
    Note = Page.Doc.AddComment("Note", nullptr, 700'000, 40);
    // Clears the flag raised by adding the cursor and comment, so a case that checks Modified sees
    // only its own gesture.
    Page.Doc.SetModified(false);
    View.Focused = true;  // the offscreen window is never active
    // Lets pending events run before any case sends its first mouse event.
    QApplication::processEvents();
  }
  TWaveForm* Trace(int I) { return Page.Doc.Traces[I]; }
};

struct TStep {
  char Kind;  // p press, m move, r release, t auto-scroll tick
  // X and Y are viewport pixels; a 't' step ignores them, and only press and release use Button
  // and Mods, since moves are sent without modifiers.
  int X = 0, Y = 0;
  Qt::MouseButton Button = Qt::LeftButton;
  Qt::KeyboardModifiers Mods = Qt::NoModifier;
};

void Play(TGestureFixture& F, const std::vector<TStep>& Steps) {
  // Events go to the viewport, the widget that receives the view's mouse input.
  QWidget* w = F.View.viewport();
  for (const TStep& s : Steps) {
    switch (s.Kind) {
      case 'p':
        QTest::mousePress(w, s.Button, s.Mods, QPoint(s.X, s.Y));
        break;
      case 'm':
        QTest::mouseMove(w, QPoint(s.X, s.Y));
        break;
      case 'r':
        QTest::mouseRelease(w, s.Button, s.Mods, QPoint(s.X, s.Y));
        break;
      case 't':
        // Calls the auto-scroll step directly rather than waiting on a timer, so a case decides
        // exactly how many scroll steps happen.
        F.View.Gestures.Tick();
        break;
    }
  }
}

struct TCase {
  const char* Name;
  TWFEditorMode Mode;
  // Before runs after the mode is set and before the first step, to add cursors, selections or
  // window changes.
  std::function<void(TGestureFixture&)> Before;
  std::vector<TStep> Steps;
  std::function<void(TGestureFixture&)> Check;
};

}  // namespace

TEST(Gestures, ModeAndGestureTable) {
  const auto none = [](TGestureFixture&) {};
  const std::vector<TCase> cases = {
      {"select: a click on a trace moves the marker and selects nothing", amSelect, none,
       {{'p', 100, 15}, {'r', 100, 15}},
       [](TGestureFixture& F) {
         // Pixel 100 is 100 ns, and y 15 falls in row 0 (y 0..30).
         EXPECT_TRUE(F.Page.Doc.MarkerCursor.Visible);
         EXPECT_EQ(F.Page.Doc.MarkerCursor.Time, 100'000);
         EXPECT_FALSE(F.Page.Doc.Selection);
         EXPECT_EQ(F.Page.Doc.CurrentRow(), 0);
       }},
      {"select: a band selects its span on the rows it covers", amSelect, none,
       {{'p', 100, 15}, {'m', 200, 40}, {'m', 250, 46}, {'r', 250, 46}},
       [](TGestureFixture& F) {
         // Press at y 15 (row 0) and release at y 46 (row 1) cover rows 0 and 1 only; the span
         // runs from 100 to 250 ns, the release column, and BandWidth is 250'000 - 100'000.
         for (int i : {0, 1}) {
           EXPECT_TRUE(F.Trace(i)->Selected) << i;
           EXPECT_EQ(F.Trace(i)->SelStart, 100'000);
           EXPECT_EQ(F.Trace(i)->SelEnd, 250'000);
         }
         EXPECT_FALSE(F.Trace(2)->Selected);
         EXPECT_EQ(F.View.Gestures.BandWidth, 150'000);
       }},
      {"select: a band leftwards past the view ends at column 0", amSelect, none,
       {{'p', 150, 77}, {'m', 60, 77}, {'r', -20, 77}},
       [](TGestureFixture& F) {
         // The release at x -20 is held at column 0, so the span is 0 to 150 ns on row 2 (y
         // 62..92).
         EXPECT_TRUE(F.Trace(2)->Selected);
         EXPECT_EQ(F.Trace(2)->SelStart, 0);
         EXPECT_EQ(F.Trace(2)->SelEnd, 150'000);
       }},
      {"select: a new band clears the old selection, with Shift it keeps it", amSelect,
       [](TGestureFixture& F) { F.Trace(2)->SetSelection(true, 10, 20); },
       {{'p', 100, 15, Qt::LeftButton, Qt::ShiftModifier}, {'m', 200, 15}, {'r', 200, 15}},
       [](TGestureFixture& F) {
         // Shift is held only at the press, since moves carry no modifiers, so the choice to keep
         // the old selection is made when the band starts.
         EXPECT_TRUE(F.Trace(2)->Selected);
         EXPECT_TRUE(F.Trace(0)->Selected);
       }},
      {"select: without Shift the earlier selection goes", amSelect,
       [](TGestureFixture& F) { F.Trace(2)->SetSelection(true, 10, 20); },
       {{'p', 100, 15}, {'m', 200, 15}, {'r', 200, 15}},
       [](TGestureFixture& F) {
         EXPECT_FALSE(F.Trace(2)->Selected);
         EXPECT_TRUE(F.Trace(0)->Selected);
       }},
      {"select: Ctrl+Shift starts a band even on a cursor and keeps selections", amSelect,
       [](TGestureFixture& F) { F.Trace(2)->SetSelection(true, 10, 20); },
       {{'p', 500, 15, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier}, {'m', 560, 15}, {'r', 560, 15}},
       [](TGestureFixture& F) {
         // x 500 is Cursor1's pixel, yet Ctrl+Shift starts a band there instead of a cursor drag.
         EXPECT_TRUE(F.Trace(2)->Selected);
         EXPECT_EQ(F.Trace(0)->SelStart, 500'000);
         EXPECT_EQ(F.Cursor1->Time, 500'000) << "the cursor stays";
       }},
      {"measure: the band's width in a message", amMeasure, none,
       {{'p', 100, 46}, {'m', 200, 46}, {'r', 200, 46}},
       [](TGestureFixture& F) {
         ASSERT_EQ(F.Boxes.Boxes.size(), 1u);
         // 100 pixels give 100'000 ps, shown as 100.000ns; the band leaves no selection behind.
         EXPECT_EQ(F.Boxes.Boxes[0].Text, "Time Measured = 100.000ns");
         EXPECT_EQ(F.Boxes.Boxes[0].Caption, "");
         EXPECT_FALSE(F.Trace(1)->Selected);
       }},
      {"zoom window: the band becomes the window, one step of history", amZoomWin, none,
       {{'p', 100, 46}, {'m', 300, 46}, {'r', 300, 46}},
       [](TGestureFixture& F) {
         // The pair reads as start and width: the band from pixel 100 to 300 gives a window
         // starting at 100 ns and 200 ns wide; one Back step returns to the whole 1 us.
         EXPECT_EQ(F.Window(), std::make_pair(int64_t{100'000}, int64_t{200'000}));
         EXPECT_TRUE(F.Page.Doc.Back());
         EXPECT_EQ(F.Window(), std::make_pair(int64_t{0}, int64_t{1'000'000}));
       }},
      {"edit: a click places the caret and leaves the marker alone", amEdit, none,
       {{'p', 100, 46}, {'r', 100, 46}},
       [](TGestureFixture& F) {
         // The caret takes row 1 (y 46) and 100 ns, and the marker stays hidden, unlike in select
         // mode.
         EXPECT_EQ(F.Page.Doc.CaretRow, 1);
         EXPECT_EQ(F.Page.Doc.CaretTime, 100'000);
         EXPECT_FALSE(F.Page.Doc.MarkerCursor.Visible);
       }},
      {"edit: dragging an edge moves it, one undo step", amEdit, none,
       {{'p', 300, 15}, {'m', 350, 15}, {'m', 400, 15}, {'r', 400, 15}},
       [](TGestureFixture& F) {
         // The press at x 300 on row 0 grabs the 300 ns edge; two moves and a release end in one
         // undo step, since a single Undo brings the original run ends back.
         EXPECT_NE(F.Trace(0)->Data->RunEnds, (std::vector<int64_t>{300'000, 600'000, 1'000'000}));
         EXPECT_TRUE(F.Page.Doc.Modified);
         EXPECT_TRUE(F.Page.Doc.Undo());
         EXPECT_EQ(F.Trace(0)->Data->RunEnds, (std::vector<int64_t>{300'000, 600'000, 1'000'000}));
       }},
      {"edit: cursors cannot be hit", amEdit, none,
       {{'p', 500, 46}, {'m', 520, 46}, {'r', 520, 46}},
       [](TGestureFixture& F) {
         EXPECT_EQ(F.Cursor1->Time, 500'000);
         // In edit mode a press on Cursor1's pixel starts a band on row 1 instead.
         EXPECT_TRUE(F.Trace(1)->Selected) << "a band instead";
       }},
      {"a cursor follows the drag and lands at the release", amSelect, none,
       {{'p', 501, 46}, {'m', 600, 46}},
       [](TGestureFixture& F) {
         // The press at 501 is one pixel from the cursor at 500, close enough to grab it; its time
         // follows each move, and the release at 650 sets the final 650 ns.
         EXPECT_EQ(F.Cursor1->Time, 600'000) << "at once, during the drag";
         EXPECT_EQ(F.View.Gestures.DragState, dsCursor);
         QTest::mouseRelease(F.View.viewport(), Qt::LeftButton, {}, QPoint(650, 46));
         EXPECT_EQ(F.Cursor1->Time, 650'000);
         EXPECT_TRUE(F.Page.Doc.Modified);
       }},
      {"of two cursors 2 pixels apart the later one is dragged", amSelect,
       [](TGestureFixture& F) { F.Page.Doc.AddCursor("Later", 0, 0xFF, 502'000); },
       {{'p', 501, 46}, {'m', 700, 46}, {'r', 700, 46}},
       [](TGestureFixture& F) {
         // Cursors at 500 and 502 ns are both one pixel from 501; Cursors[1], the later one, is
         // taken.
         EXPECT_EQ(F.Cursor1->Time, 500'000);
         EXPECT_EQ(F.Page.Doc.Cursors[1]->Time, 700'000);
       }},
      {"the marker is dragged like a cursor", amSelect,
       [](TGestureFixture& F) { F.Page.Doc.ShowMarker(250'000); },
       {{'p', 251, 77}, {'m', 270, 77}, {'r', 280, 77}},
       [](TGestureFixture& F) { EXPECT_EQ(F.Page.Doc.MarkerCursor.Time, 280'000); }},
      {"a comment moves by the drag's offset", amSelect, none,
       {{'p', 702, 42}, {'m', 752, 52}, {'r', 752, 52}},
       [](TGestureFixture& F) {
         // The press at (702,42) is 2 pixels right of and below the comment's (700 ns, 40); the
         // drag adds (+50,+10), giving 750 ns and y 50 and keeping that grab offset.
         EXPECT_EQ(F.Note->Time, 750'000);
         EXPECT_EQ(F.Note->Y, 50);
       }},
      {"a right press on a cursor chooses it for the popup and starts no drag", amSelect, none,
       {{'p', 500, 46, Qt::RightButton}, {'m', 700, 46}, {'r', 700, 46, Qt::RightButton}},
       [](TGestureFixture& F) {
         EXPECT_EQ(F.Page.Doc.PressedCursor, F.Cursor1);
         EXPECT_EQ(F.Cursor1->Time, 500'000);
         EXPECT_EQ(F.View.Gestures.DragState, dsIdle);
       }},
      {"a press in the left strip scrolls at every tick until release", amSelect,
       [](TGestureFixture& F) { F.Window(500'000, 1'000'000); },
       {{'p', 2, 46}, {'t'}, {'t'}},
       [](TGestureFixture& F) {
         // The window starts at 500 ns; each tick steps back 62'500, a sixteenth of the 1 us span,
         // so two ticks reach 375 ns and add two history entries.
         EXPECT_TRUE(F.View.AutoScroll.isActive());
         EXPECT_EQ(F.Tb.ViewStart, 500'000 - 2 * 62'500);
         EXPECT_EQ(F.Page.Doc.ViewHistory.Position, 2u) << "each step is recorded";
         QTest::mouseRelease(F.View.viewport(), Qt::LeftButton, {}, QPoint(2, 46));
         EXPECT_FALSE(F.View.AutoScroll.isActive());
       }},
      {"a band resting in the right strip scrolls and keeps its anchor time", amSelect, none,
       {{'p', 900, 15}, {'m', 998, 15}, {'t'}, {'r', 998, 15}},
       [](TGestureFixture& F) {
         // One tick moves the start from 0 to 62.5 ns; the band keeps 900 ns as its anchor, even
         // though pixel 900 now shows a later time.
         EXPECT_EQ(F.Tb.ViewStart, 62'500);
         EXPECT_EQ(F.Trace(0)->SelStart, 900'000);
       }},
      {"synchronised, a press selects the state list's row at its time", amSelect,
       [](TGestureFixture& F) {
         // 450 ns lies in A's second run, 300 to 600 ns, and the state list is expected to select
         // row 1.
         F.Page.Synchronized = true;
         F.Page.Doc.AddStateListColumn(F.Trace(0));
       },
       {{'p', 450, 15}, {'r', 450, 15}},
       [](TGestureFixture& F) { EXPECT_EQ(F.Page.Doc.StateList.SelRow, 1); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case gets a new page, so no cursor, selection or undo step carries over.
    TGestureFixture f;
    f.Page.SetMode(c.Mode);
    c.Before(f);
    Play(f, c.Steps);
    c.Check(f);
  }
}

// The pulse under the mouse: its figures always go to the status bar, and
// with Shift held they are the hint.
TEST(Gestures, HoverFiguresInTheStatusBarAndWithShiftInTheHint) {
  TGestureFixture f;
  std::vector<std::string> shown;
  // Records every text passed to the callback, so the test can check the last one sent.
  f.View.OnHoverFigures = [&](TAnalyser*, const std::string& Text) { shown.push_back(Text); };
  // The expected figures come from the same pulse functions, taken at the time of pixel 100 on
  // signal A.
  const TPulseFigures pulse = PulseAt(*f.Trace(0)->Data, f.Tb.XToTime(100));
  ASSERT_TRUE(pulse.Valid);
  const std::string figures = PulseText(pulse, f.Page.Doc.TimeBase.TimeOrigin);
  QTest::mouseMove(f.View.viewport(), QPoint(100, 23));
  EXPECT_EQ(f.View.Gestures.HoverFigures, figures);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), figures);
  // Pixel 100 on row 0 lies in the first run, 0 to 300 ns, so the usual hint is that run's 300'000
  // length.
  EXPECT_EQ(f.View.Gestures.Hint, Norm(300'000)) << "without Shift the usual hint";
  QWidget* port = f.View.viewport();
  // QTest::mouseMove sends no modifiers, so a move with Shift held is built and sent by hand.
  QMouseEvent shiftMove(QEvent::MouseMove, QPointF(101, 23), port->mapToGlobal(QPointF(101, 23)), Qt::NoButton,
                        Qt::NoButton, Qt::ShiftModifier);
  QApplication::sendEvent(port, &shiftMove);
  EXPECT_EQ(f.View.Gestures.Hint, figures);
  // Off the traces there are no figures (a plain move lets go of Shift).
  QMouseEvent plainMove(QEvent::MouseMove, QPointF(500, 46), port->mapToGlobal(QPointF(500, 46)), Qt::NoButton,
                        Qt::NoButton, Qt::NoModifier);
  // This move names no modifier, so Shift no longer counts; the figures are cleared and the
  // callback gets an empty text.
  QApplication::sendEvent(port, &plainMove);
  EXPECT_EQ(f.View.Gestures.HoverFigures, "");
  EXPECT_EQ(shown.back(), "");
}

TEST(Gestures, HoverShapesHintsAndStatusTexts) {
  TGestureFixture f;
  std::vector<std::string> t0;
  // Only the first status text is kept; it is the time under the pointer.
  f.View.OnMouseMove = [&](TAnalyser*, const std::string& T0, const std::string&, const std::string&, uint32_t) {
    t0.push_back(T0);
  };
  struct THover {
    int X, Y;
    TMouseShape Shape;
    std::string Hint;
  } hovers[] = {
      {500, 46, msSplitH, "Cursor1\n500.000ns"},
      {702, 42, msMoveAll, ""},
      {300, 15, msDefault, Norm(300'000)},   // on an edge: its time
      {100, 23, msDefault, Norm(300'000)},   // on a level line: the run's length
      {2, 46, msScrollLeft, ""},
      {999, 46, msScrollRight, ""},
  };
  for (const THover& h : hovers) {
    QTest::mouseMove(f.View.viewport(), QPoint(h.X, h.Y));
    EXPECT_EQ(f.View.Gestures.Shape, h.Shape) << h.X << "," << h.Y;
    EXPECT_EQ(f.View.Gestures.Hint, h.Hint) << h.X << "," << h.Y;
  }
  ASSERT_FALSE(t0.empty());
  // The last move was to x 999, so the status time still follows the pointer inside the scroll
  // strip.
  EXPECT_EQ(t0.back(), Norm(f.Tb.XToTime(999)));

  f.Page.SetMode(amEdit);
  QTest::mouseMove(f.View.viewport(), QPoint(300, 15));
  // In edit mode an edge offers a sideways resize and a level line an up-and-down one, with no
  // hint.
  EXPECT_EQ(f.View.Gestures.Shape, msSizeWE);
  QTest::mouseMove(f.View.viewport(), QPoint(100, 23));
  EXPECT_EQ(f.View.Gestures.Shape, msSizeNS);
  EXPECT_EQ(f.View.Gestures.Hint, "");
}

TEST(Gestures, ViewPopupListsTheCursorsAndComments) {
  TGestureFixture f;
  // Ten cursors from 0 to 9 ns join Cursor1, eleven in all, more than the submenu lists at once.
  for (int i = 0; i < 10; ++i) f.Page.Doc.AddCursor("C" + std::to_string(i), 0, 0xFF, 1000 * i);
  QMenu menu;
  f.Page.BuildViewPopup(menu);
  QStringList titles;
  QMenu* goToCursor = nullptr;
  QMenu* origin = nullptr;
  for (QAction* a : menu.actions()) {
    titles << (a->isSeparator() ? "|" : a->text());
    if (a->text() == "Go To Cursor") goToCursor = a->menu();
    if (a->text() == "Set Origin") origin = a->menu();
  }
  // A page without a main window holds only its own submenus.
  EXPECT_EQ(titles, (QStringList{"|", "Set Origin", "|", "Go To Cursor", "Go To Comment", "|", "|", "Move Cursor",
                                 "|", "Move Comment", "|"}));
  ASSERT_NE(goToCursor, nullptr);
  ASSERT_EQ(goToCursor->actions().size(), 11);  // ten of eleven cursors and "More..."
  EXPECT_EQ(goToCursor->actions().back()->text(), "More...");
  ASSERT_NE(origin, nullptr);
  EXPECT_EQ(origin->actions().front()->text(), "None");

  // Going to the last cursor through "More...".
  f.Page.Doc.Window.ZoomIn(0);
  const TDialogRunner previous = SetDialogRunner([](QDialog& D) {
    auto& more = static_cast<TMoreItemsForm&>(D);
    // Index 10 picks C9 at 9 ns, the last cursor added, without showing the dialog.
    more.Index = 10;
    return true;
  });
  goToCursor->actions().back()->trigger();
  // Puts back the earlier runner so later tests keep their own way of running dialogs.
  SetDialogRunner(previous);
  // C9 at 9 ns is centred in the window, and the start is held at 0 when half the span exceeds 9
  // ns.
  EXPECT_EQ(f.Tb.ViewStart, std::max<int64_t>(0, 9'000 - f.Tb.ViewSpan / 2));
}
