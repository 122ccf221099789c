#include "protocols/ParallelProt.h"

#include <algorithm>

#include "model/WaveForm.h"
#include "protocols/BusDialog.h"
#include "protocols/SerialProt.h"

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
  bus->SourcesChanged = false;
  bus->MaxBusValue = 1;

  // An unassigned entry (a source index that did not resolve) keeps its bit
  // position and reads low; it does not limit the runs.
  const auto& sources = bus->Sources;
  std::vector<TLineCursor> lines(sources.size());
  bool any = false;
  for (size_t i = 0; i < sources.size(); ++i)
    if (sources[i]) {
      lines[i].Reset(sources[i]->Data);
      any = true;
    }
  if (!any) return;

  int64_t time = 0;
  for (;;) {
    if (time == INT64_MAX) break;
    ++time;
    uint32_t value = 0;
    bool ended = false;
    for (size_t i = sources.size(); i-- > 0;) {
      int level = 0;
      if (lines[i].Data) {
        level = lines[i].Level(time);
        if (level < 0) {
          ended = true;
          break;
        }
      }
      value = value * 2 + static_cast<uint32_t>(level);
    }
    if (ended) break;
    int64_t next = INT64_MAX;
    for (const TLineCursor& line : lines) {
      int64_t end;
      if (line.Data && line.RunEnd(end)) next = std::min(next, end);
    }
    time = next;
    bus->BusValues.push_back(value);
    bus->RunEnds.push_back(time);
    bus->MaxBusValue = std::max(bus->MaxBusValue, value);
  }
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
