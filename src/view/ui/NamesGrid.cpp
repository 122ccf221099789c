/*
 * A two-column table of trace names and one value character per row, kept beside the waveform
 * view. The table holds no items: the delegate paints and edits straight from Doc.Traces, and
 * callers keep the row count in step with AddRow, InsertRow and DeleteRow. Dragging a row in the
 * grip header does not reorder the rows. The move is undone and reported through OnRowMoved, so
 * the trace list can change and the grid follows it. The current row is kept equal to Doc's in
 * both directions, through currentCellChanged and the document subscription. Scrolling is per row,
 * so the scroll bar value is the top row index, and the row helpers sum row heights from there.
 */
#include "view/ui/NamesGrid.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>

#include "app/Document.h"
#include "widgets/ui/DesignScale.h"

namespace {

QString Latin1(const std::string& S) { return QString::fromLatin1(S.data(), static_cast<qsizetype>(S.size())); }

// Draws the cells from the traces and edits names in place: every keystroke
// renames the trace at once.
class TNamesDelegate : public QStyledItemDelegate {
public:
  // The grid is the delegate's parent, so the delegate is deleted with it.
  explicit TNamesDelegate(TNamesGrid& AGrid) : QStyledItemDelegate(&AGrid), Grid(AGrid) {}

  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    const int row = Index.row();
    const QRect r = Option.rect;
    const QPalette& pal = Grid.palette();
    Painter->save();
    // The text is centred by hand: a 17-pixel row at top 0 with 13-pixel text starts it at 0 + 8 -
    // 6 = 2.
    const int textY = r.top() + r.height() / 2 - Option.fontMetrics.height() / 2;
    if (Index.column() == 0) {
      // Selection is off, so the current row alone is drawn highlighted.
      const bool current = row == Grid.currentRow();
      Painter->fillRect(r, current ? pal.color(QPalette::Highlight) : QColor(Qt::white));
      Painter->setPen(current ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
      QString name;
      // Rows past the end of the trace list draw an empty name.
      if (row < Grid.Doc.Traces.Count()) name = Latin1(Grid.Doc.Traces[row]->Data->DisplayName());
      Painter->drawText(QRect(r.left() + TNamesGrid::NameInset, textY, r.width() - TNamesGrid::NameInset,
                              Option.fontMetrics.height()),
                        Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, name);
    } else {
      Painter->fillRect(r, Qt::white);
      // ValueColumn is read from its end, so its last character belongs to row 0. With "01X", row
      // 0 shows 'X', row 2 shows '0', and row 3 gives -1 and shows a space.
      const int at = static_cast<int>(Grid.ValueColumn.size()) - row - 1;
      const QChar c = at >= 0 ? QChar::fromLatin1(Grid.ValueColumn[at]) : QChar(' ');
      Painter->setPen(pal.color(QPalette::Text));
      Painter->drawText(QRect(r.left() + 6, textY, r.width() - 6, Option.fontMetrics.height()),
                        Qt::AlignLeft | Qt::AlignTop, QString(c));
    }
    Painter->restore();
  }

  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem&, const QModelIndex& Index) const override {
    const int row = Index.row();
    // Returning no editor makes the value column, and rows without a trace, read-only.
    if (Index.column() != 0 || row >= Grid.Doc.Traces.Count()) return nullptr;
    auto* edit = new QLineEdit(Parent);
    edit->setFrame(false);
    // textEdited fires only for user edits, not for the setText in setEditorData, so opening the
    // editor renames nothing.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [this, row](const QString& Text) {
      // The row is checked again because traces may have been removed while the editor was open.
      if (row >= Grid.Doc.Traces.Count()) return;
      const QByteArray bytes = Text.toLatin1();
      Grid.Doc.RenameTrace(row, std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
    });
    return edit;
  }

  void setEditorData(QWidget* Editor, const QModelIndex& Index) const override {
    if (Index.row() < Grid.Doc.Traces.Count())
      static_cast<QLineEdit*>(Editor)->setText(Latin1(Grid.Doc.Traces[Index.row()]->Data->Name));
  }

  // The name was taken at every keystroke.
  void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

private:
  TNamesGrid& Grid;
};

// The grip column: plain buttons without row numbers, to resize and move rows by.
class TGripHeader : public QHeaderView {
public:
  explicit TGripHeader(QWidget* Parent) : QHeaderView(Qt::Vertical, Parent) {}

protected:
  void paintSection(QPainter* Painter, const QRect& Rect, int LogicalIndex) const override {
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = Rect;
    option.section = LogicalIndex;
    // Clearing the text leaves plain buttons without row numbers.
    option.text.clear();
    style()->drawControl(QStyle::CE_Header, &option, Painter, this);
  }
};

}  // namespace

TNamesGrid::TNamesGrid(TDocument& ADoc, QWidget* Parent) : QTableWidget(0, 2, Parent), Doc(ADoc) {
  setObjectName("NamesGrid");
  setItemDelegate(new TNamesDelegate(*this));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Per-item scrolling makes the vertical scroll bar's value a row index, which TopRow and
  // SetTopRow rely on.
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setSelectionMode(QAbstractItemView::NoSelection);
  // AnyKeyPressed lets typing on the current row start editing its name.
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
  setFocusPolicy(Qt::ClickFocus);
  horizontalHeader()->hide();
  setVerticalHeader(new TGripHeader(this));
  QHeaderView* grip = verticalHeader();
  grip->setFixedWidth(DesignPx(GripWidth, this));
  grip->setSectionResizeMode(QHeaderView::Interactive);
  grip->setSectionsMovable(true);
  grip->setMinimumSectionSize(8);
  grip->setDefaultSectionSize(DefaultRowHeight + 1);
  grip->setHighlightSections(false);
  connect(grip, &QHeaderView::sectionResized, this, [this](int, int, int) {
    // Height changes are passed on only while LayoutSync is set.
    if (LayoutSync && OnRowHeightsChanged) OnRowHeightsChanged();
  });
  connect(grip, &QHeaderView::sectionMoved, this, [this](int, int OldVisual, int NewVisual) {
    // The rows keep their order; the trace list moves instead and the grid follows it.
    QHeaderView* h = verticalHeader();
    // Signals are blocked so the move back does not re-enter this handler. Dragging row 2 to 0
    // restores the header and then calls OnRowMoved(2, 0).
    const bool blocked = h->blockSignals(true);
    h->moveSection(NewVisual, OldVisual);
    h->blockSignals(blocked);
    if (OnRowMoved) OnRowMoved(OldVisual, NewVisual);
  });
  connect(this, &QTableWidget::currentCellChanged, this, [this](int Row, int, int, int) {
    Doc.SetCurrentRow(Row);
    // The viewport is repainted because the delegate draws the highlight itself.
    viewport()->update();
  });
  Listening = Doc.Subscribe([this](uint32_t Changes) {
    // The check for a differing row stops the setCurrentCell, whose currentCellChanged sets Doc's
    // row again, from going round more than once.
    if (Changes & dcCurrentRow && Doc.CurrentRow() != currentRow() && Doc.CurrentRow() < rowCount())
      setCurrentCell(Doc.CurrentRow(), 0);
    if (Changes & (dcTraces | dcCurrentRow)) viewport()->update();
  });
}

void TNamesGrid::scrollContentsBy(int Dx, int Dy) {
  QTableWidget::scrollContentsBy(Dx, Dy);
  // Only vertical scrolling is reported, as the top row can only change then.
  if (Dy && OnTopRowChanged) OnTopRowChanged();
}

// The scroll bar value is the top row; an empty grid has top row 0.
int TNamesGrid::TopRow() const { return rowCount() ? verticalScrollBar()->value() : 0; }

void TNamesGrid::SetTopRow(int Row) {
  // Rows out of range are ignored.
  if (Row < 0 || Row >= rowCount()) return;
  verticalScrollBar()->setValue(Row);
}

int TNamesGrid::VisibleRowCount() const {
  const int height = viewport()->height();
  int sum = 0, rows = 0;
  // Only rows that fit whole are counted. With a 50-pixel viewport and 17-pixel rows, the sums 17
  // and 34 fit and 51 does not, giving 2.
  for (int r = TopRow(); r < rowCount(); ++r) {
    sum += rowHeight(r);
    if (sum > height) break;
    ++rows;
  }
  return rows;
}

int TNamesGrid::VerticalOffset() const {
  int sum = 0;
  const int top = TopRow();
  // This is the pixel height of the rows scrolled above the top.
  for (int r = 0; r < top && r < rowCount(); ++r) sum += rowHeight(r);
  return sum;
}

int TNamesGrid::PageUpTopRow(int Row) const {
  // Row 0 or below, or a row past the end, gives the last row, which is -1 for an empty grid.
  if (Row <= 0 || Row >= rowCount()) return rowCount() - 1;
  const int height = viewport()->height();
  int sum = 0;
  int r = Row;
  // The walk goes upward while the rows above still fit whole. From row 5 with 17-pixel rows and a
  // 50-pixel viewport, it stops at 3.
  while (r > 0 && sum + rowHeight(r - 1) <= height) {
    sum += rowHeight(r - 1);
    --r;
  }
  return r;
}

void TNamesGrid::SetValueColumn(const std::string& Value) {
  ValueColumn = Value;
  // Only a repaint is needed, since the delegate reads ValueColumn when drawing.
  viewport()->update();
}

void TNamesGrid::AddRow() {
  const int r = rowCount();
  insertRow(r);
  setRowHeight(r, DefaultRowHeight + 1);
}

void TNamesGrid::InsertRow(int Row) {
  // A row out of range is appended at the end.
  if (Row < 0 || Row > rowCount()) Row = rowCount();
  insertRow(Row);
  setRowHeight(Row, DefaultRowHeight + 1);
}

void TNamesGrid::DeleteRow(int Row) {
  if (Row >= 0 && Row < rowCount()) removeRow(Row);
}

void TNamesGrid::SetColumnWidths(int NameSection, int ValueSection) {
  // The header's Name section also spans the grip column, so its width and 2 more pixels are taken
  // off. A section of 90 with a 12-pixel grip gives 76, and the result never drops below 0.
  setColumnWidth(0, std::max(0, NameSection - verticalHeader()->width() - 2));
  setColumnWidth(1, std::max(0, ValueSection - 1));
}
