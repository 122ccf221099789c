#pragma once
// One trace of a document: a signal (levels of one input channel) or a bus
// (values computed by its decoder from other traces).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Color.h"
#include "model/WaveFormData.h"
#include "model/BusDecoder.h"

class TWaveFormList;

enum TKeyboardMode : uint8_t { emInsert = 0, emOver = 1 };

// What a point of a trace lies on, for the edit drags.
enum TEditHit : uint8_t { ehNone = 0, ehLowStretch = 1, ehHighStretch = 2, ehEdge = 3, ehBus = 4 };

struct TWaveEditRecord;

// Colours are TColor values, 0x00BBGGRR.

class TWaveForm {
public:
  TWaveForm(TWaveFormList* AList, TWaveFormData* AData, uint32_t AId);
  ~TWaveForm();
  TWaveForm(const TWaveForm&) = delete;
  TWaveForm& operator=(const TWaveForm&) = delete;

  int MarginTop = 7;
  int MarginBottom = 7;
  int LowY = 40 - 7 - 1;
  int HighY = 7 - 1;
  TColor BackColor = 0x00FFFFFF;
  int64_t SelStart = 0;
  int64_t SelEnd = 0;
  // Edit drag state (WaveFormEdit.cpp).
  int64_t DragOrigTime = 0;
  int64_t DragTime = 0;
  int DragStartY = 0;
  int DragY = 0;
  bool Dragging = false;
  int32_t HitRun = 0;
  int32_t DragRun = 0;
  uint8_t DragState = ehNone;  // the TEditHit that started the drag
  int TraceHeight = 40;
  int TraceWidth = 100;
  std::function<void(TWaveForm*, int)> OnChange;
  bool Selected = false;
  std::function<void(TWaveForm*, bool)> OnSelect;
  TColor LineColor = 0x00FF0000;
  int Left = 0;
  int Top = 0;
  TWaveFormList* List = nullptr;
  bool Visible = true;
  uint8_t BusDisplay = 0;  // buses: 1 literal, 2 analog
  uint8_t Radix = 0;       // 0 hexadecimal, 1 decimal, 2 binary
  TKeyboardMode EditMode = emOver;
  int32_t HoverRun = 0;
  TWaveFormData* Data = nullptr;  // owned by the list's DataList
  std::unique_ptr<TBusDecoder> Decoder;
  // Stable identity of the trace within its list; undo records refer to it.
  const uint32_t Id;

  bool IsBus() const { return Data->Kind == wkBus; }

  void SetHeight(int H);
  void SetWidth(int W);
  void SetSize(int W, int H);
  void SetSelected(bool B);
  void SetSelection(bool B, int64_t Start, int64_t End);
  void Changed();
  bool ContainsPoint(int X, int Y) const;

  void ResolveSources();
  std::string RunText(int32_t Index) const;
  int64_t HoverTime() const;
  int64_t HoverDuration() const;
  std::string HoverValueText() const;
  static std::string BinaryText(int Digits, uint64_t Value);

  // Decodes the bus again when its store asks for it; every user of a bus's
  // runs (drawing, state list, measurements) calls this first.
  void DecodeIfChanged();

  // Editing (WaveFormEdit.cpp, TraceClipboard.cpp). Primitives change the runs
  // only; the edit operations write their undo and redo records into the
  // list's edit history when Record is set, and the caller commits the step.
  void SetRunEnd(int32_t Index, int64_t T);
  void SetRunCount(int32_t N);
  void MoveRuns(int32_t Src, int32_t N, int32_t Dst);
  void DeleteRuns(int32_t Index, int32_t N);
  void InsertRuns(int32_t Index, bool After, const std::vector<int64_t>& Values);
  void AppendRuns(const std::vector<int64_t>& Values);
  void ShiftRuns(int32_t From, bool Record, int64_t Delta);
  bool FindRun(int32_t& Index, int64_t T) const;

  void SetLevel(bool Level, bool Record, int64_t T1, int64_t T2);
  void DeleteInterval(bool Record, int64_t T1, int64_t T2);
  void DeleteSelectedSpan();
  void SetSelectedLevel(bool Level);
  void Invert();

  // X, Y in view pixels (Y with the vertical scroll offset); the window is
  // Span picoseconds from Start, drawn TraceWidth pixels wide.
  TEditHit TraceHitTest(int X, int Y, int64_t Span, int64_t Start);
  void DragStart(TEditHit Kind);
  void DragMove(int Y, int64_t Time);
  void DragEnd();

  uint64_t ClipboardBlockSize() const;
  uint64_t WriteClipboardBlock(uint8_t* Dest) const;
  // False, changing nothing, when the block is malformed.
  bool PasteBlock(const uint8_t* Block, size_t Size, TKeyboardMode Mode, bool Record, int64_t Time);

  void ApplyUndo(const TWaveEditRecord& Record);
  void ApplyRedo(const TWaveEditRecord& Record);
};
