#pragma once
// The cursor, comment and go-to dialogs, made once and reused, so each keeps
// what it showed last (colours, font) from one use to the next.

#include "view/ui/CursorDialogs.h"

struct TViewDialogs {
  TPlaceCursorForm PlaceCursor;
  TInsCommentForm InsComment;
  TGotoTimeForm GotoTime;
  TMoreCursorsForm MoreCursors;
  TMoreCommentsForm MoreComments;
};
