/*
 * The analyzer page owns one document, Doc, and builds a splitter with the header and ruler, the
 * names grid and the waveform view on one side and the state list on the other. It also builds a
 * local status bar and a parentless measurement list. The constructor wires callbacks: grid row
 * changes resync the view, header section resizes relayout the parts, and window changes repaint
 * the ruler. A 100 ms timer drives background work, starting and polling the marks job, polling
 * the bus decoding and reporting its progress. Dialogs come from pointers the main window sets, or
 * else are made lazily and owned here. Popups pick the main window's actions by command id and add
 * cursor and comment submenus built at open time.
 */
#include "app/ui/AnlForm.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <cmath>
#include <utility>
#include <QStyle>
#include <QVBoxLayout>

#include "app/CommandState.h"
#include "widgets/ui/DesignScale.h"
#include "widgets/ui/DialogRunner.h"
#include "base/TimeMath.h"
#include "view/Ruler.h"
#include "view/TimeText.h"
#include "view/ui/Analyser.h"
#include "view/ui/HeaderCtrl.h"
#include "view/ui/NamesGrid.h"
#include "view/ui/QtTraceCanvas.h"
#include "widgets/ui/ColorCombo.h"
#include "view/ui/DecodeProgress.h"
#include "view/ui/TraceDialogs.h"
#include "view/ui/ViewDialogs.h"
#include "measure/ui/MeasurementDialogs.h"
#include "measure/ui/MeasurementListView.h"
#include "statelist/ui/ArrangeColumnsForm.h"
#include "statelist/ui/StateListView.h"

#include "file/DocumentFile.h"

namespace {
// Document strings are bytes taken one character each as Latin-1; the dialogs turn user text back
// with toLatin1.
QString Latin1(const std::string& S) { return QString::fromLatin1(S.data(), static_cast<qsizetype>(S.size())); }
}  // namespace

TAnlForm::TAnlForm(QWidget* Parent, TMeasurementDialogs* SharedMeasureDialogs) : TBasePage(Parent) {
  setWindowTitle("Analyzer Page");
  // When the document must wait for a decoding, it shows the progress over this page's top-level
  // window.
  Doc.SetDecodingWait([this](TBusDecoding& Decoding) { WaitForDecodingWithProgress(window(), Decoding); });
  // Large buses decode behind the view; their runs land when done.
  Doc.DecodeInBackground();
  // The timer is a child of the page, so polling stops when the page is destroyed.
  auto* decodingTimer = new QTimer(this);
  decodingTimer->setInterval(100);
  connect(decodingTimer, &QTimer::timeout, this, [this] {
    // exchange reads and clears the flag in one step, so each load starts the marks job once.
    if (std::exchange(MarksWanted, false)) MarksJob = TRunMarksJob::Start(Doc.SourceFileName, Doc.SourceFile, Doc.Traces);
    // The job is dropped once Poll reports it has finished.
    if (MarksJob && MarksJob->Poll(Doc.Traces)) MarksJob.reset();
    Doc.PollDecoding();
    // Whole percents, so that the status bar changes only when it shows.
    const double progress = Doc.DecodingProgress() < 0 ? -1 : std::floor(Doc.DecodingProgress() * 100) / 100;
    // Exact comparison works because equal floors give equal doubles, so -1 or an unchanged
    // percent sends no repeat notice.
    if (progress == DecodingProgress) return;
    DecodingProgress = progress;
    if (OnDecodingProgress) OnDecodingProgress(this, progress);
  });
  decodingTimer->start();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  Splitter = new QSplitter(Qt::Horizontal, this);
  Splitter->setHandleWidth(3);
  Splitter->setChildrenCollapsible(true);
  layout->addWidget(Splitter, 1);

  LocalStatusBar = new QStatusBar(this);
  LocalTime = new QLabel(LocalStatusBar);
  // Room for a whole time with its unit, as the main window's time panels have.
  LocalTime->setFixedWidth(DesignPx(100, LocalTime));
  LocalStatusBar->addWidget(LocalTime);
  // Three fixed, empty panels of 70, 150 and 50 design pixels sit between the time and the
  // stretching figures panel.
  for (int w : {70, 150, 50}) {
    auto* panel = new QLabel(LocalStatusBar);
    panel->setFixedWidth(DesignPx(w, panel));
    LocalStatusBar->addWidget(panel);
  }
  LocalFigures = new QLabel(LocalStatusBar);
  LocalStatusBar->addWidget(LocalFigures, 1);
  LocalStatusBar->hide();  // shown only while the page floats
  layout->addWidget(LocalStatusBar);

  WaveArea = new QWidget(Splitter);
  // Dragging the splitter resizes WaveArea but not the page, so only this filter catches that case
  // for LayoutParts.
  WaveArea->installEventFilter(this);
  HeaderCtrl = new THeaderCtrl(WaveArea);
  NamesGrid = new TNamesGrid(Doc, WaveArea);
  View = new TAnalyser(Doc, WaveArea);
  View->Grid = NamesGrid;
  // The header's height follows its font, so the ruler's three bands keep room for their texts.
  const int textHeight = HeaderCtrl->fontMetrics().height();
  // For example, a text height of 13 gives 2*13+7+9 = 42, unless DefaultHeight is larger. The 2h+7
  // matches where PaintRuler starts the tick band.
  HeaderCtrl->setFixedHeight(std::max(THeaderCtrl::DefaultHeight, 2 * textHeight + 7 + 9));

  StateList = new TStateListView(Doc, Splitter);
  StateList->setObjectName("StateListPane");
  // The state list's header matches the ruler header so that its rows line up with the traces.
  StateList->SetHeaderHeight(HeaderCtrl->height());
  StateListPane = StateList;
  Splitter->addWidget(WaveArea);
  Splitter->addWidget(StateListPane);
  Splitter->setStretchFactor(0, 1);
  Splitter->setStretchFactor(1, 0);
  // StateListWidth starts as a design value and is scaled to device pixels once here;
  // ShowHideProtocol later stores pixel widths in it.
  StateListWidth = DesignPx(StateListWidth, this);
  Splitter->setSizes({DesignPx(600, this), StateListWidth});

  HeaderCtrl->OnPaintRuler = [this](QPainter& P, const QRect& R) { PaintRuler(P, R); };
  HeaderCtrl->OnPan = [this](int Dx) { Pan(Dx); };
  HeaderCtrl->OnPanEnd = [this] { View->setFocus(); };
  // Only the name and value sections move the ruler's left edge; LayoutParts resizes the ruler
  // section itself, and ignoring that section avoids relayout from its own resize.
  connect(HeaderCtrl, &QHeaderView::sectionResized, this, [this](int Section, int, int) {
    if (Section == THeaderCtrl::NameSection || Section == THeaderCtrl::ValueSection) LayoutParts();
  });

  // The view copies the grid's row heights before it recomputes its scrollbar and repaints.
  NamesGrid->OnRowHeightsChanged = [this] {
    View->SyncRowsFromGrid();
    View->UpdateVScrollBar();
    View->Repaint();
  };
  NamesGrid->OnTopRowChanged = [this] {
    View->UpdateVScrollBar();
    View->Repaint();
  };
  // Dragging a row in the grid reorders the document's traces.
  NamesGrid->OnRowMoved = [this](int From, int To) { Doc.MoveTrace(From, To); };

  View->OnWindowChanged = [this](TAnalyser*) { HeaderCtrl->viewport()->update(); };
  View->OnStatusText = [this](TAnalyser*, const std::string& Text) { LocalTime->setText(Latin1(Text)); };

  // The view asks for the sync state when it needs it instead of keeping its own copy.
  View->IsSynchronized = [this] { return Synchronized; };
  View->OnPopup = [this](const QPoint& At) { ShowPopup([this](QMenu& M) { BuildViewPopup(M); }, At); };
  StateList->OnPopup = [this](const QPoint& At) { ShowPopup([this](QMenu& M) { BuildStateListPopup(M); }, At); };
  NamesGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(NamesGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
    // The popup acts on the row under the mouse.
    const int row = NamesGrid->rowAt(At.y());
    if (row >= 0) NamesGrid->setCurrentCell(row, 1);
    QMenu menu;
    BuildGridPopup(menu);
    menu.exec(NamesGrid->viewport()->mapToGlobal(At));
  });

  // The list holds a reference to the dialogs, so when none are shared the page makes and owns a
  // set that lives as long as the page.
  if (!SharedMeasureDialogs) OwnMeasureDialogs = std::make_unique<TMeasurementDialogs>();
  // The list is made without a parent so the main window's panel can host it; MeasurementList
  // becomes null once that panel deletes it.
  MeasurementList =
      new TMeasurementListView(Doc, SharedMeasureDialogs ? *SharedMeasureDialogs : *OwnMeasureDialogs);
  MeasurementList->OnPopup = [this](const QPoint& At) {
    ShowPopup([this](QMenu& M) { BuildMeasurementPopup(M); }, At);
  };

  // New traces are as tall as a new row of the names grid.
  Doc.SetNewTraceHeight(TNamesGrid::DefaultRowHeight + 1);
  // Only the loaded flag is acted on here; other change flags pass by.
  Listen([this](uint32_t Changes) {
    if (Changes & dcLoaded) DocumentLoaded();
  });
}

// If the panel already deleted the list, data() is null and the delete does nothing.
TAnlForm::~TAnlForm() {
  // The list shows this page's document from the main window's panel; the
  // panel may have gone first when the whole window closes.
  delete MeasurementList.data();
}

// exec blocks until the menu closes, and the menu and its submenus are destroyed on return.
void TAnlForm::ShowPopup(const std::function<void(QMenu&)>& Build, const QPoint& At) {
  QMenu menu;
  Build(menu);
  menu.exec(At);
}

// A shared set wins; otherwise one own set is made on first use and reused.
TViewDialogs& TAnlForm::TheDialogs() {
  if (Dialogs) return *Dialogs;
  if (!OwnDialogs) OwnDialogs = std::make_unique<TViewDialogs>();
  return *OwnDialogs;
}

QAction* TAnlForm::Command(int Id) const {
  // A missing table or an id past its end gives null, and every popup builder skips null actions.
  return Commands && Id < static_cast<int>(Commands->size()) ? (*Commands)[Id] : nullptr;
}

// ---- cursors and comments ------------------------------------------------------

void TAnlForm::PlaceCursor() {
  // The time shown is relative to the origin. For example, a mouse time of 5000 with origin 2000
  // shows 3000, and on OK d.Time plus 2000 is stored back as an absolute time.
  TPlaceCursorForm& d = TheDialogs().PlaceCursor;
  const TTimeBase& tb = Doc.TimeBase;
  d.setWindowTitle("Place Cursor");
  d.TimeEdit->setText(Latin1(Norm(SaturatingSub(tb.XToTime(View->LastMouseX), tb.TimeOrigin))));
  d.NameEdit->setText(Latin1(Doc.Cursors.NextDefaultName()));
  // A cancelled dialog adds nothing.
  if (!RunDialog(d)) return;
  Doc.AddCursor(d.NameEdit->text().toLatin1().toStdString(), d.TextColorBox->Color(), d.ColorBox->Color(),
                SaturatingAdd(d.Time, tb.TimeOrigin));
}

void TAnlForm::DeleteCursor() { Doc.DeleteCursor(Doc.PressedCursor); }

void TAnlForm::InsertComment() {
  TInsCommentForm& d = TheDialogs().InsComment;
  d.setWindowTitle("Insert Comment");
  d.TextEdit->setText(Latin1(Doc.Comments.NextDefaultName()));
  if (!RunDialog(d)) return;
  // The font is passed only when the user chose one; adding VerticalOffset turns the view row into
  // a document y that does not depend on scrolling.
  Doc.AddComment(d.TextEdit->text().toLatin1().toStdString(), d.FontChosen ? &d.Font : nullptr,
                 Doc.TimeBase.XToTime(View->LastMouseX), View->LastMouseY + View->VerticalOffset());
}

void TAnlForm::DeleteComment() { Doc.DeleteComment(Doc.PressedComment); }

void TAnlForm::EditProperties() {
  const TTimeBase& tb = Doc.TimeBase;
  // A pressed cursor takes precedence over a pressed comment.
  if (TCursor* c = Doc.PressedCursor) {
    TPlaceCursorForm& d = TheDialogs().PlaceCursor;
    d.setWindowTitle("Cursor Properties");
    d.ColorBox->SetColor(c->Color);
    d.TextColorBox->SetColor(c->TextColor);
    d.NameEdit->setText(Latin1(c->Name));
    d.TimeEdit->setText(Latin1(Norm(SaturatingSub(c->Time, tb.TimeOrigin))));
    if (RunDialog(d))
      Doc.EditCursor(c, d.NameEdit->text().toLatin1().toStdString(), d.TextColorBox->Color(), d.ColorBox->Color(),
                     SaturatingAdd(d.Time, tb.TimeOrigin));
  } else if (TComment* c = Doc.PressedComment) {
    TInsCommentForm& d = TheDialogs().InsComment;
    d.setWindowTitle("Comment Properties");
    d.TextEdit->setText(Latin1(c->Text));
    d.ShowFont(c->Font);
    if (RunDialog(d)) Doc.EditComment(c, d.TextEdit->text().toLatin1().toStdString(), d.Font);
  }
  // The pressed item is cleared on every path, including cancel and when nothing was pressed.
  Doc.SetPressed(nullptr, nullptr);
}

void TAnlForm::SetOrigin(TCursor* Cursor) {
  Doc.SetOrigin(Cursor);
  // The origin is part of the saved document, so changing it marks the page modified.
  SetModified(true);
}

void TAnlForm::MoveCursorHere(TCursor* Cursor) { Doc.MoveCursor(Cursor, Doc.TimeBase.XToTime(View->LastMouseX)); }

void TAnlForm::MoveCommentHere(TComment* Comment) {
  // The pointer comes from a menu built earlier, so the comment is moved only if it is still in
  // the list; its Y stays as it was.
  if (Doc.Comments.IndexOf(Comment) >= 0)
    Doc.MoveComment(Comment, Doc.TimeBase.XToTime(View->LastMouseX), Comment->Y);
}

void TAnlForm::GoToTime() {
  TGotoTimeForm& d = TheDialogs().GotoTime;
  // The dialog's time is relative to the origin, so the origin is added back before centring.
  if (RunDialog(d)) View->CenterOnTime(SaturatingAdd(d.Time, Doc.TimeBase.TimeOrigin));
}

// ---- popups -----------------------------------------------------------------------

QMenu* TAnlForm::AddItemsMenu(QMenu& Menu, const QString& Title, const std::vector<std::string>& Names,
                              bool Cursors, const std::function<void(int)>& Do) {
  QMenu* sub = Menu.addMenu(Title);
  // An empty list still shows the submenu, only greyed out.
  sub->setEnabled(!Names.empty());
  AddItems(*sub, Names, Cursors, Do);
  return sub;
}

void TAnlForm::AddItems(QMenu& Sub, const std::vector<std::string>& Names, bool Cursors,
                        const std::function<void(int)>& Do) {
  QMenu* sub = &Sub;
  // The first ten names become direct actions, each lambda holding its own index.
  const int shown = std::min<int>(static_cast<int>(Names.size()), 10);
  for (int i = 0; i < shown; ++i) sub->addAction(Latin1(Names[i]), this, [Do, i] { Do(i); });
  if (static_cast<int>(Names.size()) <= 10) return;
  // Names and Do are copied into the lambda because the caller's vectors are locals that are gone
  // by the time the menu runs in ShowPopup.
  sub->addAction("More...", this, [this, Names, Cursors, Do] {
    TViewDialogs& dialogs = TheDialogs();
    // Cursors decides which of the two More dialogs lists the names.
    TMoreItemsForm& d = Cursors ? static_cast<TMoreItemsForm&>(dialogs.MoreCursors) : dialogs.MoreComments;
    d.Fill(Names);
    // A cancel or an index outside the names runs nothing.
    if (RunDialog(d) && d.Index >= 0 && d.Index < static_cast<int>(Names.size())) Do(d.Index);
  });
}

void TAnlForm::BuildViewPopup(QMenu& Menu) {
  auto command = [&](int Id) {
    if (QAction* a = Command(Id)) Menu.addAction(a);
  };
  std::vector<std::string> cursors, comments;
  // The names are a snapshot taken when the popup is built; the chosen index is resolved against
  // the live lists only when clicked.
  for (int i = 0; i < Doc.Cursors.Count(); ++i) cursors.push_back(Doc.Cursors[i]->Name);
  for (int i = 0; i < Doc.Comments.Count(); ++i) comments.push_back(Doc.Comments[i]->Text);
  auto cursorAt = [this](int I) { return Doc.Cursors.At(I); };
  auto commentAt = [this](int I) { return Doc.Comments.At(I); };

  command(cmCut);
  command(cmCopy);
  command(cmPaste);
  Menu.addSeparator();
  // Set Origin is always there: "None", then the cursors.
  QMenu* origin = Menu.addMenu("Set Origin");
  // None clears the origin and sits above the cursor names.
  origin->addAction("None", this, [this] { SetOrigin(nullptr); });
  AddItems(*origin, cursors, true, [this, cursorAt](int I) { SetOrigin(cursorAt(I)); });
  Menu.addSeparator();
  AddItemsMenu(Menu, "Go To Cursor", cursors, true, [this, cursorAt](int I) { Doc.GoToCursor(cursorAt(I)); });
  AddItemsMenu(Menu, "Go To Comment", comments, false, [this, commentAt](int I) { Doc.GoToComment(commentAt(I)); });
  command(cmGoToTime);
  Menu.addSeparator();
  command(cmSyncToSLView);
  Menu.addSeparator();
  command(cmPlaceCursor);
  AddItemsMenu(Menu, "Move Cursor", cursors, true, [this, cursorAt](int I) { MoveCursorHere(cursorAt(I)); });
  command(cmDeleteCursor);
  Menu.addSeparator();
  command(cmInsertComment);
  AddItemsMenu(Menu, "Move Comment", comments, false, [this, commentAt](int I) { MoveCommentHere(commentAt(I)); });
  command(cmDeleteComment);
  Menu.addSeparator();
  command(cmProperties);
  command(cmClose);
}

void TAnlForm::BuildStateListPopup(QMenu& Menu) {
  // A -1 in the list stands for a separator.
  for (int id : {int(cmArrangeColumns), -1, int(cmSyncToWFView), -1, int(cmStateListCopy), int(cmStateListSave)}) {
    if (id < 0)
      Menu.addSeparator();
    else if (QAction* a = Command(id))
      Menu.addAction(a);
  }
}

void TAnlForm::BuildMeasurementPopup(QMenu& Menu) {
  // Missing commands are skipped, so the View submenu can end up empty.
  for (int id : {int(cmNewTimeInterval), int(cmNewValueAt), int(cmDeleteMeasurement)})
    if (QAction* a = Command(id)) Menu.addAction(a);
  Menu.addSeparator();
  QMenu* view = Menu.addMenu("View");
  for (int id : {int(cmListView), int(cmReportView)})
    if (QAction* a = Command(id)) view->addAction(a);
  if (QAction* a = Command(cmMeasurementRefresh)) Menu.addAction(a);
  Menu.addSeparator();
  if (QAction* a = Command(cmMeasurementProperties)) Menu.addAction(a);
}

void TAnlForm::ArrangeColumns() {
  // An own dialog is made only when the main window shares none.
  if (!ArrangeDialog && !OwnArrangeDialog) OwnArrangeDialog = std::make_unique<TArrangeColumnStateListForm>();
  TArrangeColumnStateListForm& d = ArrangeDialog ? *ArrangeDialog : *OwnArrangeDialog;
  d.Fill(Doc);
  // Filling from Doc before each run makes the dialog show the current columns.
  if (RunDialog(d)) Doc.ArrangeStateList(d.Arrangement(Doc));
}

TTraceDialogs& TAnlForm::TheTraceDialogs() {
  if (TraceDialogs) return *TraceDialogs;
  if (!OwnTraceDialogs) OwnTraceDialogs = std::make_unique<TTraceDialogs>();
  return *OwnTraceDialogs;
}

void TAnlForm::AddBus() {
  TBusPropForm& d = TheTraceDialogs().Bus;
  // Passing null prepares the dialog for a new bus instead of an existing one.
  d.PrepareDialog(Doc.Traces, nullptr);
  if (RunDialog(d)) Doc.AddBus(d.Value());
}

void TAnlForm::EditTraceProperties() {
  TWaveForm* trace = Doc.CurrentTrace();
  if (!trace) return;
  TTraceDialogs& dialogs = TheTraceDialogs();
  // Buses and signals use different dialogs, each applied only on OK.
  if (trace->IsBus()) {
    dialogs.Bus.PrepareDialog(Doc.Traces, trace);
    if (RunDialog(dialogs.Bus)) Doc.SetBusProtocol(trace, dialogs.Bus.Value());
  } else {
    dialogs.Signal.Preset(*trace);
    if (RunDialog(dialogs.Signal))
      Doc.SetSignalProperties(trace, dialogs.Signal.Name(), dialogs.Signal.Color(), dialogs.Signal.Channel());
  }
}

void TAnlForm::EditVisibility() {
  TSignalBusVisibilityForm& d = TheTraceDialogs().Visibility;
  d.Fill(Doc.Traces);
  // The ticks are applied only on OK.
  if (RunDialog(d)) Doc.SetVisibilities(d.Ticks());
}

void TAnlForm::BuildGridPopup(QMenu& Menu) {
  for (int id : {int(cmAddToStateList), int(cmRemoveFromStateList), -1, int(cmAddSignal), int(cmAddBus),
                 int(cmInsertSignal), int(cmDeleteSignal), int(cmInvertSignal), -1, int(cmSignalBusVisible),
                 int(cmSignalProperties)}) {
    if (id < 0)
      Menu.addSeparator();
    else if (QAction* a = Command(id))
      Menu.addAction(a);
  }
}

TBasePage* TAnlForm::ActivatePage() {
  if (OnSetPage) OnSetPage(this);
  // Focus moves to the view only while the page is visible.
  if (isVisible()) View->setFocus();
  return this;
}

bool TAnlForm::SaveToFile(const std::string& Name, std::string& Error) {
  // An empty Name saves under the current file name. The name and modified flag change only on
  // success; on failure Error holds the reason.
  const std::string target = Name.empty() ? FileName() : Name;
  if (!SaveDocumentToFile(Doc, target, Error)) return false;
  SetFileName(target);
  SetModified(false);
  return true;
}

void TAnlForm::NewDocument() {
  View->ClearView();
  Doc.StartNewDocument();
  View->UpdateHScrollBar();
}

void TAnlForm::DocumentLoaded() {
  // Any job left from the previous file is dropped; a new one is requested only when a source file
  // is open, and the timer starts it on its next tick.
  MarksJob.reset();
  MarksWanted = Doc.SourceFile != nullptr;
  View->SyncGridFromTraces();
  View->UpdateHScrollBar();
  View->UpdateVScrollBar();
  View->Repaint();
  View->show();
  View->setFocus();
  ActivatePage();
}

void TAnlForm::ShowTraces() {
  View->SyncGridFromTraces();
  View->UpdateHScrollBar();
  View->UpdateVScrollBar();
  View->Repaint();
}

void TAnlForm::SetMode(TWFEditorMode Mode) {
  View->SetMode(Mode);
  Doc.SetMode(Mode);
  // Leaving edit mode with unsaved changes refreshes the document.
  if (Mode != amEdit && Modified()) Refresh();
}

void TAnlForm::Refresh() {
  // The wait cursor is set and restored in pairs around the blocking refresh.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  Doc.Refresh();
  QApplication::restoreOverrideCursor();
}

void TAnlForm::AddSignal() { Doc.AddSignal(); }

int TAnlForm::CurrentRow() const { return Doc.CurrentRow(); }

// With no current row (-1) the signal goes in at the top.
void TAnlForm::InsertSignal() { Doc.InsertSignal(std::max(0, Doc.CurrentRow())); }

bool TAnlForm::DeleteSignal() { return Doc.DeleteTrace(CurrentRow()); }

void TAnlForm::InvertSignal() {
  const int row = CurrentRow();
  if (row < 0) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  Doc.InvertTrace(row);
  QApplication::restoreOverrideCursor();
}

void TAnlForm::ToggleVisible() {
  // Both the row and the trace come from the same current row of the grid.
  if (const TWaveForm* trace = Doc.CurrentTrace()) Doc.SetTraceVisible(CurrentRow(), !trace->Visible);
}

void TAnlForm::ShowHideProtocol() {
  QList<int> sizes = Splitter->sizes();
  const int total = sizes[0] + sizes[1];
  // A pane wider than one pixel counts as shown. For example, sizes 600 and 200 store 200 and
  // become 800 and 0; the next call gives 600 and 200 back.
  if (sizes[1] > 1) {
    StateListWidth = sizes[1];
    Splitter->setSizes({total, 0});
  } else {
    Splitter->setSizes({std::max(0, total - StateListWidth), StateListWidth});
  }
}

void TAnlForm::LayoutParts() {
  const int w = WaveArea->width();
  const int h = WaveArea->height();
  const int hh = HeaderCtrl->height();
  // For example, sections of 120 and 80 put the ruler at 200, so a 900-pixel area gives a
  // 700-pixel ruler section, clamped to 0 to 3000.
  const int rulerLeft = HeaderCtrl->sectionSize(THeaderCtrl::NameSection) + HeaderCtrl->sectionSize(THeaderCtrl::ValueSection);
  HeaderCtrl->setGeometry(0, 0, w, hh);
  HeaderCtrl->resizeSection(THeaderCtrl::RulerSection, std::clamp(w - rulerLeft, 0, 3000));
  const int scrollHeight = View->horizontalScrollBar()->sizeHint().height();
  // The grid stops above the view's horizontal scrollbar so its rows end where the plot area does,
  // while the view spans the full height.
  NamesGrid->setGeometry(0, hh, rulerLeft, std::max(0, h - hh - scrollHeight));
  NamesGrid->SetColumnWidths(HeaderCtrl->sectionSize(THeaderCtrl::NameSection),
                             HeaderCtrl->sectionSize(THeaderCtrl::ValueSection));
  View->setGeometry(rulerLeft, hh, std::max(0, w - rulerLeft), std::max(0, h - hh));
  View->UpdateVScrollBar();
}

void TAnlForm::resizeEvent(QResizeEvent* Event) {
  TBasePage::resizeEvent(Event);
  LayoutParts();
}

void TAnlForm::showEvent(QShowEvent* Event) {
  TBasePage::showEvent(Event);
  LayoutParts();
}

bool TAnlForm::eventFilter(QObject* Watched, QEvent* Event) {
  // This covers resizes from the splitter; the event still goes on to the base filter.
  if (Watched == WaveArea && Event->type() == QEvent::Resize) LayoutParts();
  return TBasePage::eventFilter(Watched, Event);
}

void TAnlForm::Pan(int Dx) { Doc.Window.Pan(Dx); }

// The section is split into three bands: cursor flags, time labels and ticks. For example, a glyph
// height h of 14 gives cursors at rows 0 to 16, labels at 18 to 34, and ticks from 35 to the
// bottom.
void TAnlForm::PaintRuler(QPainter& Painter, const QRect& Section) {
  const QFontMetrics fm = HeaderCtrl->fontMetrics();
  const int h = fm.boundingRect("Gg").height();
  const QRect r = Section.adjusted(1, 0, 0, -1);
  const QRect cursorBand(QPoint(r.left(), r.top()), QPoint(r.right(), r.top() + h + 2));
  const QRect labelBand(QPoint(r.left(), r.top() + h + 4), QPoint(r.right(), r.top() + 2 * h + 6));
  const QRect tickBand(QPoint(r.left(), r.top() + 2 * h + 7), QPoint(r.right() - 1, r.bottom()));
  Painter.fillRect(tickBand, Qt::white);

  const TTimeBase& tb = Doc.TimeBase;
  // LayoutRuler gets a width measure in this font, so it can space the labels by their real
  // widths.
  const TRulerLayout layout = LayoutRuler(tb, Section.left(), labelBand.left(), labelBand.right() + 1,
                                          [&](const std::string& S) { return fm.horizontalAdvance(Latin1(S)); });
  Painter.setPen(Qt::black);
  // Major ticks are six pixels tall and minor ticks two, both hanging from the top of the tick
  // band.
  for (int x : layout.MajorTicks) Painter.drawLine(x, tickBand.top(), x, tickBand.top() + 5);
  for (int x : layout.MinorTicks) Painter.drawLine(x, tickBand.top() + 2, x, tickBand.top() + 3);
  for (const auto& label : layout.Labels)
    Painter.drawText(QPoint(label.X, labelBand.top() + fm.ascent()), Latin1(label.Text));
  Painter.drawText(QPoint(layout.UnitX, labelBand.top() + fm.ascent()), Latin1(layout.Unit));

  // Cursor flags.
  Painter.save();
  Painter.setClipRect(cursorBand);
  const int64_t end = tb.ViewStart + tb.ViewSpan;
  for (int i = 0; i < Doc.Cursors.Count(); ++i) {
    const TCursor& c = *Doc.Cursors[i];
    // Only visible cursors inside the window, with both ends included, get a flag.
    if (!c.Visible || c.Time < tb.ViewStart || c.Time > end) continue;
    // TimeToX is relative to the ruler, so the section's left edge is added.
    const int x = Section.left() + tb.TimeToX(c.Time);
    const QString name = Latin1(c.Name);
    const int cx = fm.horizontalAdvance(name);
    const int cy = fm.height();
    // Centred on the cursor, but kept inside the band so the name is never cut off.
    const int left = std::clamp(x - cx / 2, cursorBand.left(), std::max(cursorBand.left(), cursorBand.right() - cx - 1));
    const QRect flag(QPoint(left, cursorBand.top() + 1), QPoint(left + cx, cursorBand.top() + cy));
    Painter.fillRect(flag, ToQColor(c.Color));
    Painter.setPen(ToQColor(c.TextColor));
    Painter.drawText(flag, Qt::AlignCenter, name);
    // A grey line on the right and bottom edges gives each flag a shadow.
    Painter.setPen(QColor(0x80, 0x80, 0x80));
    Painter.drawLine(flag.right() + 1, flag.top() + 1, flag.right() + 1, flag.bottom() + 1);
    Painter.drawLine(flag.left() + 1, flag.bottom() + 1, flag.right() + 1, flag.bottom() + 1);
  }
  Painter.setPen(QColor(0x80, 0x80, 0x80));
  // A grey line closes the band at its right edge.
  Painter.drawLine(cursorBand.right(), cursorBand.top(), cursorBand.right(), cursorBand.bottom());
  // Restoring removes the clip and pen, so later painting on the header is unaffected.
  Painter.restore();
}
