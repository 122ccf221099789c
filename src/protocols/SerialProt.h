#pragma once
// What the serial decoders share: a forward-only read position per source line,
// the first-pass records, and the writing of item codes into the owner bus.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "model/WaveForm.h"
#include "model/WaveFormData.h"
#include "protocols/Protocol.h"

// A read position on one source line that only moves forward in time. Lookups
// gallop from the last run found, so a scan over the whole line costs a step
// per run passed, not a binary search over the whole store each time. The run
// ends are read through a pointer taken at Reset: the line must not change
// while a decode reads it.
struct TLineCursor {
  const TWaveFormData* Data = nullptr;
  int32_t Index = 0;
  TRunEndsSpan Ends;
  size_t Count = 0;

  void Reset(const TWaveFormData* AData) {
    Data = AData;
    Index = 0;
    Ends = AData ? AData->RunEnds.Span() : TRunEndsSpan();
    Count = AData ? AData->RunEnds.size() : 0;
  }
  // Level (0 or 1) of the first run at or after Index that ends at or after
  // Time, -1 when there is none; Index is left at that run.
  int Level(int64_t Time) {
    size_t lo = Index < 0 ? 0 : static_cast<size_t>(Index);
    if (lo < Count) {
      // Mostly Time lies in the same run or in the next one. Whether it moved
      // on is as random as the data, so that step is taken without a branch.
      lo += Ends[lo] < Time ? 1 : 0;
      if (lo < Count && Ends[lo] >= Time) {
        Index = static_cast<int32_t>(lo);
        return static_cast<int>(lo % 2);
      }
    }
    // The rare far step takes and gives plain values, so that a cursor held
    // in a decoder's locals can stay in registers.
    const size_t found = Seek(Ends, Count, lo, Time);
    Index = static_cast<int32_t>(found);
    return found < Count ? static_cast<int>(found % 2) : -1;
  }
  // End of the run at Index; only after Level found one.
  int64_t End() const { return Ends[Index]; }
  bool Bounds(int64_t& Start, int64_t& End) const {
    if (static_cast<uint32_t>(Index) >= Count) return false;
    End = Ends[Index];
    Start = Index == 0 ? 0 : Ends[Index - 1] + 1;
    if (End < Start) Start = End;
    return true;
  }
  bool RunEnd(int64_t& End) const {
    if (static_cast<uint32_t>(Index) >= Count) return false;
    End = Ends[Index];
    return true;
  }

private:
  // The first run at or after lo that ends at or after Time, n when there is
  // none; Ends[lo] < Time or lo is the end.
  static size_t Seek(TRunEndsSpan Ends, size_t n, size_t lo, int64_t Time) {
    if (lo >= n) return n;
    // Ends[lo] < Time: gallop for an upper bound, then bisect.
    size_t step = 1;
    size_t hi = lo + 1;
    while (hi < n && Ends[hi] < Time) {
      lo = hi;
      step *= 2;
      hi = (n - lo > step) ? lo + step : n;
    }
    while (hi - lo > 1) {
      const size_t mid = lo + (hi - lo) / 2;
      if (Ends[mid] < Time)
        lo = mid;
      else
        hi = mid;
    }
    return hi;
  }
};

struct TDecodeSeam;

class TSerialProt : public TProtocol {
public:
  using TProtocol::TProtocol;
  ~TSerialProt() override;

  // Long lines of a decoder that can stop where the halves meet (see
  // AfterStop) are decoded in two halves side by side, on a machine with a
  // second core: from this many clock runs on (tests lower it).
  size_t HalvesFrom = size_t{1} << 20;
  // Whether the last decode joined two halves (for tests).
  bool JoinedHalves() const { return MetAt != SIZE_MAX; }

  // The items the first pass found. A decode keeps only the runs it made of
  // them; GetItemRange finds them again when it is asked.
  std::vector<TProtItem> Records;

  // Both passes; the first pass's items are let go afterwards.
  void Decode() final;
  bool GetItemRange(int32_t Index, int64_t& Start, int64_t& End) override;
  // The common protocol record: label text, no settings block.
  bool SaveToStream(TStreamWriter& Stream) override;
  void LoadFromStream(TStreamReader& Stream, std::string& ErrorText, const uint8_t* Header) override;

protected:
  // Fills Records from the current sources; false when the sources are not
  // all there (the bus then keeps its runs).
  virtual bool FirstPass() = 0;
  // Turns Records into the bus's runs: by default each item goes to TakeItem
  // in turn, then FinishItems runs.
  virtual void SecondPass();
  // The next item for the bus. By default an item that ItemCode gives a code
  // becomes one run by itself; a decoder may hold an item back to pair it with
  // the next one, and write what it holds in FinishItems.
  virtual void TakeItem(const TProtItem& Item);
  virtual void FinishItems() {}
  virtual bool ItemCode(const TProtItem& Item, uint32_t& Code) const;
  // True when TakeItem needs no item list: the items are then written to the
  // bus as the first pass finds them, and none is kept.
  virtual bool StreamsItems() const { return false; }
  // About how many items a streaming decode will write, for reserving the
  // bus's arrays once rather than growing them; 0 when unknown.
  virtual size_t ExpectedItems() const { return 0; }
  // False while the items go straight to the bus.
  bool KeepsItems() const { return !Streaming; }

  // Positions in Sources of the lines on which a record's range is selected.
  virtual std::vector<int> RangeLinePositions() const = 0;

  // Decoding in halves. A decoder whose state after some item (a stop) is
  // the same whatever came before, given the time it stands at, can be split:
  // the second half starts at a time From in the middle, the first half
  // decodes from the start, and where both wrote that item at the same time
  // the first half stops and the second half's items after it follow.
  //
  // Whether a first pass over ClockRuns runs of the clock is split.
  bool SplitsInHalves(size_t ClockRuns) const;
  // Runs the second half, a copy of this decoder, from From on a thread of
  // its own while FirstHalf runs here; then joins the items.
  void DecodeInHalves(int64_t From, const std::function<void()>& FirstHalf);
  // Where a first pass starts: From for the second half, else 0.
  int64_t HalfStart() const;
  // Called right after the stop item is written, which ended at Time: true
  // when the first half has met the second there and must end.
  bool AfterStop(int64_t Time);
  // What a copy made for the second half takes over besides the settings.
  virtual void TuneHalf(TSerialProt& /*Half*/) const {}

  // The owner's source at Position, or none.
  TWaveForm* SourceAt(size_t Position) const;

  // The lines of the clocked decoders, by position in Sources: CLK, DI, DO, CS.
  static const TParamList& FourLineParams();

  void AddPass1Item(uint8_t Value, uint8_t Flags, int64_t StartTime, int64_t EndTime) {
    const TProtItem item{Value, Flags, StartTime, EndTime};
    if (Streams(item)) TakeItem(item);
  }

  // As AddPass1Item, for a decoder that keeps the default TakeItem: while the
  // items stream, Decoder's own ItemCode makes the code, called directly
  // rather than through two virtual calls per item.
  template <class TDecoder>
  void AddCodedItem(const TDecoder& Decoder, uint8_t Value, uint8_t Flags, int64_t StartTime, int64_t EndTime) {
    const TProtItem item{Value, Flags, StartTime, EndTime};
    uint32_t code = 0;
    if (Streams(item) && Decoder.TDecoder::ItemCode(item, code)) AddData(code, EndTime);
  }

  // Second pass: empty the owner store, append one run per item, finish.
  void BeginPass2();
  void AddData(uint32_t Code, int64_t Time) {
    Values->push_back(Code);
    Ends->push_back(Time);
    if ((Values->size() & 0xFFF) == 0) Checkpoint(Time);
  }
  // Now and then while items are written: tells how far the decode has come
  // and stops it (TDecodeCancelled) when it is cancelled.
  void Checkpoint(int64_t Time);
  void EndPass2();

private:
  void DecodePasses();
  // False when Item is kept for the second pass; true while the items stream,
  // the bus emptied for them at the first one.
  bool Streams(const TProtItem& Item) {
    if (!Streaming) {
      Records.push_back(Item);
      return false;
    }
    if (!Streamed) {
      BeginPass2();
      Streamed = true;
    }
    return true;
  }

  // The owner's arrays that AddData appends to, from BeginPass2 on.
  TRunEnds::Vector* Ends = nullptr;
  TBusValues* Values = nullptr;
  bool Streaming = false;  // items go to the bus as they are found
  bool Streamed = false;   // ... and the bus was emptied for them
  // While a decode runs in halves: where they meet, and which half this is.
  TDecodeSeam* Seam = nullptr;
  bool SecondHalf = false;
  size_t MetAt = SIZE_MAX;  // the first half: its stop that the second half has too
  size_t MetFrom = 0;       // ... and the second half's item after it
};
