#pragma once
// The data of one document page and the one place where it changes: traces,
// cursors, comments, measurements, the state list's layout, the view's time
// window and the two histories. The file reader fills it, the writer reads it;
// the widgets call its operations and listen to what changed.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/DocumentEvents.h"
#include "app/FindQuery.h"
#include "base/TimeBase.h"
#include "base/UndoRedoEx.h"
#include "measure/Measurement.h"
#include "model/BackgroundDecoding.h"
#include "model/BusDecoding.h"
#include "protocols/BusSettings.h"
#include "model/WaveFormList.h"
#include "statelist/StateList.h"
#include "view/Comment.h"
#include "view/Cursor.h"
#include "view/EditorMode.h"
#include "view/TraceLayout.h"
#include "view/ViewWindow.h"

class TClipboardService;

class TMappedFile;
class TDocument {
public:
  TDocument();
  ~TDocument();
  TDocument(const TDocument&) = delete;
  TDocument& operator=(const TDocument&) = delete;

  TWaveFormList Traces;
  // The traces as the view's rows: pixels, the hover run and the edit drag.
  TTraceLayout Layout{Traces};
  TCursorList Cursors;
  TCursor MarkerCursor;
  TCommentList Comments;
  TTimeBase TimeBase;  // the view's window and the time origin
  TMeasurementList Measurements{TimeBase, Traces};
  TStateList StateList{Traces, Cursors, TimeBase};
  TUndoRedoEx EditHistory{100, this};
  TUndoRedoEx ViewHistory{100, this};
  TViewWindow Window{TimeBase, ViewHistory};

  std::string FileName;
  std::string Caption;
  bool Modified = false;
  bool IsNew = true;
  bool Selection = false;  // some trace holds a selected span
  // The edit caret: the row and time where a paste goes (-1: none).
  int CaretRow = -1;
  int64_t CaretTime = 0;
  // What the last press in the view hit: the cursor and comment commands act on it.
  TCursor* PressedCursor = nullptr;
  TComment* PressedComment = nullptr;
  // The page's editor mode, as the main window gave it.
  TWFEditorMode Mode = amSelect;
  // The height a trace made by AddSignal or InsertSignal gets (0: its
  // default); see SetNewTraceHeight.
  int NewTraceHeight = 0;

  // The views over the document listen here (see TDocumentChange).
  [[nodiscard]] TSubscription Subscribe(TDocumentListener Listener) { return Listeners.Subscribe(std::move(Listener)); }
  void Notify(uint32_t Changes) { Listeners.Notify(Changes); }
  int ListenerCount() const { return Listeners.Count(); }

  void SetModified(bool Flag);
  void SetMode(TWFEditorMode AMode) { Mode = AMode; }
  // The width in pixels of the view over the time window.
  void SetViewWidth(int Pixels) { TimeBase.ClientWidth = Pixels; }
  // The width in pixels of every trace's row (kept for the next trace while there is none).
  void SetRowWidth(int Pixels) { Layout.SetSize(Pixels, 0, false); }
  // The names grid resized a row: the trace's stored height follows. A row's
  // height is not an edit; the document stays as modified as it was.
  void SetTraceHeight(int Index, int Height) { Traces.SetTraceHeight(Index, Height); }
  // The height the view gives a trace made by AddSignal or InsertSignal.
  void SetNewTraceHeight(int Height) { NewTraceHeight = Height; }
  // Insert or overwrite: what pastes and edge drags do to the later samples.
  void SetKeyboardMode(TKeyboardMode Mode) { Traces.SetKeyboardMode(Mode); }
  // The services the page's widgets lend: the system clipboard for trace
  // copies, and the measurer of comment texts (every comment is measured
  // again by it; nullptr goes back to the fixed-width one).
  void SetClipboard(TClipboardService* Clipboard) { Traces.Clipboard = Clipboard; }
  void SetTextMeasurer(TTextMeasurer* Measurer);
  // Ends the lending of Measurer, when it is still the one in use.
  void ReleaseTextMeasurer(const TTextMeasurer* Measurer);
  // File > New: a new document (Save asks where it goes) with its first signal.
  void StartNewDocument();
  // FileName and the caption made from it (no folder, no extension).
  void SetFileName(const std::string& Name);

  // ---- traces
  TWaveForm* AddSignal();
  TWaveForm* InsertSignal(int Index);
  // A new bus set up from Setup. Settings that cannot be taken make no bus:
  // none is returned and Error gets the message.
  TWaveForm* AddBus(const TBusSetup& Setup, std::string* Error = nullptr);
  // Changes Bus's look, protocol, values and lines; the message of settings
  // that cannot be taken, and then the bus stays as it was.
  std::string SetBusProtocol(TWaveForm* Bus, const TBusSetup& Setup);
  // Removes the trace and everything that names it: bus sources, state-list
  // columns, measurement signals. False when Index is out of range.
  bool DeleteTrace(int Index);
  void MoveTrace(int From, int To);
  void InvertTrace(int Index);
  void SetTraceVisible(int Index, bool Visible);
  void RenameTrace(int Index, const std::string& Name);
  // The Signal Properties dialog's answer; Channel 16 is "not connected".
  void SetSignalProperties(TWaveForm* Signal, const std::string& Name, TColor Color, int Channel);
  // The visibility dialog's answer, one flag per trace in list order.
  void SetVisibilities(const std::vector<bool>& Visible);
  // The row the trace commands act on; -1 for none.
  // While there are traces one row is current, row 0 after the document is
  // opened, made or captured, so the trace commands act at once.
  void SetCurrentRow(int Row);
  int CurrentRow() const;
  void KeepCurrentRow();
  TWaveForm* CurrentTrace() const;
  // Decodes every bus again before the next repaint.
  void Refresh();
  // Decodes every bus that asks for it, side by side; the waiting is left to
  // WaitForDecoding when it is set (the program shows progress), else it blocks.
  void DecodeBuses();
  void SetDecodingWait(std::function<void(TBusDecoding&)> Wait);
  // Large buses decode in the background from now on (model/BackgroundDecoding.h):
  // the window polls, and shows their progress.
  void DecodeInBackground();
  // Gives the buses whose background decode is done their runs, says their
  // problems and tells the views; true when any landed.
  bool PollDecoding();
  // How far the background decode has come, 0 to 1; below 0 when none runs.
  double DecodingProgress() const;
  // Where the document's messages go (a bus whose decoder failed, once until
  // its problem changes): the main window's "Messages" panel.
  void SetMessageSink(std::function<void(const std::string&)> Sink) { MessageSink = std::move(Sink); }
  std::function<void(const std::string&)> MessageSink;
  std::map<uint32_t, std::string> SaidProblems;  // by bus Id
  // The file the document was opened from, when its run ends are used where
  // they lie. Another program may cut it short while it is open; the first
  // look after that says so once (the view looks after every paint).
  std::shared_ptr<const TMappedFile> SourceFile;
  std::string SourceFileName;  // its name, which a Save As does not change
  bool SaidSourceCut = false;
  void CheckSourceFile();
  std::function<void(TBusDecoding&)> WaitForDecoding;

  // ---- sample edits of the selected spans, the clipboard and edit drags
  void SetSelectedLevels(bool Level);
  void DeleteSelection();
  void CutSelection();
  bool CopySelection();
  bool CanPaste() const;
  bool Paste(int Row, int64_t Time);
  void PlaceCaret(int Row, int64_t Time);
  bool PasteAtCaret() { return Paste(CaretRow, CaretTime); }
  // Edit drags at whole-area pixels (Y with the rows' scrolling added):
  // the layout finds the run and follows the mouse, the trace list changes
  // the runs at the release.
  void BeginEditDrag(int X, int Y);
  void EditDragMove(int X, int Y, int64_t Time);
  void EndEditDrag();
  // Selects [Start, End] on the traces whose top lies in Rect (whole-area pixels).
  void SelectInRect(const TRect& Rect, int64_t Start, int64_t End);
  // Every trace's selection ends.
  void DeselectAll();

  // ---- cursors, the marker, comments and the origin
  TCursor* AddCursor(const std::string& Name, TColor TextColor, TColor Color, int64_t Time);
  void MoveCursor(TCursor* Cursor, int64_t Time);
  void DeleteCursor(TCursor* Cursor);
  void MoveMarker(int64_t Time);
  // The marker moves to Time and shows.
  void ShowMarker(int64_t Time);
  void EditCursor(TCursor* Cursor, const std::string& Name, TColor TextColor, TColor Color, int64_t Time);
  void SetPressed(TCursor* Cursor, TComment* Comment);
  void GoToCursor(TCursor* Cursor);
  void GoToComment(TComment* Comment);
  TComment* AddComment(const std::string& Text, const TFontSpec* Font, int64_t Time, int Y);
  void EditComment(TComment* Comment, const std::string& Text, const TFontSpec& Font);
  void MoveComment(TComment* Comment, int64_t Time, int Y);
  void DeleteComment(TComment* Comment);
  // Makes Cursor (or none) the time origin.
  void SetOrigin(TCursor* Cursor);
  // Measures every comment again, after the text measurer changed.
  void MeasureComments();

  // ---- measurements
  TMeasurement* AddMeasurement(TCursor* First, TCursor* Second, const std::vector<TWaveForm*>* Signals, uint8_t Kind);
  bool EditMeasurement(TMeasurement* Measurement, TCursor* First, const std::vector<TWaveForm*>* Signals, uint8_t Kind,
                       TCursor* Second);
  // Deleting does not mark the document modified.
  void DeleteSelectedMeasurements();
  // The list's selected items and its focused one (-1: none).
  void SetMeasurementSelection(const std::vector<bool>& Selected, int Focused);
  void SetMeasurementStyle(bool Report);

  // ---- state list columns
  // Adds the trace's column at Position (the end when out of range), or moves it there.
  void AddStateListColumn(TWaveForm* Trace, int Position = -1);
  void RemoveStateListColumn(TWaveForm* Trace);
  // The arrange-columns dialog's answer: columns, their order, the range.
  void ArrangeStateList(const TStateListArrangement& Arrangement);
  bool InStateList(const TWaveForm* Trace) const;
  // The state list's row at Time becomes its selected row.
  void SelectStateListRowAt(int64_t Time);
  // A row chosen in the state list: selected, and while the list is
  // synchronised the view centres on its interval and the marker goes there
  // (shown, unless editing).
  void ChooseStateListRow(int Row);
  void SetStateListSynchronized(bool On);
  // The width of a column follows its header section.
  void SetStateListColumnWidth(int Column, int Width);
  // Rebuilds the rows, after the traces, decoders or columns changed.
  void RefreshStateList();

  // ---- the time window (the rest is Window's)
  void FitInWindow();
  void ZoomToSelection();
  void CenterOnTime(int64_t T, bool MoveMarkerToo);

  // ---- search
  // The next (or previous) hit of Query after (before) the marker, or the
  // view's left edge while the marker is hidden. A hit centres the view (one
  // view step, so Back returns), moves the marker to its start and selects it
  // on the traces searched (a search within the selection keeps the
  // selection). Returns "" on a hit, else "Not found" or why the query cannot
  // run, and nothing moves.
  std::string Find(const TFindQuery& Query, bool Forward);
  // The last query again (F3, Shift+F3).
  std::string FindAgain(bool Forward);
  std::optional<TFindQuery> LastFind;
  // Shows the whole capture, without a history step.
  void ResetView();

  // ---- histories
  bool Undo() { return EditHistory.Undo(); }
  bool Redo() { return EditHistory.Redo(); }
  bool Back() { return ViewHistory.Undo(); }
  bool Forward() { return ViewHistory.Redo(); }

  // ---- whole documents
  // A capture buffer of one of the four device modes becomes the signals'
  // data; both histories start empty. Returns "" or the error text.
  std::string HandOverCapture(const uint8_t* Buffer, size_t Size, double Rate, int Format);
  // The data steps of finishing a loaded page: sources, decoding, end time,
  // state list, origin.
  void FinishLoading();
  // After a dump or a session is read into this page: a new document (Save
  // asks where it goes), unchanged, its whole length in view.
  void FinishImport();

private:
  // Applies a history block: view states (when ViewStates) and trace edits.
  void ApplyHistory(const uint8_t* Data, uint32_t Size, bool Undo, bool ViewStates);
  // After trace edits: the buses that read an edited trace decode again.
  void SamplesEdited(const uint8_t* Block, uint32_t Size);
  // The same for the newest step of the edit history.
  void NewestEditDone();
  // Runs an edit of the trace list; when it committed a step, the buses that
  // read the traces it touched decode again.
  void Edit(const std::function<void()>& Call);
  void MarkReaders(const TWaveForm* Trace);
  void SayProblem(const TWaveForm& Bus);
  void TracesChanged(uint32_t Changes);
  TWaveForm* NewSignal(TWaveForm* Trace);
  void SelectionChanged();

  TDocumentNotifier Listeners;
};

// The file name without folder and extension.
std::string CaptionFromFileName(const std::string& FileName);
