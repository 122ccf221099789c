// The main window's commands: one table makes every action, its place in the
// menus and what it does.

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QUrl>
#include <algorithm>
#include <string>

#include "app/CommandState.h"
#include "app/Document.h"
#include "app/ui/AboutForm.h"
#include "app/ui/AnlForm.h"
#include "app/ui/CustomizeForm.h"
#include "app/ui/HelpFolder.h"
#include "app/ui/MainForm.h"
#include "app/ui/UpdateCheck.h"
#include "measure/ui/MeasurementListView.h"
#include "statelist/ui/StateListView.h"
#include "view/ui/Analyser.h"
#include "widgets/ui/DialogRunner.h"
#include "widgets/ui/MessageBoxes.h"

namespace {

// Bits of TCommandEntry::Flags, combined with | and tested one at a time in CreateCommands; for
// example, cfCheckable | cfNoMenu is 5.
enum TCommandFlag : uint8_t {
  cfCheckable = 1,
  cfSeparator = 2,  // a separator before it in its menu
  // CreateCommands still makes, names and wires such an action. Such an entry neither opens a new
  // category menu nor ends a run of submenu entries.
  cfNoMenu = 4,     // on tool bars and the page's own menus only
  // Entries with this flag have a null Slot and Run. CreateCommands only adds the submenu to the
  // current menu and skips everything else for them.
  cfSubmenu = 8,    // not a command: an empty submenu of this name at this place
};

// The sentinels are compared with the entry fields in CreateCommands; an entry with kNoIcon gets
// no icon.
constexpr int kNoIcon = -1;
// An entry with kNoCommand gets no slot in CommandActions. CreateCommands therefore enables it
// once, by whether Handled contains it, rather than by page state.
constexpr int kNoCommand = -1;

}  // namespace

// Every command of the window in the order of its menus: its action, name, text,
// hint, shortcut, category (its menu and its group in Customize), page command,
// icon, flags, the submenu that holds it, and what it does.
struct TMainForm::TCommandEntry {
  // Pointer to the TMainForm member that receives the new action through this->*Slot. It is null
  // only for cfSubmenu entries, which never reach that assignment.
  QAction* TMainForm::*Slot;
  const char* Name;
  const char* Text;
  const char* Hint;  // "" : the text
  // Parsed by QKeySequence only when non-empty, so "" leaves the action without a shortcut.
  const char* Shortcut;
  // Consecutive menu entries with the same Category share one menu-bar menu. The value is also
  // stored on the action as its "category" property.
  const char* Category;
  // When set, it indexes CommandActions, which holds cmCount slots, so it must lie in
  // 0..cmCount-1.
  int Command;  // TCommand, or kNoCommand for one the page state does not rule
  int Icon;     // QStyle::StandardPixmap, or kNoIcon
  uint8_t Flags;
  // Consecutive entries naming the same Submenu go into one submenu.
  const char* Submenu;  // nullptr: directly in the category's menu
  // A plain function pointer, so only captureless lambdas fit. It is called with the window
  // whenever the action fires.
  void (*Run)(TMainForm& Form);
};

// The table is built on the first call, as a function-local static, and shared afterwards. Its
// order is both the order of the menus and the order of the actions in Actions.
const std::vector<TMainForm::TCommandEntry>& TMainForm::CommandTable() {
  using F = TMainForm;
  using P = TAnlForm;
  static const std::vector<TCommandEntry> table = {
      // File
      {&F::NewAction, "NewAction", "New", "", "", "File", kNoCommand, QStyle::SP_FileIcon, 0, nullptr,
       [](F& M) { M.NewPage(); }},
      {&F::OpenAction, "OpenAction", "Open", "", "", "File", kNoCommand, QStyle::SP_DialogOpenButton, cfSeparator,
       nullptr, [](F& M) { M.OpenFiles(M.AskOpenFileNames()); }},
      {nullptr, "", "Recent Files", "", "", "File", kNoCommand, kNoIcon, cfSubmenu, nullptr, nullptr},
      {&F::SaveAction, "SaveAction", "Save", "", "Ctrl+S", "File", cmSave, QStyle::SP_DialogSaveButton, 0, nullptr,
       [](F& M) { M.ForCurrent([&M](P& Page) { M.Save(&Page); }); }},
      {&F::SaveAsAction, "SaveAsAction", "Save As", "Save as", "", "File", cmSaveAs, kNoIcon, 0, nullptr,
       [](F& M) { M.ForCurrent([&M](P& Page) { M.SaveAs(&Page); }); }},
      {&F::ImportAction, "ImportAction", "Import...", "Import a value change dump or a sigrok session", "", "File",
       kNoCommand, kNoIcon, cfSeparator, nullptr,
       [](F& M) {
         // An empty name from AskImportFileName imports nothing.
         const QString name = M.AskImportFileName();
         if (!name.isEmpty()) M.ImportFile(name);
       }},
      {&F::ExportAction, "ExportAction", "Export...", "Export the page as a value change dump or a sigrok session", "",
       "File", cmExport, kNoIcon, 0, nullptr,
       [](F& M) {
         // The file name is asked inside ForCurrent's callback, so the dialog opens only when that
         // callback runs. An empty name exports nothing.
         M.ForCurrent([&M](P& Page) {
           const QString name = M.AskExportFileName();
           if (!name.isEmpty()) M.ExportPage(Page, name);
         });
       }},
      {&F::CloseAction, "CloseAction", "Close", "", "", "File", cmClose, kNoIcon, cfSeparator, nullptr,
       [](F& M) { M.ClosePage(); }},
      {&F::CloseAllAction, "CloseAllAction", "Close All", "", "", "File", cmCloseAll, kNoIcon, 0, nullptr,
       [](F& M) { M.CloseAll(); }},
      {&F::ExitAction, "ExitAction", "Exit", "", "", "File", kNoCommand, kNoIcon, cfSeparator, nullptr,
       [](F& M) { M.close(); }},

      // Edit
      {&F::UndoAction, "UndoAction", "Undo", "", "Ctrl+Z", "Edit", cmUndo, kNoIcon, 0, nullptr,
       [](F& M) { M.ForCurrent([](P& Page) { Page.Doc.Undo(); }); }},
      {&F::RedoAction, "RedoAction", "Redo", "", "Ctrl+Shift+Z", "Edit", cmRedo, kNoIcon, 0, nullptr,
       [](F& M) { M.ForCurrent([](P& Page) { Page.Doc.Redo(); }); }},
      {&F::CutAction, "CutAction", "Cut", "", "Ctrl+X", "Edit", cmCut, kNoIcon, cfSeparator, nullptr,
       [](F& M) { M.ForCurrent([](P& Page) { Page.View->CutSelection(); }); }},
      {&F::CopyAction, "CopyAction", "Copy", "", "Ctrl+C", "Edit", cmCopy, kNoIcon, 0, nullptr,
       [](F& M) { M.ForCurrent([](P& Page) { Page.View->CopySelection(); }); }},
      {&F::PasteAction, "PasteAction", "Paste", "", "Ctrl+V", "Edit", cmPaste, kNoIcon, 0, nullptr,
       [](F& M) { M.ForCurrent([](P& Page) { Page.View->PasteAtCaret(); }); }},
      {&F::DeleteAction, "DeleteAction", "Delete", "", "Del", "Edit", cmDelete, kNoIcon, 0, nullptr,
       [](F& M) { M.ForCurrent([](P& Page) { Page.View->DeleteSelection(); }); }},
      {&F::FindAction, "FindAction", "Find...", "Find an edge, a pattern or a bus value", "Ctrl+F", "Edit", cmFind,
       kNoIcon, cfSeparator, nullptr, [](F& M) { M.ShowFind(); }},
      {&F::FindNextAction, "FindNextAction", "Find Next", "", "F3", "Edit", cmFindNext, kNoIcon, 0, nullptr,
       [](F& M) { M.RunFind(true, true); }},
      {&F::FindPreviousAction, "FindPreviousAction", "Find Previous", "", "Shift+F3", "Edit", cmFindPrevious,
       kNoIcon, 0, nullptr, [](F& M) { M.RunFind(false, true); }},

      // View
      {&F::ZoomInAction, "ZoomInAction", "Zoom In", "Zoon in", "", "View", cmZoomIn, kNoIcon, 0, nullptr,
       [](F& M) { M.ForCurrent([](P& Page) { Page.View->ZoomIn(); }); }},
      {&F::ZoomOutAction, "ZoomOutAction", "Zoom Out", "Zoom out", "", "View", cmZoomOut, kNoIcon, 0, nullptr,
       [](F& M) { M.ForCurrent([](P& Page) { Page.View->ZoomOut(); }); }},
      {&F::ZoomSelectionAction, "ZoomSelectionAction", "Zoom Selection", "", "", "View", cmZoomSelection, kNoIcon, 0,
       nullptr, [](F& M) { M.ForCurrent([](P& Page) { Page.View->ZoomToSelection(); }); }},
      {&F::FitInWndowAction, "FitInWndowAction", "Fit in Wndow", "Fit in window", "", "View", cmFitInWindow, kNoIcon,
       0, nullptr, [](F& M) { M.ForCurrent([](P& Page) { Page.View->FitInWindow(); }); }},
      {&F::BackAction, "BackAction", "Back", "", "", "View", cmBack, QStyle::SP_ArrowBack, cfSeparator, nullptr,
       [](F& M) { M.ForCurrent([](P& Page) { Page.Doc.Back(); }); }},
      {&F::ForwardAction, "ForwardAction", "Forward", "", "", "View", cmForward, QStyle::SP_ArrowForward, 0, nullptr,
       [](F& M) { M.ForCurrent([](P& Page) { Page.Doc.Forward(); }); }},
      {&F::RefreshAction, "RefreshAction", "Refresh", "", "F5", "View", cmRefresh, QStyle::SP_BrowserReload,
       cfSeparator, nullptr, [](F& M) { M.ForCurrent([](P& Page) { Page.Refresh(); }); }},
      {&F::SignalBusVisibilityAction, "SignalBusVisibilityAction", "Signal/Bus Visibility", "", "", "View",
       cmSignalBusVisibility, kNoIcon, cfSeparator, nullptr,
       [](F& M) { M.ForCurrent([](P& Page) { Page.EditVisibility(); }); }},
      {&F::ShowHideProtocolAction, "ShowHideProtocolAction", "Protocol", "", "", "View", cmShowHideProtocol, kNoIcon,
       cfNoMenu, nullptr, [](F& M) { M.ForCurrent([](P& Page) { Page.ShowHideProtocol(); }); }},

      // Analyzer
      {&F::RunAnalyzerAction, "RunAnalyzerAction", "Run Analyzer", "Run  analyzer", "", "Analyzer", kNoCommand,
       QStyle::SP_MediaPlay, 0, nullptr, [](F& M) { M.RunAnalyzer(); }},

      // Signal/Bus
      {&F::AddSignalAction, "AddSignalAction", "Add Signal", "", "", "Signal/Bus", cmAddSignal, kNoIcon, 0, nullptr,
       [](F& M) { M.ForCurrent([](P& Page) { Page.AddSignal(); }); }},
      {&F::InsertSignalAction, "InsertSignalAction", "Insert Signal", "", "", "Signal/Bus", cmInsertSignal, kNoIcon,
       0, nullptr, [](F& M) { M.ForCurrent([](P& Page) { Page.InsertSignal(); }); }},
      {&F::AddBusAction, "AddBusAction", "Add Bus", "", "", "Signal/Bus", cmAddBus, kNoIcon, 0, nullptr,
       [](F& M) { M.ForCurrent([](P& Page) { Page.AddBus(); }); }},
      {&F::DeleteSignalAction, "DeleteSignalAction", "Delete Signal/Bus", "", "", "Signal/Bus", cmDeleteSignal,
       kNoIcon, 0, nullptr,
       [](F& M) {
         // Nothing happens without a current row (CurrentRow below 0). Otherwise the signal is
         // deleted only if the user answers Yes; any other answer keeps it.
         M.ForCurrent([&M](P& Page) {
           if (Page.CurrentRow() < 0) return;
           if (ShowMessageBox(&M, "Warning", "Delete Signal/Bus?", QMessageBox::Question,
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
             return;
           Page.DeleteSignal();
         });
       }},
      {&F::InvertSignalAction, "InvertSignalAction", "Invert Signal", "", "", "Signal/Bus", cmInvertSignal, kNoIcon,
       0, nullptr, [](F& M) { M.ForCurrent([](P& Page) { Page.InvertSignal(); }); }},
      {&F::AddSignalBusToSLViewAction, "AddSignalBusToSLViewAction", "Add To State List", "", "", "Signal/Bus",
       cmAddToStateList, kNoIcon, cfSeparator, nullptr,
       [](F& M) { M.ForCurrent([](P& Page) { Page.Doc.AddStateListColumn(Page.Doc.CurrentTrace()); }); }},
      {&F::DeleteSignalBusFromSLViewAction, "DeleteSignalBusFromSLViewAction", "Remove From State List", "", "",
       "Signal/Bus", cmRemoveFromStateList, kNoIcon, 0, nullptr,
       [](F& M) { M.ForCurrent([](P& Page) { Page.Doc.RemoveStateListColumn(Page.Doc.CurrentTrace()); }); }},
      {&F::SignalPropertiesAction, "SignalPropertiesAction", "Properties", "", "", "Signal/Bus", cmSignalProperties,
       kNoIcon, cfSeparator, nullptr, [](F& M) { M.ForCurrent([](P& Page) { Page.EditTraceProperties(); }); }},
      {&F::SignalBusVisibleAction, "SignalBusVisibleAction", "Visible", "", "", "Signal/Bus", cmSignalBusVisible,
       kNoIcon, cfCheckable | cfNoMenu, nullptr, [](F& M) { M.ForCurrent([](P& Page) { Page.ToggleVisible(); }); }},

      // Waveform
      {&F::GoToBeginningAction, "GoToBeginningAction", "Go To Begining", "Go to beginning", "", "Waveform",
       cmGoToBeginning, QStyle::SP_MediaSkipBackward, 0, nullptr,
       [](F& M) { M.ForCurrent([](P& Page) { Page.View->GoToBeginning(); }); }},
      {&F::GoToEndAction, "GoToEndAction", "GoTo End", "Go to end", "", "Waveform", cmGoToEnd,
       QStyle::SP_MediaSkipForward, 0, nullptr, [](F& M) { M.ForCurrent([](P& Page) { Page.View->GoToEnd(); }); }},
      {&F::GotoTimeAction, "GotoTimeAction", "Go To Time", "", "", "Waveform", cmGoToTime, kNoIcon, 0, nullptr,
       [](F& M) { M.ForCurrent([](P& Page) { Page.GoToTime(); }); }},
      {nullptr, "", "Go To Cursor", "", "", "Waveform", kNoCommand, kNoIcon, cfSubmenu, nullptr, nullptr},
      {&F::SyncToSLViewAction, "SyncToSLViewAction", "Synchronized", "", "", "Waveform", cmSyncToSLView, kNoIcon,
       cfCheckable | cfSeparator, nullptr,
       [](F& M) {
         // The page flag copies the action's check state as it stands when Run is called.
         // UpdateCommands then refreshes the command states.
         M.ForCurrent([&M](P& Page) { Page.Synchronized = M.SyncToSLViewAction->isChecked(); });
         M.UpdateCommands();
       }},
      {&F::SelectModeAction, "SelectModeAction", "Select Mode", "Measurement mode", "", "Waveform", cmSelectMode,
       kNoIcon, cfCheckable | cfSeparator, nullptr, [](F& M) { M.SetEditorMode(amSelect); }},
      {&F::EditModeAction, "EditModeAction", "Edit Mode", "Edit mode", "", "Waveform", cmEditMode, kNoIcon,
       cfCheckable, nullptr, [](F& M) { M.SetEditorMode(amEdit); }},
      {&F::MeasureModeAction, "MeasureModeAction", "Measure Mode", "", "", "Waveform", cmMeasureMode, kNoIcon,
       cfCheckable | cfNoMenu, nullptr, [](F& M) { M.SetEditorMode(amMeasure); }},
      {&F::PlaceCursorAction, "PlaceCursorAction", "Place Cursor", "Place cursor", "", "Waveform", cmPlaceCursor,
       kNoIcon, cfNoMenu, nullptr, [](F& M) { M.ForCurrent([](P& Page) { Page.PlaceCursor(); }); }},
      {&F::DeleteCursorAction, "DeleteCursorAction", "Delete Cursor", "Delete cursor", "", "Waveform",
       cmDeleteCursor, kNoIcon, cfNoMenu, nullptr, [](F& M) { M.ForCurrent([](P& Page) { Page.DeleteCursor(); }); }},
      {&F::PropertiesAction, "PropertiesAction", "Properties", "", "", "Waveform", cmProperties, kNoIcon, cfNoMenu,
       nullptr, [](F& M) { M.ForCurrent([](P& Page) { Page.EditProperties(); }); }},
      {&F::InsertCommentAction, "InsertCommentAction", "Insert Comment", "Insert comment", "", "Waveform",
       cmInsertComment, kNoIcon, cfNoMenu, nullptr, [](F& M) { M.ForCurrent([](P& Page) { Page.InsertComment(); }); }},
      {&F::DeleteCommentAction, "DeleteCommentAction", "Delete Comment", "Delete comment", "", "Waveform",
       cmDeleteComment, kNoIcon, cfNoMenu, nullptr, [](F& M) { M.ForCurrent([](P& Page) { Page.DeleteComment(); }); }},

      // State List
      {&F::ArrangeColumnStateListAction, "ArrangeColumnStateListAction", "Arrange Columns", "", "", "State List",
       cmArrangeColumns, kNoIcon, 0, nullptr, [](F& M) { M.ForCurrent([](P& Page) { Page.ArrangeColumns(); }); }},
      {&F::SyncToWFViewAction, "SyncToWFViewAction", "Synchronized", "", "", "State List", cmSyncToWFView, kNoIcon,
       cfCheckable, nullptr,
       [](F& M) {
         // Same pattern as the waveform's Synchronized command, but the flag is kept by the
         // document through SetStateListSynchronized.
         M.ForCurrent([&M](P& Page) { Page.Doc.SetStateListSynchronized(M.SyncToWFViewAction->isChecked()); });
         M.UpdateCommands();
       }},
      {&F::StateListCopyAction, "StateListCopyAction", "Copy", "", "", "State List", cmStateListCopy, kNoIcon,
       cfSeparator, nullptr, [](F& M) { M.ForCurrent([](P& Page) { Page.StateList->CopyToClipboard(); }); }},
      {&F::StateListSaveAction, "StateListSaveAction", "Save", "", "", "State List", cmStateListSave, kNoIcon, 0,
       nullptr, [](F& M) { M.ForCurrent([&M](P& Page) { M.SaveStateList(Page); }); }},

      // Measurement
      {&F::NewTimeIntervalAction, "NewTimeIntervalAction", "New Time Interval Measurement",
       "New time interval measurement", "", "Measurement", cmNewTimeInterval, kNoIcon, 0, nullptr,
       [](F& M) {
         // The measurement list is shown before the new measurement is made, as in the other
         // measurement commands below.
         M.ShowMeasurements();
         M.ForCurrent([](P& Page) { Page.MeasurementList->NewTimeInterval(); });
       }},
      {&F::NewValueAtAction, "NewValueAtAction", "New Value At Measurement", "New value at measurement", "",
       "Measurement", cmNewValueAt, kNoIcon, 0, nullptr,
       [](F& M) {
         M.ShowMeasurements();
         M.ForCurrent([](P& Page) { Page.MeasurementList->NewValueAt(); });
       }},
      {&F::DeleteSelMeasurementAction, "DeleteSelMeasurementAction", "Delete", "", "", "Measurement",
       cmDeleteMeasurement, kNoIcon, 0, nullptr,
       [](F& M) { M.ForCurrent([](P& Page) { Page.Doc.DeleteSelectedMeasurements(); }); }},
      {&F::SetListViewAction, "SetListViewAction", "List", "", "", "Measurement", cmListView, kNoIcon, cfSeparator,
       "Measurement View",
       [](F& M) {
         // SetReportStyle(false) gives the List view; the Detail command below passes true.
         M.ShowMeasurements();
         M.ForCurrent([](P& Page) { Page.MeasurementList->SetReportStyle(false); });
       }},
      {&F::SetReportViewAction, "SetReportViewAction", "Detail", "", "", "Measurement", cmReportView, kNoIcon, 0,
       "Measurement View",
       [](F& M) {
         M.ShowMeasurements();
         M.ForCurrent([](P& Page) { Page.MeasurementList->SetReportStyle(true); });
       }},
      {&F::MeasurementListRefreshAction, "MeasurementListRefreshAction", "Refresh", "", "", "Measurement",
       cmMeasurementRefresh, kNoIcon, 0, nullptr,
       [](F& M) { M.ForCurrent([](P& Page) { Page.MeasurementList->Refresh(); }); }},
      {&F::MeasurementPropertiesAction, "MeasurementPropertiesAction", "Properties", "", "", "Measurement",
       cmMeasurementProperties, kNoIcon, cfSeparator, nullptr,
       [](F& M) { M.ForCurrent([](P& Page) { Page.MeasurementList->EditFocusedMeasurement(); }); }},

      // Tools
      {&F::CustomizeAction, "CustomizeAction", "Customize", "", "", "Tools", kNoCommand, kNoIcon, 0, nullptr,
       [](F& M) {
         // The dialog works on the window's Actions and ToolBars. Apply runs only when RunDialog
         // returns true.
         TCustomizeForm form(M.Actions, M.ToolBars, &M);
         form.Fill();
         if (RunDialog(form)) form.Apply();
       }},

      // Help
      {&F::ContentsAction, "ContentsAction", "Contents", "", "", "Help", kNoCommand, kNoIcon, 0, nullptr,
       [](F&) {
         // The help document in HelpFolder is handed to the desktop's default handler for local
         // files.
         QDesktopServices::openUrl(QUrl::fromLocalFile(HelpFolder() + "/lanx.pdf"));
       }},
      {&F::HomePageAction, "HomePageAction", "KORVANTE Home Page", "", "", "Help", kNoCommand, kNoIcon, 0, nullptr,
       [](F& M) {
         // Only http and https URLs are opened. Any other scheme, or an empty HomePageUrl, does
         // nothing.
         const QUrl url(QString::fromStdString(M.HomePageUrl));
         if (url.scheme() == "http" || url.scheme() == "https") QDesktopServices::openUrl(url);
       }},
      {&F::NewsAction, "NewsAction", "KORVANTE News", "", "", "Help", kNoCommand, kNoIcon, 0, nullptr,
       [](F& M) { M.CheckForUpdateForm->CheckNews("", "0.0.0.0", false); }},
      {&F::CheckUpdatesAction, "CheckUpdatesAction", "Check for Updates", "", "", "Help", kNoCommand, kNoIcon, 0,
       nullptr, [](F& M) { M.CheckForUpdateForm->CheckForUpdate(); }},
      {&F::AboutAction, "AboutAction", "About", "", "", "Help", kNoCommand, kNoIcon, 0, nullptr,
       [](F& M) { RunDialog(*M.AboutForm); }},
  };
  return table;
}

// Walks CommandTable once, turning each entry into an action owned by the window. A new menu-bar
// menu is opened whenever a menu entry's Category differs from the previous one, so the entries of
// one category must be adjacent or the category gets a second menu.
void TMainForm::CreateCommands() {
  QStyle* style = this->style();
  QMenu* menu = nullptr;
  std::string menuCategory;
  QMenu* submenu = nullptr;
  std::string submenuName;
  // One slot per page command, null until the loop fills it; any command without an entry stays
  // null.
  CommandActions.assign(cmCount, nullptr);
  for (const TCommandEntry& c : CommandTable()) {
    // cfNoMenu entries never switch the current menu, so a tool-bar-only entry cannot split a
    // category.
    if (!(c.Flags & cfNoMenu) && menuCategory != c.Category) {
      menuCategory = c.Category;
      // Only File, Edit and View get an & mnemonic; for example, "File" becomes "&File", reachable
      // with Alt+F.
      const QString title = menuCategory == "File" || menuCategory == "Edit" || menuCategory == "View"
                                ? "&" + QString(c.Category)
                                : QString(c.Category);
      menu = menuBar()->addMenu(title);
      // A new menu ends any submenu run, so the same Submenu name in another category gets its own
      // submenu.
      submenuName.clear();
    }
    if (c.Flags & cfSubmenu) {
      QMenu* made = menu->addMenu(c.Text);
      // RebuildRecentMenu fills this submenu later through RecentFilesMenu.
      if (std::string(c.Text) == "Recent Files") RecentFilesMenu = made;
      continue;
    }
    // Parented to the window, which therefore owns it.
    QAction* a = new QAction(c.Text, this);
    a->setObjectName(c.Name);
    // Open has Hint "", so both of its tips read "Open"; Import uses its longer hint.
    const QString hint = *c.Hint ? c.Hint : c.Text;
    a->setToolTip(hint);
    a->setStatusTip(hint);
    if (*c.Shortcut) a->setShortcut(QKeySequence(c.Shortcut));
    a->setProperty("category", c.Category);
    if (c.Icon != kNoIcon) a->setIcon(style->standardIcon(static_cast<QStyle::StandardPixmap>(c.Icon)));
    a->setCheckable(c.Flags & cfCheckable);
    // Stores the action in the member this entry names, for example SaveAction.
    this->*c.Slot = a;
    Actions.push_back(a);
    // Page commands are also indexed by their TCommand. The enabling loop at the end uses
    // CommandActions to tell the two kinds of command apart.
    if (c.Command != kNoCommand) CommandActions[static_cast<size_t>(c.Command)] = a;
    // Run is copied into the handler, which calls it with this window.
    if (c.Run) On(a, [this, run = c.Run] { run(*this); });
    // Actions for tool bars and the page's own menus stop here: they are made and wired, but go
    // into no menu-bar menu.
    if (c.Flags & cfNoMenu) continue;
    QMenu* target = menu;
    if (c.Submenu) {
      // A submenu opens only when the name changes. For example, List opens "Measurement View"
      // after a separator (it has cfSeparator), and Detail, with the same name, joins it.
      if (submenuName != c.Submenu) {
        // The separator goes into the parent menu before the submenu, not inside it.
        if (c.Flags & cfSeparator) menu->addSeparator();
        submenu = menu->addMenu(c.Submenu);
        submenuName = c.Submenu;
      }
      target = submenu;
    } else {
      // An entry without Submenu ends the run, so a later entry naming the same Submenu would
      // start a second submenu.
      submenuName.clear();
      if (c.Flags & cfSeparator) menu->addSeparator();
    }
    target->addAction(a);
  }
  // Needs RecentFilesMenu, which the loop above sets.
  RebuildRecentMenu();

  // Initial states can only be set once the loop has made the actions: State List synchronisation
  // starts on, and Select is the checked mode.
  SyncToWFViewAction->setChecked(true);
  NewTimeIntervalAction->setIconText("New Time Interval");
  NewValueAtAction->setIconText("New Value At");
  // The group makes the three modes exclusive, so checking one unchecks the others, including
  // MeasureModeAction, which is in no menu.
  auto* modes = new QActionGroup(this);
  for (QAction* a : {SelectModeAction, EditModeAction, MeasureModeAction}) modes->addAction(a);
  SelectModeAction->setChecked(true);

  // Commands outside the page commands are there whenever they have something to do.
  for (QAction* a : Actions)
    if (std::find(CommandActions.begin(), CommandActions.end(), a) == CommandActions.end())
      a->setEnabled(Handled.count(a) != 0);
  // Any change of the system clipboard reruns UpdateCommands. The window is the connection's
  // context, so the connection ends with the window.
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { UpdateCommands(); });
}

