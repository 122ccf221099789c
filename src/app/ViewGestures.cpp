/*
 * Turns raw mouse events into drag states and document operations for the waveform view. Press
 * hit-tests the point, records the pressed cursor, comment and trace, and picks a DragState. Move
 * then follows that state, or updates the hover hint and mouse shape when idle. Release applies
 * the drag's result and returns to dsIdle. Tick, called by the widget while TimerOn is set,
 * scrolls for the strip the mouse rests in and keeps the band's corners in step. Each handler
 * re-tests the zone at the mouse position and ends with Port.Changed so the widget redraws.
 */
#include "app/ViewGestures.h"

#include <algorithm>
#include <utility>

#include "base/TimeMath.h"
#include "measure/PulseFigures.h"
#include "view/TimeText.h"

// Hit-tests against the geometry, time base, layout, cursors, comments and marker as they stand at
// this call, so a scroll between events changes the result.
THit TViewGestures::Hit(int X, int Y) const {
  return HitTest(X, Y, Port.Geometry(), Mode, Doc.TimeBase, Doc.Layout, Doc.Cursors, Doc.Comments, Doc.MarkerCursor);
}

// ---- press ----------------------------------------------------------------------

void TViewGestures::Press(int X, int Y, TMouseButton Button, bool Shift, bool Ctrl) {
  PressPoint = {X, Y};
  Last = {X, Y};
  const TViewGeometry g = Port.Geometry();
  const int64_t t = Doc.TimeBase.XToTime(X);
  // Done for every button, before the zone is known.
  Port.SetValueColumn(Doc.Traces.LevelsText(t));
  TRect row;
  // The row under Y, tested at column 0, becomes the current row.
  if (TWaveForm* trace = Doc.Layout.TraceAt(0, Y, g.VOffset, row)) Doc.SetCurrentRow(Doc.Traces.IndexOf(trace));
  if (Port.Synchronized()) Doc.SelectStateListRowAt(t);

  // What a press of any button hit is what the popup's commands act on.
  const THit hit = Hit(X, Y);
  LastZone = hit.Zone;
  Doc.SetPressed(hit.Zone == hzCursor ? hit.Cursor : nullptr, hit.Zone == hzComment ? hit.Comment : nullptr);
  PressedTrace = hit.Zone == hzTrace ? hit.Trace : nullptr;
  Hint.clear();
  // Right and middle presses stop here. They set the pressed items for the popup but start no drag
  // and leave DragState as it was.
  if (Button != mbLeft) {
    Port.Changed();
    return;
  }

  DragState = dsIdle;
  AnchorOnRow = false;
  // Ctrl starts a band in any zone, even a scroll strip, and without Shift the old selection is
  // dropped first. The band snaps to rows only when it starts on a trace.
  if (Ctrl) {
    if (!Shift) Doc.DeselectAll();
    StartBand(X, hit.Rect.Top, t);
    if (hit.Zone == hzTrace) AnchorOnRow = true, AnchorRow = hit.Rect;
    Port.Changed();
    return;
  }
  switch (hit.Zone) {
    case hzNone:
      // A press on empty space moves the marker, except in edit mode.
      if (Mode != amEdit) Doc.ShowMarker(t);
      break;
    case hzScrollLeft:
    case hzScrollRight:
    case hzScrollUp:
    case hzScrollDown:
      // A press on a scroll strip scrolls once per Tick for as long as the button is held,
      // whatever the mouse does.
      DragState = hit.Zone == hzScrollLeft    ? dsScrollLeft
                  : hit.Zone == hzScrollRight ? dsScrollRight
                  : hit.Zone == hzScrollUp    ? dsScrollUp
                                              : dsScrollDown;
      TimerOn = true;
      break;
    case hzTrace:
      // Outside edit mode, a trace press moves the marker and starts a row-anchored band.
      // BandWidth is zeroed so the status shows no width until the first move.
      if (Mode != amEdit) {
        if (!Shift) Doc.DeselectAll();
        Doc.ShowMarker(t);
        BandWidth = 0;
        StartBand(X, hit.Rect.Top, t);
        AnchorOnRow = true;
        AnchorRow = hit.Rect;
        break;
      }
      // In edit mode the layout tests for an edit handle at content Y (view Y plus VOffset). A
      // level line or an edge starts an edge drag, and empty space places the caret and starts a
      // band.
      switch (Doc.Layout.HitTest(*hit.Trace, X, Y + g.VOffset, Doc.TimeBase.ViewSpan, Doc.TimeBase.ViewStart)) {
        case ehLowStretch:
        case ehHighStretch:
        case ehEdge:
          DragState = dsEdge;
          Doc.BeginEditDrag(X, Y + g.VOffset);
          break;
        case ehBus:
          break;  // a bus's values are its decoder's
        case ehNone:
          if (!Shift) Doc.DeselectAll();
          Doc.PlaceCaret(Doc.CurrentRow(), t);
          BandWidth = 0;
          StartBand(X, hit.Rect.Top, t);
          AnchorOnRow = true;
          AnchorRow = hit.Rect;
          break;
      }
      break;
    case hzComment:
      DragState = dsComment;
      CommentBox = hit.Rect;
      // The offset of the press inside the box keeps that point under the mouse while dragging.
      GrabOffset = {X - hit.Rect.Left, Y - hit.Rect.Top};
      break;
    case hzCursor:
      DragState = dsCursor;
      LineX = hit.Rect.Left;
      LineColor = hit.Cursor->Color;
      break;
    case hzMarker:
      DragState = dsMarker;
      LineX = hit.Rect.Left;
      LineColor = Doc.MarkerCursor.Color;
      break;
  }
  Port.Changed();
}

void TViewGestures::StartBand(int X, int Top, int64_t T) {
  DragState = dsBand;
  BandAnchor = BandCurrent = {X, Top};
  BandAnchorTime = T;
}

// ---- move -----------------------------------------------------------------------

void TViewGestures::Move(int X, int Y, bool Shift, bool Ctrl) {
  Last = {X, Y};
  const THit hit = Hit(X, Y);
  LastZone = hit.Zone;
  // Only the horizontal strips interrupt edge, cursor and marker drags; the band and a comment
  // pause in any strip.
  const bool sideStrip = hit.Zone == hzScrollLeft || hit.Zone == hzScrollRight;
  const TViewGeometry g = Port.Geometry();
  switch (DragState) {
    case dsIdle:
      Hover(Shift, Ctrl);
      break;
    case dsBand:
      TimerOn = IsScrollZone(hit.Zone);
      if (!TimerOn) {
        Shape = msDefault;
        MoveBand(X, Y);
      }
      break;
    case dsEdge:
      TimerOn = sideStrip;
      // While the mouse is over a strip, Tick scrolls instead and the drag waits.
      if (!TimerOn) Doc.EditDragMove(X, Y + g.VOffset, Doc.TimeBase.XToTime(X));
      break;
    case dsScrollLeft:
    case dsScrollRight:
    case dsScrollUp:
    case dsScrollDown:
      break;
    case dsComment:
      TimerOn = IsScrollZone(hit.Zone);
      if (!TimerOn) {
        // The box keeps its size and moves so the grabbed point follows the mouse. Example:
        // grabbed at offset (5, 3), a mouse at (100, 50) puts Left at 95 and Top at 47.
        const int w = CommentBox.Right - CommentBox.Left, h = CommentBox.Bottom - CommentBox.Top;
        CommentBox.Left = X - GrabOffset.X;
        CommentBox.Top = Y - GrabOffset.Y;
        CommentBox.Right = CommentBox.Left + w;
        CommentBox.Bottom = CommentBox.Top + h;
      }
      break;
    case dsCursor:
    case dsMarker:
      TimerOn = sideStrip;
      if (!TimerOn) {
        LineX = X;
        const int64_t t = Doc.TimeBase.XToTime(X);
        // The document follows the drag live, and Release moves the item to the final time once
        // more.
        if (DragState == dsCursor)
          Doc.MoveCursor(Doc.PressedCursor, t);
        else
          Doc.MoveMarker(t);
        Port.SetValueColumn(Doc.Traces.LevelsText(t));
      }
      break;
  }
  // Texts runs after every move, hover included.
  Texts();
  Port.Changed();
}

void TViewGestures::MoveBand(int X, int Y) {
  BandCurrent = {X, Y};
  // Over a row the band covers whole rows, from the anchor row to this one.
  TRect row;
  // Without a row under the mouse, or for a band not started on a row, Y stays where the mouse is.
  if (AnchorOnRow && Doc.Layout.TraceAt(X, Y, Port.Geometry().VOffset, row)) {
    // Moving down, the band runs from the anchor row's top to this row's bottom. Moving up, it
    // runs from the anchor row's bottom to this row's top, so the anchor row is always covered.
    if (row.Top >= AnchorRow.Top) {
      BandAnchor.Y = AnchorRow.Top;
      BandCurrent.Y = row.Bottom;
    } else {
      BandAnchor.Y = AnchorRow.Bottom;
      BandCurrent.Y = row.Top;
    }
  }
}

void TViewGestures::SetHint(const std::string& Text, int Dx, int Dy) {
  Hint = Text;
  HintAt = {Last.X + Dx, Last.Y + Dy};
}

void TViewGestures::Hover(bool Shift, bool Ctrl) {
  Hint.clear();
  Shape = msDefault;
  const TTimeBase& tb = Doc.TimeBase;
  const int64_t origin = tb.TimeOrigin;
  const THit hit = Hit(Last.X, Last.Y);
  // The figures of the pulse or item under the mouse; with Shift held they
  // are the hint too.
  HoverFigures.clear();
  if (hit.Zone == hzTrace) {
    const int64_t t = tb.XToTime(Last.X);
    // Bus traces describe the bus item at t; other traces describe the pulse in their data at t.
    HoverFigures = hit.Trace->IsBus() ? BusItemText(BusItemAt(*hit.Trace, t), origin)
                                      : PulseText(PulseAt(*hit.Trace->Data, t), origin);
    // With Shift, the figures replace any other hint and the mouse shape stays default.
    if (Shift && !HoverFigures.empty()) {
      SetHint(HoverFigures, 10, 20);
      return;
    }
  }
  // Ctrl suppresses the shape and the hint, but HoverFigures are kept.
  if (Ctrl) return;
  switch (hit.Zone) {
    case hzScrollLeft:
      Shape = msScrollLeft;
      break;
    case hzScrollRight:
      Shape = msScrollRight;
      break;
    case hzScrollUp:
      Shape = msScrollUp;
      break;
    case hzScrollDown:
      Shape = msScrollDown;
      break;
    case hzComment:
      Shape = msMoveAll;
      break;
    case hzCursor:
      Shape = msSplitH;
      // The cursor's name, with its time relative to TimeOrigin below it.
      SetHint(hit.Cursor->Name + "\n" + Norm(SaturatingSub(hit.Cursor->Time, origin)), 10, 10);
      break;
    case hzMarker:
      Shape = msSplitH;
      SetHint(Norm(SaturatingSub(Doc.MarkerCursor.Time, origin)), 10, 10);
      break;
    case hzTrace: {
      const TWaveForm& trace = *hit.Trace;
      TTraceLayout& layout = Doc.Layout;
      const TEditHit kind = layout.HitTest(trace, Last.X, Last.Y + Port.Geometry().VOffset, tb.ViewSpan, tb.ViewStart);
      if (Mode == amEdit) {
        // In edit mode only the shape reports the handle: vertical resize on level lines,
        // horizontal on edges, and no hint.
        Shape = kind == ehLowStretch || kind == ehHighStretch ? msSizeNS : kind == ehEdge ? msSizeWE : msDefault;
        break;
      }
      // Other modes hint the run named by the layout's HitRun after HitTest. A level line shows
      // its duration, an edge its end time relative to origin, and a bus run its value and
      // duration.
      if (kind == ehLowStretch || kind == ehHighStretch)
        SetHint(Norm(trace.RunDuration(layout.HitRun)), 10, 20);
      else if (kind == ehEdge)
        SetHint(Norm(SaturatingSub(trace.RunEndTime(layout.HitRun), origin)), 10, 20);
      else if (kind == ehBus)
        SetHint(trace.RunValueText(layout.HitRun) + "\n" + Norm(trace.RunDuration(layout.HitRun)), 10, 20);
      break;
    }
    case hzNone:
      break;
  }
}

void TViewGestures::Texts() {
  const TTimeBase& tb = Doc.TimeBase;
  const int64_t t = tb.XToTime(Last.X);
  std::string t0, t1;
  // During a band, t0 and t1 are the earlier and later ends relative to TimeOrigin and BandWidth
  // is their difference. Otherwise t1 stays empty and BandWidth keeps the last band's value.
  // Example: anchor at 30 µs, mouse at 10 µs and origin 5 µs give t0 5 µs, t1 25 µs and width 20
  // µs.
  if (DragState == dsBand) {
    const int64_t lo = std::min(t, BandAnchorTime), hi = std::max(t, BandAnchorTime);
    BandWidth = SaturatingSub(hi, lo);
    t0 = Norm(SaturatingSub(lo, tb.TimeOrigin));
    t1 = Norm(SaturatingSub(hi, tb.TimeOrigin));
  } else {
    t0 = Norm(SaturatingSub(t, tb.TimeOrigin));
  }
  // The absolute time is passed without subtracting TimeOrigin.
  Port.MouseTexts(Norm(t), t0, t1, Norm(BandWidth));
}

// ---- release ----------------------------------------------------------------------

void TViewGestures::Release(int X, int Y) {
  Last = {X, Y};
  const TViewGeometry g = Port.Geometry();
  TTimeBase& tb = Doc.TimeBase;
  const int64_t t = tb.XToTime(X);
  Port.SetValueColumn(Doc.Traces.LevelsText(t));
  TimerOn = false;
  Shape = msDefault;
  // DragState is cleared before acting, so a release always ends the drag.
  const TDragState state = DragState;
  DragState = dsIdle;
  switch (state) {
    case dsBand: {
      // The band ends where the button comes up, left of the view at column 0.
      BandCurrent.X = std::max(X, 0);
      // Only the columns are compared, so a purely vertical drag counts as a click.
      if (BandCurrent.X == BandAnchor.X) break;  // a click, not a band
      // The start time is the stored BandAnchorTime, and the two ends are ordered so that t1 ≤ t2.
      int64_t t1 = BandAnchorTime, t2 = tb.XToTime(BandCurrent.X);
      if (t2 < t1) std::swap(t1, t2);
      if (Mode == amZoomWin) {
        Doc.Window.ZoomToSelection(t1, t2);
      } else if (Mode == amMeasure) {
        Port.ShowMeasure("Time Measured = " + Norm(SaturatingSub(t2, t1)));
      } else {
        TRect r;
        r.Left = std::min(BandAnchor.X, BandCurrent.X);
        r.Right = std::max(BandAnchor.X, BandCurrent.X);
        // Selection uses content coordinates, hence VOffset on both vertical edges. The time range
        // comes from t1 and t2, not from the rectangle's columns.
        r.Top = std::min(BandAnchor.Y, BandCurrent.Y) + g.VOffset;
        r.Bottom = std::max(BandAnchor.Y, BandCurrent.Y) + g.VOffset;
        Doc.SelectInRect(r, t1, t2);
      }
      break;
    }
    case dsEdge:
      Doc.EndEditDrag();
      // An edit may change where the traces end, so the total time is taken from them again and
      // the window is notified.
      tb.TotalTime = Doc.Traces.EndTime;
      Doc.Notify(dcWindow);
      break;
    case dsComment:
      // The comment lands at the time under its left edge, with its top in content coordinates.
      Doc.MoveComment(Doc.PressedComment, tb.XToTime(X - GrabOffset.X), Last.Y + g.VOffset - GrabOffset.Y);
      break;
    case dsCursor:
      Doc.MoveCursor(Doc.PressedCursor, t);
      break;
    case dsMarker:
      Doc.MoveMarker(t);
      break;
    default:
      break;
  }
  Port.Changed();
}

// ---- auto-scroll ------------------------------------------------------------------

bool TViewGestures::ScrollForZone(bool Vertical) {
  // Horizontal strips scroll the time window by one line. Vertical strips move one row only when
  // Vertical is true, and otherwise report no scroll.
  switch (LastZone) {
    case hzScrollLeft:
      Doc.Window.ScrollLineLeft();
      return true;
    case hzScrollRight:
      Doc.Window.ScrollLineRight();
      return true;
    case hzScrollUp:
      if (!Vertical) return false;
      Port.RowUp();
      return true;
    case hzScrollDown:
      if (!Vertical) return false;
      Port.RowDown();
      return true;
    default:
      return false;
  }
}

void TViewGestures::Tick() {
  const TTimeBase& tb = Doc.TimeBase;
  switch (DragState) {
    case dsBand: {
      // VOffset before the scroll gives how far the rows moved.
      const int before = Port.Geometry().VOffset;
      if (!ScrollForZone(true)) break;
      if (LastZone == hzScrollLeft || LastZone == hzScrollRight) {
        // A horizontal scroll moves the anchor's time to another column, so its X is recomputed
        // from BandAnchorTime. The current corner stays at the mouse.
        BandAnchor.X = tb.TimeToX(BandAnchorTime);
        BandCurrent.X = Last.X;
      } else {
        // The anchor row moves with the rows; the band reaches the area's edge.
        const int shift = before - Port.Geometry().VOffset;
        AnchorRow.Top += shift;
        AnchorRow.Bottom += shift;
        if (LastZone == hzScrollUp) {
          BandAnchor.Y = AnchorRow.Bottom;
          // Scrolling up, the band reaches from the anchor row's bottom to the view's top edge.
          BandCurrent.Y = 0;
        } else {
          BandAnchor.Y = AnchorRow.Top;
          BandCurrent.Y = Last.Y;  // down to where the mouse rests
        }
      }
      break;
    }
    case dsEdge:
    case dsCursor:
    case dsMarker:
      // These drags scroll only in time, never by rows.
      ScrollForZone(false);
      break;
    case dsComment:
      ScrollForZone(true);
      break;
    // Scroll-strip presses scroll on every tick, regardless of where the mouse now is.
    case dsScrollLeft:
      Doc.Window.ScrollLineLeft();
      break;
    case dsScrollRight:
      Doc.Window.ScrollLineRight();
      break;
    case dsScrollUp:
      Port.RowUp();
      break;
    case dsScrollDown:
      Port.RowDown();
      break;
    case dsIdle:
      // An idle tick switches the timer off itself.
      TimerOn = false;
      break;
  }
  Port.Changed();
}

void TViewGestures::Leave() {
  // Only hover output is cleared; any drag in progress keeps its state.
  Hint.clear();
  HoverFigures.clear();
  Port.Changed();
}
