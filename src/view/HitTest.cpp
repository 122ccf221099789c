/*
 * Classifies a point of the waveform view for the mouse. The 3-pixel edge strips take precedence
 * over everything else. After them, outside edit mode, come cursors, comments and the marker.
 * Trace rows are tested last, and the first match returns with the rectangle of what was hit.
 */
#include "view/HitTest.h"

THit HitTest(int X, int Y, const TViewGeometry& G, TWFEditorMode Mode, const TTimeBase& Tb, const TTraceLayout& Layout,
             TCursorList& Cursors, TCommentList& Comments, const TCursor& Marker) {
  THit hit;
  // Tests right, left, bottom, top in that order, so a corner counts as a horizontal scroll strip.
  if (X >= G.ClientWidth - 3) {
    hit.Zone = hzScrollRight;
  } else if (X <= 3) {
    hit.Zone = hzScrollLeft;
  } else if (Y >= G.ClientHeight - 3) {
    hit.Zone = hzScrollDown;
  } else if (Y <= 3) {
    hit.Zone = hzScrollUp;
  }
  if (hit.Zone != hzNone) return hit;

  // In edit mode cursors, comments and the marker are passed over, so that presses reach the trace
  // under them.
  if (Mode != amEdit) {
    if (TCursor* c = Cursors.HitTest(Tb, X)) {
      hit.Zone = hzCursor;
      hit.Cursor = c;
      hit.Rect.Left = Tb.TimeToX(c->Time);
      hit.Rect.Right = hit.Rect.Left + c->Width - 1;
      hit.Rect.Bottom = G.ClientHeight;
      return hit;
    }
    // Comments are stored at unscrolled Y, so the point is shifted by VOffset and the rectangle
    // shifted back.
    if (TComment* c = Comments.HitTest(Tb, G.FullWidth, X, Y + G.VOffset)) {
      hit.Zone = hzComment;
      hit.Comment = c;
      hit.Rect.Top = c->Y - G.VOffset;
      hit.Rect.Left = Tb.TimeToX(c->Time);
      hit.Rect.Right = hit.Rect.Left + c->Width - 1;
      hit.Rect.Bottom = hit.Rect.Top + c->Height - 1;
      return hit;
    }
    if (Marker.Visible && Tb.XToTime(X - 3) <= Marker.Time && Marker.Time <= Tb.XToTime(X + 3)) {
      hit.Zone = hzMarker;
      hit.Rect.Left = hit.Rect.Right = Tb.TimeToX(Marker.Time);
      hit.Rect.Bottom = G.ClientHeight;
      return hit;
    }
  }
  // TraceAt fills hit.Rect itself on a hit.
  if (TWaveForm* t = Layout.TraceAt(X, Y, G.VOffset, hit.Rect)) {
    hit.Zone = hzTrace;
    hit.Trace = t;
  }
  return hit;
}
