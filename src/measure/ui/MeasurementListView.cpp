/*
 * The tree widget mirrors the document's measurement list and reports the user's selection back.
 * Fill rebuilds the lines, the style, the selection and the focus from Doc.Measurements whenever
 * the document reports a measurement, cursor, load or trace change. SelectionToDocument sends the
 * selection and the focus to the document. The Filling flag keeps the selection signals raised by
 * Fill's own calls from echoing back to the document. The new and edit operations run the shared
 * dialogs and change the document only through AddMeasurement and EditMeasurement.
 */
#include "measure/ui/MeasurementListView.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMouseEvent>

#include "app/Document.h"
#include "widgets/ui/DialogRunner.h"
#include "widgets/ui/ListPair.h"
#include "measure/ui/MeasurementDialogs.h"

namespace {

QString Latin1(const std::string& Text) {
  return QString::fromLatin1(Text.data(), static_cast<qsizetype>(Text.size()));
}

// A time measurement from one cursor to itself is that cursor's time.
uint8_t TimeKind(const TCursor* From, const TCursor* To) { return From == To ? mkCursorTime : mkTimeInterval; }

// The chosen signals as traces, in the dialog's order.
std::vector<TWaveForm*> ChosenSignals(const TDocument& Doc, const TValueAtForm& Dialog) {
  std::vector<TWaveForm*> traces;
  // Ids whose trace has gone since the dialog was filled are dropped, so the result can be shorter
  // than the choice, or empty.
  for (uint32_t id : Dialog.Signals->Chosen())
    if (TWaveForm* t = Doc.Traces.TraceById(id)) traces.push_back(t);
  return traces;
}

}  // namespace

TMeasurementListView::TMeasurementListView(TDocument& ADoc, TMeasurementDialogs& ADialogs, QWidget* Parent)
    : QTreeWidget(Parent), Doc(ADoc), Dialogs(ADialogs) {
  setFrameShape(QFrame::NoFrame);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setWordWrap(false);
  setTextElideMode(Qt::ElideNone);
  setAllColumnsShowFocus(true);
  // Extended selection lets several measurements be selected at once, and each row's state goes to
  // the document.
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  header()->setStretchLastSection(true);
  header()->setSectionsMovable(false);

  connect(this, &QTreeWidget::itemSelectionChanged, this, &TMeasurementListView::SelectionToDocument);
  // A focus move alone does not emit itemSelectionChanged, so both signals are connected to keep
  // the document's focused index current.
  connect(this, &QTreeWidget::currentItemChanged, this, &TMeasurementListView::SelectionToDocument);
  Listening = Doc.Subscribe([this](uint32_t Changes) {
    // Other change bits are ignored; these are the ones that can alter the lines or their texts.
    if (Changes & (dcMeasurements | dcCursors | dcLoaded | dcTraces)) Fill();
  });
  Fill();
}

void TMeasurementListView::Fill() {
  const TMeasurementList& list = Doc.Measurements;
  // The setSelected and setCurrentIndex calls below emit selection signals; this flag makes
  // SelectionToDocument ignore them.
  Filling = true;
  if (list.ReportStyle) {
    setColumnCount(2);
    setHeaderLabels({"Measurement", "Value"});
    header()->setVisible(true);
  } else {
    setColumnCount(1);
    header()->setVisible(false);
  }
  while (topLevelItemCount() > list.Count()) delete takeTopLevelItem(topLevelItemCount() - 1);
  while (topLevelItemCount() < list.Count()) addTopLevelItem(new QTreeWidgetItem);
  for (int i = 0; i < list.Count(); ++i) {
    const TMeasurementItem& m = list.Items[i];
    QTreeWidgetItem* item = topLevelItem(i);
    item->setText(0, Latin1(m.Caption));
    if (list.ReportStyle) item->setText(1, Latin1(m.ValueColumn));
    item->setSelected(m.Selected);
  }
  // A FocusedIndex out of range, such as -1, gives an invalid index, which clears the current
  // item.
  const QModelIndex focused = list.FocusedIndex >= 0 && list.FocusedIndex < list.Count()
                                  ? indexFromItem(topLevelItem(list.FocusedIndex))
                                  : QModelIndex();
  // NoUpdate moves the current item without touching the selection just copied from the document.
  selectionModel()->setCurrentIndex(focused, QItemSelectionModel::NoUpdate);
  Filling = false;
  viewport()->update();
}

void TMeasurementListView::SelectionToDocument() {
  if (Filling) return;
  std::vector<bool> selected(static_cast<size_t>(topLevelItemCount()));
  // One flag per row, in row order; the current row goes with it, or -1 when there is none.
  for (int i = 0; i < topLevelItemCount(); ++i) selected[i] = topLevelItem(i)->isSelected();
  QTreeWidgetItem* current = currentItem();
  Doc.SetMeasurementSelection(selected, current ? indexOfTopLevelItem(current) : -1);
}

void TMeasurementListView::SetReportStyle(bool Report) { Doc.SetMeasurementStyle(Report); }

void TMeasurementListView::Refresh() { Fill(); }

void TMeasurementListView::NewTimeInterval() {
  TTimeIntervalForm& dialog = Dialogs.TimeInterval;
  dialog.Fill(Doc);
  // A cancelled dialog adds nothing.
  if (!RunDialog(dialog)) return;
  TCursor* from = dialog.From();
  TCursor* to = dialog.To();
  if (!from || !to) return;
  // A time measurement carries no traces.
  Doc.AddMeasurement(from, to, nullptr, TimeKind(from, to));
}

void TMeasurementListView::NewValueAt() {
  TValueAtForm& dialog = Dialogs.ValueAt;
  dialog.Fill(Doc);
  if (!RunDialog(dialog)) return;
  TCursor* cursor = dialog.Cursor();
  const std::vector<TWaveForm*> traces = ChosenSignals(Doc, dialog);
  // A value measurement needs a cursor and at least one signal that still exists.
  if (!cursor || traces.empty()) return;
  Doc.AddMeasurement(cursor, cursor, &traces, dialog.Kind());
}

void TMeasurementListView::EditFocusedMeasurement() {
  TMeasurementList& list = Doc.Measurements;
  // Without a focused measurement there is nothing to edit.
  if (list.FocusedIndex < 0 || list.FocusedIndex >= list.Count()) return;
  TMeasurement* m = list.Items[list.FocusedIndex].Measurement.get();

  if (m->MeasureKind == mkTimeInterval || m->MeasureKind == mkCursorTime) {
    TTimeIntervalForm& dialog = Dialogs.TimeInterval;
    dialog.Fill(Doc);
    // This comes after Fill, which resets the combos; a cursor no longer listed leaves its combo
    // empty, and the edit is then dropped.
    SelectComboCursor(dialog.FromCombo, m->FirstCursor);
    SelectComboCursor(dialog.ToCombo, m->SecondCursor);
    if (!RunDialog(dialog)) return;
    TCursor* from = dialog.From();
    TCursor* to = dialog.To();
    // The edit goes ahead only if m is still in the list once the modal dialog has closed.
    if (!from || !to || list.IndexOf(m) < 0) return;
    Doc.EditMeasurement(m, from, nullptr, TimeKind(from, to), to);
  } else if (m->MeasureKind >= mkValueHex && m->MeasureKind <= mkValueBin) {
    TValueAtForm& dialog = Dialogs.ValueAt;
    dialog.Fill(Doc);
    SelectComboCursor(dialog.CursorCombo, m->FirstCursor);
    // The dialog's base may still show an earlier choice, so it is set to the measurement's own
    // kind.
    dialog.SetKind(m->MeasureKind);
    for (uint32_t id : m->Signals) dialog.Signals->Choose(id);  // signals gone since are skipped
    if (!RunDialog(dialog)) return;
    TCursor* cursor = dialog.Cursor();
    const std::vector<TWaveForm*> traces = ChosenSignals(Doc, dialog);
    if (!cursor || traces.empty() || list.IndexOf(m) < 0) return;
    Doc.EditMeasurement(m, cursor, &traces, dialog.Kind(), cursor);
  }
}

void TMeasurementListView::mouseDoubleClickEvent(QMouseEvent* Event) {
  // The base class runs first, so the click's selection change reaches the document before the
  // focused measurement is read.
  QTreeWidget::mouseDoubleClickEvent(Event);
  if (Event->button() == Qt::LeftButton) EditFocusedMeasurement();
}

void TMeasurementListView::contextMenuEvent(QContextMenuEvent* Event) {
  if (OnPopup) OnPopup(Event->globalPos());
  // The event is accepted even without OnPopup, so it does not pass on to the parent.
  Event->accept();
}
