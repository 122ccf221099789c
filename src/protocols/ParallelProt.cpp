#include "protocols/ParallelProt.h"

#include <algorithm>

#include "model/WaveForm.h"
#include "protocols/BusDialog.h"

void TParallelProt::ShowSettings(TBusDialog& ADialog) {
  TProtocol::ShowSettings(ADialog);
  Frame = &ADialog.ParallelFrame();
  Frame->BringToFront();
}

void TParallelProt::SettingsToDialog(TBusDialog& ADialog) {
  TProtocol::SettingsToDialog(ADialog);
  TParallelProtFrame& frame = ADialog.ParallelFrame();
  TTraceItems& available = frame.WaveFormListBox();
  TTraceItems& selected = frame.SelWaveFormListBox();
  selected.Clear();
  if (!Owner) return;
  for (TWaveForm* source : Owner->Data->Sources) {
    const int i = available.IndexOfObject(source);
    if (i < 0) continue;
    selected.AddItem(available.ItemText(i), source);
    available.DeleteItem(i);
  }
}

void TParallelProt::DialogToSettings(TBusDialog& ADialog, std::string& /*Error*/) {
  if (Owner) Owner->Data->SetSourcesFromList(ADialog.ParallelFrame().SelWaveFormListBox());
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
    const int64_t* Ends;
    size_t Count;
    size_t Index;  // the line's run at the current instant
    int64_t End;   // its end; at first the largest time, so that the first step starts at run 0
    uint32_t Bit;  // 0 for a source beyond bit 31: it shifts out of the value
  };
  std::vector<TLine> lines;
  const auto& sources = bus->Sources;
  for (size_t i = 0; i < sources.size(); ++i)
    if (sources[i]) {
      const TRunEnds& ends = sources[i]->Data->RunEnds;
      lines.push_back({ends.data(), ends.size(), 0, INT64_MAX, i < 32 ? uint32_t{1} << i : 0});
    }
  if (lines.empty()) return;

  // Every bus run starts at the instant after the previous run end (time 0
  // for the first): each line moves on to its first run that reaches that
  // instant, and its level there is the parity of the run index. The bus run
  // lasts until the earliest of the lines' run ends; the bus stops where a
  // line has no run left.
  //
  // A line moves at most one run per step unless it holds zero-length runs,
  // so the step is taken without a branch on whether it moves; the random
  // pattern of which lines change would defeat any prediction. The vectors
  // are filled as locals and handed back, so their stores are not reloaded
  // through the bus after every run.
  std::vector<uint32_t> values = std::move(bus->BusValues);
  TRunEnds runEnds = std::move(bus->RunEnds);
  uint32_t value = 0;
  uint32_t maxValue = 1;
  int64_t time = 1;
  for (;;) {
    int64_t next = INT64_MAX;
    bool ended = false;
    for (TLine& line : lines) {
      size_t k = line.Index + (line.End < time);
      if (k >= line.Count) {
        ended = true;
        break;
      }
      int64_t end = line.Ends[k];
      while (end < time) {  // zero-length runs, and the runs before time 1
        if (++k == line.Count) break;
        end = line.Ends[k];
      }
      if (k == line.Count) {
        ended = true;
        break;
      }
      line.Index = k;
      line.End = end;
      value = (value & ~line.Bit) | (k % 2 ? line.Bit : 0);
      next = std::min(next, end);
    }
    if (ended) break;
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
