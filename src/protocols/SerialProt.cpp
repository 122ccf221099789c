#include "protocols/SerialProt.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "model/WaveForm.h"

// Where the halves of a split decode meet. The second half makes its stops
// known as it finds them; the first half, at each of its stops past From,
// asks whether the second half has one at the same time.
struct TDecodeSeam {
  int64_t From = 0;
  std::mutex Lock;
  std::vector<std::pair<int64_t, size_t>> Stops;  // the second half's: time, item index
  int64_t Known = INT64_MIN;  // the second half's stops are all known up to here

  void Publish(int64_t Time, size_t Item) {
    std::lock_guard hold(Lock);
    Stops.emplace_back(Time, Item);
    Known = Time;
  }
  void Done() {
    std::lock_guard hold(Lock);
    Known = INT64_MAX;
  }
  // Whether the second half has a stop at Time, and its item index; waits
  // until it has come that far (or the decode is cancelled).
  bool Has(int64_t Time, size_t& Item, const std::atomic<bool>* Cancel) {
    for (;;) {
      {
        std::lock_guard hold(Lock);
        if (Known >= Time) {
          const auto it = std::lower_bound(Stops.begin(), Stops.end(), std::make_pair(Time, size_t{0}));
          if (it == Stops.end() || it->first != Time) return false;
          Item = it->second;
          return true;
        }
      }
      if (Cancel && Cancel->load(std::memory_order_relaxed)) return false;
      std::this_thread::yield();
    }
  }
};

TSerialProt::~TSerialProt() = default;

bool TSerialProt::SplitsInHalves(size_t ClockRuns) const {
  return !KeepsItems() && !SecondHalf && !SharesLines && ClockRuns >= std::max<size_t>(HalvesFrom, 64) &&
         std::thread::hardware_concurrency() > 1;
}

int64_t TSerialProt::HalfStart() const { return SecondHalf && Seam ? Seam->From : 0; }

void TSerialProt::DecodeInHalves(int64_t From, const std::function<void()>& FirstHalf) {
  TDecodeSeam seam;
  seam.From = From;
  // The second half decodes into a bus of its own, on a thread of its own.
  TWaveFormData otherData;
  otherData.Kind = wkBus;
  TWaveForm other(nullptr, &otherData, 0);
  std::unique_ptr<TBusDecoder> clone = CloneFor(other);
  auto* second = dynamic_cast<TSerialProt*>(clone.get());
  if (!second) {
    FirstHalf();
    return;
  }
  TuneHalf(*second);
  second->Seam = &seam;
  second->SecondHalf = true;
  second->Cancel = Cancel;
  otherData.SourcesChanged = true;
  std::exception_ptr failed;
  std::thread thread([&] {
    try {
      second->Decode();
    } catch (...) {
      failed = std::current_exception();
    }
    seam.Done();
  });
  struct TJoin {  // also when the first half stops by an exception
    std::thread& Thread;
    ~TJoin() {
      if (Thread.joinable()) Thread.join();
    }
  } join{thread};
  Seam = &seam;
  try {
    FirstHalf();
  } catch (...) {
    Seam = nullptr;
    throw;
  }
  Seam = nullptr;
  thread.join();
  if (failed) std::rethrow_exception(failed);
  if (MetAt == SIZE_MAX) return;  // the first half decoded it all
  // The second half stops early only when the decode is cancelled.
  if (!second->Problem.empty()) throw TDecodeCancelled();
  // The first half's items up to the stop both found, the second's after it.
  TWaveFormData& data = *Owner->Data;
  auto& ends = data.RunEnds.Mutable();
  ends.resize(MetAt + 1);
  data.BusValues.resize(MetAt + 1);
  const TRunEndsSpan more = otherData.RunEnds.Span();
  ends.insert(ends.end(), more.begin() + static_cast<std::ptrdiff_t>(MetFrom), more.end());
  data.BusValues.insert(data.BusValues.end(), otherData.BusValues.begin() + static_cast<std::ptrdiff_t>(MetFrom),
                        otherData.BusValues.end());
}

bool TSerialProt::AfterStop(int64_t Time) {
  if (!Seam) return false;
  const size_t item = Owner->Data->BusValues.size() - 1;  // the stop's item, written last
  if (SecondHalf) {
    Seam->Publish(Time, item);
    return false;
  }
  size_t other = 0;
  if (Time < Seam->From || !Seam->Has(Time, other, Cancel)) return false;
  MetAt = item;
  MetFrom = other + 1;
  return true;
}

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
  MetAt = SIZE_MAX;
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
  Ends = &data->RunEnds.Mutable();
  Values = &data->BusValues;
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
