#include "statelist/ui/StateListView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QWheelEvent>
#include <algorithm>

#include "file/ReplaceFile.h"
#include "widgets/ui/DesignScale.h"

namespace {

QString Latin1(const std::string& S) { return QString::fromLatin1(S.data(), static_cast<qsizetype>(S.size())); }

// The hourglass for as long as it lives, also when the work fails.
struct THourglass {
  THourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~THourglass() { QApplication::restoreOverrideCursor(); }
  THourglass(const THourglass&) = delete;
  THourglass& operator=(const THourglass&) = delete;
};

constexpr int WheelNotch = 120;  // angleDelta of one wheel notch

}  // namespace

TStateListView::TStateListView(TDocument& ADoc, QWidget* Parent) : QAbstractScrollArea(Parent), Doc(ADoc) {
  setFocusPolicy(Qt::StrongFocus);
  setFrameShape(QFrame::NoFrame);
  // The vertical bar stays, disabled, when nothing scrolls.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setAutoFillBackground(false);
  const QPalette& pal = palette();
  TextColor = pal.color(QPalette::WindowText);
  BKColor = Qt::white;
  HighLightColor = pal.color(QPalette::Highlight);
  HighLightTextColor = pal.color(QPalette::HighlightedText);

  HeaderModel = new QStandardItemModel(0, 1, this);
  Header = new QHeaderView(Qt::Horizontal, this);
  Header->setModel(HeaderModel);
  Header->setDefaultAlignment(Qt::AlignCenter);
  Header->setSectionsClickable(false);
  Header->setSectionsMovable(false);
  Header->setHighlightSections(false);
  Header->setStretchLastSection(false);
  // A width read from a file is shown as it is, however narrow.
  Header->setMinimumSectionSize(0);
  connect(Header, &QHeaderView::sectionResized, this, &TStateListView::SectionResized);
  HeaderHeightValue = Header->sizeHint().height();
  setViewportMargins(0, HeaderHeightValue, 0, 0);

  verticalScrollBar()->setSingleStep(1);
  horizontalScrollBar()->setSingleStep(10);

  // A new page's list starts with the row-number and the time column; a
  // document that already has columns keeps them.
  TStateList& list = Doc.StateList;
  if (list.Columns.empty()) {
    list.AddFixedColumn(ckSampleNumber);
    list.AddFixedColumn(ckTime);
    list.BuildHeader();
  }
  SyncHeader();
  UpdateScrollRanges();
  Listening = Doc.Subscribe([this](uint32_t Changes) { DocumentChanged(Changes); });
}

TStateListView::~TStateListView() = default;

// ---- geometry and scrolling -------------------------------------------------------

void TStateListView::SetHeaderHeight(int H) {
  HeaderHeightValue = std::max(0, H);
  setViewportMargins(0, HeaderHeightValue, 0, 0);
  LayoutHeader();
  UpdateScrollRanges();
  viewport()->update();
}

void TStateListView::LayoutHeader() {
  const QRect area = viewport()->geometry();
  Header->setGeometry(area.left(), area.top() - HeaderHeightValue, area.width(), HeaderHeightValue);
}

int TStateListView::VisibleRows() const {
  if (RowHeight <= 0) return 0;
  const int height = viewport()->height();
  if (height <= 0) return 0;
  return height / RowHeight + (height % RowHeight ? 1 : 0);
}

int TStateListView::TopRow() const { return verticalScrollBar()->value(); }

void TStateListView::SetTopRow(int Row) {
  EnsureRows();
  verticalScrollBar()->setValue(std::clamp(Row, 0, verticalScrollBar()->maximum()));
}

void TStateListView::UpdateScrollRanges() {
  // As a window scroll bar with range 0 .. RowCount and page VisibleRows: the
  // last page ends one row past the last, so that row is never cut.
  const int rows = Doc.StateList.RowCount();
  const int visible = VisibleRows();
  QScrollBar* v = verticalScrollBar();
  const int top = v->value();
  v->setPageStep(std::max(1, visible));
  v->setRange(0, std::max(0, rows - visible + 1));
  v->setValue(top);
  v->setEnabled(v->maximum() > 0);

  const int width = viewport()->width();
  QScrollBar* h = horizontalScrollBar();
  h->setPageStep(std::max(1, width));
  h->setRange(0, std::max(0, Header->length() - width));
  Header->setOffset(h->value());
}

void TStateListView::scrollContentsBy(int Dx, int) {
  if (Dx) Header->setOffset(horizontalScrollBar()->value());
  viewport()->update();
}

void TStateListView::resizeEvent(QResizeEvent* Event) {
  QAbstractScrollArea::resizeEvent(Event);
  LayoutHeader();
  UpdateScrollRanges();
}

void TStateListView::ScrollIntoView(int Row) {
  const int top = TopRow();
  const int visible = VisibleRows();
  if (Row < top)
    SetTopRow(Row);
  else if (visible > 0 && Row > top + visible - 1)
    SetTopRow(Row - visible + 1);
}

// ---- the document's changes ---------------------------------------------------------

TStateListView::TRowsKey TStateListView::RowsKey() const {
  const TStateList& list = Doc.StateList;
  TRowsKey key;
  for (const auto& c : list.Columns) {
    key.Columns.push_back(static_cast<uint64_t>(c->ColumnKind) << 32 | c->TraceId);
    if (const TWaveForm* t = list.ColumnTrace(*c)) {
      const TWaveFormData& data = *t->Data;
      key.Data.push_back(data.RunCount());
      key.Data.push_back(data.RunEnds.empty() ? -1 : data.RunEnds.back());
    }
  }
  key.EndTime = Doc.Traces.ComputeEndTime();
  key.RangeMode = list.RangeMode;
  key.FromCursor = list.FromCursor;
  key.ToCursor = list.ToCursor;
  return key;
}

void TStateListView::DocumentChanged(uint32_t Changes) {
  // Every dcStateList would otherwise rebuild all rows: a selection, a moved
  // origin or the synchronisation flag arrive as dcStateList too, and a
  // rebuild costs a pass over every row. Those leave the rows' sources alone.
  if (Doc.StateList.Builds != SeenBuilds) {
    // The document rebuilt the rows itself, after whatever it changed.
    RowsStale = false;
    SeenBuilds = Doc.StateList.Builds;
    BuiltFrom = RowsKey();
  } else if (Changes & (dcTraces | dcSamples | dcLoaded)) {
    RowsStale = true;
  } else if ((Changes & dcStateList) && !(RowsKey() == BuiltFrom)) {
    RowsStale = true;
  }
  // A loaded document or a new capture starts at its first row.
  if (Changes & dcLoaded) verticalScrollBar()->setValue(0);
  if (Changes & (dcTraces | dcStateList | dcLoaded)) {
    // The document may have rebuilt the rows or the sections itself; a
    // rebuild here follows at the next paint.
    SyncHeader();
    UpdateScrollRanges();
  }
  if (Changes & dcStateList) {
    // A row selected from outside (a press in the waveform view) is brought
    // to the middle; the widget's own choices set KnownSelRow beforehand.
    const int sel = Doc.StateList.SelRow;
    if (sel != KnownSelRow) {
      KnownSelRow = sel;
      if (sel >= 0) {
        EnsureRows();
        if (Doc.StateList.SelRow == sel) SetTopRow(sel - VisibleRows() / 2);
      }
    }
  }
  if (Changes & (dcTraces | dcSamples | dcStateList | dcLoaded | dcCursors)) viewport()->update();
}

void TStateListView::EnsureRows() {
  if (!RowsStale) return;
  RowsStale = false;
  Doc.StateList.RefreshList();
  SeenBuilds = Doc.StateList.Builds;
  BuiltFrom = RowsKey();
  KnownSelRow = Doc.StateList.SelRow;
  SyncHeader();
  UpdateScrollRanges();
}

// ---- the header ----------------------------------------------------------------------

void TStateListView::SyncHeader() {
  std::vector<TShownSection> want;
  want.reserve(Doc.StateList.Sections.size());
  for (const auto& s : Doc.StateList.Sections) want.push_back({s.Caption, s.Width});
  const int sections = std::max<int>(1, static_cast<int>(want.size()));
  if (want == Shown && HeaderModel->columnCount() == sections) return;
  SyncingHeader = true;
  Shown = std::move(want);
  HeaderModel->setColumnCount(sections);
  if (Shown.empty()) {
    const QString text = QString::fromLatin1(NoDefinedColumnText);
    HeaderModel->setHeaderData(0, Qt::Horizontal, text);
    Header->setSectionResizeMode(0, QHeaderView::Fixed);
    Header->resizeSection(0, std::max(Header->defaultSectionSize(), Header->fontMetrics().horizontalAdvance(text) + 16));
  } else {
    for (int i = 0; i < sections; ++i) {
      HeaderModel->setHeaderData(i, Qt::Horizontal, Latin1(Shown[i].Caption));
      Header->setSectionResizeMode(i, QHeaderView::Interactive);
      Header->resizeSection(i, DesignPx(Shown[i].Width, this));
    }
  }
  SyncingHeader = false;
  UpdateScrollRanges();
  viewport()->update();
}

void TStateListView::SectionResized(int Section, int, int NewSize) {
  if (SyncingHeader || Section < 0 || Section >= static_cast<int>(Shown.size())) return;
  const auto& sections = Doc.StateList.Sections;
  if (Section >= static_cast<int>(sections.size())) return;
  // The document keeps design pixels, as the file does, whatever font shows them.
  const int width = ToDesignPx(NewSize, this);
  Doc.SetStateListColumnWidth(sections[Section].ColumnIndex, width);
  Shown[Section].Width = width;
  UpdateScrollRanges();
  viewport()->update();
}

const TStateListColumn* TStateListView::SectionColumn(int Section) const {
  const TStateList& list = Doc.StateList;
  if (Section < 0 || Section >= static_cast<int>(list.Sections.size())) return nullptr;
  const TStateListSection& s = list.Sections[Section];
  if (s.ColumnIndex < 0 || s.ColumnIndex >= static_cast<int>(list.Columns.size())) return nullptr;
  const TStateListColumn* c = list.Columns[s.ColumnIndex].get();
  return c->SectionID == s.ID && c->ColumnKind != ckRemoved ? c : nullptr;
}

// ---- drawing -------------------------------------------------------------------------

void TStateListView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  PaintRows(painter);
}

void TStateListView::PaintRows(QPainter& Painter) {
  EnsureRows();
  SyncHeader();
  TStateList& list = Doc.StateList;
  const int width = viewport()->width();
  const int height = viewport()->height();
  const int rows = list.RowCount();
  const int top = TopRow();
  const int visible = VisibleRows();
  Painter.setFont(font());
  const QFontMetrics metrics = Painter.fontMetrics();

  // Only the rows on screen ask for their texts: the cost of a paint does not
  // grow with the list.
  int right = 0;
  const int sections = std::min(static_cast<int>(Shown.size()), static_cast<int>(list.Sections.size()));
  for (int i = 0; i < sections; ++i) {
    const int x = Header->sectionViewportPosition(i);
    const int w = Header->sectionSize(i);
    right = std::max(right, x + w);
    if (x >= width || x + w <= 0 || w <= 0) continue;
    const TStateListColumn* column = SectionColumn(i);
    for (int r = 0; r < visible; ++r) {
      const int row = top + r;
      const QRect cell(x, r * RowHeight, w, RowHeight);
      const bool selected = row == list.SelRow && row < rows;
      Painter.fillRect(cell, selected ? HighLightColor : BKColor);
      if (!column || row >= rows) continue;
      const QString text = metrics.elidedText(Latin1(list.CellText(*column, row, false)), Qt::ElideRight, w);
      if (text.isEmpty()) continue;
      Painter.setPen(selected ? HighLightTextColor : TextColor);
      Painter.drawText(cell, Qt::AlignCenter, text);
    }
  }
  if (right < width) Painter.fillRect(QRect(std::max(0, right), 0, width - std::max(0, right), height), Qt::white);
  // Without a row height nothing is listed; what lies below the rows stays clean.
  const int bottom = visible * std::max(0, RowHeight);
  if (bottom < height) Painter.fillRect(QRect(0, bottom, std::min(width, right), height - bottom), BKColor);
}

// ---- input ---------------------------------------------------------------------------

int TStateListView::RowAt(int Y) const {
  const int visible = VisibleRows();
  if (visible <= 0 || RowHeight <= 0) return -1;
  const int slot = std::clamp(Y / RowHeight, 0, visible - 1);
  return std::min(TopRow() + slot, Doc.StateList.RowCount() - 1);
}

void TStateListView::ChooseRow(int Row) {
  KnownSelRow = Row;
  Doc.ChooseStateListRow(Row);
  KnownSelRow = Doc.StateList.SelRow;
}

void TStateListView::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(Event);
    return;
  }
  EnsureRows();
  const int row = RowAt(static_cast<int>(Event->position().y()));
  if (row >= 0) ChooseRow(row);
  viewport()->update();
  Event->accept();
}

void TStateListView::keyPressEvent(QKeyEvent* Event) {
  EnsureRows();
  const int rows = Doc.StateList.RowCount();
  const int sel = Doc.StateList.SelRow;
  const bool ctrl = Event->modifiers() & Qt::ControlModifier;
  switch (Event->key()) {
    case Qt::Key_Down:
      if (rows > 0) {
        const int row = std::min(sel + 1, rows - 1);
        ChooseRow(row);
        ScrollIntoView(row);
      }
      break;
    case Qt::Key_Up:
      if (sel > 0) {
        ChooseRow(sel - 1);
        ScrollIntoView(sel - 1);
      }
      break;
    case Qt::Key_PageUp:
      SetTopRow(TopRow() - VisibleRows());
      break;
    case Qt::Key_PageDown:
      SetTopRow(TopRow() + VisibleRows());
      break;
    case Qt::Key_Home:
    case Qt::Key_End:
      if (!ctrl) {
        QAbstractScrollArea::keyPressEvent(Event);
        return;
      }
      SetTopRow(Event->key() == Qt::Key_Home ? 0 : rows);
      break;
    default:
      QAbstractScrollArea::keyPressEvent(Event);
      return;
  }
  viewport()->update();
  Event->accept();
}

void TStateListView::wheelEvent(QWheelEvent* Event) {
  // Fine wheels and touchpads send parts of a notch: they add up to rows.
  WheelRest += Event->angleDelta().y();
  const int notches = WheelRest / WheelNotch;
  WheelRest -= notches * WheelNotch;
  if (notches) SetTopRow(TopRow() - notches);
  Event->accept();
}

void TStateListView::contextMenuEvent(QContextMenuEvent* Event) {
  if (OnPopup) OnPopup(Event->globalPos());
  Event->accept();
}

// ---- copy and save --------------------------------------------------------------------

void TStateListView::CopyToClipboard() {
  THourglass hourglass;
  const std::string text = Doc.StateList.ExportText();
  QApplication::clipboard()->setText(Latin1(text));
}

bool TStateListView::SaveToFile(const std::string& Name, std::string& Error) {
  THourglass hourglass;
  return ReplaceFileWithText(Name, Doc.StateList.ExportText(), Error);
}
