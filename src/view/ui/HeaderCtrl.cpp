/*
 * A horizontal header whose four sections come from an empty model with four columns, used only
 * for their labels and widths. Name and Value can be resized by dragging, the ruler has a fixed
 * width, and the last section stretches into the rest. The ruler is painted over the button colour
 * by the OnPaintRuler callback. A left press inside the ruler starts a pan. Moves then report
 * their step through OnPan, and the release ends it with OnPanEnd. Presses, moves and releases
 * outside a pan go to QHeaderView.
 */
#include "view/ui/HeaderCtrl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>

#include "widgets/ui/DesignScale.h"

// The model has this header as parent and is deleted with it; it has no rows.
THeaderCtrl::THeaderCtrl(QWidget* Parent) : QHeaderView(Qt::Horizontal, Parent), Model(new QStandardItemModel(0, 4, this)) {
  Model->setHorizontalHeaderLabels({"Name", "Value", "", ""});
  setModel(Model);
  // With clickable sections off, a click neither sorts nor selects.
  setSectionsClickable(false);
  setHighlightSections(false);
  setDefaultAlignment(Qt::AlignCenter);
  setMinimumSectionSize(0);
  setStretchLastSection(true);
  setSectionResizeMode(NameSection, QHeaderView::Interactive);
  setSectionResizeMode(ValueSection, QHeaderView::Interactive);
  // Fixed, so dragging the ruler's edge cannot change its width.
  setSectionResizeMode(RulerSection, QHeaderView::Fixed);
  resizeSection(NameSection, DesignPx(90, this));
  resizeSection(ValueSection, DesignPx(40, this));
  resizeSection(RulerSection, DesignPx(481, this));
  setFixedHeight(DefaultHeight);
  setMouseTracking(true);
  setContextMenuPolicy(Qt::PreventContextMenu);
}

QRect THeaderCtrl::RulerRect() const {
  // sectionViewportPosition includes the header's scroll offset, so the rectangle is in widget
  // coordinates.
  return QRect(sectionViewportPosition(RulerSection), 0, sectionSize(RulerSection), height());
}

bool THeaderCtrl::InRuler(int X) const {
  const QRect r = RulerRect();
  // The edges are excluded. With left 130 and width 481, right is 610, so X counts from 131 to
  // 609.
  return X > r.left() && X < r.right();
}

void THeaderCtrl::paintSection(QPainter* Painter, const QRect& Rect, int LogicalIndex) const {
  if (LogicalIndex != RulerSection) {
    QHeaderView::paintSection(Painter, Rect, LogicalIndex);
    return;
  }
  // The ruler draws on the plain button face, not on a section button.
  Painter->save();
  Painter->fillRect(Rect, palette().color(QPalette::Button));
  if (OnPaintRuler) OnPaintRuler(*Painter, Rect);
  Painter->restore();
}

void THeaderCtrl::mousePressEvent(QMouseEvent* Event) {
  const int x = static_cast<int>(Event->position().x());
  if (Event->button() == Qt::LeftButton && InRuler(x)) {
    IsPanning = true;
    LastX = x;  // the press holds the mouse until the release
    // Returning without the base handler keeps a press in the ruler from starting a section
    // resize.
    return;
  }
  QHeaderView::mousePressEvent(Event);
}

void THeaderCtrl::mouseMoveEvent(QMouseEvent* Event) {
  const int x = static_cast<int>(Event->position().x());
  if (IsPanning) {
    // The step is relative to the last move; from 200 to 195 it reports OnPan(-5).
    const int dx = x - LastX;
    LastX = x;
    // Moves with no horizontal change send nothing.
    if (dx && OnPan) OnPan(dx);
    return;
  }
  if (InRuler(x))
    setCursor(Qt::PointingHandCursor);
  else
    unsetCursor();
  // When not panning the base handler still gets the move, so section borders can be dragged.
  QHeaderView::mouseMoveEvent(Event);
}

void THeaderCtrl::mouseReleaseEvent(QMouseEvent* Event) {
  if (IsPanning) {
    IsPanning = false;
    // The release ends the pan wherever it happens, also outside the ruler.
    if (OnPanEnd) OnPanEnd();
    return;
  }
  QHeaderView::mouseReleaseEvent(Event);
}
