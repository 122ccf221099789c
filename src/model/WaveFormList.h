#pragma once
// The ordered list of a document's traces, top to bottom. Owns the traces and
// their stores and keeps the selection; the view lays the traces out
// (view/TraceLayout.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/WaveForm.h"
#include "model/WaveFormData.h"

class TBackgroundDecoding;
class TUndoRedoEx;
class TClipboardService;
class TItemsControl;

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TWaveFormList {
public:
  TWaveFormList();
  ~TWaveFormList();
  TWaveFormList(const TWaveFormList&) = delete;
  TWaveFormList& operator=(const TWaveFormList&) = delete;

  TKeyboardMode KeyboardMode = emInsert;
  int CurrentIndex = -1;
  std::function<void(TWaveFormList*, int)> OnChange;
  std::function<void(TWaveForm*, bool)> OnTraceSelect;
  std::function<void(TWaveFormList*)> OnCopy;
  int64_t EndTime = 0;
  // The rate in Hz of the capture or session the samples came from (0: not
  // known); a session is written back at it when every edge lies on its
  // samples, and the decoder library is fed at it.
  uint64_t SampleRate = 0;
  TUndoRedoEx* UndoRedo = nullptr;  // the view's edit history; not owned
  TClipboardService* Clipboard = nullptr;  // not owned; without one nothing is copied or pasted
  std::string ClipboardFormat = "CF_OLM_WaveForm";
  TWaveFormDataList DataList;
  // Set where large buses should decode in the background (a window shows
  // the list); none decodes every bus where it is needed.
  std::unique_ptr<TBackgroundDecoding> Background;

  int Count() const { return static_cast<int>(Items.size()); }
  TWaveForm* operator[](int Index) const { return Items[Index].get(); }
  int IndexOf(const TWaveForm* Trace) const;
  TWaveForm* TraceById(uint32_t Id) const;

  TWaveForm* AddSignal();
  TWaveForm* InsertSignal(int Index);
  // A new trace made a bus; its decoder and look are set by the caller.
  TWaveForm* AddBusTrace();
  void Delete(int Index);
  void Move(int From, int To);
  // The stored height of a trace's row.
  void SetTraceHeight(int Index, int H);
  void SetVisible(int Index, bool B);
  void SetKeyboardMode(TKeyboardMode M);
  void DeselectAll();
  void SelectAll(int64_t Start, int64_t End);
  bool AnySelected() const;
  bool SelectionBounds(int64_t& Start, int64_t& End) const;
  TWaveForm* CurrentTrace() const;
  int64_t ComputeEndTime() const;
  void ResolveAllSources();
  void MarkAllChanged();
  bool HasChannel(int C) const;
  std::string LevelsText(int64_t Time) const;
  void FillCheckList(TItemsControl& Box) const;
  void FillSignalCombo(TItemsControl& Combo) const;
  void FillListBox(TItemsControl& Box, bool SignalsOnly) const;

  // Converts a capture buffer of one of the four device modes into the signal
  // stores. Returns an empty string, or the error text to show.
  std::string LoadCapture(const uint8_t* Buffer, size_t Size, double Rate, int Format);
  // Why LoadCapture would refuse a rate or format before touching any trace; empty when it takes them.
  static std::string CheckCapture(double Rate, int Format);

  // Editing and the trace clipboard (WaveFormListEdit.cpp). Each user action
  // is one step of the edit history.
  // The end of an edit drag of the trace with id TraceId (nothing when it is
  // gone or a bus).
  void DragRuns(uint32_t TraceId, const TRunDrag& Drag);
  void SetSelectedLevels(bool Level);
  void DeleteSelectedSpans();
  void InvertTrace(int Index);
  bool CopyToClipboard();
  void CutToClipboard();
  bool PasteFromClipboard(int Index, int64_t Time);
  void ApplyUndoBlock(const uint8_t* Block, uint32_t Size);
  void ApplyRedoBlock(const uint8_t* Block, uint32_t Size);

  void Changed(int Flag = 1);

private:
  std::unique_ptr<TWaveForm> MakeTrace();
  void Wire(TWaveForm* Trace);

  std::vector<std::unique_ptr<TWaveForm>> Items;
  uint32_t NextId = 1;
};
