// The trace list's edit operations: the end of an edit drag, the
// selected-span edits, the trace clipboard, and the application of undo and
// redo blocks. Each user action commits one step of the edit history, so one
// Undo reverts it on every trace it touched.

#include <limits>

#include "base/LittleEndian.h"
#include "base/UndoRedoEx.h"
#include "model/ClipboardService.h"
#include "model/TraceClipboard.h"
#include "model/UndoRecords.h"
#include "model/WaveFormList.h"

namespace {

void Commit(TUndoRedoEx* History) {
  if (History) History->CommitStep();
}

}  // namespace

void TWaveFormList::DragRuns(uint32_t TraceId, const TRunDrag& Drag) {
  TWaveForm* trace = TraceById(TraceId);
  // A bus's runs are its decoder's.
  if (!trace || trace->IsBus()) return;
  trace->DragRuns(Drag);
  EndTime = ComputeEndTime();
  Commit(UndoRedo);
}

void TWaveFormList::SetSelectedLevels(bool Level) {
  for (auto& t : Items) t->SetSelectedLevel(Level);
  EndTime = ComputeEndTime();
  Commit(UndoRedo);
}

void TWaveFormList::DeleteSelectedSpans() {
  for (auto& t : Items) t->DeleteSelectedSpan();
  EndTime = ComputeEndTime();
  Commit(UndoRedo);
}

void TWaveFormList::InvertTrace(int Index) {
  if (Index >= 0 && Index < Count() && !Items[Index]->IsBus()) Items[Index]->Invert();
}

bool TWaveFormList::CopyToClipboard() {
  if (!Clipboard) return false;
  uint64_t sum = 0;
  for (const auto& t : Items) sum += t->ClipboardBlockSize();
  // The header counts bytes in 32 bits.
  if (sum == 0 || sum > std::numeric_limits<uint32_t>::max() - ClipboardHeaderSize) return false;
  std::vector<uint8_t> data(ClipboardHeaderSize + sum);
  uint64_t offset = ClipboardHeaderSize;
  uint32_t blocks = 0;
  for (const auto& t : Items) {
    const uint64_t written = t->WriteClipboardBlock(data.data() + offset);
    if (written == 0) continue;
    offset += written;
    ++blocks;
  }
  PutLE<uint32_t>(data.data(), static_cast<uint32_t>(data.size()));
  PutLE<uint32_t>(data.data() + 4, 0);
  PutLE<uint32_t>(data.data() + 8, blocks);
  PutLE<uint32_t>(data.data() + 12, 0);
  Clipboard->SetData(ClipboardFormat, std::move(data));
  if (OnCopy) OnCopy(this);
  return true;
}

void TWaveFormList::CutToClipboard() {
  CopyToClipboard();
  DeleteSelectedSpans();
}

bool TWaveFormList::PasteFromClipboard(int Index, int64_t Time) {
  if (!Clipboard || Index < 0 || Index >= Count()) return false;
  std::vector<uint8_t> data;
  std::vector<TClipboardBlock> blocks;
  if (!Clipboard->GetData(ClipboardFormat, data) || !SplitClipboardData(data.data(), data.size(), blocks)) return false;
  if (blocks.size() > static_cast<size_t>(Count() - Index)) blocks.resize(Count() - Index);
  // Every block is checked before any trace changes, so a bad block pastes nothing.
  std::vector<int64_t> entries;
  for (size_t b = 0; b < blocks.size(); ++b) {
    const TWaveForm* trace = Items[Index + b].get();
    if (!ReadClipboardEntries(blocks[b].Data, blocks[b].Size, entries) ||
        !PasteFits(*trace->Data, entries, KeyboardMode, Time))
      return false;
  }
  bool pasted = false;
  for (size_t b = 0; b < blocks.size(); ++b) {
    TWaveForm* trace = Items[Index + b].get();
    if (trace->IsBus()) continue;  // its runs are its decoder's
    pasted |= trace->PasteBlock(blocks[b].Data, blocks[b].Size, KeyboardMode, true, Time);
  }
  if (!pasted) return false;
  Commit(UndoRedo);
  EndTime = ComputeEndTime();
  Changed();
  return true;
}

void TWaveFormList::ApplyUndoBlock(const uint8_t* Block, uint32_t Size) {
  if (Size == 0) return;
  ForEachWaveEdit(Block, Size, [this](const TWaveEditRecord& r) {
    if (TWaveForm* trace = TraceById(r.TraceId)) trace->ApplyUndo(r);
  });
  EndTime = ComputeEndTime();
  Changed();
}

void TWaveFormList::ApplyRedoBlock(const uint8_t* Block, uint32_t Size) {
  if (Size == 0) return;
  ForEachWaveEdit(Block, Size, [this](const TWaveEditRecord& r) {
    if (TWaveForm* trace = TraceById(r.TraceId)) trace->ApplyRedo(r);
  });
  EndTime = ComputeEndTime();
  Changed();
}
