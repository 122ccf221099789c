#include "view/ui/Analyser.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "app/ui/QtClipboard.h"
#include "base/TimeMath.h"
#include "view/TimeText.h"
#include "view/ui/NamesGrid.h"
#include "view/ui/QtTraceCanvas.h"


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

  Doc.Traces.Clipboard = &TQtClipboard::Instance();
  Doc.Comments.Measurer = &Measurer;
  Doc.MeasureComments();
  Doc.TimeBase.ClientWidth = ClientWidth();
  Listening = Doc.Subscribe([this](uint32_t Changes) { DocumentChanged(Changes); });
}

TAnalyser::~TAnalyser() {
  if (Doc.Comments.Measurer == &Measurer) Doc.Comments.Measurer = nullptr;
}

int TAnalyser::ClientWidth() const { return viewport()->width(); }

int TAnalyser::VerticalOffset() const { return Grid ? Grid->VerticalOffset() : 0; }

void TAnalyser::DocumentChanged(uint32_t Changes) {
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
  if (Mode != amEdit || Doc.CaretRow < 0 || Doc.CaretRow >= Doc.Traces.Count()) return;
  if (Doc.CaretTime < tb.ViewStart || Doc.CaretTime > SaturatingAdd(tb.ViewStart, tb.ViewSpan)) return;
  const TWaveForm* row = Doc.Traces[Doc.CaretRow];
  Painter.fillRect(tb.TimeToX(Doc.CaretTime), row->Top - VOffset, 2, row->TraceHeight, Qt::black);
}

void TAnalyser::CenterOnMouse() {
  Doc.Window.CenterOnX(LastMouseX);
  const QPoint middle(ClientWidth() / 2, LastMouseY);
  LastMouseX = middle.x();
  QCursor::setPos(viewport()->mapToGlobal(middle));
}

void TAnalyser::SetMode(TWFEditorMode M) {
  Mode = M;
  viewport()->update();  // the caret shows in edit mode only
}

void TAnalyser::RowUp() {
  if (Grid && Grid->TopRow() - 1 >= 0) Grid->SetTopRow(Grid->TopRow() - 1);
  UpdateVScrollBar();
  Repaint();
}

void TAnalyser::RowDown() {
  if (Grid && Grid->TopRow() + Grid->VisibleRowCount() < Grid->rowCount()) Grid->SetTopRow(Grid->TopRow() + 1);
  UpdateVScrollBar();
  Repaint();
}

void TAnalyser::ToggleKeyboardMode() { SetKeyboardMode(KeyboardMode == emInsert ? emOver : emInsert); }

void TAnalyser::SetKeyboardMode(TKeyboardMode M) {
  KeyboardMode = M;
  Doc.Traces.SetKeyboardMode(M);
  if (OnChangeKeyboardMode) OnChangeKeyboardMode(this, M);
}

void TAnalyser::ClearView() {
  Doc.Window.Clear();
  SyncRowsFromGrid();
  UpdateVScrollBar();
  Doc.IsNew = true;
}

void TAnalyser::SyncRowsFromGrid() {
  if (!Grid) return;
  TWaveFormList& traces = Doc.Traces;
  const bool sync = Grid->LayoutSync;
  Grid->LayoutSync = false;
  if (Grid->rowCount() != traces.Count()) Grid->setRowCount(traces.Count());
  Grid->LayoutSync = sync;
  for (int i = 0; i < traces.Count(); ++i) traces.SetTraceHeight(i, Grid->RowHeight(i) + 1);
  traces.Relayout();
}

void TAnalyser::SyncGridFromTraces() {
  if (!Grid) return;
  TWaveFormList& traces = Doc.Traces;
  Grid->LayoutSync = false;
  Grid->setUpdatesEnabled(false);
  Grid->setRowCount(traces.Count());
  for (int i = 0; i < traces.Count(); ++i) Grid->SetRowHeight(i, traces[i]->TraceHeight - 1);
  Grid->setUpdatesEnabled(true);
  Grid->LayoutSync = true;
  traces.Relayout();
  traces.SetSize(ClientWidth(), 0, false);
}

void TAnalyser::UpdateHScrollBar() {
  const TViewWindow::TScrollBar state = Doc.Window.HScrollBar();
  if (!state.Valid) return;
  QScrollBar* bar = horizontalScrollBar();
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

  for (int i = 0; i < traces.Count(); ++i) {
    TWaveForm* t = traces[i];
    const int top = t->Top - voffset;
    if (top >= height || top + t->TraceHeight <= 0) continue;  // rows out of sight are not drawn
    TTracePicture& pic = Pictures[t->Id];
    if (pic.Image.width() != t->TraceWidth || pic.Image.height() != t->TraceHeight) {
      pic.Image = QImage(std::max(t->TraceWidth, 1), std::max(t->TraceHeight, 1), QImage::Format_RGB32);
      pic.Image.fill(ToQColor(t->BackColor));
    }
    // A zero span leaves the pictures as they were.
    if (tb.ViewSpan != 0) {
      TQtTraceCanvas canvas(pic.Image, font());
      const TDragPreview drag = DragPreviewOf(*t);
      pic.Renderer.Render(*t, canvas, tb.ViewSpan, tb.ViewStart, drag.Dragging ? &drag : nullptr);
    }
    Painter.drawImage(t->Left, top, pic.Image);
  }
  const int below = traces.TotalHeight - voffset;
  if (below < height) Painter.fillRect(0, std::max(below, 0), width, height - std::max(below, 0), Qt::white);

  DrawComments(Painter, voffset);
  DrawCaret(Painter, voffset);
  DrawCursors(Painter);
}

void TAnalyser::DrawComments(QPainter& Painter, int VOffset) {
  const TTimeBase& tb = Doc.TimeBase;
  const int fullWidth = width();
  const int64_t pixelTime = fullWidth > 0 ? tb.ViewSpan / fullWidth : 0;
  Painter.save();
  for (int i = 0; i < Doc.Comments.Count(); ++i) {
    const TComment* c = Doc.Comments[i];
    const __int128 right = static_cast<__int128>(c->Time) + static_cast<__int128>(c->Width) * pixelTime;
    if (!(c->Time < SaturatingAdd(tb.ViewStart, tb.ViewSpan) && right > tb.ViewStart)) continue;
    const QFont f = CommentFont(c->Font);
    Painter.setFont(f);
    Painter.setPen(ToQColor(c->Font.Color));
    const QString text = QString::fromLatin1(c->Text.data(), static_cast<qsizetype>(c->Text.size()));
    Painter.drawText(QPoint(tb.TimeToX(c->Time), c->Y - VOffset + QFontMetrics(f).ascent()), text);
  }
  Painter.restore();
}

void TAnalyser::DrawCursors(QPainter& Painter) {
  const TTimeBase& tb = Doc.TimeBase;
  const int height = viewport()->height();
  auto line = [&](const TCursor& C) {
    if (!C.Visible || C.Time < tb.ViewStart || C.Time > SaturatingAdd(tb.ViewStart, tb.ViewSpan)) return;
    const int x = tb.TimeToX(C.Time);
    Painter.fillRect(x, 0, std::max(C.Width, 1), height, ToQColor(C.Color));
  };
  line(Doc.MarkerCursor);
  for (int i = 0; i < Doc.Cursors.Count(); ++i) line(*Doc.Cursors[i]);
}

void TAnalyser::resizeEvent(QResizeEvent* Event) {
  QAbstractScrollArea::resizeEvent(Event);
  Doc.TimeBase.ClientWidth = ClientWidth();
  Doc.Traces.SetSize(ClientWidth(), 0, false);
  UpdateVScrollBar();
}

// ---- keys, wheel, mouse, focus ---------------------------------------------

bool TAnalyser::focusNextPrevChild(bool) { return false; }  // Tab is a key of the view too

void TAnalyser::keyPressEvent(QKeyEvent* Event) {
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
  LastMouseX = static_cast<int>(Event->position().x());
  const int notches = Doc.Window.WheelNotches(Event->angleDelta().y());
  for (int i = 0; i < notches; ++i) ZoomIn();
  for (int i = 0; i < -notches; ++i) ZoomOut();
  Event->accept();
}

void TAnalyser::mouseMoveEvent(QMouseEvent* Event) {
  if (!Focused) {
    viewport()->unsetCursor();
    return;
  }
  LastMouseX = static_cast<int>(Event->position().x());
  LastMouseY = static_cast<int>(Event->position().y());
  const TTimeBase& tb = Doc.TimeBase;
  const int64_t t = tb.XToTime(std::max(LastMouseX, 0));
  if (OnStatusText) OnStatusText(this, Norm(t));
  if (OnMouseMove) OnMouseMove(this, Norm(t - tb.TimeOrigin), "", Norm(BandWidth), 0);
}

void TAnalyser::mousePressEvent(QMouseEvent* Event) {
  setFocus();
  LastMouseX = static_cast<int>(Event->position().x());
  LastMouseY = static_cast<int>(Event->position().y());
  const int64_t t = Doc.TimeBase.XToTime(std::max(LastMouseX, 0));
  if (Grid) {
    Grid->SetValueColumn(Doc.Traces.LevelsText(t));
    TRect rect;
    if (TWaveForm* trace = Doc.Traces.TraceAt(0, LastMouseY, VerticalOffset(), rect)) {
      const int row = Doc.Traces.IndexOf(trace);
      Doc.SetCurrentRow(row);
      Grid->setCurrentCell(row, 0);
    }
  }
  if (OnPress) OnPress(this, Event);
}

void TAnalyser::focusInEvent(QFocusEvent* Event) {
  QAbstractScrollArea::focusInEvent(Event);
  if (Focused) return;
  Focused = true;
  if (OnGetFocus) OnGetFocus(this);
}

void TAnalyser::focusOutEvent(QFocusEvent* Event) {
  QAbstractScrollArea::focusOutEvent(Event);
  Focused = false;
}
