// The enable and check rules of the page commands, as (state, command) cases
// where the answers differ.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/CommandState.h"

namespace {

// This is the baseline every table case starts from: an open page with three traces (rows 0 to 2).
// Each case changes only the fields it names.
TCommandInput Page() {
  TCommandInput in;
  in.HasPage = true;
  in.TraceCount = 3;
  return in;
}

// Commands named in neither list are left unchecked by a case.
struct TCase {
  const char* Name;
  std::function<void(TCommandInput&)> Set;
  std::vector<TCommand> Enabled;   // must be enabled
  std::vector<TCommand> Disabled;  // must be disabled
};

}  // namespace

TEST(CommandState, NoPageEnablesNothing) {
  TCommandInput in;
  // Undo, back, selection, clipboard and edit mode are all set, to show that without a page none
  // of them enables anything.
  in.CanUndo = in.CanBack = in.Selection = in.ClipboardHasTraces = true;
  in.Mode = amEdit;
  const TCommandState s = ComputeCommandState(in);
  // The loop checks every command from 0 to cmCount - 1.
  for (int c = 0; c < cmCount; ++c) EXPECT_FALSE(s.Enabled[c]) << "command " << c;
}

TEST(CommandState, RulesTable) {
  const std::vector<TCase> cases = {
      {"plain page", [](TCommandInput&) {},
       {cmSave, cmSaveAs, cmClose, cmZoomIn, cmFitInWindow, cmAddSignal, cmInsertSignal, cmGoToEnd, cmSelectMode},
       {cmUndo, cmRedo, cmBack, cmForward, cmCut, cmCopy, cmPaste, cmDelete, cmZoomSelection, cmDeleteSignal,
        cmInvertSignal, cmAddToStateList, cmDeleteCursor, cmDeleteComment, cmProperties, cmDeleteMeasurement,
        cmMeasurementProperties}},
      {"histories", [](TCommandInput& I) { I.CanUndo = I.CanForward = true; },
       {cmUndo, cmForward}, {cmRedo, cmBack}},
      {"selection outside edit mode", [](TCommandInput& I) { I.Selection = true; },
       {cmZoomSelection}, {cmCut, cmCopy, cmDelete}},
      {"selection in edit mode", [](TCommandInput& I) { I.Selection = true; I.Mode = amEdit; },
       {cmCut, cmCopy, cmDelete}, {cmPaste}},
      {"clipboard without caret", [](TCommandInput& I) { I.Mode = amEdit; I.ClipboardHasTraces = true; },
       {}, {cmPaste}},
      {"clipboard and caret in edit mode",
       [](TCommandInput& I) { I.Mode = amEdit; I.ClipboardHasTraces = I.CaretPlaced = true; }, {cmPaste}, {}},
      {"clipboard and caret in select mode", [](TCommandInput& I) { I.ClipboardHasTraces = I.CaretPlaced = true; },
       {}, {cmPaste}},
      {"current signal", [](TCommandInput& I) { I.CurrentRow = 1; },
       {cmDeleteSignal, cmInvertSignal, cmAddToStateList, cmSignalBusVisible, cmSignalProperties},
       {cmRemoveFromStateList}},
      {"current bus listed", [](TCommandInput& I) { I.CurrentRow = 2; I.CurrentIsBus = I.CurrentInStateList = true; },
       {cmDeleteSignal, cmRemoveFromStateList}, {cmInvertSignal, cmAddToStateList}},
      {"stale current row", [](TCommandInput& I) { I.CurrentRow = 3; }, {}, {cmDeleteSignal, cmSignalBusVisible}},
      // The state list's group needs a page only: Arrange Columns is how the
      // first column is added.
      {"no traces", [](TCommandInput& I) { I.TraceCount = 0; },
       {cmAddSignal, cmArrangeColumns, cmStateListCopy, cmStateListSave}, {cmSignalBusVisibility, cmNewValueAt}},
      {"no search yet", [](TCommandInput&) {}, {cmFind}, {cmFindNext, cmFindPrevious}},
      {"a search to repeat", [](TCommandInput& I) { I.HasLastFind = true; }, {cmFind, cmFindNext, cmFindPrevious}, {}},
      {"nothing to search", [](TCommandInput& I) { I.TraceCount = 0; I.HasLastFind = true; }, {},
       {cmFind, cmFindNext, cmFindPrevious}},
      {"cursor and comment", [](TCommandInput& I) { I.HasCurrentCursor = I.HasCurrentComment = true; },
       {cmDeleteCursor, cmDeleteComment, cmProperties}, {}},
      {"measurements", [](TCommandInput& I) { I.MeasurementCount = 2; I.MeasurementSelected = I.MeasurementFocused = true; },
       {cmDeleteMeasurement, cmMeasurementProperties}, {}},
  };
  for (const TCase& c : cases) {
    // A fresh input for each case keeps one case's settings from leaking into the next.
    TCommandInput in = Page();
    c.Set(in);
    const TCommandState s = ComputeCommandState(in);
    // A failure message names the case and the command's number, so a broken rule can be traced to
    // its row in the table.
    for (TCommand cmd : c.Enabled) EXPECT_TRUE(s.Enabled[cmd]) << c.Name << ": command " << int(cmd);
    for (TCommand cmd : c.Disabled) EXPECT_FALSE(s.Enabled[cmd]) << c.Name << ": command " << int(cmd);
  }
}

TEST(CommandState, Checks) {
  // Edit mode, a visible current row 0, a synchronized state list and report style: each setting
  // should tick one item of its group and leave the other unticked.
  TCommandInput in = Page();
  in.Mode = amEdit;
  in.CurrentRow = 0;
  in.CurrentVisible = true;
  // By the expectations below, a synchronized state list ticks the waveform-view sync item and not
  // the state-list one.
  in.StateListSynchronized = true;
  in.ReportStyle = true;
  TCommandState s = ComputeCommandState(in);
  EXPECT_TRUE(s.Checked[cmEditMode]);
  EXPECT_FALSE(s.Checked[cmSelectMode]);
  EXPECT_TRUE(s.Checked[cmSignalBusVisible]);
  EXPECT_FALSE(s.Checked[cmSyncToSLView]);
  EXPECT_TRUE(s.Checked[cmSyncToWFView]);
  EXPECT_TRUE(s.Checked[cmReportView]);
  EXPECT_FALSE(s.Checked[cmListView]);

  // The Visible tick follows the current row's trace.
  in.CurrentVisible = false;
  // Only CurrentVisible differs from the first computation, so any change in the ticks comes from
  // that field.
  s = ComputeCommandState(in);
  EXPECT_FALSE(s.Checked[cmSignalBusVisible]);
}
