#include "protocols/SerialProt.h"

#include <algorithm>

#include "model/WaveForm.h"

TWaveForm* TSerialProt::SourceAt(size_t Position) const {
  if (!Owner || !Owner->Data) return nullptr;
  const auto& sources = Owner->Data->Sources;
  return Position < sources.size() ? sources[Position] : nullptr;
}

void TSerialProt::Checkpoint(int64_t Time) {
  Reached.store(Time, std::memory_order_relaxed);
  if (Cancel && Cancel->load(std::memory_order_relaxed)) throw TDecodeCancelled();
}

void TSerialProt::Decode() {
  if (!Owner) return;
  Problem.clear();
  try {
    DecodePasses();
  } catch (const TDecodeCancelled&) {
    // The items found so far stay on the bus.
    Streaming = false;
    Records.clear();
    Records.shrink_to_fit();
    Owner->Data->ScanIndex = Owner->Data->RunCount();
    Problem = "decoding cancelled: open the bus's properties and confirm them to decode again";
  }
}

void TSerialProt::DecodePasses() {
  if (StreamsItems()) {
    Streaming = true;
    Streamed = false;
    const bool found = FirstPass();
    Streaming = false;
    if (!found) return;  // nothing was written: the bus keeps its runs
    if (!Streamed) BeginPass2();
    FinishItems();
    EndPass2();
    return;
  }
  if (!FirstPass()) return;
  SecondPass();
  // A long capture's items take three times the memory of its runs.
  Records.clear();
  Records.shrink_to_fit();
}

void TSerialProt::SecondPass() {
  BeginPass2();
  for (const TProtItem& r : Records) TakeItem(r);
  FinishItems();
  EndPass2();
}

void TSerialProt::TakeItem(const TProtItem& Item) {
  uint32_t code;
  if (ItemCode(Item, code)) AddData(code, Item.EndTime);
}

bool TSerialProt::ItemCode(const TProtItem&, uint32_t&) const { return false; }

bool TSerialProt::GetItemRange(int32_t Index, int64_t& Start, int64_t& End) {
  if (Records.empty() && Owner) FirstPass();
  if (Index < 0 || static_cast<size_t>(Index) >= Records.size()) return false;
  Start = Records[Index].StartTime;
  End = Records[Index].EndTime;
  // The lines are taken from the current sources, never from traces remembered
  // at decoding time, which may have been deleted since.
  for (int position : RangeLinePositions())
    if (TWaveForm* line = SourceAt(static_cast<size_t>(position))) line->SetSelection(true, Start, End);
  return true;
}

bool TSerialProt::SaveToStream(TStreamWriter& Stream) { return WriteProtocolRecord(Stream, {}); }

void TSerialProt::LoadFromStream(TStreamReader& Stream, std::string& ErrorText, const uint8_t* Header) {
  ReadLabelBody(Stream, ErrorText, Header);
}

void TSerialProt::BeginPass2() {
  TWaveFormData* data = Owner->Data;
  data->RunEnds.clear();
  data->BusValues.clear();
  ++data->Revision;
  data->ScanIndex = 0;
  data->SourcesChanged = false;
  const size_t expected = std::max(Records.size(), ExpectedItems());
  data->RunEnds.reserve(expected);
  data->BusValues.reserve(expected);
}

void TSerialProt::EndPass2() {
  TWaveFormData* data = Owner->Data;
  data->ScanIndex = data->RunCount();
  // Room reserved from an estimate far above what came (a clock without
  // traffic) is given back.
  const size_t count = data->RunEnds.size();
  if (ExpectedItems() > count + count / 4) {
    data->RunEnds.Mutable().shrink_to_fit();
    data->BusValues.shrink_to_fit();
  }
}

const TParamList& TSerialProt::FourLineParams() {
  static const TParamList params = {
      LineParam("CLK", "CLK", "The clock line."),
      LineParam("DI", "DI", "The data line into the device."),
      LineParam("DO", "DO", "The data line out of the device."),
      LineParam("CS", "CS", "The chip select line."),
  };
  return params;
}
