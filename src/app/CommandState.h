#pragma once
// Which of the main window's page commands are enabled and checked, as one
// function of the current page's state. The main window applies the answer in
// one place after every change it hears of; no command is enabled that would
// do nothing.

#include <array>
#include <cstdint>

#include "view/EditorMode.h"

class TDocument;

enum TCommand : uint8_t {
  cmSave, cmSaveAs, cmClose, cmCloseAll,
  cmUndo, cmRedo, cmCut, cmCopy, cmPaste, cmDelete,
  cmZoomIn, cmZoomOut, cmZoomSelection, cmFitInWindow, cmBack, cmForward, cmRefresh,
  cmSignalBusVisibility, cmShowHideProtocol,
  cmAddSignal, cmInsertSignal, cmAddBus, cmDeleteSignal, cmInvertSignal,
  cmAddToStateList, cmRemoveFromStateList, cmSignalProperties, cmSignalBusVisible,
  cmGoToBeginning, cmGoToEnd, cmGoToTime, cmSyncToSLView,
  cmSelectMode, cmEditMode, cmMeasureMode,
  cmPlaceCursor, cmDeleteCursor, cmProperties, cmInsertComment, cmDeleteComment,
  cmArrangeColumns, cmSyncToWFView, cmStateListCopy, cmStateListSave,
  cmNewTimeInterval, cmNewValueAt, cmDeleteMeasurement, cmListView, cmReportView,
  cmMeasurementRefresh, cmMeasurementProperties,
  cmExport,
  cmFind, cmFindNext, cmFindPrevious,
  cmCount
};

// What the commands depend on.
struct TCommandInput {
  bool HasPage = false;
  TWFEditorMode Mode = amSelect;
  bool Selection = false;      // some trace holds a selected span
  int TraceCount = 0;
  int CurrentRow = -1;         // the row the trace commands act on
  bool CurrentIsBus = false;
  bool CurrentVisible = false;
  bool CurrentInStateList = false;
  bool CanUndo = false, CanRedo = false, CanBack = false, CanForward = false;
  bool ClipboardHasTraces = false;
  bool CaretPlaced = false;    // a paste has a row and a time to go to
  bool HasCurrentCursor = false;
  bool HasCurrentComment = false;
  bool ViewSynchronized = false;
  bool StateListSynchronized = false;
  int MeasurementCount = 0;
  bool MeasurementSelected = false;
  bool MeasurementFocused = false;
  bool ReportStyle = false;
  bool HasLastFind = false;    // Find Next and Find Previous repeat it
};

struct TCommandState {
  std::array<bool, cmCount> Enabled{};
  std::array<bool, cmCount> Checked{};
};

TCommandState ComputeCommandState(const TCommandInput& In);

// The input from a page's document (nullptr: no page), the program-wide mode
// and the page's own synchronisation flag.
TCommandInput CommandInputOf(const TDocument* Doc, TWFEditorMode Mode, bool ViewSynchronized);
