#include "app/Document.h"

TDocument::TDocument() {
  Traces.UndoRedo = &EditHistory;
  MarkerCursor.Visible = false;
  Measurements.ConnectCursor(&MarkerCursor);
  Cursors.OnChange = [this] { SetModified(true); };
  Cursors.OnDelete = [this](TCursor* c) {
    Measurements.RemoveCursor(c);
    if (StateList.FromCursor == c) StateList.FromCursor = nullptr;
    if (StateList.ToCursor == c) StateList.ToCursor = nullptr;
  };
  Comments.OnChange = [this] { SetModified(true); };
  StateList.ViewSelection = [this](int64_t& Start, int64_t& End) { Traces.SelectionBounds(Start, End); };
}

void TDocument::SetModified(bool Flag) {
  Modified = Flag;
  if (OnModified) OnModified(this, Flag);
}

void TDocument::SetFileName(const std::string& Name) {
  FileName = Name;
  Caption = CaptionFromFileName(Name);
  if (OnChangeFileName) OnChangeFileName(this, Name);
}

TCursor* TDocument::AddCursor(const std::string& Name, TColor TextColor, TColor Color, int64_t Time) {
  TCursor* c = Cursors.Add(Name, TextColor, Color, Time);
  c->OnOrigin = [this](int64_t T) { TimeBase.TimeOrigin = T; };
  Measurements.ConnectCursor(c);
  return c;
}

void TDocument::SetOrigin(TCursor* Cursor) {
  const int index = Cursors.IndexOf(Cursor);
  if (index >= 0) {
    Cursors.SetOriginIndex(index);
    TimeBase.TimeOrigin = Cursor->Time;
  } else {
    TimeBase.TimeOrigin = Cursors.ClearOrigin();
  }
  if (Measurements.OnRepaint) Measurements.OnRepaint();
}

void TDocument::ResetView() {
  TimeBase.ViewStart = 0;
  TimeBase.TotalTime = Traces.EndTime;
  TimeBase.ViewSpan = Traces.EndTime;
}

void TDocument::FinishLoading() {
  TimeBase.ViewStart = 0;
  Traces.ResolveAllSources();
  Traces.EndTime = Traces.ComputeEndTime();
  ResetView();
  StateList.AfterLoad();
  if (OnLoaded) OnLoaded(this);
  IsNew = false;
  SetOrigin(Cursors.FindOrigin());
  Modified = false;
}

std::string CaptionFromFileName(const std::string& FileName) {
  const size_t slash = FileName.find_last_of("/\\");
  std::string name = slash == std::string::npos ? FileName : FileName.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}
