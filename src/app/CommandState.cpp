/*
 * Decides which page commands are enabled and which are checked, from a flat snapshot of the page.
 * CommandInputOf builds that snapshot from a document, or from nullptr when there is no page,
 * together with the mode and the sync flag. ComputeCommandState maps the snapshot to two arrays
 * indexed by TCommand. With no page, both arrays stay all false, mode checks included.
 */
#include "app/CommandState.h"

#include "app/Document.h"

TCommandState ComputeCommandState(const TCommandInput& In) {
  TCommandState s;
  // Both arrays are value-initialised to false, so every command is returned disabled and
  // unchecked.
  if (!In.HasPage) return s;  // every page command waits for a page
  auto& e = s.Enabled;
  const bool edit = In.Mode == amEdit;
  // CurrentRow of -1, or any row past TraceCount, means there is no trace for the trace commands
  // to act on.
  const bool current = In.CurrentRow >= 0 && In.CurrentRow < In.TraceCount;

  // These commands need nothing beyond an open page.
  for (TCommand c : {cmSave, cmSaveAs, cmClose, cmCloseAll, cmZoomIn, cmZoomOut, cmFitInWindow, cmRefresh,
                     cmShowHideProtocol, cmAddSignal, cmInsertSignal, cmAddBus, cmGoToBeginning, cmGoToEnd,
                     cmGoToTime, cmSyncToSLView, cmSelectMode, cmEditMode, cmMeasureMode, cmPlaceCursor,
                     cmInsertComment, cmSyncToWFView, cmNewTimeInterval, cmListView, cmReportView,
                     cmMeasurementRefresh, cmExport, cmArrangeColumns, cmStateListCopy, cmStateListSave})
    e[c] = true;

  e[cmUndo] = In.CanUndo;
  e[cmRedo] = In.CanRedo;
  e[cmBack] = In.CanBack;
  e[cmForward] = In.CanForward;
  // Cut, Copy and Delete act on selected spans, and only in edit mode.
  e[cmCut] = e[cmCopy] = e[cmDelete] = edit && In.Selection;
  // Paste needs traces on the clipboard and a caret row to put them at.
  e[cmPaste] = edit && In.ClipboardHasTraces && In.CaretPlaced;
  e[cmZoomSelection] = In.Selection;

  e[cmSignalBusVisibility] = In.TraceCount > 0;
  // Visibility is both enabled and checked per current trace. Its check mark also needs a current
  // row.
  e[cmDeleteSignal] = e[cmSignalProperties] = e[cmSignalBusVisible] = current;
  // Only plain signals can be inverted, not buses.
  e[cmInvertSignal] = current && !In.CurrentIsBus;
  // Exactly one of these two is enabled while there is a current trace.
  e[cmAddToStateList] = current && !In.CurrentInStateList;
  e[cmRemoveFromStateList] = current && In.CurrentInStateList;

  e[cmDeleteCursor] = In.HasCurrentCursor;
  e[cmDeleteComment] = In.HasCurrentComment;
  e[cmProperties] = In.HasCurrentCursor || In.HasCurrentComment;

  e[cmNewValueAt] = In.TraceCount > 0;
  e[cmFind] = In.TraceCount > 0;
  // Repeating a search needs both traces and a remembered query.
  e[cmFindNext] = e[cmFindPrevious] = In.TraceCount > 0 && In.HasLastFind;
  e[cmDeleteMeasurement] = In.MeasurementSelected;
  e[cmMeasurementProperties] = In.MeasurementFocused;

  auto& c = s.Checked;
  c[cmSelectMode] = In.Mode == amSelect;
  c[cmEditMode] = In.Mode == amEdit;
  c[cmMeasureMode] = In.Mode == amMeasure;
  c[cmSignalBusVisible] = current && In.CurrentVisible;
  c[cmSyncToSLView] = In.ViewSynchronized;
  c[cmSyncToWFView] = In.StateListSynchronized;
  // List and report views are checked as exclusive options of one flag.
  c[cmListView] = !In.ReportStyle;
  c[cmReportView] = In.ReportStyle;
  return s;
}

// With Doc null, only Mode is filled in and HasPage stays false, so ComputeCommandState disables
// everything.
TCommandInput CommandInputOf(const TDocument* Doc, TWFEditorMode Mode, bool ViewSynchronized) {
  TCommandInput in;
  in.Mode = Mode;
  if (!Doc) return in;
  in.HasPage = true;
  in.Selection = Doc->Selection;
  in.TraceCount = Doc->Traces.Count();
  in.CurrentRow = Doc->CurrentRow();
  // The current trace's fields stay false when there is no current row.
  if (const TWaveForm* t = Doc->CurrentTrace()) {
    in.CurrentIsBus = t->IsBus();
    in.CurrentVisible = t->Visible;
    in.CurrentInStateList = Doc->InStateList(t);
  }
  in.CanUndo = Doc->EditHistory.CanUndo;
  in.CanRedo = Doc->EditHistory.CanRedo;
  // Back and Forward are the undo and redo of the view history.
  in.CanBack = Doc->ViewHistory.CanUndo;
  in.CanForward = Doc->ViewHistory.CanRedo;
  in.ClipboardHasTraces = Doc->CanPaste();
  in.CaretPlaced = Doc->CaretRow >= 0 && Doc->CaretRow < in.TraceCount;
  in.HasCurrentCursor = Doc->PressedCursor != nullptr;
  in.HasCurrentComment = Doc->PressedComment != nullptr;
  in.ViewSynchronized = ViewSynchronized;
  in.HasLastFind = Doc->LastFind.has_value();
  in.StateListSynchronized = Doc->StateList.Synchronized;
  in.MeasurementCount = Doc->Measurements.Count();
  // True if any one of the measurements is selected.
  for (const auto& item : Doc->Measurements.Items) in.MeasurementSelected |= item.Selected;
  in.MeasurementFocused = Doc->Measurements.FocusedIndex >= 0 && Doc->Measurements.FocusedIndex < in.MeasurementCount;
  in.ReportStyle = Doc->Measurements.ReportStyle;
  return in;
}
