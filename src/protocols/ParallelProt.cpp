#include "protocols/ParallelProt.h"

#include <algorithm>

#include "model/WaveForm.h"

const TParamList& TParallelProt::Params() const {
  static const TParamList params = {
      LineParam("Signals", "Signals", "The lines of the bus, the first one the least significant bit.", true),
  };
  return params;
}

void TParallelProt::Decode() {
  if (!Owner) return;
  TWaveFormData* bus = Owner->Data;
  bus->PurgeSources();
  bus->ScanIndex = 0;
  bus->RunEnds.clear();
  bus->BusValues.clear();
  ++bus->Revision;
  bus->SourcesChanged = false;
  bus->MaxBusValue = 1;

  // An unassigned entry (a source index that did not resolve) keeps its bit
  // position and reads low; it does not limit the runs.
  struct TLine {
    TRunEndsSpan Ends;
    size_t Index;  // the line's run at the current instant
    int64_t End;   // its end; at first the largest time, so that the first step starts at run 0
    uint32_t Bit;  // 0 for a source beyond bit 31: it shifts out of the value
  };
  std::vector<TLine> lines;
  // The bus stops where a line has no run left: after the earliest of the
  // lines' last run ends. Up to it every line has a run that reaches any
  // instant, so no step below runs past the end of a line.
  int64_t lastTime = INT64_MAX;
  const auto& sources = bus->Sources;
  for (size_t i = 0; i < sources.size(); ++i)
    if (sources[i]) {
      const TRunEnds& ends = sources[i]->Data->RunEnds;
      if (ends.empty()) return;
      lines.push_back({ends.Span(), 0, INT64_MAX, i < 32 ? uint32_t{1} << i : 0});
      lastTime = std::min(lastTime, ends.back());
    }
  if (lines.empty()) return;

  // Every bus run starts at the instant after the previous run end (time 0
  // for the first): each line moves on to its first run that reaches that
  // instant, and its level there is the parity of the run index. The bus run
  // lasts until the earliest of the lines' run ends.
  //
  // A line moves at most one run per step unless it holds zero-length runs,
  // so the step is taken without a branch on whether it moves; the random
  // pattern of which lines change would defeat any prediction. The vectors
  // are filled as locals and handed back, so their stores are not reloaded
  // through the bus after every run.
  TBusValues values = std::move(bus->BusValues);
  TRunEnds runEnds = std::move(bus->RunEnds);
  uint32_t maxValue = 1;
  TLine* const line = lines.data();
  const size_t n = lines.size();
  for (int64_t time = 1; time <= lastTime;) {
    uint32_t value = 0;
    auto step = [&](TLine& l) {
      size_t k = l.Index + (l.End < time ? 1 : 0);
      int64_t end = l.Ends[k];
      while (end < time) end = l.Ends[++k];  // zero-length runs, and the runs before time 1
      l.Index = k;
      l.End = end;
      value |= l.Bit & (0 - static_cast<uint32_t>(k & 1));
      return end;
    };
    // The earliest end as two interleaved minima: half as long a chain of
    // dependent compares.
    int64_t even = INT64_MAX, odd = INT64_MAX;
    size_t i = 0;
    for (; i + 1 < n; i += 2) {
      even = std::min(even, step(line[i]));
      odd = std::min(odd, step(line[i + 1]));
    }
    if (i < n) even = std::min(even, step(line[i]));
    const int64_t next = std::min(even, odd);
    values.push_back(value);
    runEnds.push_back(next);
    maxValue = std::max(maxValue, value);
    if (next == INT64_MAX) break;
    time = next + 1;
  }
  bus->BusValues = std::move(values);
  bus->RunEnds = std::move(runEnds);
  bus->MaxBusValue = maxValue;
  bus->ScanIndex = bus->RunCount();
}

std::string TParallelProt::ItemText(uint32_t Value, int Radix) {
  const int digits = Owner ? static_cast<int>(Owner->Data->Sources.size()) : 0;
  return RadixText(Value, Radix, 1, digits);
}

bool TParallelProt::SaveToStream(TStreamWriter& Stream) { return WriteProtocolRecord(Stream, {}); }

void TParallelProt::LoadFromStream(TStreamReader& /*Stream*/, std::string& /*ErrorText*/,
                                   const uint8_t* /*Header*/) {
  MarkSourcesChanged();
}
