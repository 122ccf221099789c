#pragma once
// A trace list wired to an edit history and an in-memory clipboard, laid out
// as the view's rows for the hit tests and drags, and the per-picosecond
// level model that the run edits are checked against.

#include <algorithm>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "base/UndoRedoEx.h"
#include "model/ClipboardService.h"
#include "model/WaveFormList.h"
#include "view/TraceLayout.h"

using TRuns = std::vector<int64_t>;

class TMemoryClipboard : public TClipboardService {
public:
  std::map<std::string, std::vector<uint8_t>> Formats;

  void SetData(const std::string& Format, std::vector<uint8_t> Data) override {
    Formats.clear();
    Formats[Format] = std::move(Data);
  }
  bool HasFormat(const std::string& Format) const override { return Formats.count(Format) != 0; }
  bool GetData(const std::string& Format, std::vector<uint8_t>& Data) const override {
    auto it = Formats.find(Format);
    if (it == Formats.end()) return false;
    Data = it->second;
    return true;
  }
};

struct TEditFixture {
  TWaveFormList List;
  TTraceLayout Layout{List};
  TUndoRedoEx History{100, nullptr};
  TMemoryClipboard Clipboard;

  TEditFixture() {
    List.UndoRedo = &History;
    List.Clipboard = &Clipboard;
    History.OnUndo = [this](TUndoRedoEx*, const uint8_t* d, uint32_t n) { List.ApplyUndoBlock(d, n); };
    History.OnRedo = [this](TUndoRedoEx*, const uint8_t* d, uint32_t n) { List.ApplyRedoBlock(d, n); };
  }

  TWaveForm* Signal(const TRuns& Runs) {
    TWaveForm* t = List.AddSignal();
    t->Data->RunEnds = Runs;
    return t;
  }
  void UndoAll() {
    while (History.Undo()) {
    }
  }
  void RedoAll() {
    while (History.Redo()) {
    }
  }
};

inline bool NonDecreasing(const TRuns& Runs) { return std::is_sorted(Runs.begin(), Runs.end()); }

// Levels of a signal, one entry per picosecond from 0 to the last run end:
// the obvious meaning of each edit, written without runs.
struct TLevelModel {
  std::vector<uint8_t> L;

  static TLevelModel FromRuns(const TRuns& Runs) {
    TLevelModel m;
    if (Runs.empty()) return m;
    m.L.resize(Runs.back() + 1);
    size_t k = 0;
    for (int64_t t = 0; t <= Runs.back(); ++t) {
      while (Runs[k] < t) ++k;
      m.L[t] = k % 2;
    }
    return m;
  }
  bool operator==(const TLevelModel&) const = default;
  // The level of the last run of Runs: what fills a gap after the data.
  static uint8_t LastRunLevel(const TRuns& Runs) { return Runs.empty() ? 0 : (Runs.size() - 1) % 2; }
  // gtest prints a model as its levels, "0010..."
  friend void PrintTo(const TLevelModel& M, std::ostream* Out) {
    for (uint8_t l : M.L) *Out << char('0' + l);
  }

  int64_t End() const { return static_cast<int64_t>(L.size()) - 1; }

  // (lo, hi) takes the level; lo keeps its own; hi takes it when lo had it.
  // Past the data, the last run (level Gap; it may be an empty one) grows up
  // to lo and the level fills up to hi.
  void SetLevel(int Level, int64_t T1, int64_t T2, uint8_t Gap) {
    const int64_t lo = std::max<int64_t>(0, std::min(T1, T2));
    const int64_t hi = std::max<int64_t>(0, std::max(T1, T2));
    if (hi > End()) {
      if (lo > End()) L.resize(lo + 1, Gap);
      L.resize(hi + 1);
      for (int64_t t = lo + 1; t <= hi; ++t) L[t] = Level;
      return;
    }
    const int before = L[lo];
    for (int64_t t = lo + 1; t < hi; ++t) L[t] = Level;
    if (before == Level) L[hi] = Level;
  }

  // The instants after lo take those after hi; past the data, cut at lo.
  void Delete(int64_t T1, int64_t T2) {
    const int64_t lo = std::max<int64_t>(0, std::min(T1, T2));
    const int64_t hi = std::max<int64_t>(0, std::max(T1, T2));
    if (lo > End()) return;
    if (hi > End()) {
      L.resize(lo + 1);
      return;
    }
    L.erase(L.begin() + lo + 1, L.begin() + hi + 1);
  }

  // Count instants of Level inserted right after instant At.
  void Stretch(int64_t At, int64_t Count, uint8_t Level) { L.insert(L.begin() + At + 1, Count, Level); }

  // Block levels replace (T, T + length]; in insert mode they push the rest along.
  void Paste(const TRuns& Entries, bool Insert, int64_t T, uint8_t Gap) {
    T = std::max<int64_t>(T, 0);
    const int64_t length = Entries.back();
    if (Insert && T <= End()) Stretch(T, length, L[T]);
    SetLevel(0, T, T + length + 1, Gap);
    size_t k = 0;
    for (int64_t u = 1; u <= length; ++u) {
      while (Entries[k] < u) ++k;
      L[T + u] = k % 2;
    }
  }

  // Instants From..To take the level Level (a stretch flipped by a drag).
  void Fill(int64_t From, int64_t To, int Level) {
    for (int64_t t = From; t <= To; ++t) L[t] = Level;
  }
};
