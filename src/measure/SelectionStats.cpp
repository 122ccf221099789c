#include "measure/SelectionStats.h"

#include <algorithm>
#include <cmath>

#include "measure/PulseFigures.h"
#include "model/WaveForm.h"
#include "model/WaveFormList.h"
#include "view/TimeText.h"

namespace {

constexpr uint32_t kIdle = 0xFFFFFFFF;

// Open-addressed set of item codes. Idle never goes in, so it marks a free
// slot. A capture can hold millions of items with few distinct codes or
// millions of distinct ones; both stay linear.
class TCodeSet {
public:
  void Insert(uint32_t Code) {
    if (2 * (Count + 1) > Slots.size()) Grow();
    if (Place(Slots, Code)) ++Count;
  }
  int64_t Size() const { return static_cast<int64_t>(Count); }

private:
  std::vector<uint32_t> Slots;
  size_t Count = 0;

  static bool Place(std::vector<uint32_t>& Table, uint32_t Code) {
    const size_t mask = Table.size() - 1;
    for (size_t i = (Code * 0x9E3779B1u) & mask;; i = (i + 1) & mask) {
      if (Table[i] == Code) return false;
      if (Table[i] == kIdle) {
        Table[i] = Code;
        return true;
      }
    }
  }
  void Grow() {
    std::vector<uint32_t> table(std::max<size_t>(64, Slots.size() * 2), kIdle);
    for (uint32_t c : Slots)
      if (c != kIdle) Place(table, c);
    Slots.swap(table);
  }
};

void AddWidth(TWidthStats& S, int64_t Width, int64_t& Sum) {
  if (S.Count == 0 || Width < S.Min) S.Min = Width;
  if (S.Count == 0 || Width > S.Max) S.Max = Width;
  ++S.Count;
  Sum += Width;
}

void SignalStatistics(const TWaveFormData& D, int32_t First, TTraceStats& S) {
  const int32_t n = D.RunCount();
  const auto& ends = D.RunEnds;
  // First run ending at or after End; the runs before it end inside the span.
  const int32_t atEnd = D.FindRun(First, S.End);

  // The change after run k starts at ends[k] + 1: within (Start, End] when
  // Start <= ends[k] < End. Runs from First on end at or after Start, so the
  // changes in the span are those after runs First .. atEnd - 1 (the last run
  // has none). Run k is low for even k, so the change after it rises.
  const int32_t lastEdge = std::min(atEnd, n - 1) - 1;
  if (lastEdge >= First) {
    const int64_t edges = lastEdge - First + 1;
    const int32_t firstRise = First + (First & 1);
    const int32_t lastRise = lastEdge - (lastEdge & 1);
    S.Rising = firstRise <= lastRise ? (lastRise - firstRise) / 2 + 1 : 0;
    S.Falling = edges - S.Rising;
    if (S.Rising >= 2) {
      const int64_t span = ends[lastRise] - ends[firstRise];
      if (span > 0) S.MeanFrequencyHz = static_cast<double>(S.Rising - 1) * 1e12 / static_cast<double>(span);
    }
  }

  // Pulses: runs wholly within the span that are bounded by edges on both
  // sides. The first and last runs of the capture are cut by its ends, so
  // their true widths are not known and they are never pulses.
  int32_t from = std::max(First, 1);
  if (from == First && from > 0 && ends[from - 1] + 1 < S.Start) ++from;
  int32_t to = atEnd < n && ends[atEnd] == S.End ? atEnd : atEnd - 1;
  to = std::min(to, n - 2);
  if (from > to) return;

  int64_t sums[2] = {0, 0};
  TWidthStats* stats[2] = {&S.Low, &S.High};
  int64_t prev = ends[from - 1];
  for (int32_t k = from; k <= to; ++k) {
    const int64_t end = ends[k];
    AddWidth(*stats[k & 1], end - prev, sums[k & 1]);
    prev = end;
  }
  S.Pulses = S.High.Count + S.Low.Count;
  for (int i = 0; i < 2; ++i)
    if (stats[i]->Count) stats[i]->Mean = static_cast<double>(sums[i]) / static_cast<double>(stats[i]->Count);
}

void BusStatistics(const TWaveFormData& D, int32_t First, TTraceStats& S) {
  const int32_t n = D.RunCount();
  // The last run touching the span is the first ending at or after End (its
  // start is at most End, as the run before ends before End), or the last run.
  const int32_t last = std::min(D.FindRun(First, S.End), n - 1);
  const size_t stored = D.BusValues.size();
  TCodeSet codes;
  uint32_t previous = kIdle;
  for (int32_t k = First; k <= last; ++k) {
    // A run without a stored value reads as 0, as the bus draws it.
    const uint32_t value = static_cast<size_t>(k) < stored ? D.BusValues[k] : 0;
    if (value == kIdle) continue;
    ++S.Items;
    if (value != previous) codes.Insert(value);
    previous = value;
  }
  S.DistinctValues = codes.Size();
}

std::string WidthField(int64_t Count, int64_t Width) { return Count ? Norm(Width) : std::string(); }

}  // namespace

TTraceStats TraceStatistics(TWaveForm& Trace, int64_t Start, int64_t End) {
  TTraceStats s;
  s.Name = Trace.Data->DisplayName();
  s.IsBus = Trace.IsBus();
  s.Start = Start;
  s.End = End;
  if (s.IsBus) Trace.DecodeIfChanged();
  const TWaveFormData& d = *Trace.Data;
  if (End < Start || End < 0 || d.RunCount() == 0) return s;
  const int32_t first = d.FindRun(0, Start);  // the first run touching the span
  if (first >= d.RunCount()) return s;        // the span lies after the data
  if (s.IsBus)
    BusStatistics(d, first, s);
  else
    SignalStatistics(d, first, s);
  return s;
}

std::vector<TTraceStats> SelectionStatistics(TWaveFormList& Traces) {
  std::vector<TTraceStats> out;
  for (int i = 0; i < Traces.Count(); ++i) {
    TWaveForm* t = Traces[i];
    if (t->Selected) out.push_back(TraceStatistics(*t, t->SelStart, t->SelEnd));
  }
  return out;
}

std::string StatisticsText(const std::vector<TTraceStats>& Stats) {
  // Fields that do not apply to a trace's kind, or have no figure, are empty.
  std::string s =
      "Trace\tStart\tEnd\tRising edges\tFalling edges\tPulses\tHigh min\tHigh mean\tHigh max\t"
      "Low min\tLow mean\tLow max\tMean frequency\tItems\tDistinct values\n";
  for (const TTraceStats& t : Stats) {
    s += t.Name + '\t' + Norm(t.Start) + '\t' + Norm(t.End) + '\t';
    if (t.IsBus) {
      s += std::string(10, '\t') + std::to_string(t.Items) + '\t' + std::to_string(t.DistinctValues);
    } else {
      s += std::to_string(t.Rising) + '\t' + std::to_string(t.Falling) + '\t' + std::to_string(t.Pulses);
      for (const TWidthStats* w : {&t.High, &t.Low}) {
        s += '\t' + WidthField(w->Count, w->Min);
        s += '\t' + WidthField(w->Count, std::llround(w->Mean));
        s += '\t' + WidthField(w->Count, w->Max);
      }
      s += '\t' + FrequencyText(t.MeanFrequencyHz) + "\t\t";
    }
    s += '\n';
  }
  return s;
}
