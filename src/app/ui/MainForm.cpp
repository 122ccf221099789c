/*
 * Runs the main window: a tab per open document page, three bottom docks (messages, measurements,
 * statistics), the tool bars, the status bar, and the file, import, find and capture commands that
 * act on the current page. CurrentPage is the state most methods share; TabChanged and
 * PageActivated set it, and UpdateCommands derives each action's enabled and checked state from it
 * and from the editor mode. A page sits either in its tab or in a window of its own with a
 * TPagePlaceholder in the tab, so page lookups go through PageAt and IndexOfPage. LoadSettings
 * runs after construction, and SaveSettings writes only once it has.
 */
#include "app/ui/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QHBoxLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStackedWidget>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTableWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "app/CommandState.h"
#include "app/TaskResult.h"
#include "app/Document.h"
#include "app/ui/AboutForm.h"
#include "app/ui/CustomizeForm.h"
#include "app/ui/FindForm.h"
#include "app/ui/FloatingPage.h"
#include "widgets/ui/DesignScale.h"
#include "widgets/ui/DialogRunner.h"
#include "app/ui/ImportForm.h"
#include "widgets/ui/MessageBoxes.h"
#include "widgets/ui/QtClipboard.h"
#include "app/ui/ShellSettings.h"
#include "app/ui/UpdateCheck.h"
#include "capture/ui/RunAnlForm.h"
#include "view/ui/Analyser.h"
#include "app/ui/AnlForm.h"
#include "view/ui/NamesGrid.h"
#include "view/ui/TraceDialogs.h"
#include "view/ui/ViewDialogs.h"
#include "measure/ui/MeasurementDialogs.h"
#include "measure/SelectionStats.h"
#include "measure/ui/MeasurementListView.h"
#include "statelist/ui/ArrangeColumnsForm.h"
#include "statelist/ui/StateListView.h"

#include "file/DocumentFile.h"
#include "file/FileTypes.h"
#include "file/SrFile.h"

#ifndef OLM_HOME_PAGE_URL
#define OLM_HOME_PAGE_URL "http://www.korvante.com"
#endif

// Pages that the document reader makes become tabs of the main window.
class TPageHost : public TDocumentHost {
public:
  // Lets the document reader make pages: each one becomes a tab and is recorded in LoadedPages, so
  // OpenFile can show its traces once the read is over.
  explicit TPageHost(TMainForm& AForm) : Form(AForm) {}
  TDocument* CreatePage() override {
    TAnlForm* page = Form.CreatePage();
    Form.LoadedPages.push_back(page);
    return &page->Doc;
  }
  // The reader gets the current page's document, or null with no page.
  TDocument* CurrentPage() override { return Form.CurrentPage ? &Form.CurrentPage->Doc : nullptr; }

private:
  TMainForm& Form;
};

namespace {

// Converts to and from the platform's file-name encoding, because the file layer takes names as
// byte strings.
std::string FileNameBytes(const QString& Name) { return QFile::encodeName(Name).toStdString(); }
QString FileNameText(const std::string& Name) { return QFile::decodeName(QByteArray::fromStdString(Name)); }

}  // namespace

TMainForm::TMainForm(QWidget* Parent)
    : QMainWindow(Parent),
      Host(new TPageHost(*this)),
      Dialogs(std::make_unique<TViewDialogs>()),
      MeasureDialogs(std::make_unique<TMeasurementDialogs>()),
      ArrangeDialog(std::make_unique<TArrangeColumnStateListForm>()),
      TraceDialogs(std::make_unique<TTraceDialogs>()) {
  setObjectName("MainForm");
  resize(1280, 800);
  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  PageControl->setTabsClosable(true);
  PageControl->setMovable(false);
  PageControl->setDocumentMode(true);
  setCentralWidget(PageControl);

  // The tab list button: every open page by name.
  auto* tabList = new QToolButton(PageControl);
  tabList->setArrowType(Qt::DownArrow);
  tabList->setAutoRaise(true);
  tabList->setPopupMode(QToolButton::InstantPopup);
  auto* tabMenu = new QMenu(tabList);
  tabList->setMenu(tabMenu);
  // The menu is rebuilt each time it opens, so it lists the tabs as they are then; each entry
  // keeps its index.
  connect(tabMenu, &QMenu::aboutToShow, this, [this, tabMenu] {
    tabMenu->clear();
    for (int i = 0; i < PageControl->count(); ++i)
      tabMenu->addAction(PageControl->tabText(i), this, [this, i] { PageControl->setCurrentIndex(i); });
  });
  // Beside the tab list, the button that shows and hides the page's state list.
  auto* corner = new QWidget(PageControl);
  auto* cornerLayout = new QHBoxLayout(corner);
  cornerLayout->setContentsMargins(0, 0, 0, 0);
  cornerLayout->setSpacing(0);
  ProtocolButton = new QToolButton(corner);
  ProtocolButton->setAutoRaise(true);
  cornerLayout->addWidget(ProtocolButton);
  // The tab list button moves into the corner widget, so it and the state list button share the
  // one top-right corner.
  tabList->setParent(corner);
  cornerLayout->addWidget(tabList);
  PageControl->setCornerWidget(corner, Qt::TopRightCorner);

  CreateCommands();
  CreateToolBars();
  CreateDocks();
  CreateStatusBar();

  // Done after CreateCommands, because only then does the action exist.
  ProtocolButton->setDefaultAction(ShowHideProtocolAction);
  connect(PageControl, &QTabWidget::currentChanged, this, [this](int) { TabChanged(); });
  connect(PageControl, &QTabWidget::tabCloseRequested, this, [this](int Index) {
    // ClosePage works on the current tab, so the tab whose close button was pressed is made
    // current first.
    PageControl->setCurrentIndex(Index);
    ClosePage();
  });
  PageControl->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(PageControl->tabBar(), &QWidget::customContextMenuRequested, this, [this](const QPoint& P) {
    const int index = PageControl->tabBar()->tabAt(P);
    if (index < 0) return;
    PageControl->setCurrentIndex(index);
    QMenu menu;
    // A placeholder in the tab means the page floats, so the menu offers Dock.
    const bool floating = dynamic_cast<TPagePlaceholder*>(PageControl->widget(index)) != nullptr;
    menu.addAction(floating ? "Dock" : "Undock", this, [this, index] { FloatOrDockPage(index); });
    menu.addAction(CloseAction);
    menu.exec(PageControl->tabBar()->mapToGlobal(P));
  });
  // A double click on a tab undocks its page, or docks it back.
  connect(PageControl->tabBar(), &QTabBar::tabBarDoubleClicked, this, [this](int Index) {
    if (Index >= 0) FloatOrDockPage(Index);
  });

  // The file dialogs are kept as callables that the file commands call, each with its own title
  // and filters.
  AskOpenFileNames = [this] {
    return QFileDialog::getOpenFileNames(this, "Open", QString(),
                                         "OLM Files (*.olm);;LTF Files (*.ltf);;All files (*)");
  };
  AskSaveFileName = [this](const QString& Current) {
    return QFileDialog::getSaveFileName(this, "Save As", Current, "OLM Files (*.olm);;All Files (*)");
  };
  // The window asks about an existing file itself.
  AskImportFileName = [this] {
    return QFileDialog::getOpenFileName(this, "Import", QString(),
                                        "Captures (*.vcd *.sr);;Value Change Dumps (*.vcd);;sigrok Sessions (*.sr);;All files (*)");
  };
  AskExportFileName = [this] {
    return QFileDialog::getSaveFileName(this, "Export", QString(), "Value Change Dumps (*.vcd);;sigrok Sessions (*.sr)");
  };
  AskTextFileName = [this] {
    // Overwrite is not confirmed here because SaveStateList asks about an existing file itself.
    return QFileDialog::getSaveFileName(this, "Save", QString(), "Text Files (*.txt);;All Files (*.*)", nullptr,
                                        QFileDialog::DontConfirmOverwrite);
  };

  CheckForUpdateForm = new TCheckForUpdateForm(this);
  AboutForm = new TAboutForm(this);
  FindForm = new TFindForm(this);
  // The dialog's buttons always run its present fields (Again false), not the last query.
  FindForm->OnFind = [this](bool Forward) { RunFind(Forward, false); };
  RunAnlForm = std::make_unique<TRunAnlForm>(this);
  RunAnlForm->OnTaskFinished = [this](int Kind, int ErrorCount, bool UserBreak, const std::string& DeviceText) {
    ReportTaskResult(Kind, ErrorCount, UserBreak, DeviceText);
  };
  HomePageUrl = OLM_HOME_PAGE_URL;
  UntitledCount = 0;
  // No page exists yet, so every command starts in its no-page state.
  DisablePageCommands();
  setWindowTitle(Title);
}

TMainForm::~TMainForm() {
  // Pages first: they call back into the window while they go.
  disconnect(PageControl, nullptr, this, nullptr);
  while (PageControl->count()) delete PageControl->widget(0);
  delete Host;
}

void TMainForm::CreateToolBars() {
  auto make = [this](const char* Name) {
    QToolBar* bar = addToolBar(Name);
    // The bar's title doubles as its object name, the key under "Bar Manager/Buttons/" in the
    // settings.
    bar->setObjectName(Name);
    ToolBars.push_back(bar);
    // Pictures where there are any, the caption otherwise; the hint names every button.
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setIconSize(QSize(16, 16));
    return bar;
  };
  make("File")->addActions({NewAction, OpenAction, SaveAction});
  make("Edit")->addActions({UndoAction, RedoAction, CutAction, CopyAction, PasteAction, DeleteAction});
  QToolBar* view = make("View");
  view->addActions({ZoomInAction, ZoomOutAction, ZoomSelectionAction, FitInWndowAction});
  view->addSeparator();
  view->addActions({BackAction, ForwardAction, RefreshAction});
  view->addSeparator();
  view->addActions({GoToBeginningAction, GoToEndAction});
  QToolBar* mode = make("Analyzer mode");
  mode->addAction(RunAnalyzerAction);
  mode->addSeparator();
  mode->addActions({SelectModeAction, EditModeAction});
}

// ---- search and statistics ----------------------------------------------------------

void TMainForm::ShowFind() {
  // Find needs a page to search and to list traces from.
  if (!CurrentPage) return;
  FindForm->Fill(CurrentPage->Doc);
  // Placed only the first time; after that the dialog keeps wherever the user moved it.
  if (!FindPlaced) {
    // At the window's right edge, clear of the middle of the view, where a
    // hit is centred.
    FindPlaced = true;
    FindForm->adjustSize();
    const QRect frame = frameGeometry();
    // For a frame from 0 to 1279 and a dialog 300 wide with an 8-pixel margin, x is 1279 - 300 - 8
    // = 971; max keeps the dialog from starting left of the window.
    FindForm->move(std::max(frame.left(), frame.right() - FindForm->frameGeometry().width() - DesignPx(8, this)),
                   frame.top() + DesignPx(60, this));
  }
  FindForm->show();
  FindForm->raise();
  FindForm->activateWindow();
}

void TMainForm::RunFind(bool Forward, bool Again) {
  if (!CurrentPage) return;
  TDocument& doc = CurrentPage->Doc;
  std::string answer;
  // Again repeats the document's last query (F3 and Shift+F3); otherwise the form's fields are
  // read, and a message from them is shown without searching.
  if (Again) {
    answer = doc.FindAgain(Forward);
  } else {
    TFindQuery query;
    answer = FindForm->Query(query);
    if (answer.empty()) answer = doc.Find(query, Forward);
  }
  FindForm->ShowResult(answer);
  // The answer also goes to the status bar's stretching panel, which stays visible when the dialog
  // is hidden.
  StatusPanels[4]->setText(QString::fromLatin1(answer.c_str()));
  UpdateCommands();
}

void TMainForm::UpdateStatisticsSoon() {
  // Coalesces: every change before the event loop runs again gives one UpdateStatistics, because
  // the flag stays set until the zero-delay timer fires.
  if (StatisticsPending) return;
  StatisticsPending = true;
  QTimer::singleShot(0, this, [this] { UpdateStatistics(); });
}

void TMainForm::UpdateStatistics() {
  StatisticsPending = false;
  // Cleared first, so with no page the table stays empty.
  StatisticsTable->setRowCount(0);
  if (!CurrentPage) return;
  // The panel shows the core's text as a table: a header line, then a line per trace.
  const std::string text = StatisticsText(SelectionStatistics(CurrentPage->Doc.Traces));
  // "Trace\tMin\tMax\nA\t1\t2\n" gives three columns named Trace, Min and Max and one row A, 1, 2;
  // empty lines are skipped.
  const QStringList lines = QString::fromLatin1(text.c_str()).split('\n', Qt::SkipEmptyParts);
  if (lines.isEmpty()) return;
  const QStringList header = lines.front().split('\t');
  StatisticsTable->setColumnCount(static_cast<int>(header.size()));
  StatisticsTable->setHorizontalHeaderLabels(header);
  for (qsizetype l = 1; l < lines.size(); ++l) {
    const QStringList cells = lines[l].split('\t');
    const int row = StatisticsTable->rowCount();
    StatisticsTable->insertRow(row);
    for (qsizetype c = 0; c < cells.size(); ++c)
      StatisticsTable->setItem(row, static_cast<int>(c), new QTableWidgetItem(cells[c]));
  }
  StatisticsTable->resizeColumnsToContents();
}

void TMainForm::ShowMeasurements() {
  MeasurementsDock->show();
  MeasurementsDock->raise();
}

void TMainForm::CreateDocks() {
  MessagesDock = new QDockWidget("Messages", this);
  MessagesDock->setObjectName("MessagesDock");
  MessagesDock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                            QDockWidget::DockWidgetFloatable);
  Messages = new QTextEdit(MessagesDock);
  Messages->setReadOnly(true);
  Messages->setLineWrapMode(QTextEdit::NoWrap);
  Messages->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Messages->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MessagesDock->setWidget(Messages);
  MeasurementsDock = new QDockWidget("Measurements", this);
  MeasurementsDock->setObjectName("MeasurementsDock");
  // Unlike the other two docks, Measurements cannot be closed; ShowMeasurements brings it to the
  // front.
  MeasurementsDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  MeasurementStack = new QStackedWidget(MeasurementsDock);
  // Index 0 is this empty widget; TabChanged turns back to it when no page is left.
  MeasurementStack->addWidget(new QWidget(MeasurementStack));  // shown while there is no page
  MeasurementsDock->setWidget(MeasurementStack);
  StatisticsDock = new QDockWidget("Statistics", this);
  StatisticsDock->setObjectName("StatisticsDock");
  StatisticsDock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                              QDockWidget::DockWidgetFloatable);
  auto* statistics = new QWidget(StatisticsDock);
  auto* statisticsLayout = new QHBoxLayout(statistics);
  statisticsLayout->setContentsMargins(0, 0, 0, 0);
  StatisticsTable = new QTableWidget(statistics);
  StatisticsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StatisticsTable->verticalHeader()->hide();
  auto* copy = new QPushButton("Copy", statistics);
  connect(copy, &QPushButton::clicked, this, [this] {
    if (!CurrentPage) return;
    // The copied text is worked out afresh from the document, not read from the table.
    QApplication::clipboard()->setText(
        QString::fromLatin1(StatisticsText(SelectionStatistics(CurrentPage->Doc.Traces)).c_str()));
  });
  statisticsLayout->addWidget(StatisticsTable, 1);
  statisticsLayout->addWidget(copy, 0, Qt::AlignTop);
  StatisticsDock->setWidget(statistics);
  addDockWidget(Qt::BottomDockWidgetArea, MessagesDock);
  addDockWidget(Qt::BottomDockWidgetArea, MeasurementsDock);
  addDockWidget(Qt::BottomDockWidgetArea, StatisticsDock);
  // The three docks become tabs of one bottom area, with Messages in front.
  tabifyDockWidget(MessagesDock, MeasurementsDock);
  tabifyDockWidget(MeasurementsDock, StatisticsDock);
  MessagesDock->raise();
  resizeDocks({MessagesDock}, {83}, Qt::Vertical);
}

void TMainForm::CreateStatusBar() {
  // Panels 0 to 2 show the mouse times, panel 3 the keyboard mode and panel 4 the hover figures
  // and find answers. A width of 0 means no fixed width and stretch factor 1, so panel 4 takes the
  // rest of the bar.
  const int widths[] = {100, 100, 100, 55, 0};
  for (int i = 0; i < 5; ++i) {
    StatusPanels[i] = new QLabel(this);
    StatusPanels[i]->setFrameShape(QFrame::Panel);
    StatusPanels[i]->setFrameShadow(QFrame::Sunken);
    if (widths[i])
      StatusPanels[i]->setFixedWidth(DesignPx(widths[i], StatusPanels[i]));
    statusBar()->addWidget(StatusPanels[i], widths[i] ? 0 : 1);
  }
  DecodingBar = new QProgressBar(this);
  DecodingBar->setRange(0, 100);
  DecodingBar->setFormat("Decoding buses %p%");
  DecodingBar->setFixedWidth(DesignPx(160, DecodingBar));
  DecodingBar->hide();
  statusBar()->addPermanentWidget(DecodingBar);
}

void TMainForm::ShowDecodingProgress() {
  // Below zero the bar hides, as it does with no page; 0.42 shows as 42%.
  const double progress = CurrentPage ? CurrentPage->DecodingProgress : -1;
  DecodingBar->setVisible(progress >= 0);
  if (progress >= 0) DecodingBar->setValue(static_cast<int>(progress * 100));
}

void TMainForm::ForCurrent(const std::function<void(TAnlForm&)>& Do) {
  if (CurrentPage) Do(*CurrentPage);
}

void TMainForm::On(QAction* Action, const std::function<void()>& Do) {
  // Only actions connected here go into Handled, and UpdateCommands enables nothing else.
  connect(Action, &QAction::triggered, this, [Do] { Do(); });
  Handled.insert(Action);
}

void TMainForm::UpdateCommands() {
  const TDocument* doc = CurrentPage ? &CurrentPage->Doc : nullptr;
  const TCommandState state =
      ComputeCommandState(CommandInputOf(doc, CurrentEditorMode, CurrentPage && CurrentPage->Synchronized));
  for (int c = 0; c < cmCount; ++c) {
    QAction* a = CommandActions[c];
    // A command whose feature this window does not offer yet stays off.
    a->setEnabled(state.Enabled[c] && Handled.count(a) != 0);
    // Checkable actions follow the command state, so checks such as the editor mode stay in step
    // with the page.
    if (a->isCheckable()) a->setChecked(state.Checked[c]);
  }
  UpdateCaption(doc ? doc->FileName : std::string(), doc && doc->Modified);
}

// ---- pages -----------------------------------------------------------------

TAnlForm* TMainForm::CreatePage() {
  auto* page = new TAnlForm(PageControl, MeasureDialogs.get());
  // Every page writes to the one Messages dock, which then scrolls to its end.
  page->Doc.SetMessageSink([this](const std::string& Text) {
    Messages->append(QString::fromLatin1(Text.c_str()));
    ShowLastMessage();
  });
  page->ArrangeDialog = ArrangeDialog.get();
  page->TraceDialogs = TraceDialogs.get();
  // Each page's measurement list joins the dock's stack; PageActivated brings it forward.
  MeasurementStack->addWidget(page->MeasurementList);
  TAnalyser* view = page->View;
  view->OnMouseMove = [this](TAnalyser*, const std::string& T0, const std::string& T1, const std::string& Dt, uint32_t) {
    StatusPanels[0]->setText(QString::fromStdString(T0));
    StatusPanels[1]->setText(QString::fromStdString(T1));
    StatusPanels[2]->setText(QString::fromStdString(Dt));
  };
  // The figures go both to the status bar and to the page's LocalFigures, which a floating page's
  // own status bar shows.
  view->OnHoverFigures = [this, page](TAnalyser*, const std::string& Figures) {
    StatusPanels[4]->setText(QString::fromLatin1(Figures.c_str()));
    page->LocalFigures->setText(QString::fromLatin1(Figures.c_str()));
  };
  page->OnSave = [this](TBasePage* P) { return Save(static_cast<TAnlForm*>(P)); };
  page->Commands = &CommandActions;
  page->Dialogs = Dialogs.get();
  view->OnChangeKeyboardMode = [this](TAnalyser*, TKeyboardMode Mode) {
    CurrentKeyboardMode = Mode;
    StatusPanels[3]->setText(Mode == emOver ? "Overwrite" : "Insert");
  };
  // Statistics are redone only for the current page and only for changes that can alter them; a
  // new file name renames the tab and, for a floating page, its window.
  page->Listen([this, page](uint32_t Changes) {
    if (page == CurrentPage && Changes & (dcSelection | dcSamples | dcTraces | dcLoaded)) UpdateStatisticsSoon();
    if (Changes & dcFileName) {
      const int index = IndexOfPage(page);
      if (index >= 0) PageControl->setTabText(index, FileNameText(page->Doc.Caption));
      // IndexOfPage gives -1 for a page with no tab; widget(-1) is null, and dynamic_cast of null
      // is null, so nothing is renamed then.
      if (auto* placeholder = dynamic_cast<TPagePlaceholder*>(PageControl->widget(index)))
        placeholder->Window->setWindowTitle(PageControl->tabText(index));
    }
    if (page == CurrentPage) UpdateCommands();
  });
  page->OnSetPage = [this](TAnlForm* P) { PageActivated(P); };
  page->OnDecodingProgress = [this](TAnlForm* P, double) {
    if (P == CurrentPage) ShowDecodingProgress();
  };
  // Added with no text; each caller names the tab. Making it current fires currentChanged and so
  // TabChanged.
  const int index = PageControl->addTab(page, QString());
  PageControl->setCurrentIndex(index);
  return page;
}

void TMainForm::NewPage() {
  TAnlForm* page = CreatePage();
  PageControl->setCurrentWidget(page);
  // Untitled1, Untitled2 and so on, counted up for each new document.
  page->SetFileName(NextUntitledName());
  PageControl->setTabText(PageControl->indexOf(page), QString::fromStdString(page->FileName()));
  page->NewDocument();
  // ActivatePage's answer becomes CurrentPage.
  CurrentPage = static_cast<TAnlForm*>(page->ActivatePage());
  page->SetModified(false);
  page->update();
}

TAnlForm* TMainForm::GetActivePage() const { return PageAt(PageControl->currentIndex()); }

TAnlForm* TMainForm::PageAt(int Index) const {
  QWidget* tab = PageControl->widget(Index);
  // A placeholder stands for its floating page; an index out of range yields null.
  if (auto* placeholder = dynamic_cast<TPagePlaceholder*>(tab)) return placeholder->Page;
  return qobject_cast<TAnlForm*>(tab);
}

int TMainForm::IndexOfPage(const TAnlForm* Page) const {
  for (int i = 0; i < PageControl->count(); ++i)
    if (PageAt(i) == Page) return i;
  return -1;
}

void TMainForm::FloatOrDockPage(int Index) {
  TAnlForm* page = PageAt(Index);
  if (!page) return;
  const QString text = PageControl->tabText(Index);
  if (auto* placeholder = dynamic_cast<TPagePlaceholder*>(PageControl->widget(Index))) {
    // Docked: the page takes its tab back, as it was.
    PageControl->blockSignals(true);
    PageControl->removeTab(Index);
    PageControl->insertTab(Index, placeholder->TakePage(), text);
    PageControl->blockSignals(false);
    // The placeholder may be the one asking, through its Dock button or its window's close, so it
    // is deleted only after this returns.
    placeholder->deleteLater();
  } else {
    // Read before removing the tab, so the window opens at the size the page had there, 40 pixels
    // down and right of the main window's corner.
    const QSize size = page->size();
    PageControl->blockSignals(true);
    PageControl->removeTab(Index);
    auto* floating = new TPagePlaceholder(page, this);
    PageControl->insertTab(Index, floating, text);
    PageControl->blockSignals(false);
    floating->Window->setWindowTitle(text);
    floating->Window->resize(size);
    floating->Window->move(geometry().topLeft() + QPoint(40, 40));
    // The index is looked up when docking, because closing tabs before it shifts it.
    floating->OnDock = [this, floating] { FloatOrDockPage(PageControl->indexOf(floating)); };
    floating->OnActivated = [this, floating] { PageControl->setCurrentWidget(floating); };
  }
  PageControl->setCurrentIndex(Index);
  // Called by hand because signals were blocked during the swap.
  TabChanged();
}

void TMainForm::TabChanged() {
  CurrentPage = GetActivePage();
  // All commands are first put in their no-page state, so nothing enabled for the previous page
  // stays on.
  DisablePageCommands();
  if (CurrentPage)
    CurrentPage = static_cast<TAnlForm*>(CurrentPage->ActivatePage());
  else
    MeasurementStack->setCurrentIndex(0);
  ShowDecodingProgress();
  UpdateStatisticsSoon();
}

void TMainForm::PageActivated(TAnlForm* Page) {
  CurrentPage = Page;
  ShowDecodingProgress();
  MeasurementStack->setCurrentWidget(Page->MeasurementList);
  Page->View->SetKeyboardMode(CurrentKeyboardMode);
  // The editor mode belongs to the window, so each page that becomes current takes it, and the
  // commands are refreshed.
  SetEditorMode(CurrentEditorMode);
}

void TMainForm::SetEditorMode(TWFEditorMode Mode) {
  CurrentEditorMode = Mode;
  if (CurrentPage) CurrentPage->SetMode(Mode);
  UpdateCommands();
}

void TMainForm::ReportTaskResult(int Kind, int ErrorCount, bool UserBreak, const std::string& DeviceText) {
  Messages->append(QString::fromLatin1(TaskResultLine(Kind, ErrorCount, UserBreak, DeviceText).c_str()));
  if (ErrorCount > 0) show();
  ShowLastMessage();
}

void TMainForm::RunAnalyzer() {
  // A page made only so the capture dialog has one to act on.
  const bool madeForIt = !CurrentPage;
  if (madeForIt) NewPage();
  TRunAnlForm& form = *RunAnlForm;
  // A cancelled dialog, or one without a result, returns here and leaves any page made for it
  // open.
  if (!RunDialog(form) || !form.Accepted || !form.HasResult) return;
  if (form.ResultOnDisk) {
    // Recorded to disk: the document opens from its file on a page of its
    // own, as File > Open opens it; the empty page made for the dialog goes.
    if (form.RecordedFile.isEmpty()) return;
    // The page made for the dialog is closed only while it is still unmodified and empty (EndTime
    // 0).
    if (madeForIt && CurrentPage && !CurrentPage->Doc.Modified && CurrentPage->Doc.Traces.EndTime == 0) ClosePage();
    OpenFile(form.RecordedFile);
    return;
  }
  if (!CurrentPage) return;
  const TCaptureResult& r = form.Result;
  const std::string error =
      CurrentPage->Doc.HandOverCapture(r.Buffer.data(), r.Buffer.size(), form.SampleFrequencyMHz, r.Format);
  if (!error.empty()) ShowMessageBox(this, "Error", QString::fromStdString(error), QMessageBox::Critical);
}

void TMainForm::ShowLastMessage() {
  // Pending events run first, so the appended text is laid out before the view scrolls to the end.
  QCoreApplication::processEvents();
  Messages->moveCursor(QTextCursor::End);
  Messages->ensureCursorVisible();
}

bool TMainForm::ImportFile(const QString& Name) {
  // Read as it is; what cannot be read, or was read with notes, is shown in
  // the Import dialog, which takes a rate or another file for a new try.
  TImportForm form(this);
  form.AskFileName = AskImportFileName;
  QString file = Name;
  // Rate 0 means the rate the file states.
  uint64_t rate = 0;
  // Each pass of the outer loop reads once; the inner loop asks again until the rate field is
  // empty or holds a rate ParseSampleRate accepts.
  for (;;) {
    std::string warnings;
    const std::string error = ReadImport(file, rate, warnings);
    if (error.empty()) {
      if (!warnings.empty()) {
        Messages->append(QString::fromLatin1(warnings.c_str()).trimmed());
        form.ShowNotes(file, QString::fromLatin1(warnings.c_str()).trimmed());
        // The notes only inform: the file is already imported, so how the dialog closes does not
        // matter.
        RunDialog(form);
      }
      return true;
    }
    form.ShowRefusal(file, QString::fromLatin1(error.c_str()));
    for (;;) {
      // Cancel or closing the dialog ends the import with nothing opened.
      if (!RunDialog(form)) return false;
      file = form.FileEdit->text().trimmed();
      const QString rateText = form.RateEdit->text().trimmed();
      rate = 0;
      if (rateText.isEmpty() || ParseSampleRate(rateText.toStdString(), rate)) break;
      form.ShowRefusal(file, "Sample rate: \"" + rateText + "\" is no rate from 1 Hz to 1 THz, such as 24 MHz");
    }
  }
}

std::string TMainForm::ReadImport(const QString& Name, uint64_t Rate, std::string& Warnings) {
  // A file that is not a capture gets UnsupportedFileType and no page is made.
  if (!IsCaptureFile(FileNameBytes(Name))) return UnsupportedFileType;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Each attempt reads into a page of its own.
  TAnlForm* page = CreatePage();
  const std::string error = ReadCaptureFile(FileNameBytes(Name), page->Doc, Warnings, Rate);
  QApplication::restoreOverrideCursor();
  if (!error.empty()) {
    // Nothing half-read stays open.
    PageControl->removeTab(PageControl->indexOf(page));
    delete page;
    TabChanged();
    return error;
  }
  // A new document named after the file; Save asks where to put the .olm.
  page->SetFileName(FileNameBytes(QFileInfo(Name).completeBaseName()));
  page->Doc.FinishImport();
  return {};
}

bool TMainForm::ExportPage(TAnlForm& Page, const QString& Name) {
  const std::string error = WriteCaptureFile(Page.Doc, FileNameBytes(Name));
  if (error.empty()) return true;
  ShowMessageBox(this, "Error", QString::fromLatin1(error.c_str()), QMessageBox::Critical);
  return false;
}

void TMainForm::SaveStateList(TAnlForm& Page) {
  const QString name = AskTextFileName();
  if (name.isEmpty()) return;
  // The file dialog does not confirm overwrites, so the question is asked here; any answer but Yes
  // stops the save.
  if (QFileInfo::exists(name) && ShowMessageBox(this, "Warning", "File Exists. Overwrite?", QMessageBox::Warning,
                                                QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  std::string error;
  if (!Page.StateList->SaveToFile(FileNameBytes(name), error))
    ShowMessageBox(this, "Error", QString::fromLatin1(error.c_str()), QMessageBox::Critical);
}

void TMainForm::DisablePageCommands() {
  // The state with no document, in the present editor mode.
  const TCommandState none = ComputeCommandState(CommandInputOf(nullptr, CurrentEditorMode, false));
  for (int c = 0; c < cmCount; ++c) CommandActions[c]->setEnabled(none.Enabled[c]);
  UpdateCaption("", false);
}

void TMainForm::UpdateCaption(const std::string& FileName, bool Modified) {
  if (FileName.empty()) {
    setWindowTitle(Title);
    return;
  }
  // Title, "- ", the file name, and " [Modified]" when there are unsaved changes.
  setWindowTitle(QString(Title) + "- " + FileNameText(FileName) + (Modified ? " [Modified]" : ""));
}

std::string TMainForm::NextUntitledName() { return "Untitled" + std::to_string(++UntitledCount); }

// ---- files -----------------------------------------------------------------

bool TMainForm::OpenFile(const QString& Name) {
  const QFileInfo info(Name);
  // A missing or unsupported file is reported and still returns true, so OpenFiles goes on to the
  // next name.
  if (!info.exists()) {
    ShowMessageBox(this, "Open Error", Name + "\n\r" + "File not found.", QMessageBox::Critical);
    return true;
  }
  const TFileType type = FileTypeOf(FileNameBytes(Name));
  if (type != ftOlm && type != ftLtf) {
    ShowMessageBox(this, "Open Error", Name + "\n\r" + UnsupportedFileType, QMessageBox::Critical);
    return true;
  }
  std::string error;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // TPageHost fills LoadedPages with every page the read makes.
  LoadedPages.clear();
  if (type == ftOlm) {
    // An .olm file can make several pages through Host.
    error = LoadOLMFile(FileNameBytes(Name), *Host);
  } else {
    TAnlForm* page = CreatePage();
    ImportLtf(page->Doc.Traces, FileNameBytes(Name), error);
    page->Doc.ResetView();
    page->SetFileName(FileNameBytes(Name));
    page->SetModified(false);
    page->Doc.Notify(dcAll);
  }
  QApplication::restoreOverrideCursor();
  // A file that ended early still shows what it held.
  for (TAnlForm* page : LoadedPages)
    if (IndexOfPage(page) >= 0) page->ShowTraces();
  LoadedPages.clear();
  if (!error.empty()) ShowMessageBox(this, "Error", QString::fromLatin1(error.c_str()), QMessageBox::Critical);
  // A document that could not be read stays off the recent files; a trace
  // file shows its error and is opened all the same.
  if (!error.empty() && type == ftOlm) return false;
  AddRecentFile(Name);
  return true;
}

void TMainForm::OpenFiles(const QStringList& Names) {
  // Stops at the first .olm file that fails; the names after it are not opened.
  for (const QString& name : Names)
    if (!OpenFile(name)) break;
}

bool TMainForm::OpenOrImport(const QString& Name) {
  // Capture files go through the Import dialog, anything else through OpenFile.
  return IsCaptureFile(FileNameBytes(Name)) ? ImportFile(Name) : OpenFile(Name);
}

void TMainForm::AddRecentFile(const QString& Name) {
  RecentFiles.removeAll(Name);
  // The name moves to the front without duplicates: with [a, b, c], opening b gives [b, a, c]; the
  // oldest fall off beyond MaxRecentFiles.
  RecentFiles.prepend(Name);
  while (RecentFiles.size() > MaxRecentFiles) RecentFiles.removeLast();
  RebuildRecentMenu();
}

void TMainForm::RebuildRecentMenu() {
  RecentFilesMenu->clear();
  for (const QString& name : RecentFiles)
    RecentFilesMenu->addAction(name, this, [this, name] {
      // A file that has gone leaves the list; opening it says so.
      if (!QFileInfo::exists(name)) {
        RecentFiles.removeAll(name);
        RebuildRecentMenu();
      }
      // OpenFile still runs for a name that has gone and reports it as not found.
      OpenFile(name);
    });
  // With no names the submenu is disabled rather than empty.
  RecentFilesMenu->setEnabled(!RecentFiles.isEmpty());
}

bool TMainForm::Save(TAnlForm* Page) {
  if (!Page) return false;
  // A new document has no file of its own yet.
  if (Page->IsNew()) return SaveAs(Page);
  std::string error;
  if (!Page->SaveToFile(Page->FileName(), error)) {
    ShowMessageBox(this, "Error", QString::fromLatin1(error.c_str()), QMessageBox::Critical);
    return false;
  }
  return true;
}

bool TMainForm::SaveAs(TAnlForm* Page) {
  if (!Page) return false;
  // A new document gets no suggested name; one with a file starts from that file.
  const QString name = AskSaveFileName(Page->IsNew() ? QString() : FileNameText(Page->FileName()));
  if (name.isEmpty()) return false;
  std::string error;
  if (!Page->SaveToFile(FileNameBytes(name), error)) {
    ShowMessageBox(this, "Error", QString::fromLatin1(error.c_str()), QMessageBox::Critical);
    return false;
  }
  // Only Save As adds to the recent files; a plain Save keeps the page's file.
  AddRecentFile(name);
  return true;
}

void TMainForm::ClosePage() {
  const int index = PageControl->currentIndex();
  TAnlForm* page = PageAt(index);
  // QuerySave false means the user cancelled, so the page stays.
  if (!page || !page->QuerySave()) return;
  QWidget* tab = PageControl->widget(index);  // the page, or its placeholder
  PageControl->removeTab(index);
  tab->deleteLater();
  // The tab now at the same index becomes current, or the last one: closing index 1 of 3 leaves
  // index 1, closing index 2 of 3 gives min(2, 1) = 1.
  if (PageControl->count()) PageControl->setCurrentIndex(std::min(index, PageControl->count() - 1));
  TabChanged();
}

void TMainForm::CloseAll() {
  // Each modified page is asked about first; a Cancel keeps it and the rest.
  while (PageControl->count()) {
    // Always the current tab: removeTab makes a neighbour current for the next pass.
    TAnlForm* page = GetActivePage();
    if (page && !page->QuerySave()) break;
    QWidget* tab = PageControl->currentWidget();
    PageControl->removeTab(PageControl->currentIndex());
    tab->deleteLater();
  }
  TabChanged();
}

bool TMainForm::QueryCloseAll() {
  // Each page is asked in tab order, but nothing is closed here; the first Cancel stops the asking
  // and returns false.
  for (int i = 0; i < PageControl->count(); ++i) {
    TAnlForm* page = PageAt(i);
    if (page && !page->QuerySave()) return false;
  }
  return true;
}

void TMainForm::LoadSettings() {
  const std::unique_ptr<QSettings> store = OpenShellSettings();
  const TShellSettings s = LoadShellSettings(*store);
  RecentFiles = s.RecentFiles;
  NewsVersion = s.NewsVersion;
  RebuildRecentMenu();
  // The build's server addresses, unless the settings name others.
  const QString update = store->value("Update/UpdateFileURL").toString();
  const QString news = store->value("Update/NewsFileURL").toString();
  const QString home = store->value("Update/HomePage").toString();
  if (!update.isEmpty()) CheckForUpdateForm->UpdateFileURL = update;
  if (!news.isEmpty()) CheckForUpdateForm->NewsFileURL = news;
  if (!home.isEmpty()) HomePageUrl = home.toStdString();
  // The primary screen's area comes first and the others follow; OnScreen fits the saved geometry
  // to them.
  QList<QRect> screens{QGuiApplication::primaryScreen()->availableGeometry()};
  for (QScreen* screen : QGuiApplication::screens())
    if (screen != QGuiApplication::primaryScreen()) screens << screen->availableGeometry();
  setGeometry(OnScreen(s.NormalGeometry, screens));
  restoreState(s.WindowState);  // a damaged layout leaves the one just built
  // The buttons and separators each bar was left with.
  TBarNames commands;
  // Every command name, so ReadBarNames can check the saved names against them.
  for (const QAction* a : Actions) commands.push_back(a->objectName().toStdString());
  for (QToolBar* bar : ToolBars) {
    const QString key = "Bar Manager/Buttons/" + bar->objectName();
    // A bar with no saved entry keeps the layout CreateToolBars gave it.
    if (!store->contains(key)) continue;
    TBarNames saved;
    for (const QString& name : store->value(key).toStringList()) saved.push_back(name.toStdString());
    SetBarNames(*bar, Actions, ReadBarNames(saved, commands));
  }
  // The normal geometry is set first, so leaving the maximized state returns to it.
  if (s.Maximized) setWindowState(windowState() | Qt::WindowMaximized);
  RunAnlForm->SetRecordToDisk({s.RecordToDisk, FileNameBytes(s.RecordFile)});
  // SaveSettings writes nothing until this is set.
  SettingsLoaded = true;
}

void TMainForm::SaveSettings() {
  if (!SettingsLoaded) return;
  TShellSettings s;
  s.RecentFiles = RecentFiles;
  s.MaxRecent = MaxRecentFiles;
  s.NewsVersion = NewsVersion;
  s.Maximized = isMaximized();
  // A maximized window's normal bounds are derived from its screen by MaximizedNormalBounds.
  s.NormalGeometry = s.Maximized ? MaximizedNormalBounds(screen()->geometry()) : normalGeometry();
  s.WindowState = saveState();
  const TRecordToDisk record = RunAnlForm->RecordToDisk();
  s.RecordToDisk = record.On;
  s.RecordFile = QFile::decodeName(record.File.c_str());
  const std::unique_ptr<QSettings> store = OpenShellSettings();
  SaveShellSettings(*store, s);
  for (QToolBar* bar : ToolBars) {
    QStringList names;
    // Each bar's layout is saved as its list of names, the form LoadSettings reads back.
    for (const std::string& name : BarNames(*bar)) names << QString::fromStdString(name);
    store->setValue("Bar Manager/Buttons/" + bar->objectName(), names);
  }
}

void TMainForm::closeEvent(QCloseEvent* Event) {
  // A Cancel on any page keeps the window open and the settings unsaved.
  if (!QueryCloseAll()) {
    Event->ignore();
    return;
  }
  SaveSettings();
  // Copied traces lose their meaning with the program; another program's
  // clipboard contents are none of its business.
  if (TQtClipboard::Instance().HasFormat("CF_OLM_WaveForm")) QApplication::clipboard()->clear();
  Event->accept();
}
