#pragma once
// The analyzer page: one open document. The header with the ruler on top,
// the names grid on the left, the waveform view in the middle and the state
// list on the right behind a splitter; it keeps them aligned, pans the view
// by dragging the ruler and turns the main window's commands into calls on
// its parts.

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "app/Document.h"
#include "file/RunMarksJob.h"
#include "widgets/ui/BasePage.h"
#include "view/EditorMode.h"

class QMenu;
class QSplitter;
struct TViewDialogs;
struct TTraceDialogs;
struct TMeasurementDialogs;
class TStateListView;
class TMeasurementListView;
class TArrangeColumnStateListForm;
class QStatusBar;
class QLabel;
class TAnalyser;
class TNamesGrid;
class THeaderCtrl;

class TAnlForm : public TBasePage {
  Q_OBJECT
public:
  // The measurement dialogs are the main window's, shared by its pages; a
  // page on its own makes its own.
  explicit TAnlForm(QWidget* Parent = nullptr, TMeasurementDialogs* SharedMeasureDialogs = nullptr);
  ~TAnlForm() override;

  THeaderCtrl* HeaderCtrl = nullptr;
  TNamesGrid* NamesGrid = nullptr;
  TAnalyser* View = nullptr;
  TStateListView* StateList = nullptr;
  QWidget* StateListPane = nullptr;  // the state list's place in the splitter
  // The page's measurement list; it lives in the main window's panel, but
  // goes with the page.
  QPointer<TMeasurementListView> MeasurementList;
  QSplitter* Splitter = nullptr;
  QStatusBar* LocalStatusBar = nullptr;
  QLabel* LocalFigures = nullptr;  // the figures under the mouse, while the page floats
  bool Synchronized = false;
  int StateListWidth = 200;

  std::function<void(TAnlForm*)> OnSetPage;
  // How far the buses decoding in the background have come, 0 to 1, and
  // below 0 once none is: told when it changes.
  std::function<void(TAnlForm*, double)> OnDecodingProgress;
  double DecodingProgress = -1;
  // The main window's commands by TCommand, for the popups (none: the popups
  // hold only the page's own submenus).
  const std::vector<QAction*>* Commands = nullptr;
  // The cursor, comment and go-to dialogs, shared by every page of the main
  // window; a page on its own makes its own.
  TViewDialogs* Dialogs = nullptr;
  // The arrange-columns and trace dialogs, shared the same way.
  TArrangeColumnStateListForm* ArrangeDialog = nullptr;
  TTraceDialogs* TraceDialogs = nullptr;

  TBasePage* ActivatePage() override;
  bool SaveToFile(const std::string& Name, std::string& Error) override;

  // A new, empty document: one signal, the default window.
  void NewDocument();
  // The document was read: rows from the traces, the whole capture in view.
  void DocumentLoaded();
  // Shows whatever was read, even when the file ended early.
  void ShowTraces();
  void SetMode(TWFEditorMode Mode);
  void Refresh();
  void AddSignal();
  void InsertSignal();
  // Deletes the current row's trace; false when there is none.
  bool DeleteSignal();
  void InvertSignal();
  void ToggleVisible();
  // The trace of the names grid's current row, or none.
  int CurrentRow() const;
  void ShowHideProtocol();

  // Cursors and comments, at the column and row of the last mouse event in the view.
  void PlaceCursor();
  void DeleteCursor();
  void InsertComment();
  void DeleteComment();
  // The pressed cursor's or else the pressed comment's properties.
  void EditProperties();
  void SetOrigin(TCursor* Cursor);
  void MoveCursorHere(TCursor* Cursor);
  void MoveCommentHere(TComment* Comment);
  void GoToTime();
  // The popups, built as they open (the tests read them without opening them).
  void BuildViewPopup(QMenu& Menu);
  void BuildGridPopup(QMenu& Menu);
  void BuildStateListPopup(QMenu& Menu);
  void BuildMeasurementPopup(QMenu& Menu);
  // The arrange-columns dialog; OK applies it.
  void ArrangeColumns();
  // The bus dialog for a new bus; the properties of the current row's trace
  // (a bus's or a signal's dialog); the visibility of every trace.
  void AddBus();
  void EditTraceProperties();
  void EditVisibility();
  // Keeps ruler, grid and view aligned with the header sections.
  void LayoutParts();
  // Paints the ruler for the view's window (also used by the tests).
  void PaintRuler(QPainter& Painter, const QRect& Section);

protected:
  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void Pan(int Dx);
  TViewDialogs& TheDialogs();
  QAction* Command(int Id) const;
  // A submenu of the first ten items and "More..." for the rest, disabled when empty.
  QMenu* AddItemsMenu(QMenu& Menu, const QString& Title, const std::vector<std::string>& Names, bool Cursors,
                      const std::function<void(int)>& Do);
  void AddItems(QMenu& Sub, const std::vector<std::string>& Names, bool Cursors, const std::function<void(int)>& Do);
  std::unique_ptr<TViewDialogs> OwnDialogs;
  std::unique_ptr<TMeasurementDialogs> OwnMeasureDialogs;
  std::unique_ptr<TArrangeColumnStateListForm> OwnArrangeDialog;
  std::unique_ptr<TTraceDialogs> OwnTraceDialogs;
  TTraceDialogs& TheTraceDialogs();
  void ShowPopup(const std::function<void(QMenu&)>& Build, const QPoint& At);

  QWidget* WaveArea = nullptr;
  QLabel* LocalTime = nullptr;
  // The marks of the opened file's long signals that the cache lacks; made
  // once the first picture is up, beside the bus decoding.
  bool MarksWanted = false;
  std::unique_ptr<TRunMarksJob> MarksJob;
};
