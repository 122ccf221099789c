#pragma once
// What a point of the waveform view lies on: the edge strips that scroll,
// cursors, comments, the marker, a trace row, or nothing; tested in that
// order, with the rectangle of what was hit for the drags.

#include <cstdint>

#include "base/TimeBase.h"
#include "model/WaveFormList.h"
#include "view/TraceLayout.h"
#include "view/Comment.h"
#include "view/Cursor.h"
#include "view/EditorMode.h"

enum THitZone : uint8_t {
  hzNone,
  hzScrollRight,
  hzScrollLeft,
  hzScrollDown,
  hzScrollUp,
  hzCursor,
  hzComment,
  hzMarker,
  hzTrace,
};

// The view's client area in pixels: the drawing width, the width with the
// vertical scroll bar (comments measure time per pixel by it), the height,
// and how far the rows are scrolled up.
struct TViewGeometry {
  int ClientWidth = 0;
  int FullWidth = 0;
  int ClientHeight = 0;
  int VOffset = 0;
};

struct THit {
  THitZone Zone = hzNone;
  TRect Rect;  // in view pixels
  TCursor* Cursor = nullptr;
  TComment* Comment = nullptr;
  TWaveForm* Trace = nullptr;
};

inline bool IsScrollZone(THitZone Zone) { return Zone >= hzScrollRight && Zone <= hzScrollUp; }

// Cursor and comment hits move their list's CurrentIndex, as hovering does.
THit HitTest(int X, int Y, const TViewGeometry& Geometry, TWFEditorMode Mode, const TTimeBase& TimeBase,
             const TTraceLayout& Layout, TCursorList& Cursors, TCommentList& Comments, const TCursor& Marker);
