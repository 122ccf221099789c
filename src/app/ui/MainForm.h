#pragma once
// The main window: the document pages as closable tabs, the menu bar and the
// tool bars built from one list of actions, the "Messages" and
// "Measurements" panels and the status bar of five panels.

#include <QMainWindow>
#include <QStringList>
#include <set>
#include <functional>
#include <memory>
#include <string>
#include <vector>


#include "model/WaveForm.h"
#include "view/EditorMode.h"

class QAction;
class QLabel;
class QProgressBar;
class QMenu;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTextEdit;
class QDockWidget;
class TAnlForm;
class TDocument;
class TPageHost;
class TCheckForUpdateForm;
class TAboutForm;
class TFindForm;
class QTableWidget;
class QStackedWidget;
struct TViewDialogs;
struct TTraceDialogs;
struct TMeasurementDialogs;
class TArrangeColumnStateListForm;
class TRunAnlForm;

class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  explicit TMainForm(QWidget* Parent = nullptr);
  ~TMainForm() override;

  static constexpr const char* Title = "OLM-USB Logic Analyzer Demo";
  static constexpr int MaxRecentFiles = 5;

  // The commands.
  QAction *NewAction, *OpenAction, *SaveAction, *SaveAsAction, *CloseAction, *CloseAllAction, *ExitAction;
  // Value change dumps (.vcd) and sigrok sessions (.sr) in and out.
  QAction *ImportAction, *ExportAction;
  QAction *UndoAction, *RedoAction, *CutAction, *CopyAction, *PasteAction, *DeleteAction;
  QAction *FindAction, *FindNextAction, *FindPreviousAction;
  QAction *ZoomInAction, *ZoomOutAction, *ZoomSelectionAction, *FitInWndowAction, *BackAction, *ForwardAction,
      *RefreshAction, *SignalBusVisibilityAction, *ShowHideProtocolAction, *RunAnalyzerAction;
  QAction *AddSignalAction, *InsertSignalAction, *AddBusAction, *DeleteSignalAction, *InvertSignalAction,
      *AddSignalBusToSLViewAction, *DeleteSignalBusFromSLViewAction, *SignalPropertiesAction, *SignalBusVisibleAction;
  QAction *GoToBeginningAction, *GoToEndAction, *GotoTimeAction, *SyncToSLViewAction, *SelectModeAction,
      *EditModeAction, *MeasureModeAction, *PlaceCursorAction, *DeleteCursorAction, *PropertiesAction,
      *InsertCommentAction, *DeleteCommentAction;
  QAction *ArrangeColumnStateListAction, *SyncToWFViewAction, *StateListCopyAction, *StateListSaveAction;
  QAction *NewTimeIntervalAction, *NewValueAtAction, *DeleteSelMeasurementAction, *SetListViewAction,
      *SetReportViewAction, *MeasurementListRefreshAction, *MeasurementPropertiesAction;
  QAction *CustomizeAction, *ContentsAction, *HomePageAction, *NewsAction, *CheckUpdatesAction, *AboutAction;
  // The one action list that the menus and tool bars are built from.
  std::vector<QAction*> Actions;
  std::vector<QToolBar*> ToolBars;

  QTabWidget* PageControl = nullptr;
  QDockWidget* MessagesDock = nullptr;
  QDockWidget* MeasurementsDock = nullptr;
  QTextEdit* Messages = nullptr;
  QStackedWidget* MeasurementStack = nullptr;  // each page's measurement list, the current page's in front
  QMenu* RecentFilesMenu = nullptr;
  QToolButton* ProtocolButton = nullptr;  // the page's state list, shown or hidden
  QLabel* StatusPanels[5] = {};
  // Shown while the current page's buses decode in the background.
  QProgressBar* DecodingBar = nullptr;
  void ShowDecodingProgress();

  TAnlForm* CurrentPage = nullptr;
  int UntitledCount = 0;
  TKeyboardMode CurrentKeyboardMode = emInsert;
  TWFEditorMode CurrentEditorMode = amSelect;
  QStringList RecentFiles;
  std::string HomePageUrl;  // the build's address unless the settings name another
  QString NewsVersion = "0.0.0.0";  // the news item opened last
  TCheckForUpdateForm* CheckForUpdateForm = nullptr;
  TAboutForm* AboutForm = nullptr;
  TFindForm* FindForm = nullptr;
  bool FindPlaced = false;  // the Find window has been put beside the view once
  // Edit > Find's window, filled from the current page; its answer also goes
  // to the status bar.
  void ShowFind();
  void RunFind(bool Forward, bool Again);
  // The "Statistics" panel: the selected spans of the current page, counted
  // again soon after the selection or the samples change.
  QDockWidget* StatisticsDock = nullptr;
  QTableWidget* StatisticsTable = nullptr;
  void UpdateStatisticsSoon();
  void UpdateStatistics();
  bool StatisticsPending = false;
  // "Run Analyzer": made once, so its choices stay between showings.
  std::unique_ptr<TRunAnlForm> RunAnlForm;

  // The per-user settings: recent files, window bounds and layout, the news
  // version. The program loads them right after making the window; they are
  // saved when it closes, and only when they were loaded.
  void LoadSettings();
  void SaveSettings();

  // The file dialogs; the tests answer them instead of a user.
  std::function<QStringList()> AskOpenFileNames;
  std::function<QString(const QString& Current)> AskSaveFileName;
  std::function<QString()> AskTextFileName;  // the state list's text export
  std::function<QString()> AskImportFileName;
  std::function<QString()> AskExportFileName;
  // Reads a .vcd or .sr file into a new page; false when it could not be read.
  bool ImportFile(const QString& Name);
  // One try at reading a dump or a session into a new page; "" or the reader's
  // message, and then no page is left. Rate: for a session that states none.
  std::string ReadImport(const QString& Name, uint64_t Rate, std::string& Warnings);
  bool ExportPage(TAnlForm& Page, const QString& Name);

  TAnlForm* CreatePage();
  void NewPage();
  // Opens one file; false only when a document could not be read.
  bool OpenFile(const QString& Name);
  // Opens the files in order; stops at the first that could not be read.
  void OpenFiles(const QStringList& Names);
  // A file named on the command line (or opened from the desktop): a dump or
  // a session is imported, anything else opened.
  bool OpenOrImport(const QString& Name);
  TAnlForm* GetActivePage() const;
  // The page of tab Index, docked or floating in a window of its own.
  TAnlForm* PageAt(int Index) const;
  int IndexOfPage(const TAnlForm* Page) const;
  // Undocks the page of tab Index into a window of its own, or docks it back;
  // it stays the current page either way.
  void FloatOrDockPage(int Index);
  void UpdateCaption(const std::string& FileName, bool Modified);
  void DisablePageCommands();
  std::string NextUntitledName();
  bool QueryCloseAll();
  bool Save(TAnlForm* Page);
  bool SaveAs(TAnlForm* Page);
  void ClosePage();
  void CloseAll();
  void AddRecentFile(const QString& Name);
  // A finished device task's line in the "Messages" panel, scrolled into view.
  void ReportTaskResult(int Kind, int ErrorCount, bool UserBreak, const std::string& DeviceText);
  void ShowLastMessage();
  // Brings the "Measurements" panel to the front of the docks it shares.
  void ShowMeasurements();
  // Analyzer > Run Analyzer: captures into the current page (a new one when
  // there is none) once the dialog closes with OK after a run.
  void RunAnalyzer();

protected:
  void closeEvent(QCloseEvent* Event) override;

private:
  friend class TPageHost;
  // The commands: one table makes their actions, the menus and the handlers.
  struct TCommandEntry;
  static const std::vector<TCommandEntry>& CommandTable();
  void CreateCommands();
  void CreateToolBars();
  void CreateDocks();
  void CreateStatusBar();
  void TabChanged();
  void PageActivated(TAnlForm* Page);
  void SetEditorMode(TWFEditorMode Mode);
  // Connects Action to Do; an action without a handler is never enabled.
  void On(QAction* Action, const std::function<void()>& Do);
  // Applies the command state of the current page, and its caption.
  void UpdateCommands();
  void RebuildRecentMenu();
  void ForCurrent(const std::function<void(TAnlForm&)>& Do);

  std::vector<QAction*> CommandActions;  // by TCommand
  std::set<QAction*> Handled;
  TPageHost* Host = nullptr;
  // The dialogs the pages share: cursors, comments, go to time, measurements, columns.
  std::unique_ptr<TViewDialogs> Dialogs;
  std::unique_ptr<TMeasurementDialogs> MeasureDialogs;
  std::unique_ptr<TArrangeColumnStateListForm> ArrangeDialog;
  std::unique_ptr<TTraceDialogs> TraceDialogs;
  bool SettingsLoaded = false;
  void SaveStateList(TAnlForm& Page);
  std::vector<TAnlForm*> LoadedPages;  // pages made by the file being read
};
