/*
 * Holds one page: its traces, cursors, comments, measurements, state list, time window and two
 * undo histories. The constructor wires the parts' callbacks into Notify, with dc flags naming
 * what changed, and into SetModified. Most mutators check their index or pointer first, change one
 * part and then notify; TracesChanged also marks the page modified. Sample edits run through Edit,
 * which spots a new history record and flags the buses that read the edited traces, so the next
 * decode redoes them. FinishLoading, FinishImport and HandOverCapture each set the end time and
 * view for a whole new content.
 */
#include "app/Document.h"

#include "base/MappedFile.h"
#include "protocols/WaveFormBus.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/ClipboardService.h"
#include "model/UndoRecords.h"

// The undo-capable trace list records into EditHistory, and the hidden marker is the cursor that
// measurements follow by default.
TDocument::TDocument() {
  Traces.UndoRedo = &EditHistory;
  MarkerCursor.Visible = false;
  Measurements.ConnectCursor(&MarkerCursor);
  Measurements.OnRepaint = [this] { Notify(dcMeasurements); };
  Cursors.OnChange = [this] { SetModified(true); };
  // A deleted cursor is dropped from the measurements and the state-list range, so nothing is left
  // pointing at it.
  Cursors.OnDelete = [this](TCursor* c) {
    Measurements.RemoveCursor(c);
    if (StateList.FromCursor == c) StateList.FromCursor = nullptr;
    if (StateList.ToCursor == c) StateList.ToCursor = nullptr;
  };
  Comments.OnChange = [this] { SetModified(true); };
  // The state list takes its range from the traces' selection bounds.
  StateList.ViewSelection = [this](int64_t& Start, int64_t& End) { Traces.SelectionBounds(Start, End); };

  // A nonzero Flag means the samples really changed and marks the page modified. The samples are
  // redrawn either way.
  Traces.OnChange = [this](TWaveFormList*, int Flag) {
    if (Flag) SetModified(true);
    Notify(dcSamples);
  };
  Traces.OnTraceSelect = [this](TWaveForm*, bool) { SelectionChanged(); };
  Traces.OnCopy = [this](TWaveFormList*) { Notify(dcClipboard); };

  // Both histories hold view states and trace edits; only redo in the edit
  // history passes over view states.
  ViewHistory.OnUndo = [this](TUndoRedoEx*, const uint8_t* D, uint32_t N) { ApplyHistory(D, N, true, true); };
  ViewHistory.OnRedo = [this](TUndoRedoEx*, const uint8_t* D, uint32_t N) { ApplyHistory(D, N, false, true); };
  EditHistory.OnUndo = [this](TUndoRedoEx*, const uint8_t* D, uint32_t N) { ApplyHistory(D, N, true, true); };
  EditHistory.OnRedo = [this](TUndoRedoEx*, const uint8_t* D, uint32_t N) { ApplyHistory(D, N, false, false); };
  EditHistory.OnChange = [this](TUndoRedoEx*, bool, bool) { Notify(dcHistory); };
  ViewHistory.OnChange = [this](TUndoRedoEx*, bool, bool) { Notify(dcHistory); };
  Window.OnChange = [this] { Notify(dcWindow); };
}

TDocument::~TDocument() = default;

// Notifies only when the flag actually flips, so repeated calls cost nothing.
void TDocument::SetModified(bool Flag) {
  if (Modified == Flag) return;
  Modified = Flag;
  Notify(dcModified);
}

void TDocument::SetFileName(const std::string& Name) {
  FileName = Name;
  Caption = CaptionFromFileName(Name);
  Notify(dcFileName);
}

// ---- traces -----------------------------------------------------------------

void TDocument::TracesChanged(uint32_t Changes) {
  // Every trace-structure change marks the page modified before listeners hear of it.
  SetModified(true);
  Notify(Changes);
}

void TDocument::KeepCurrentRow() {
  // Clamps the current row into the list. For example, with 3 traces, index 5 becomes 2, and -1
  // becomes 0. It is -1 only when the list is empty.
  Traces.CurrentIndex = Traces.Count() == 0 ? -1 : std::clamp(Traces.CurrentIndex, 0, Traces.Count() - 1);
}

TWaveForm* TDocument::NewSignal(TWaveForm* Trace) {
  // A height of zero or less leaves the trace's own default.
  if (NewTraceHeight > 0) Trace->Height = NewTraceHeight;
  KeepCurrentRow();
  TracesChanged(dcTraces);
  return Trace;
}

TWaveForm* TDocument::AddSignal() { return NewSignal(Traces.AddSignal()); }

TWaveForm* TDocument::InsertSignal(int Index) {
  // The index is clamped to 0..Count, so Count appends and -4 inserts at the front.
  return NewSignal(Traces.InsertSignal(std::clamp(Index, 0, Traces.Count())));
}

TWaveForm* TDocument::AddBus(const TBusSetup& Setup, std::string* Error) {
  // Error is overwritten even on success, when it becomes empty. No trace is added while the
  // settings are refused.
  std::string error = CheckSettings(Setup.Settings);
  if (Error) *Error = error;
  if (!error.empty()) return nullptr;
  // This is the free function that builds the bus in the list, not this member.
  TWaveForm* trace = ::AddBus(Traces, Setup);
  KeepCurrentRow();
  DecodeBuses();  // on the worker threads, with the progress window and its messages
  TracesChanged(dcTraces | dcSamples);
  return trace;
}

std::string TDocument::SetBusProtocol(TWaveForm* Bus, const TBusSetup& Setup) {
  // A bus not in this document is ignored and reports no error.
  if (Traces.IndexOf(Bus) < 0) return {};
  std::string error = CheckSettings(Setup.Settings);
  if (!error.empty()) return error;
  SetBusSetup(*Bus, Setup);
  DecodeBuses();
  TracesChanged(dcTraces | dcSamples | dcStateList | dcMeasurements);
  return {};
}

bool TDocument::DeleteTrace(int Index) {
  if (Index < 0 || Index >= Traces.Count()) return false;
  // The measurements and layout entries for the trace are dropped while the pointer is still in
  // the list.
  TWaveForm* trace = Traces[Index];
  Measurements.RemoveTrace(trace->Id);
  Layout.Forget(*trace);
  // The buses that read it lose the source and decode again; its history
  // records and its state-list column name an id that is never given out
  // again: the records are skipped, the column turns into a removed one
  // (kept, as in the file, until the columns are arranged again).
  Traces.Delete(Index);
  KeepCurrentRow();
  // A caret past the new end is cleared rather than moved.
  if (CaretRow >= Traces.Count()) CaretRow = -1;
  StateList.RefreshList();
  SelectionChanged();
  TracesChanged(dcTraces | dcSamples | dcStateList | dcMeasurements | dcCurrentRow | dcCaret);
  return true;
}

void TDocument::MoveTrace(int From, int To) {
  const int n = Traces.Count();
  if (From < 0 || From >= n || To < 0 || To >= n || From == To) return;
  Traces.Move(From, To);
  // When the moved trace is the current one, the current row follows it to To.
  if (Traces.CurrentIndex == From) Traces.CurrentIndex = To;
  TracesChanged(dcTraces | dcCurrentRow);
}

void TDocument::InvertTrace(int Index) {
  // Buses cannot be inverted. Refresh decodes again so that buses reading this signal see the
  // change.
  if (Index < 0 || Index >= Traces.Count() || Traces[Index]->IsBus()) return;
  Traces.InvertTrace(Index);
  Refresh();
}

void TDocument::SetTraceVisible(int Index, bool Visible) {
  if (Index < 0 || Index >= Traces.Count() || Traces[Index]->Visible == Visible) return;
  Traces.SetVisible(Index, Visible);
  // Showing or hiding a trace is notified but does not mark the page modified, unlike
  // SetVisibilities.
  Notify(dcTraces);
}

void TDocument::RenameTrace(int Index, const std::string& Name) {
  if (Index < 0 || Index >= Traces.Count() || Traces[Index]->Data->Name == Name) return;
  Traces[Index]->Data->Name = Name;
  StateList.BuildHeader();
  TracesChanged(dcTraces | dcStateList);
}

void TDocument::SetSignalProperties(TWaveForm* Signal, const std::string& Name, TColor Color, int Channel) {
  if (Traces.IndexOf(Signal) < 0 || Signal->IsBus()) return;
  Signal->Data->Name = Name;
  Signal->LineColor = Color;
  // Channels 0..15 are kept, and anything else is stored as 16. For example, -1 and 20 both become
  // 16.
  Signal->Data->Channel = Channel >= 0 && Channel <= 15 ? Channel : 16;
  StateList.BuildHeader();
  TracesChanged(dcTraces | dcStateList);
}

void TDocument::SetVisibilities(const std::vector<bool>& Visible) {
  // Entries beyond the trace count are ignored, and traces beyond the vector keep their
  // visibility.
  for (int i = 0; i < Traces.Count() && i < static_cast<int>(Visible.size()); ++i)
    Traces.SetVisible(i, Visible[i]);
  TracesChanged(dcTraces);
}

void TDocument::SetCurrentRow(int Row) {
  // Any out-of-range row means no current row.
  if (Row < -1 || Row >= Traces.Count()) Row = -1;
  if (Row == Traces.CurrentIndex) return;
  Traces.CurrentIndex = Row;
  Notify(dcCurrentRow);
}

int TDocument::CurrentRow() const {
  const int row = Traces.CurrentIndex;
  return row >= 0 && row < Traces.Count() ? row : -1;
}

TWaveForm* TDocument::CurrentTrace() const {
  const int row = CurrentRow();
  return row < 0 ? nullptr : Traces[row];
}

void TDocument::Refresh() {
  // Marks every trace changed so the decode below redoes every bus, then redraws everything
  // derived from samples.
  Traces.MarkAllChanged();
  DecodeBuses();
  Notify(dcSamples | dcStateList | dcMeasurements);
}

void TDocument::SelectionChanged() {
  // Notifies only when the page goes from no selection to some, or back.
  const bool any = Traces.AnySelected();
  if (any == Selection) return;
  Selection = any;
  Notify(dcSelection);
}

// ---- sample edits -------------------------------------------------------------

void TDocument::MarkReaders(const TWaveForm* Trace) {
  // A bus that lists Trace among its sources is flagged to decode again.
  for (int i = 0; i < Traces.Count(); ++i) {
    TWaveFormData& data = *Traces[i]->Data;
    if (data.Kind == wkBus && std::find(data.Sources.begin(), data.Sources.end(), Trace) != data.Sources.end())
      data.SourcesChanged = true;
  }
}

void TDocument::SamplesEdited(const uint8_t* Block, uint32_t Size) {
  // Records of traces that are gone return no trace and are skipped.
  ForEachWaveEdit(Block, Size, [this](const TWaveEditRecord& R) {
    if (const TWaveForm* trace = Traces.TraceById(R.TraceId)) MarkReaders(trace);
  });
  Notify(dcSamples | dcStateList | dcMeasurements);
}

void TDocument::NewestEditDone() {
  const TUndoRedoEx& h = EditHistory;
  // Position 0 means the history holds no step.
  if (h.Position == 0) return;
  // The newest record sits one slot behind Slot in the ring. With Capacity 100 and Slot 0, that is
  // index 99.
  const TURExData& step = h.Records[(h.Slot + h.Capacity - 1) % h.Capacity];
  SamplesEdited(step.UndoData.data(), step.UndoSize);
}

void TDocument::Edit(const std::function<void()>& Call) {
  // Only a call that pushed a history record moves Slot, so an edit that changed nothing triggers
  // no redecode or redraw.
  const uint32_t slot = EditHistory.Slot;
  Call();
  if (EditHistory.Slot != slot) NewestEditDone();
}

void TDocument::SetSelectedLevels(bool Level) {
  Edit([&] { Traces.SetSelectedLevels(Level); });
}
void TDocument::DeleteSelection() {
  Edit([&] { Traces.DeleteSelectedSpans(); });
}
void TDocument::CutSelection() {
  Edit([&] { Traces.CutToClipboard(); });
}
// Copying changes no samples and goes through no history.
bool TDocument::CopySelection() { return Traces.CopyToClipboard(); }
void TDocument::BeginEditDrag(int X, int Y) { Layout.BeginEditDrag(X, Y, TimeBase.ViewSpan, TimeBase.ViewStart); }

void TDocument::EditDragMove(int /*X*/, int Y, int64_t Time) {
  Layout.EditDragMove(Y, Time);
  Notify(dcPreview);
}

void TDocument::SelectInRect(const TRect& Rect, int64_t Start, int64_t End) {
  Layout.SelectInRect(Rect, Start, End);
  Notify(dcSelection);  // a band over a selection changes it without changing whether there is one
}

void TDocument::EndEditDrag() {
  Edit([&] { Layout.EndEditDrag(); });
}

bool TDocument::CanPaste() const { return Traces.Clipboard && Traces.Clipboard->HasFormat(Traces.ClipboardFormat); }

bool TDocument::Paste(int Row, int64_t Time) {
  if (Row < 0 || Row >= Traces.Count()) return false;
  bool pasted = false;
  Edit([&] { pasted = Traces.PasteFromClipboard(Row, Time); });
  return pasted;
}

void TDocument::PlaceCaret(int Row, int64_t Time) {
  // An invalid row clears the caret's row, but the time is still stored.
  CaretRow = Row >= 0 && Row < Traces.Count() ? Row : -1;
  CaretTime = Time;
  Notify(dcCaret);
}

void TDocument::DeselectAll() { Traces.DeselectAll(); }

// ---- cursors, comments, origin ---------------------------------------------------

TCursor* TDocument::AddCursor(const std::string& Name, TColor TextColor, TColor Color, int64_t Time) {
  TCursor* c = Cursors.Add(Name, TextColor, Color, Time);
  // When this cursor becomes the origin, it moves the time base's origin with it.
  c->OnOrigin = [this](int64_t T) { TimeBase.TimeOrigin = T; };
  Measurements.ConnectCursor(c);
  SetModified(true);
  Notify(dcCursors);
  return c;
}

void TDocument::MoveCursor(TCursor* Cursor, int64_t Time) {
  if (Cursors.IndexOf(Cursor) < 0) return;
  Cursor->SetTime(Time);
  // The state list is refreshed only when the moved cursor is the origin.
  Notify(dcCursors | dcMeasurements | (Cursor->IsOrigin ? dcStateList : 0u));
}

void TDocument::DeleteCursor(TCursor* Cursor) {
  if (Cursors.IndexOf(Cursor) < 0) return;
  // The origin stays where the cursor was until another one is set.
  Cursors.Delete(Cursor);
  if (PressedCursor == Cursor) PressedCursor = nullptr;
  // Keeps the current index in range but never below 0. With no cursors left, it becomes 0.
  Cursors.CurrentIndex = std::min(Cursors.CurrentIndex, std::max(0, Cursors.Count() - 1));
  SetModified(true);
  Notify(dcCursors | dcMeasurements | dcStateList | dcPressed);
}

void TDocument::MoveMarker(int64_t Time) {
  // Moving the marker does not mark the page modified.
  MarkerCursor.SetTime(Time);
  Notify(dcCursors | dcMeasurements);
}

void TDocument::ShowMarker(int64_t Time) {
  MarkerCursor.Visible = true;
  MoveMarker(Time);
}

void TDocument::EditCursor(TCursor* Cursor, const std::string& Name, TColor TextColor, TColor Color, int64_t Time) {
  if (Cursors.IndexOf(Cursor) < 0) return;
  Cursor->Name = Name;
  Cursor->TextColor = TextColor;
  Cursor->Color = Color;
  Cursor->SetTime(Time);
  SetModified(true);
  Notify(dcCursors | dcMeasurements);
}

void TDocument::SetPressed(TCursor* Cursor, TComment* Comment) {
  if (Cursor == PressedCursor && Comment == PressedComment) return;
  PressedCursor = Cursor;
  PressedComment = Comment;
  Notify(dcPressed);
}

void TDocument::GoToCursor(TCursor* Cursor) {
  if (Cursors.IndexOf(Cursor) >= 0) Window.CenterOnTime(Cursor->Time);
}

void TDocument::GoToComment(TComment* Comment) {
  if (Comments.IndexOf(Comment) >= 0) Window.CenterOnTime(Comment->Time);
}

TComment* TDocument::AddComment(const std::string& Text, const TFontSpec* Font, int64_t Time, int Y) {
  TComment* c = Comments.Add(Text, Font, Time, Y);
  SetModified(true);
  Notify(dcComments);
  return c;
}

void TDocument::EditComment(TComment* Comment, const std::string& Text, const TFontSpec& Font) {
  if (Comments.IndexOf(Comment) < 0) return;
  Comment->Font = Font;
  // The text is measured with the current measurer, which may be the fallback from TextMeasurer.
  Comment->SetText(Text, Comments.TextMeasurer());
  SetModified(true);
  Notify(dcComments);
}

void TDocument::MoveComment(TComment* Comment, int64_t Time, int Y) {
  if (Comments.IndexOf(Comment) < 0) return;
  Comment->Time = Time;
  Comment->Y = Y;
  SetModified(true);
  Notify(dcComments);
}

void TDocument::DeleteComment(TComment* Comment) {
  if (Comments.IndexOf(Comment) < 0) return;
  Comments.Delete(Comment);
  if (PressedComment == Comment) PressedComment = nullptr;
  // Unlike the cursor index, this index becomes -1 when no comment is left.
  Comments.CurrentIndex = std::min(Comments.CurrentIndex, Comments.Count() - 1);
  SetModified(true);
  Notify(dcComments | dcPressed);
}

void TDocument::SetOrigin(TCursor* Cursor) {
  const int index = Cursors.IndexOf(Cursor);
  if (index >= 0) {
    // A cursor not in the list, or null, clears the origin. The time origin then takes the value
    // ClearOrigin returns.
    Cursors.SetOriginIndex(index);
    TimeBase.TimeOrigin = Cursor->Time;
  } else {
    TimeBase.TimeOrigin = Cursors.ClearOrigin();
  }
  Notify(dcCursors | dcMeasurements | dcStateList);
}

void TDocument::SetTextMeasurer(TTextMeasurer* Measurer) {
  Comments.Measurer = Measurer;
  MeasureComments();
}

void TDocument::ReleaseTextMeasurer(const TTextMeasurer* Measurer) {
  // Only the measurer currently held is released, so a view releasing an old measurer leaves a
  // newer one in place.
  if (Comments.Measurer == Measurer) Comments.Measurer = nullptr;
}

void TDocument::MeasureComments() {
  for (int i = 0; i < Comments.Count(); ++i) Comments[i]->Measure(Comments.TextMeasurer());
  Notify(dcComments);
}

// ---- measurements -------------------------------------------------------------

TMeasurement* TDocument::AddMeasurement(TCursor* First, TCursor* Second, const std::vector<TWaveForm*>* Signals,
                                        uint8_t Kind) {
  TMeasurement* m = Measurements.AddMeasurement(First, Second, Signals, Kind);
  SetModified(true);
  Notify(dcMeasurements);
  return m;
}

bool TDocument::EditMeasurement(TMeasurement* Measurement, TCursor* First, const std::vector<TWaveForm*>* Signals,
                                uint8_t Kind, TCursor* Second) {
  // Nothing is marked or redrawn when the measurement list refuses the edit.
  const bool done = Measurements.EditMeasurement(Measurement, First, Signals, Kind, Second);
  if (done) {
    SetModified(true);
    Notify(dcMeasurements);
  }
  return done;
}

void TDocument::DeleteSelectedMeasurements() {
  const int before = Measurements.Count();
  Measurements.DeleteSelectedMeasurements();
  // Notifies only when at least one measurement was deleted.
  if (Measurements.Count() != before) Notify(dcMeasurements | dcPressed);
}

void TDocument::SetMeasurementSelection(const std::vector<bool>& Selected, int Focused) {
  // Measurements beyond the vector are deselected, and a focus out of range becomes -1.
  for (int i = 0; i < Measurements.Count(); ++i)
    Measurements.Items[i].Selected = i < static_cast<int>(Selected.size()) && Selected[i];
  Measurements.FocusedIndex = Focused >= 0 && Focused < Measurements.Count() ? Focused : -1;
  Notify(dcPressed);
}

void TDocument::SetMeasurementStyle(bool Report) {
  Measurements.SetListStyle(Report);
  Notify(dcMeasurements);
}

// ---- state list -------------------------------------------------------------------

void TDocument::AddStateListColumn(TWaveForm* Trace, int Position) {
  if (Traces.IndexOf(Trace) < 0) return;
  // A trace not in this document is ignored. The list is rebuilt so the new column has values.
  StateList.AddTraceColumn(Trace, Position);
  StateList.RefreshList();
  SetModified(true);
  Notify(dcStateList);
}

void TDocument::RemoveStateListColumn(TWaveForm* Trace) {
  if (!InStateList(Trace)) return;
  StateList.RemoveTraceColumn(Trace);
  StateList.RefreshList();
  SetModified(true);
  Notify(dcStateList);
}

void TDocument::ArrangeStateList(const TStateListArrangement& Arrangement) {
  StateList.Arrange(Arrangement);
  SetModified(true);
  Notify(dcStateList);
}

void TDocument::SelectStateListRowAt(int64_t Time) {
  if (StateList.SelectRowAtTime(Time)) Notify(dcStateList);
}

void TDocument::ChooseStateListRow(int Row) {
  if (Row < 0 || Row >= StateList.RowCount()) return;
  StateList.SelRow = Row;
  Notify(dcStateList);
  if (!StateList.Synchronized) return;
  // Row 0 starts at the range start, and later rows start at the previous row's time. Begin 100
  // and end 300 give a middle of 200. The sum is taken in 128 bits so that two large times cannot
  // overflow.
  const int64_t begin = Row == 0 ? StateList.RangeBegin : StateList.RowTimes[Row - 1];
  const int64_t end = StateList.RowTimes[Row];
  const int64_t middle = static_cast<int64_t>((static_cast<__int128>(begin) + end) / 2);
  // The marker is shown only outside edit mode, though it is moved in every mode.
  if (Mode != amEdit) MarkerCursor.Visible = true;
  CenterOnTime(middle, true);
}

void TDocument::SetStateListSynchronized(bool On) {
  StateList.Synchronized = On;
  Notify(dcStateList);
}

void TDocument::SetStateListColumnWidth(int Column, int Width) {
  // The sections showing that column take the width too. No notification is sent.
  if (Column < 0 || Column >= static_cast<int>(StateList.Columns.size()) || Width < 0) return;
  StateList.Columns[Column]->Width = Width;
  for (auto& s : StateList.Sections)
    if (s.ColumnIndex == Column) s.Width = Width;
}

void TDocument::RefreshStateList() {
  StateList.RefreshList();
  Notify(dcStateList);
}

bool TDocument::InStateList(const TWaveForm* Trace) const {
  if (!Trace) return false;
  // A column matches by trace id, so removed columns and other column kinds never count.
  return std::any_of(StateList.Columns.begin(), StateList.Columns.end(),
                     [Trace](const auto& C) { return C->ColumnKind == ckTrace && C->TraceId == Trace->Id; });
}

// ---- the time window ----------------------------------------------------------------

void TDocument::FitInWindow() { Window.FitInWindow(Traces.ComputeEndTime()); }

void TDocument::ZoomToSelection() {
  // Starting from the extremes, the bounds are filled in only when there is a selection. Otherwise
  // the view is left alone.
  int64_t from = std::numeric_limits<int64_t>::max();
  int64_t to = std::numeric_limits<int64_t>::min();
  if (Traces.SelectionBounds(from, to)) Window.ZoomToSelection(from, to);
}

// ---- search -----------------------------------------------------------------------

std::string TDocument::Find(const TFindQuery& Query, bool Forward) {
  // The query is remembered before it is checked, so Find Again repeats even a query that failed.
  LastFind = Query;
  TWaveForm* trace = Traces.TraceById(Query.TraceId);
  TSpan within = kEverywhere;
  // Without InSelection, the search runs over kEverywhere.
  if (Query.InSelection && !Traces.SelectionBounds(within.Start, within.End)) return "Nothing is selected";
  // From the marker, or the view's left edge while the marker is hidden.
  const int64_t from = MarkerCursor.Visible ? MarkerCursor.Time : TimeBase.ViewStart;
  std::optional<TSpan> hit;
  std::vector<TWaveForm*> searched;
  switch (Query.Kind) {
    case fkEdge:
      if (!trace || trace->IsBus()) return "Choose a signal";
      hit = FindEdge(*trace->Data, Query.Edge, from, Forward, within);
      searched = {trace};
      break;
    case fkPattern: {
      TPatternQuery pattern{{}, Query.MinLength, Query.MaxLength};
      for (const auto& [id, match] : Query.Pattern) {
        TWaveForm* line = Traces.TraceById(id);
        // Unknown ids and buses are left out of the pattern without a message.
        if (!line || line->IsBus()) continue;
        pattern.Terms.push_back({line->Data, match});
        searched.push_back(line);
      }
      if (pattern.Terms.empty()) return "Choose a state for at least one signal";
      hit = FindPattern(pattern, from, Forward, within);
      break;
    }
    case fkBus: {
      if (!trace || !trace->IsBus()) return "Choose a bus";
      TBusQuery bus{Query.Text, Query.IsRegex, {}};
      if (Query.IsRegex) {
        try {
          // The expression is ECMAScript and ignores case. A bad expression is reported and
          // nothing moves.
          bus.Regex = std::regex(Query.Text, std::regex::ECMAScript | std::regex::icase);
        } catch (const std::regex_error&) {
          return "'" + Query.Text + "' is not a valid regular expression";
        }
      }
      hit = FindBusItem(*trace, bus, from, Forward, within);
      searched = {trace};
      break;
    }
  }
  if (!hit) return "Not found";
  // One view step: Back returns to where the search started.
  Window.CenterOnTime(hit->Start + (hit->End - hit->Start) / 2);
  ShowMarker(hit->Start);
  // With InSelection the user's selection is kept as the search range. Otherwise the hit becomes
  // the only selection, on each searched trace.
  if (!Query.InSelection) {
    Traces.DeselectAll();
    for (TWaveForm* t : searched) t->SetSelection(true, hit->Start, hit->End);
  }
  SelectionChanged();
  // Notifies even when SelectionChanged saw no flip, since the selected spans themselves moved.
  Notify(dcSelection);
  return {};
}

std::string TDocument::FindAgain(bool Forward) {
  if (!LastFind) return "Nothing to find yet";
  return Find(*LastFind, Forward);
}

void TDocument::CenterOnTime(int64_t T, bool MoveMarkerToo) {
  if (MoveMarkerToo) MoveMarker(T);
  Window.CenterOnTime(T);
}

void TDocument::ResetView() { Window.Reset(Traces.EndTime); }

// ---- histories --------------------------------------------------------------------

void TDocument::ApplyHistory(const uint8_t* Data, uint32_t Size, bool Undo, bool ViewStates) {
  // The first byte names the record kind. Empty records and kinds other than these two are
  // ignored.
  if (Size == 0) return;
  if (Data[0] == hkViewPosition) {
    if (ViewStates) Window.Apply(Data, Size);
    return;
  }
  if (Data[0] != hkWaveEdit) return;
  if (Undo)
    Traces.ApplyUndoBlock(Data, Size);
  else
    Traces.ApplyRedoBlock(Data, Size);
  // Buses that read the traces named in the block are flagged, and views redraw.
  SamplesEdited(Data, Size);
}

// ---- whole documents ----------------------------------------------------------------

std::string TDocument::HandOverCapture(const uint8_t* Buffer, size_t Size, double Rate, int Format) {
  // A refused rate or format leaves everything as it was; a conversion that
  // stops half-way keeps the runs it built, and they are shown as a capture.
  if (std::string refused = TWaveFormList::CheckCapture(Rate, Format); !refused.empty()) return refused;
  // A load that stops part way still goes through all the steps below, and its error is returned
  // at the end.
  const std::string error = Traces.LoadCapture(Buffer, Size, Rate, Format);
  KeepCurrentRow();
  Traces.EndTime = Traces.ComputeEndTime();
  // Rate is in MHz; kept when it is a whole number of Hz.
  const double hz = std::round(Rate * 1e6);
  // 12.5 MHz gives 12 500 000 Hz and is kept. 1.0000005 MHz gives 1 000 000.5 Hz, which is not
  // whole, so the rate becomes 0. So does any rate below 0.5 Hz.
  Traces.SampleRate = hz >= 1 && hz <= 1e12 && std::fabs(Rate * 1e6 - hz) < 1e-3 ? static_cast<uint64_t>(hz) : 0;
  DecodeBuses();
  // The old steps describe samples that are gone.
  EditHistory.Reset(EditHistory.Capacity);
  ViewHistory.Reset(ViewHistory.Capacity);
  Window.Reset(Traces.EndTime);
  StateList.RefreshList();
  // Set directly rather than through SetModified, since the dcAll notification below covers it.
  Modified = true;
  Notify(dcAll);
  return error;
}

void TDocument::DecodeBuses() {
  if (Traces.Background) Traces.Background->Start();
  TBusDecoding decoding(Traces);
  // With no bus to decode, there is no wait and no message.
  if (decoding.Total() == 0) return;
  decoding.Start();
  // The hook can show progress. Wait still blocks until every bus is done, so the problems read
  // below are final.
  if (WaitForDecoding) WaitForDecoding(decoding);
  decoding.Wait();
  for (const TWaveForm* bus : decoding.Buses()) SayProblem(*bus);
}

void TDocument::SayProblem(const TWaveForm& Bus) {
  // A problem is said once, not again at each decode while it lasts.
  const std::string problem = Bus.Decoder ? Bus.Decoder->Problem : std::string();
  // A problem that clears resets the stored text, so the same problem coming back later is said
  // again.
  std::string& said = SaidProblems[Bus.Id];
  if (problem != said && !problem.empty() && MessageSink) MessageSink("Bus " + Bus.Data->Name + ": " + problem);
  said = problem;
}

void TDocument::SetDecodingWait(std::function<void(TBusDecoding&)> Wait) {
  WaitForDecoding = std::move(Wait);
  // The background decoder, when there is one, uses the same hook.
  if (Traces.Background) Traces.Background->WaitHook = WaitForDecoding;
}

void TDocument::DecodeInBackground() {
  if (!Traces.Background) Traces.Background = std::make_unique<TBackgroundDecoding>(Traces);
  Traces.Background->WaitHook = WaitForDecoding;
}

bool TDocument::PollDecoding() {
  if (!Traces.Background) return false;
  bool any = false;
  // Ids of buses deleted since the decode started find no trace and are skipped.
  for (uint32_t id : Traces.Background->Poll())
    if (const TWaveForm* bus = Traces.TraceById(id)) {
      SayProblem(*bus);
      any = true;
    }
  if (any) Notify(dcSamples | dcStateList | dcMeasurements);
  return any;
}

double TDocument::DecodingProgress() const {
  // -1 means no background decode is running.
  return Traces.Background && Traces.Background->Busy() ? Traces.Background->Progress() : -1;
}

void TDocument::FinishLoading() {
  // Sources and stored state-list columns are resolved before the buses decode. The end time and
  // window are set only after decoding.
  Traces.ResolveAllSources();
  StateList.ResolveStored();
  KeepCurrentRow();
  DecodeBuses();
  Traces.EndTime = Traces.ComputeEndTime();
  Window.Reset(Traces.EndTime);
  StateList.AfterLoad();
  IsNew = false;
  // When no loaded cursor is the origin, this clears it.
  SetOrigin(Cursors.FindOrigin());
  // Comments were read before the view's measurer may have been known.
  for (int i = 0; i < Comments.Count(); ++i) Comments[i]->Measure(Comments.TextMeasurer());
  // What was read is the document as it is on disk.
  Modified = false;
  // The selection flag is set directly from what was loaded, with no notification of its own.
  Selection = Traces.AnySelected();
  Notify(dcAll);
}

void TDocument::StartNewDocument() {
  IsNew = true;
  // A new document starts with one signal.
  AddSignal();
}

void TDocument::FinishImport() {
  Traces.EndTime = Traces.ComputeEndTime();
  ResetView();
  IsNew = true;
  // An import counts as new and unmodified until the user changes it.
  Modified = false;
  Notify(dcAll);
}

std::string CaptionFromFileName(const std::string& FileName) {
  // The directory part and the last extension are cut. "C:\dir\run.v2.olm" gives "run.v2", ".olm"
  // gives "", and a name with no dot is kept whole.
  const size_t slash = FileName.find_last_of("/\\");
  std::string name = slash == std::string::npos ? FileName : FileName.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

void TDocument::CheckSourceFile() {
  // Said at most once per document, and only while there is a message sink and a source file that
  // reports damage.
  if (SaidSourceCut || !SourceFile || !SourceFile->Damaged()) return;
  SaidSourceCut = true;
  if (MessageSink)
    MessageSink("The file \"" + SourceFileName +
                "\" was cut short by another program while it was open; its signals end where it was cut. "
                "Save the document under a new name to keep what is still there.");
}
