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

// An edit drag of a signal's run, as the runs see it: the end of run Run
// moved from OrigTime to Time (Kind ehEdge), or the level stretch Run
// (ehLowStretch, ehHighStretch) moved to the other level (LevelChanged).
struct TRunDrag {
  TEditHit Kind = ehNone;
  int32_t Run = 0;
  int64_t OrigTime = 0;
  int64_t Time = 0;
  bool LevelChanged = false;
};

// Colours are TColor values, 0x00BBGGRR.

class TWaveForm {
public:
  TWaveForm(TWaveFormList* AList, TWaveFormData* AData, uint32_t AId);
  ~TWaveForm();
  TWaveForm(const TWaveForm&) = delete;
  TWaveForm& operator=(const TWaveForm&) = delete;

  TColor BackColor = 0x00FFFFFF;
  int64_t SelStart = 0;
  int64_t SelEnd = 0;
  // The height of the trace's row, as the file stores it; the view lays its
  // rows out from it.
  int Height = 40;
  std::function<void(TWaveForm*, int)> OnChange;
  bool Selected = false;
  std::function<void(TWaveForm*, bool)> OnSelect;
  TColor LineColor = 0x00FF0000;
  TWaveFormList* List = nullptr;
  bool Visible = true;
  uint8_t BusDisplay = 0;  // buses: 1 literal, 2 analog
  uint8_t Radix = 0;       // 0 hexadecimal, 1 decimal, 2 binary
  TKeyboardMode EditMode = emOver;
  TWaveFormData* Data = nullptr;  // owned by the list's DataList
  std::unique_ptr<TBusDecoder> Decoder;
  // Stable identity of the trace within its list; undo records refer to it.
  const uint32_t Id;

  bool IsBus() const { return Data->Kind == wkBus; }

  void SetSelected(bool B);
  void SetSelection(bool B, int64_t Start, int64_t End);
  void Changed();

  // Turns the source positions read from a file into traces; the bus then
  // asks to be decoded.
  void ResolveSources();
  std::string RunText(int32_t Index) const;
  // The longest form of the run's text that Fits (see TBusDecoder::ItemTextWithin).
  std::string RunTextWithin(int32_t Index, const std::function<bool(const std::string&)>& Fits) const;
  // The end of run Run, its length and its value as the hover hints show
  // them; 0 or empty for a run that does not exist.
  int64_t RunEndTime(int32_t Run) const;
  int64_t RunDuration(int32_t Run) const;
  std::string RunValueText(int32_t Run) const;
  static std::string BinaryText(int Digits, uint64_t Value);

  // Decodes the bus again when its store asks for it; every user of a bus's
  // runs (state list, measurements, export) calls this first. A bus decoding
  // in the background is waited for.
  void DecodeIfChanged();
  // As DecodeIfChanged for a view of From..To: a large bus decodes in the
  // background (model/BackgroundDecoding.h) and meanwhile gets runs for the
  // stretch shown. False when its runs are not good there yet.
  bool DecodeForView(int64_t From, int64_t To);
  // While a bus decodes in the background: the stretch its runs are good for.
  int64_t StretchFrom = 0;
  int64_t StretchTo = -1;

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

  // What the end of an edit drag does to the runs, with its undo and redo
  // records (the caller commits the step).
  void DragRuns(const TRunDrag& Drag);

  uint64_t ClipboardBlockSize() const;
  uint64_t WriteClipboardBlock(uint8_t* Dest) const;
  // False, changing nothing, when the block is malformed.
  bool PasteBlock(const uint8_t* Block, size_t Size, TKeyboardMode Mode, bool Record, int64_t Time);

  void ApplyUndo(const TWaveEditRecord& Record);
  void ApplyRedo(const TWaveEditRecord& Record);
};
