/*
 * Draws a page's traces for the document's time window and forwards keys, wheel turns, scroll-bar
 * actions and mouse input to TDocument, its TViewWindow and TViewGestures. Each trace is rendered
 * into a cached image keyed by its trace Id and drawn again only when the document flags a change
 * or the trace's picture key changes. Document notifications mark the pictures stale, resync the
 * names grid and both scroll bars, and repaint. Gestures report back through the TViewPort
 * callbacks, chiefly Changed, which applies cursor, timer, hint and hover state.
 */
#include "view/ui/Analyser.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "widgets/ui/MessageBoxes.h"
#include "widgets/ui/DesignScale.h"
#include "widgets/ui/QtClipboard.h"
#include "base/TimeMath.h"
#include "view/TimeText.h"
#include "view/ui/NamesGrid.h"
#include "view/ui/QtTraceCanvas.h"


// The horizontal bar always uses the fixed scale 0..HRange. The vertical bar stays disabled until
// a grid supplies rows. Both bars are driven through actionTriggered, so user steps become window
// or row operations rather than raw value changes.
TAnalyser::TAnalyser(TDocument& ADoc, QWidget* Parent) : QAbstractScrollArea(Parent), Doc(ADoc) {
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFrameShape(QFrame::NoFrame);
  viewport()->setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setAutoFillBackground(false);
  horizontalScrollBar()->setRange(0, TViewWindow::HRange);
  horizontalScrollBar()->setSingleStep(1);
  verticalScrollBar()->setRange(0, 0);
  verticalScrollBar()->setEnabled(false);
  connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this, &TAnalyser::HScrollAction);
  connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &TAnalyser::VScrollAction);

  Doc.SetClipboard(&TQtClipboard::Instance());
  // The document holds a pointer to Measurer, which the destructor hands back.
  Doc.SetTextMeasurer(&Measurer);
  Doc.SetViewWidth(ClientWidth());
  // Listening keeps the subscription for as long as the widget exists.
  Listening = Doc.Subscribe([this](uint32_t Changes) { DocumentChanged(Changes); });

  AutoScroll.setInterval(150);
  // While the gestures ask for it, each 150 ms tick lets them scroll at the edges.
  connect(&AutoScroll, &QTimer::timeout, this, [this] { Gestures.Tick(); });
  HintWnd = new QLabel(this, Qt::ToolTip);
  HintWnd->setForegroundRole(QPalette::ToolTipText);
  HintWnd->setBackgroundRole(QPalette::ToolTipBase);
  HintWnd->setAutoFillBackground(true);
  HintWnd->setFrameShape(QFrame::Box);
  HintWnd->setWordWrap(true);
  HintWnd->setMaximumWidth(DesignPx(100, HintWnd));
  HintWnd->hide();
}

TAnalyser::~TAnalyser() {
  Doc.ReleaseTextMeasurer(&Measurer);
}

int TAnalyser::ClientWidth() const { return viewport()->width(); }

int TAnalyser::VerticalOffset() const { return Grid ? Grid->VerticalOffset() : 0; }

// Any traces, samples, selection, window or load change invalidates every cached picture. Only
// trace changes resync the grid and vertical bar, and only window changes the horizontal bar.
void TAnalyser::DocumentChanged(uint32_t Changes) {
  if (Changes & (dcTraces | dcSamples | dcSelection | dcWindow | dcLoaded))
    for (auto& p : Pictures) p.second.Stale = true;
  if (Changes & dcTraces) {
    SyncGridFromTraces();
    UpdateVScrollBar();
  }
  if (Changes & dcWindow) UpdateHScrollBar();
  Repaint();
}

void TAnalyser::Repaint() {
  viewport()->update();
  if (OnWindowChanged) OnWindowChanged(this);
}

void TAnalyser::DrawCaret(QPainter& Painter, int VOffset) {
  const TTimeBase& tb = Doc.TimeBase;
  // Drawn only in edit mode for an existing row and a time inside the window, both ends included,
  // as a 2-pixel black bar.
  if (Mode != amEdit || Doc.CaretRow < 0 || Doc.CaretRow >= Doc.Traces.Count()) return;
  if (Doc.CaretTime < tb.ViewStart || Doc.CaretTime > SaturatingAdd(tb.ViewStart, tb.ViewSpan)) return;
  const TTraceRow row = Doc.Layout.Row(Doc.CaretRow);
  Painter.fillRect(tb.TimeToX(Doc.CaretTime), row.Top - VOffset, 2, row.Height, Qt::black);
}

// After centring, the pointer is moved to the middle column so it stays over the same time.
// LastMouseX follows, so the next zoom centres there too.
void TAnalyser::CenterOnMouse() {
  Doc.Window.CenterOnX(LastMouseX);
  const QPoint middle(ClientWidth() / 2, LastMouseY);
  LastMouseX = middle.x();
  QCursor::setPos(viewport()->mapToGlobal(middle));
}

void TAnalyser::SetMode(TWFEditorMode M) {
  Mode = M;
  Gestures.Mode = M;
  viewport()->update();  // the caret shows in edit mode only
}

void TAnalyser::RowUp() {
  // Moves up only while the top row is above row 0.
  if (Grid && Grid->TopRow() - 1 >= 0) Grid->SetTopRow(Grid->TopRow() - 1);
  UpdateVScrollBar();
  Repaint();
}

void TAnalyser::RowDown() {
  // Moves down only while rows remain below the visible ones.
  if (Grid && Grid->TopRow() + Grid->VisibleRowCount() < Grid->rowCount()) Grid->SetTopRow(Grid->TopRow() + 1);
  UpdateVScrollBar();
  Repaint();
}

void TAnalyser::ToggleKeyboardMode() { SetKeyboardMode(KeyboardMode == emInsert ? emOver : emInsert); }

void TAnalyser::SetKeyboardMode(TKeyboardMode M) {
  KeyboardMode = M;
  Doc.SetKeyboardMode(M);
  if (OnChangeKeyboardMode) OnChangeKeyboardMode(this, M);
}

void TAnalyser::ClearView() {
  Doc.Window.Clear();
  SyncRowsFromGrid();
  UpdateVScrollBar();
}

// The grid marks the document's current row, also one it did not have rows
// for when the document chose it.
void TAnalyser::ShowCurrentRow() {
  const int row = Doc.CurrentRow();
  // Out-of-range rows, or the row already current, leave the grid alone.
  if (row >= 0 && row < Grid->rowCount() && row != Grid->currentRow()) Grid->setCurrentCell(row, 0);
}

void TAnalyser::SyncRowsFromGrid() {
  if (!Grid) return;
  const TWaveFormList& traces = Doc.Traces;
  // LayoutSync is switched off while the row count changes and restored to its earlier value
  // afterwards.
  const bool sync = Grid->LayoutSync;
  Grid->LayoutSync = false;
  if (Grid->rowCount() != traces.Count()) Grid->setRowCount(traces.Count());
  ShowCurrentRow();
  Grid->LayoutSync = sync;
  // The grid is one pixel shorter than the trace, the inverse of SyncGridFromTraces. A trace of
  // height 20 shows as a grid row of 19 and comes back as 20.
  for (int i = 0; i < traces.Count(); ++i) Doc.SetTraceHeight(i, Grid->RowHeight(i) + 1);
}

void TAnalyser::SyncGridFromTraces() {
  if (!Grid) return;
  const TWaveFormList& traces = Doc.Traces;
  Grid->LayoutSync = false;
  // Updates stay off while every row is resized, and LayoutSync ends true whatever it was before.
  Grid->setUpdatesEnabled(false);
  Grid->setRowCount(traces.Count());
  ShowCurrentRow();
  for (int i = 0; i < traces.Count(); ++i) Grid->SetRowHeight(i, traces[i]->Height - 1);
  Grid->setUpdatesEnabled(true);
  Grid->LayoutSync = true;
  Doc.SetRowWidth(ClientWidth());
}

void TAnalyser::UpdateHScrollBar() {
  const TViewWindow::TScrollBar state = Doc.Window.HScrollBar();
  if (!state.Valid) return;
  QScrollBar* bar = horizontalScrollBar();
  // Blocking keeps these programmatic settings from reaching listeners. The earlier blocked state
  // is restored rather than forced off.
  const bool blocked = bar->blockSignals(true);
  bar->setRange(0, state.Maximum);
  bar->setPageStep(state.PageStep);
  bar->setValue(state.Value);
  bar->blockSignals(blocked);
}

void TAnalyser::UpdateVScrollBar() {
  QScrollBar* bar = verticalScrollBar();
  const TViewWindow::TRowBar state =
      Grid ? TViewWindow::VScrollBar(Grid->rowCount(), Grid->VisibleRowCount(), Grid->TopRow()) : TViewWindow::TRowBar{};
  const bool blocked = bar->blockSignals(true);
  bar->setRange(0, state.Maximum);
  bar->setPageStep(state.PageStep);
  bar->setEnabled(state.Enabled);
  if (state.Enabled) bar->setValue(state.Value);
  bar->blockSignals(blocked);
}

// Each step case goes through a recorded TViewWindow step. The thumb drag uses the unrecorded
// ThumbTrack.
void TAnalyser::HScrollAction(int Action) {
  QScrollBar* bar = horizontalScrollBar();
  switch (Action) {
    case QAbstractSlider::SliderSingleStepSub:
      ScrollLineLeft();
      break;
    case QAbstractSlider::SliderSingleStepAdd:
      ScrollLineRight();
      break;
    case QAbstractSlider::SliderPageStepSub:
      ScrollPageLeft();
      break;
    case QAbstractSlider::SliderPageStepAdd:
      ScrollPageRight();
      break;
    case QAbstractSlider::SliderMove:
      Doc.Window.ThumbTrack(bar->sliderPosition());
      return;  // the thumb stays where it was dragged
    default:
      return;
  }
  // The slider applies its own position after this; make it ours.
  bar->setSliderPosition(bar->value());
}

void TAnalyser::VScrollAction(int Action) {
  if (!Grid) return;
  QScrollBar* bar = verticalScrollBar();
  const int rows = Grid->rowCount();
  const int visible = Grid->VisibleRowCount();
  switch (Action) {
    case QAbstractSlider::SliderSingleStepSub:
      RowUp();
      break;
    case QAbstractSlider::SliderSingleStepAdd:
      RowDown();
      break;
    case QAbstractSlider::SliderPageStepAdd:
      // Example: 30 rows, 10 visible, top 15 goes to 25. From top 25 nothing moves, since 35 is
      // not below 30.
      if (Grid->TopRow() + visible < rows) Grid->SetTopRow(std::min(rows - 1, Grid->TopRow() + visible));
      break;
    case QAbstractSlider::SliderPageStepSub:
      Grid->SetTopRow(std::max(0, Grid->PageUpTopRow(Grid->TopRow())));
      break;
    case QAbstractSlider::SliderMove:
      Grid->SetTopRow(bar->sliderPosition());
      break;
    default:
      return;
  }
  UpdateVScrollBar();
  bar->setSliderPosition(bar->value());
  Repaint();
}

// ---- painting --------------------------------------------------------------

const QImage* TAnalyser::TracePicture(const TWaveForm* Trace) const {
  // Null until PaintView has created an entry for this trace Id.
  auto it = Pictures.find(Trace->Id);
  return it == Pictures.end() ? nullptr : &it->second.Image;
}

const TTraceRenderer* TAnalyser::TraceRenderState(const TWaveForm* Trace) const {
  auto it = Pictures.find(Trace->Id);
  return it == Pictures.end() ? nullptr : &it->second.Renderer;
}

void TAnalyser::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  PaintView(painter);
  // Painting is what reads a mapped file's pages: a file cut short shows here.
  Doc.CheckSourceFile();
}

void TAnalyser::PaintView(QPainter& Painter) {
  const TTimeBase& tb = Doc.TimeBase;
  const int width = ClientWidth();
  const int height = viewport()->height();
  const int voffset = VerticalOffset();
  TWaveFormList& traces = Doc.Traces;

  // Pictures of traces that are gone are dropped.
  if (Pictures.size() > static_cast<size_t>(traces.Count())) {
    std::unordered_set<uint32_t> ids;
    for (int i = 0; i < traces.Count(); ++i) ids.insert(traces[i]->Id);
    std::erase_if(Pictures, [&](const auto& p) { return !ids.count(p.first); });
  }

  const TTraceLayout& layout = Doc.Layout;
  // Indexed by trace position, so the layout must have a row for every trace.
  const std::vector<TTraceRow> rows = layout.Rows();
  for (int i = 0; i < traces.Count(); ++i) {
    TWaveForm* t = traces[i];
    const TTraceRow& row = rows[i];
    const int top = row.Top - voffset;
    // Example: with a viewport 400 high, a row of height 20 at top 390 is drawn, while one at top
    // 400 is skipped.
    if (top >= height || top + row.Height <= 0) continue;  // rows out of sight are not drawn
    // The first sight of an Id creates an empty, stale entry.
    TTracePicture& pic = Pictures[t->Id];
    // The picture has the screen's own pixels, so a dense screen shows it sharp.
    const qreal dpr = viewport()->devicePixelRatioF();
    const QSize logical = (QSizeF(pic.Image.size()) / pic.Image.devicePixelRatio()).toSize();
    // A row of 300×20 at ratio 2 gets a 600×40 image. Sizes are at least 1 so the image is never
    // empty, and a rebuilt image is filled with the back colour and marked stale.
    if (logical != QSize(row.Width, row.Height) || pic.Image.devicePixelRatio() != dpr) {
      pic.Image = QImage((QSizeF(std::max(row.Width, 1), std::max(row.Height, 1)) * dpr).toSize(),
                         QImage::Format_RGB32);
      pic.Image.setDevicePixelRatio(dpr);
      pic.Image.fill(ToQColor(t->BackColor));
      pic.Stale = true;
    }
    // A zero span leaves the pictures as they were.
    const TPictureKey key = KeyOf(*t, layout.DragOf(*t), tb);
    // Renders when the document marked the picture stale or anything in the key differs, such as
    // the window, runs, revision, drag, visibility or selection.
    if (tb.ViewSpan != 0 && (pic.Stale || !(pic.Key == key))) {
      TQtTraceCanvas canvas(pic.Image, font());
      const TDragPreview drag = DragPreviewOf(layout, *t);
      pic.Renderer.Render(*t, canvas, tb.ViewSpan, tb.ViewStart, drag.Dragging ? &drag : nullptr);
      pic.Key = KeyOf(*t, layout.DragOf(*t), tb);  // decoding in the render may have changed the runs
      pic.Stale = false;
    }
    Painter.drawImage(row.Left, top, pic.Image);
  }
  // Example: TotalHeight 300 and offset 100 put the layout's end at 200, so in a 400-high view
  // rows 200 to 400 are filled white.
  const int below = layout.TotalHeight() - voffset;
  if (below < height) Painter.fillRect(0, std::max(below, 0), width, height - std::max(below, 0), Qt::white);

  // Drag figures come last because they invert what is already drawn.
  DrawComments(Painter, voffset);
  DrawCaret(Painter, voffset);
  DrawCursors(Painter);
  DrawDragFigures(Painter);
}

// Runs, the last run end and Revision let new or changed samples redraw a picture even when the
// window has not moved.
TAnalyser::TPictureKey TAnalyser::KeyOf(const TWaveForm& T, const TEditDrag* Drag, const TTimeBase& Tb) {
  TPictureKey k;
  k.Start = Tb.ViewStart;
  k.Span = Tb.ViewSpan;
  k.Runs = T.Data->RunEnds.size();
  k.LastEnd = k.Runs ? T.Data->RunEnds.back() : 0;
  k.Revision = T.Data->Revision;
  if (Drag) {
    k.Dragging = true;
    k.DragTime = Drag->Time;
    k.DragY = Drag->Y;
  }
  k.Visible = T.Visible;
  k.Selected = T.Selected;
  k.Decode = T.Data->SourcesChanged;
  k.SelStart = T.SelStart;
  k.SelEnd = T.SelEnd;
  return k;
}

// The band, the dragged comment's box and the dragged cursor's line, inverted
// over the picture so they show on any colour.
void TAnalyser::DrawDragFigures(QPainter& Painter) {
  const TViewGestures& g = Gestures;
  // Saved and restored so the raster operation does not reach later drawing.
  Painter.save();
  Painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
  if (g.DragState == dsBand) {
    // Normalised so a band dragged up or left still has a positive size.
    const QRect band = QRect(QPoint(g.BandAnchor.X, g.BandAnchor.Y), QPoint(g.BandCurrent.X, g.BandCurrent.Y)).normalized();
    Painter.setPen(Qt::white);
    Painter.setBrush(QBrush(Qt::white, Qt::Dense7Pattern));
    Painter.drawRect(band);
  } else if (g.DragState == dsComment) {
    Painter.setPen(Qt::red);
    Painter.setBrush(Qt::NoBrush);
    Painter.drawRect(QRect(QPoint(g.CommentBox.Left, g.CommentBox.Top), QPoint(g.CommentBox.Right, g.CommentBox.Bottom)));
  } else if (g.DragState == dsCursor || g.DragState == dsMarker) {
    Painter.setPen(ToQColor(g.LineColor));
    Painter.drawLine(g.LineX, 0, g.LineX, viewport()->height());
  }
  Painter.restore();
}

void TAnalyser::DrawComments(QPainter& Painter, int VOffset) {
  const TTimeBase& tb = Doc.TimeBase;
  const int fullWidth = width();
  // Uses the full widget width, not the client width. Span 10000 over 1000 pixels gives 10 time
  // units a pixel.
  const int64_t pixelTime = fullWidth > 0 ? tb.ViewSpan / fullWidth : 0;
  Painter.save();
  for (int i = 0; i < Doc.Comments.Count(); ++i) {
    const TComment* c = Doc.Comments[i];
    // A comment's pixel Width becomes a time extent: 50 pixels at 10 units each is 500. The
    // 128-bit sum cannot overflow.
    const __int128 right = static_cast<__int128>(c->Time) + static_cast<__int128>(c->Width) * pixelTime;
    if (!(c->Time < SaturatingAdd(tb.ViewStart, tb.ViewSpan) && right > tb.ViewStart)) continue;
    const QFont f = CommentFont(c->Font);
    Painter.setFont(f);
    Painter.setPen(ToQColor(c->Font.Color));
    const QString text = QString::fromLatin1(c->Text.data(), static_cast<qsizetype>(c->Text.size()));
    // Y is the top of the text, so the baseline is placed one ascent below it.
    Painter.drawText(QPoint(tb.TimeToX(c->Time), c->Y - VOffset + QFontMetrics(f).ascent()), text);
  }
  Painter.restore();
}

void TAnalyser::DrawCursors(QPainter& Painter) {
  const TTimeBase& tb = Doc.TimeBase;
  const int height = viewport()->height();
  auto line = [&](const TCursor& C) {
    // Cursors outside the window or hidden are skipped. A Width below 1 still paints 1 pixel.
    if (!C.Visible || C.Time < tb.ViewStart || C.Time > SaturatingAdd(tb.ViewStart, tb.ViewSpan)) return;
    const int x = tb.TimeToX(C.Time);
    Painter.fillRect(x, 0, std::max(C.Width, 1), height, ToQColor(C.Color));
  };
  // The marker is drawn first, so the numbered cursors cover it where they meet.
  line(Doc.MarkerCursor);
  for (int i = 0; i < Doc.Cursors.Count(); ++i) line(*Doc.Cursors[i]);
}

void TAnalyser::resizeEvent(QResizeEvent* Event) {
  QAbstractScrollArea::resizeEvent(Event);
  Doc.SetViewWidth(ClientWidth());
  Doc.SetRowWidth(ClientWidth());
  // The visible row count may change with the height, so the vertical bar is refreshed.
  UpdateVScrollBar();
}

// ---- keys, wheel, mouse, focus ---------------------------------------------

bool TAnalyser::focusNextPrevChild(bool) { return false; }  // Tab is a key of the view too

void TAnalyser::keyPressEvent(QKeyEvent* Event) {
  // While any drag is active, every key is accepted here, so none reaches the window operations.
  if (Gestures.DragState != dsIdle) {
    // While dragging, the arrows nudge the pointer by a pixel; other keys wait.
    if (Event->key() == Qt::Key_Left || Event->key() == Qt::Key_Right) {
      const int dx = Event->key() == Qt::Key_Left ? -1 : 1;
      QCursor::setPos(viewport()->mapToGlobal(QPoint(LastMouseX + dx, LastMouseY)));
    }
    Event->accept();
    return;
  }
  // Only Shift, Ctrl and Alt count, so keypad or other modifiers do not stop a key from being
  // plain. Combinations no case handles are still accepted.
  const Qt::KeyboardModifiers mods = Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const bool plain = mods == Qt::NoModifier;
  switch (Event->key()) {
    case Qt::Key_Home:
      if (mods == Qt::ControlModifier)
        GoToBeginning();
      else if (plain)
        CenterOnMouse();
      break;
    case Qt::Key_End:
      if (mods == Qt::ControlModifier)
        GoToEnd();
      else if (plain)
        FitInWindow();
      break;
    case Qt::Key_PageUp:
      ScrollPageLeft();
      break;
    case Qt::Key_PageDown:
      ScrollPageRight();
      break;
    case Qt::Key_Left:
      ScrollLineLeft();
      break;
    case Qt::Key_Right:
      ScrollLineRight();
      break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:  // the main keyboard's plus key, unshifted
      ZoomIn();
      break;
    case Qt::Key_Minus:
      ZoomOut();
      break;
    case Qt::Key_Insert:
      if (plain)
        ToggleKeyboardMode();
      else if (Mode == amEdit && mods == Qt::ShiftModifier)
        PasteAtCaret();
      else if (Mode == amEdit && mods == Qt::ControlModifier)
        CopySelection();
      break;
    case Qt::Key_0:
    case Qt::Key_1:
      // Only the main keyboard's digits set levels.
      if (Mode != amEdit || (Event->modifiers() & Qt::KeypadModifier)) {
        // Ignored keys go on to the parent widget.
        Event->ignore();
        return;
      }
      SetSelectedLevels(Event->key() == Qt::Key_1);
      break;
    case Qt::Key_Delete:
      if (Mode == amEdit) DeleteSelection();
      break;
    default:
      Event->ignore();
      return;
  }
  Event->accept();
}

void TAnalyser::wheelEvent(QWheelEvent* Event) {
  // Zooming from the wheel centres on the pointer's column.
  LastMouseX = static_cast<int>(Event->position().x());
  const int notches = Doc.Window.WheelNotches(Event->angleDelta().y());
  // Each notch is its own recorded step, so Back undoes one notch at a time.
  for (int i = 0; i < notches; ++i) ZoomIn();
  for (int i = 0; i < -notches; ++i) ZoomOut();
  Event->accept();
}

namespace {

bool Ctrl(const QInputEvent* E) { return E->modifiers() & Qt::ControlModifier; }
bool Shift(const QInputEvent* E) { return E->modifiers() & Qt::ShiftModifier; }

// A small arrow for the edge strips that scroll, in the screen's own pixels.
QCursor ArrowCursor(int Dx, int Dy, qreal Dpr) {
  // A 16×16 logical triangle around the centre (8,8). For Dx 1, Dy 0 the tip is (15,8), the back
  // is (3,8) and the side offset is (0,6), giving a right-pointing arrow with base corners (3,14)
  // and (3,2).
  QPixmap pix((QSizeF(16, 16) * Dpr).toSize());
  pix.setDevicePixelRatio(Dpr);
  pix.fill(Qt::transparent);
  QPainter p(&pix);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::white);
  p.setBrush(Qt::black);
  const QPointF c(8, 8);
  const QPointF tip = c + QPointF(7 * Dx, 7 * Dy);
  const QPointF side(6 * Dy, 6 * Dx);
  const QPointF back = c - QPointF(5 * Dx, 5 * Dy);
  const QPointF arrow[] = {tip, back + side, back - side};
  p.drawPolygon(arrow, 3);
  p.end();
  // The hot spot is given in the pixmap's logical pixels.
  return QCursor(pix, static_cast<int>(tip.x()), static_cast<int>(tip.y()));
}

// msDefault and any shape not listed give the plain arrow.
QCursor ShapeCursor(TMouseShape Shape, qreal Dpr) {
  switch (Shape) {
    case msScrollLeft:
      return ArrowCursor(-1, 0, Dpr);
    case msScrollRight:
      return ArrowCursor(1, 0, Dpr);
    case msScrollUp:
      return ArrowCursor(0, -1, Dpr);
    case msScrollDown:
      return ArrowCursor(0, 1, Dpr);
    case msMoveAll:
      return Qt::SizeAllCursor;
    case msSplitH:
      return Qt::SplitHCursor;
    case msSizeNS:
      return Qt::SizeVerCursor;
    case msSizeWE:
      return Qt::SizeHorCursor;
    case msDefault:
      break;
  }
  return Qt::ArrowCursor;
}

}  // namespace

TViewGeometry TAnalyser::Geometry() const {
  // The client width and the full widget width are passed separately, together with the viewport
  // height and the grid's vertical offset.
  return {ClientWidth(), width(), viewport()->height(), VerticalOffset()};
}

void TAnalyser::SetValueColumn(const std::string& Levels) {
  if (Grid) Grid->SetValueColumn(Levels);
}

void TAnalyser::ShowMeasure(const std::string& Text) {
  ShowMessageBox(this, "", QString::fromLatin1(Text.c_str()), QMessageBox::Information);
}

void TAnalyser::MouseTexts(const std::string& Absolute, const std::string& T0, const std::string& T1,
                           const std::string& Dt) {
  if (OnStatusText) OnStatusText(this, Absolute);
  // The sample argument is always 0.
  if (OnMouseMove) OnMouseMove(this, T0, T1, Dt, 0);
}

// Called by the gestures after each of their state changes. The view copies their last point,
// timer, cursor shape, hover figures and hint into Qt.
void TAnalyser::Changed() {
  const TViewGestures& g = Gestures;
  LastMouseX = g.Last.X;
  LastMouseY = g.Last.Y;
  // The timer is started or stopped only when its state differs, since start would restart a
  // running interval.
  if (g.TimerOn != AutoScroll.isActive()) g.TimerOn ? AutoScroll.start() : AutoScroll.stop();
  if (g.Shape == msDefault)
    viewport()->unsetCursor();
  else
    viewport()->setCursor(ShapeCursor(g.Shape, viewport()->devicePixelRatioF()));
  // OnHoverFigures fires only when the text changes.
  if (OnHoverFigures && g.HoverFigures != ShownFigures) {
    ShownFigures = g.HoverFigures;
    OnHoverFigures(this, ShownFigures);
  }
  if (g.Hint.empty()) {
    HintWnd->hide();
  } else {
    HintWnd->setText(QString::fromLatin1(g.Hint.c_str()));
    HintWnd->adjustSize();
    // The hint is a top-level tooltip window, so the viewport point is mapped to global
    // coordinates.
    HintWnd->move(viewport()->mapToGlobal(QPoint(g.HintAt.X, g.HintAt.Y)));
    HintWnd->show();
  }
  viewport()->update();
}

void TAnalyser::mouseMoveEvent(QMouseEvent* Event) {
  // Without focus the mouse only clears the cursor and does not reach the gestures.
  if (!Focused) {
    viewport()->unsetCursor();
    return;
  }
  const QPoint p = Event->position().toPoint();
  Gestures.Move(p.x(), p.y(), Shift(Event), Ctrl(Event));
}

void TAnalyser::mousePressEvent(QMouseEvent* Event) {
  setFocus();
  const QPoint p = Event->position().toPoint();
  // Any button other than left or right is treated as the middle one.
  const TMouseButton button = Event->button() == Qt::LeftButton    ? mbLeft
                              : Event->button() == Qt::RightButton ? mbRight
                                                                   : mbMiddle;
  Gestures.Press(p.x(), p.y(), button, Shift(Event), Ctrl(Event));
}

void TAnalyser::mouseReleaseEvent(QMouseEvent* Event) {
  // Only the left button ends a gesture.
  if (Event->button() != Qt::LeftButton) return;
  const QPoint p = Event->position().toPoint();
  Gestures.Release(p.x(), p.y());
}

void TAnalyser::leaveEvent(QEvent* Event) {
  QAbstractScrollArea::leaveEvent(Event);
  if (Focused) Gestures.Leave();
}

void TAnalyser::contextMenuEvent(QContextMenuEvent* Event) {
  if (OnPopup) OnPopup(Event->globalPos());
  Event->accept();
}

void TAnalyser::focusInEvent(QFocusEvent* Event) {
  QAbstractScrollArea::focusInEvent(Event);
  // OnGetFocus fires only on the change from unfocused to focused.
  if (Focused) return;
  Focused = true;
  if (OnGetFocus) OnGetFocus(this);
}

void TAnalyser::focusOutEvent(QFocusEvent* Event) {
  QAbstractScrollArea::focusOutEvent(Event);
  Focused = false;
}
