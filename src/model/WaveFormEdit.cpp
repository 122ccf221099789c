// Editing of a trace's runs: the primitives, the level and delete operations,
// inversion, what an edit drag does, and the application of undo and redo
// records.

#include <algorithm>
#include <cstring>

#include "base/LittleEndian.h"
#include "base/UndoRedoEx.h"
#include "model/EditRecords.h"
#include "model/TraceClipboard.h"
#include "model/UndoRecords.h"
#include "model/WaveForm.h"
#include "model/WaveFormList.h"

namespace {

void Write(TWaveForm& Trace, bool Undo, TEditOperation Operation, uint32_t P1, uint32_t P2, int64_t T1, int64_t T2,
           const int64_t* Runs, size_t Count) {
  std::vector<uint8_t> bytes;
  AppendWaveEdit(bytes, Trace.Id, Operation, P1, P2, T1, T2, Runs, static_cast<uint32_t>(Count));
  if (Undo)
    Trace.List->UndoRedo->AddUndoData(bytes);
  else
    Trace.List->UndoRedo->AddRedoData(bytes);
}

// Marks every record of one trace in a history block as skipped. The block may
// hold view positions too; anything unknown ends the walk.
void SkipRecordsOf(uint8_t* Data, uint32_t Size, uint32_t TraceId) {
  uint32_t offset = 0;
  while (offset < Size) {
    uint8_t* p = Data + offset;
    if (p[0] == hkViewPosition) {
      if (Size - offset < ViewPositionSize) return;
      offset += ViewPositionSize;
      continue;
    }
    if (p[0] != hkWaveEdit || Size - offset < WaveEditFixedSize) return;
    const uint32_t size = GetLE<uint32_t>(p + 2);
    if (size < WaveEditFixedSize || size > Size - offset) return;
    if (GetLE<uint32_t>(p + 6) == TraceId) p[1] = 1;  // the skip flag
    offset += size;
  }
}

int64_t ClampTime(int64_t T) { return std::max<int64_t>(T, 0); }

}  // namespace

bool Recording(const TWaveForm& Trace, bool Record) { return Record && Trace.List && Trace.List->UndoRedo; }

void WriteUndo(TWaveForm& Trace, TEditOperation Operation, uint32_t P1, uint32_t P2, int64_t T1, int64_t T2,
               const int64_t* Runs, size_t Count) {
  Write(Trace, true, Operation, P1, P2, T1, T2, Runs, Count);
}

void WriteRedo(TWaveForm& Trace, TEditOperation Operation, uint32_t P1, uint32_t P2, int64_t T1, int64_t T2,
               const int64_t* Runs, size_t Count) {
  Write(Trace, false, Operation, P1, P2, T1, T2, Runs, Count);
}

// ---- primitives ----------------------------------------------------------

void TWaveForm::SetRunEnd(int32_t Index, int64_t T) {
  if (Index >= 0 && Index < Data->RunCount()) Data->RunEnds.Mutable()[Index] = T;
}

void TWaveForm::SetRunCount(int32_t N) {
  if (N >= 0) Data->RunEnds.resize(N);
}

void TWaveForm::MoveRuns(int32_t Src, int32_t N, int32_t Dst) {
  auto& r = Data->RunEnds.Mutable();
  if (N <= 0 || Src < 0 || Dst < 0 || int64_t{Src} + N > Data->RunCount()) return;
  if (int64_t{Dst} + N > Data->RunCount()) r.resize(static_cast<size_t>(Dst) + N);
  std::memmove(r.data() + Dst, r.data() + Src, sizeof(int64_t) * N);
}

void TWaveForm::DeleteRuns(int32_t Index, int32_t N) {
  auto& r = Data->RunEnds.Mutable();
  if (Index < 0 || N <= 0 || Index >= Data->RunCount()) return;
  N = std::min(N, Data->RunCount() - Index);
  r.erase(r.begin() + Index, r.begin() + Index + N);
}

void TWaveForm::InsertRuns(int32_t Index, bool After, const std::vector<int64_t>& Values) {
  auto& r = Data->RunEnds.Mutable();
  int64_t at = r.empty() ? 0 : int64_t{Index} + (After ? 1 : 0);
  at = std::clamp<int64_t>(at, 0, Data->RunCount());
  r.insert(r.begin() + at, Values.begin(), Values.end());
}

void TWaveForm::AppendRuns(const std::vector<int64_t>& Values) {
  auto& r = Data->RunEnds.Mutable();
  r.insert(r.end(), Values.begin(), Values.end());
}

void TWaveForm::ShiftRuns(int32_t From, bool Record, int64_t Delta) {
  From = std::max(From, 0);
  if (Recording(*this, Record)) {
    WriteUndo(*this, eoShift, From, 0, Delta);
    WriteRedo(*this, eoShift, From, 0, Delta);
  }
  auto& r = Data->RunEnds.Mutable();
  for (size_t k = From; k < r.size(); ++k) r[k] += Delta;
}

bool TWaveForm::FindRun(int32_t& Index, int64_t T) const {
  Index = Data->FindRun(Index, T);
  return Index < Data->RunCount();
}

// ---- edit operations -----------------------------------------------------

// The instants strictly between lo and hi take Level; lo keeps its state; hi
// takes Level when lo already had it (so a dragged edge lands on hi). Past the
// end of the data the runs are extended up to hi.
void TWaveForm::SetLevel(bool Level, bool Record, int64_t T1, int64_t T2) {
  auto& r = Data->RunEnds.Mutable();
  // Times before the capture start have no samples; an edit starting there
  // starts at 0.
  const int64_t lo = ClampTime(std::min(T1, T2));
  const int64_t hi = ClampTime(std::max(T1, T2));
  const int level = Level ? 1 : 0;
  const int32_t n = Data->RunCount();
  const int32_t i = Data->FindRun(0, lo);
  const int32_t j = i < n ? Data->FindRun(i, hi) : n;
  // An empty span inside a stretch of the other level sets nothing; the split
  // below would end the new stretch before it starts.
  if (j < n && i % 2 != level && j % 2 != level && lo == hi) return;
  const bool rec = Recording(*this, Record);
  if (rec) WriteRedo(*this, eoLevel, level, 0, lo, hi);

  if (i == n) {  // lo lies after the data
    if (rec) WriteUndo(*this, eoCount, n);
    if (n % 2 == level) {
      if (n > 0) {
        if (rec) WriteUndo(*this, eoWrite, n - 1, 0, 0, 0, &r[n - 1], 1);
        r[n - 1] = lo;
      }
      r.push_back(hi);
    } else if (n > 0) {
      if (rec) WriteUndo(*this, eoWrite, n - 1, 0, 0, 0, &r[n - 1], 1);
      r[n - 1] = hi;
    } else {
      r.push_back(lo);
      r.push_back(hi);
    }
    return;
  }

  const int li = i % 2;
  const int lj = j % 2;
  if (j < n && li == level && lj == level) {
    // Run j already has the level and takes over the span.
    if (rec) {
      WriteUndo(*this, eoInsert, i, 0, 0, 0, &r[i], j - i);
      WriteUndo(*this, eoCount, n);
    }
    r.erase(r.begin() + i, r.begin() + j);
  } else if (j < n && li != level && lj != level) {
    // Split: the old level ends at lo, the new one covers up to hi - 1.
    if (rec) {
      WriteUndo(*this, eoRemove, i, 2);
      WriteUndo(*this, eoInsert, i, 0, 0, 0, &r[i], j - i);
      WriteUndo(*this, eoCount, n);
    }
    // One move of the tail, not an erase and an insert.
    if (j - i >= 2) {
      r[i] = lo;
      r[i + 1] = hi - 1;
      r.erase(r.begin() + i + 2, r.begin() + j);
    } else {
      const int64_t ends[2] = {lo, hi - 1};
      std::copy(ends, ends + (j - i), r.begin() + i);
      r.insert(r.begin() + j, ends + (j - i), ends + 2);
    }
  } else if (j < n) {
    // One end lies in a run of the level: that run grows over the span.
    if (rec) {
      WriteUndo(*this, eoInsert, i, 0, 0, 0, &r[i], j - 1 - i);
      WriteUndo(*this, eoWrite, i, 0, 0, 0, &r[i], 1);
      WriteUndo(*this, eoCount, n);
      WriteUndo(*this, eoWrite, j - 1, 0, 0, 0, &r[j - 1], 1);
    }
    r[i] = li == level ? hi : lo;
    r.erase(r.begin() + i + 1, r.begin() + j);
  } else {  // hi lies after the data
    if (rec) {
      WriteUndo(*this, eoWrite, i, 0, 0, 0, &r[i], n - i);
      WriteUndo(*this, eoCount, n);
    }
    if (li != level) {
      r.resize(i + 1);
      r[i] = lo;
      r.push_back(hi);
    } else {
      r.resize(i + 1);
      r[i] = hi;
    }
  }
}

void TWaveForm::DeleteInterval(bool Record, int64_t T1, int64_t T2) {
  auto& r = Data->RunEnds.Mutable();
  const int64_t lo = ClampTime(std::min(T1, T2));
  const int64_t hi = ClampTime(std::max(T1, T2));
  const int32_t n = Data->RunCount();
  const int32_t i = Data->FindRun(0, lo);
  if (i == n) return;
  const bool rec = Recording(*this, Record);
  if (rec) WriteRedo(*this, eoDelete, 0, 0, lo, hi);
  const int32_t j = Data->FindRun(i, hi);
  const int64_t length = hi - lo;

  if (j == n) {  // the span reaches past the data: cut it off at lo
    if (rec) WriteUndo(*this, eoTruncate, i, n, 0, 0, &r[i], n - i);
    r.resize(i + 1);
    r[i] = lo;
    return;
  }
  // Different levels: run i ends at lo and the runs between go. Same level:
  // runs i .. j - 1 go and run j continues run i's level.
  int32_t keep = i;
  if (i % 2 != j % 2) {
    if (rec) WriteUndo(*this, eoDeleteJoin, i + 1, j - i - 1, length, r[i], &r[i + 1], j - i - 1);
    r[i] = lo;
    keep = i + 1;
  } else if (rec) {
    WriteUndo(*this, eoDelete, i, j - i, length, 0, &r[i], j - i);
  }
  // Runs j .. end move down to keep and left by the length, in one pass.
  const size_t count = r.size();
  for (size_t from = j, to = keep; from < count; ++from, ++to) r[to] = r[from] - length;
  r.resize(count - (j - keep));
}

void TWaveForm::DeleteSelectedSpan() {
  // A bus's runs belong to its decoder; its next decode would undo the edit
  // behind the history's back.
  if (!Selected || IsBus()) return;
  DeleteInterval(true, SelEnd, SelStart);
  Changed();
}

void TWaveForm::SetSelectedLevel(bool Level) {
  if (!Selected || IsBus()) return;
  SetLevel(Level, true, SelEnd, SelStart);
  Changed();
}

void TWaveForm::Invert() {
  auto& r = Data->RunEnds.Mutable();
  if (r.empty()) return;
  // A leading empty low run is added, or the one there removed, so every run
  // changes parity. A single run ending at 0 keeps its end: the store becomes
  // an empty low run and a high run, not empty.
  if (r[0] > 0 || r.size() == 1)
    r.insert(r.begin(), std::min<int64_t>(r[0], 0));
  else
    r.erase(r.begin());
  // Inversion writes no records and cannot be undone; the older records of
  // this trace describe runs that no longer exist, so they are skipped from now on.
  if (List && List->UndoRedo)
    for (auto& step : List->UndoRedo->Records) {
      SkipRecordsOf(step.UndoData.data(), step.UndoSize, Id);
      SkipRecordsOf(step.RedoData.data(), step.RedoSize, Id);
    }
  Changed();
}

// ---- edit drags ------------------------------------------------------------

void TWaveForm::DragRuns(const TRunDrag& Drag) {
  auto& r = Data->RunEnds.Mutable();
  const int32_t k = Drag.Run;
  const int32_t n = Data->RunCount();
  const bool rec = Recording(*this, true);
  if (k < 0 || k >= n) {
    Changed();
    return;
  }
  if (Drag.Kind == ehEdge) {
    if (EditMode == emOver) {
      if (Drag.Time < Drag.OrigTime)
        SetLevel((k + 1) % 2 == 1, true, Drag.Time, Drag.OrigTime + 1);
      else
        SetLevel(k % 2 == 1, true, Drag.OrigTime, Drag.Time);
    } else if (Drag.Time < Drag.OrigTime) {
      DeleteInterval(true, Drag.Time, Drag.OrigTime + 1);
    } else {
      ShiftRuns(k, true, Drag.Time - Drag.OrigTime);
    }
  } else if ((Drag.Kind == ehLowStretch || Drag.Kind == ehHighStretch) && Drag.LevelChanged) {
    if (k == 0) {
      // The first low stretch goes high: it shrinks to an empty run at time 0.
      if (n == 1) {
        const int64_t ends[2] = {0, r[0]};
        if (rec) {
          WriteUndo(*this, eoCount, 1);
          WriteUndo(*this, eoWrite, 0, 0, 0, 0, &r[0], 1);
          // Both ends, not only the count: the second end did not exist before.
          WriteRedo(*this, eoWrite, 0, 0, 0, 0, ends, 2);
        }
        r.assign(ends, ends + 2);
      } else {
        if (rec) WriteUndo(*this, eoWrite, 0, 0, 0, 0, &r[0], 1);
        r[0] = 0;
        if (rec) WriteRedo(*this, eoWrite, 0, 0, 0, 0, &r[0], 1);
      }
    } else if (k == n - 1) {
      // The last stretch joins the run before it.
      if (rec) {
        WriteUndo(*this, eoInsert, k - 1, 0, 0, 0, &r[k - 1], 2);
        WriteUndo(*this, eoCount, n);
      }
      r[k - 1] = r[k];
      r.pop_back();
      if (rec) {
        WriteRedo(*this, eoWrite, k - 1, 0, 0, 0, &r[k - 1], 1);
        WriteRedo(*this, eoCount, n - 1);
      }
    } else {
      // Runs k - 1, k and k + 1 become one.
      if (rec) {
        WriteRedo(*this, eoRemove, k - 1, 2);
        WriteUndo(*this, eoInsert, k - 1, 0, 0, 0, &r[k - 1], 2);
        WriteUndo(*this, eoCount, n);
      }
      r.erase(r.begin() + k - 1, r.begin() + k + 1);
    }
  }
  Changed();
}

// ---- undo and redo -------------------------------------------------------

namespace {

// Records come from this program, but a store can change behind the history
// (a capture replaces the runs): every index is checked, so a stale record
// never reads or writes outside the store.
void ReinsertRuns(TRunEnds::Vector& r, const TWaveEditRecord& Rec, uint32_t Count) {
  Count = std::min(Count, Rec.RunCount);
  for (size_t k = Rec.P1; k < r.size(); ++k) r[k] += Rec.T1;
  std::vector<int64_t> saved(Count);
  for (uint32_t k = 0; k < Count; ++k) saved[k] = Rec.Run(k);
  r.insert(r.begin() + Rec.P1, saved.begin(), saved.end());
}

// Writes the saved ends from P1 on, extending the store where they reach past it.
void WriteSaved(TRunEnds::Vector& r, const TWaveEditRecord& Rec) {
  if (Rec.P1 > r.size()) return;
  if (Rec.P1 + uint64_t{Rec.RunCount} > r.size()) r.resize(Rec.P1 + size_t{Rec.RunCount});
  for (uint32_t k = 0; k < Rec.RunCount; ++k) r[Rec.P1 + k] = Rec.Run(k);
}

void Shift(TRunEnds::Vector& r, uint32_t From, int64_t Delta) {
  for (size_t k = From; k < r.size(); ++k) r[k] += Delta;
}

// RunCount := N; only ever shrinks the store (a count never has to grow
// without the ends that fill it).
void Truncate(TRunEnds::Vector& r, uint32_t N) {
  if (N <= r.size()) r.resize(N);
}

}  // namespace

void TWaveForm::ApplyUndo(const TWaveEditRecord& Rec) {
  auto& r = Data->RunEnds.Mutable();
  switch (Rec.Operation) {
    case eoDelete:
      if (Rec.P1 <= r.size()) ReinsertRuns(r, Rec, Rec.P2);
      break;
    case eoDeleteJoin:
      if (Rec.P1 >= 1 && Rec.P1 <= r.size()) {
        ReinsertRuns(r, Rec, Rec.P2);
        r[Rec.P1 - 1] = Rec.T2;
      }
      break;
    case eoTruncate:
      if (Rec.P1 <= r.size() && uint64_t{Rec.P1} + Rec.RunCount == Rec.P2) {
        r.resize(Rec.P2);
        WriteSaved(r, Rec);
      }
      break;
    case eoShift:
      Shift(r, Rec.P1, -Rec.T1);
      break;
    case eoWrite:
      WriteSaved(r, Rec);
      break;
    case eoCount:
      Truncate(r, Rec.P1);
      break;
    case eoLevel:
      if (Rec.P1 <= r.size()) {
        r.resize(Rec.P1);
        if (!r.empty() && Rec.RunCount > 0) r.back() = Rec.Run(0);
      }
      break;
    case eoInsert:
      if (Rec.P1 <= r.size()) {
        TWaveEditRecord plain = Rec;
        plain.T1 = 0;  // nothing to shift: only the saved ends go back
        ReinsertRuns(r, plain, Rec.RunCount);
      }
      break;
    case eoRemove:
      DeleteRuns(static_cast<int32_t>(std::min<uint32_t>(Rec.P1, INT32_MAX)),
                 static_cast<int32_t>(std::min<uint32_t>(Rec.P2, INT32_MAX)));
      break;
    default:
      break;
  }
}

void TWaveForm::ApplyRedo(const TWaveEditRecord& Rec) {
  auto& r = Data->RunEnds.Mutable();
  switch (Rec.Operation) {
    case eoDelete:
      DeleteInterval(false, Rec.T1, Rec.T2);
      break;
    case eoShift:
      Shift(r, Rec.P1, Rec.T1);
      break;
    case eoWrite:
      WriteSaved(r, Rec);
      break;
    case eoPaste:
      PasteBlock(Rec.RunData, 8 * size_t{Rec.RunCount}, Rec.P1 == emInsert ? emInsert : emOver, false, Rec.T1);
      break;
    case eoCount:
      Truncate(r, Rec.P1);
      break;
    case eoLevel:
      SetLevel(Rec.P1 == 1, false, Rec.T1, Rec.T2);
      break;
    case eoRemove:
      DeleteRuns(static_cast<int32_t>(std::min<uint32_t>(Rec.P1, INT32_MAX)),
                 static_cast<int32_t>(std::min<uint32_t>(Rec.P2, INT32_MAX)));
      break;
    default:
      break;
  }
}

bool TWaveForm::PasteBlock(const uint8_t* Block, size_t Size, TKeyboardMode Mode, bool Record, int64_t Time) {
  Time = std::max<int64_t>(Time, 0);
  std::vector<int64_t> entries;
  if (!ReadClipboardEntries(Block, Size, entries) || !PasteFits(*Data, entries, Mode, Time)) return false;
  auto& r = Data->RunEnds.Mutable();
  const int64_t length = entries.back();
  const int64_t last = Time + length;
  const bool rec = Recording(*this, Record);
  if (rec) {
    const uint32_t words = GetLE<uint32_t>(Block) / 8;
    std::vector<int64_t> saved(words);
    for (uint32_t k = 0; k < words; ++k) saved[k] = GetLE<int64_t>(Block + 8 * k);
    WriteRedo(*this, eoPaste, Mode, 0, Time, 0, saved.data(), saved.size());
  }

  const int32_t n = Data->RunCount();
  const int32_t i = Data->FindRun(0, Time);
  // What the paste rewrites: from run i (from the last run when the paste lies
  // after the data, whose end then moves) up to the first run that ends after
  // the pasted span; everything after that only moves, in insert mode.
  const int32_t midStart = i == n && n > 0 ? n - 1 : i;
  const int32_t tailStart = Data->FindRun(i, Mode == emInsert ? Time + 1 : last + 1);
  std::vector<int64_t> oldMiddle;
  if (rec) oldMiddle.assign(r.begin() + midStart, r.begin() + tailStart);

  if (Mode == emInsert)
    for (size_t k = i; k < r.size(); ++k) r[k] += length;
  SetLevel(false, false, Time, last + 1);
  int32_t j = Data->FindRun(0, last);
  if (j >= Data->RunCount()) j = Data->RunCount() - 1;
  // An even number of ends keeps the level of every later run; with an odd
  // number the last pasted low run joins the low stretch it lands in.
  const size_t m = entries.size() - entries.size() % 2;
  std::vector<int64_t> ends(m);
  for (size_t k = 0; k < m; ++k) ends[k] = Time + entries[k];
  r.insert(r.begin() + j, ends.begin(), ends.end());

  if (rec) {
    const int32_t newTail = tailStart + (Data->RunCount() - n);
    if (Mode == emInsert && length != 0 && tailStart < n) WriteUndo(*this, eoShift, newTail, 0, length);
    WriteUndo(*this, eoRemove, midStart, newTail - midStart);
    WriteUndo(*this, eoInsert, midStart, 0, 0, 0, oldMiddle.data(), oldMiddle.size());
  }
  SetSelection(true, Time, last);
  return true;
}
