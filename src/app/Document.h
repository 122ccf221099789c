#pragma once
// The data of one document page: traces, cursors, comments, measurements, the
// state list's layout, the view's time window and the histories. The file
// reader fills it, the writer reads it, the widgets are views over it.

#include <functional>
#include <string>

#include "base/TimeBase.h"
#include "base/UndoRedoEx.h"
#include "measure/Measurement.h"
#include "model/WaveFormList.h"
#include "statelist/StateList.h"
#include "view/Comment.h"
#include "view/Cursor.h"

class TDocument {
public:
  TDocument();
  TDocument(const TDocument&) = delete;
  TDocument& operator=(const TDocument&) = delete;

  TWaveFormList Traces;
  TCursorList Cursors;
  TCursor MarkerCursor;
  TCommentList Comments;
  TTimeBase TimeBase;  // the view's window and the time origin
  TMeasurementList Measurements{TimeBase};
  TStateList StateList{Traces, Cursors, TimeBase};
  TUndoRedoEx EditHistory{100, this};
  TUndoRedoEx ViewHistory{100, this};

  std::string FileName;
  std::string Caption;
  bool Modified = false;
  bool IsNew = true;

  std::function<void(TDocument*, bool)> OnModified;
  std::function<void(TDocument*, const std::string&)> OnChangeFileName;
  // The view's part of finishing a loaded page (layout, repaint).
  std::function<void(TDocument*)> OnLoaded;

  void SetModified(bool Flag);
  // FileName and the caption made from it (no folder, no extension).
  void SetFileName(const std::string& Name);
  // Adds a cursor connected to the origin and to the measurements.
  TCursor* AddCursor(const std::string& Name, TColor TextColor, TColor Color, int64_t Time);
  // Makes Cursor (or none) the time origin.
  void SetOrigin(TCursor* Cursor);
  // Shows the whole capture: start 0, span and total time the end time.
  void ResetView();
  // The data steps of finishing a loaded page: sources, decoding, end time,
  // state list, origin.
  void FinishLoading();
};

// The file name without folder and extension.
std::string CaptionFromFileName(const std::string& FileName);
