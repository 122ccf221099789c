/*
 * Records logic samples into a byte buffer, or hands them to a TCaptureSink, once a trigger on
 * channel 0 has been met. Begin sets the layout, the limits and the state. Each Feed skips samples
 * until the trigger, cuts the block at the sample limit, and grows the buffer when there is no
 * sink. It then passes the rest to the one-byte fast path or the generic path. Accepted counts the
 * kept samples, so sample i of a block is stamped Accepted + i. Finish writes the closing stamped
 * record and trims the buffer, or closes the sink when records were sent.
 */
#include "capture/CaptureRecorder.h"

#include <algorithm>
#include <cstring>

#include "capture/CaptureSettings.h"

namespace {

// The largest stamp a record can carry.
constexpr uint64_t kMaxStamp = 0xFFFFFFFFu;

uint32_t ValueAt(const uint8_t* p, size_t BytesPerSample) {
  return BytesPerSample == 1 ? p[0] : static_cast<uint32_t>(p[0] | (p[1] << 8));
}

uint64_t Load64(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;  // little-endian machines only, as the record layouts are
}

}  // namespace

void TCaptureRecorder::StreamTo(TCaptureSink* TheSink, uint64_t SampleLimit) {
  Sink = TheSink;
  StreamLimit = SampleLimit;
}

void TCaptureRecorder::Begin(int Format, double RateMHz, uint32_t MaxRecordCount, int Trigger,
                             uint16_t ChannelMask, uint64_t SampleLimit) {
  RecordFormat = std::clamp(Format, 0, 3);
  const TCaptureModeInfo& mode = kCaptureModes[RecordFormat];
  Rate = RateMHz;
  Stamped = mode.Stamped;
  OnChange = Stamped || Sink;
  // A sink has no buffer to fill: only the samples count.
  MaxRecords = Sink ? UINT64_MAX : Stamped ? std::max<uint32_t>(MaxRecordCount, 2) : MaxRecordCount;
  MaxSamples = Sink ? StreamLimit : SampleLimit;
  MaxStamp = kMaxStamp;
  TriggerKind = Trigger;
  Mask = ChannelMask & (mode.Channels == 8 ? 0xFFu : 0xFFFFu);
  // Stamped records are a 4-byte stamp plus one or two value bytes (5 or 6 bytes); plain records
  // hold the value alone (1 or 2 bytes).
  RecordSize = (Stamped ? 4 : 0) + mode.Channels / 8;
  Records.clear();
  Used = 0;
  RecordCount = 0;
  Accepted = 0;
  LastValue = 0;
  IsTriggered = Trigger == trDisable;
  IsFull = MaxRecords == 0 || MaxSamples == 0;
  if (Sink && !IsFull) {
    // A refused capture also gets MaxStamp 0, so a stamped feed keeps nothing.
    IsFull = !Sink->Open(RecordFormat, Rate);
    MaxStamp = IsFull ? 0 : Sink->MaxStamp();
  }
  Finished = false;
  PreviousTriggerLevel = -1;
  RecordedCount.store(0, std::memory_order_relaxed);
  FilledShare.store(0, std::memory_order_relaxed);
}

size_t TCaptureRecorder::SkipToTrigger(const uint8_t* Samples, size_t Count, size_t BytesPerSample) {
  for (size_t i = 0; i < Count; ++i) {
    const int level = Samples[i * BytesPerSample] & 1;
    bool met = false;
    switch (TriggerKind) {
      case trRiseEdge: met = PreviousTriggerLevel == 0 && level == 1; break;
      case trFallEdge: met = PreviousTriggerLevel == 1 && level == 0; break;
      case trHighState: met = level == 1; break;
      case trLowState: met = level == 0; break;
      default: met = true; break;
    }
    // The level carries over between Feed calls, so an edge between the last sample of one block
    // and the first of the next is still found; with -1 the first sample can never be an edge.
    PreviousTriggerLevel = level;
    if (met) {
      IsTriggered = true;
      // Feed drops only the samples before this one, so the meeting sample is kept and gets stamp
      // 0.
      return i;
    }
  }
  return Count;
}

bool TCaptureRecorder::AppendStamped(uint64_t Stamp, uint32_t Value) {
  if (Sink) {
    if (!Sink->Record(Stamp, Value)) {
      IsFull = true;
      return false;
    }
    ++RecordCount;
    LastValue = Value;
    return true;
  }
  // A change record must leave room for the closing one.
  if (RecordCount + 2 > MaxRecords) {
    IsFull = true;
    return false;
  }
  WriteStamped(static_cast<uint32_t>(Stamp), Value);
  return true;
}

void TCaptureRecorder::WriteStamped(uint32_t Stamp, uint32_t Value) {
  uint8_t* r = Records.data() + Used;
  Used += RecordSize;
  r[0] = static_cast<uint8_t>(Stamp);
  r[1] = static_cast<uint8_t>(Stamp >> 8);
  r[2] = static_cast<uint8_t>(Stamp >> 16);
  r[3] = static_cast<uint8_t>(Stamp >> 24);
  r[4] = static_cast<uint8_t>(Value);
  if (RecordSize == 6) r[5] = static_cast<uint8_t>(Value >> 8);
  ++RecordCount;
  LastValue = Value;
}

void TCaptureRecorder::AppendPlain(uint32_t Value) {
  Records[Used++] = static_cast<uint8_t>(Value);
  if (RecordSize == 2) Records[Used++] = static_cast<uint8_t>(Value >> 8);
  ++RecordCount;
}

// Stamped records from one-byte samples: eight samples are compared with the
// last value at once, so a quiet stretch costs one load per eight samples.
size_t TCaptureRecorder::FeedStamped1(const uint8_t* Samples, size_t Count) {
  // Multiplying by 0x0101010101010101 copies a byte into all eight bytes of a word, so one XOR and
  // AND compares eight samples with LastValue under the mask.
  const uint64_t maskWord = 0x0101010101010101ull * (Mask & 0xFF);
  size_t limit = Count;
  if (Accepted + limit > MaxStamp) limit = static_cast<size_t>(MaxStamp - Accepted);
  size_t i = 0;
  if (RecordCount == 0 && limit > 0) {
    if (!AppendStamped(Accepted, Samples[0] & Mask)) return 0;
    i = 1;
  }
  uint64_t lastWord = 0x0101010101010101ull * LastValue;
  while (i < limit) {
    if (i + 8 <= limit) {
      const uint64_t diff = (Load64(Samples + i) ^ lastWord) & maskWord;
      if (diff == 0) {
        i += 8;
        continue;
      }
      // Because Load64 is little-endian, the lowest set bit of diff lies in the first differing
      // sample's byte. A difference only in byte 3 gives a ctz of 24 to 31, so i moves 3 ahead and
      // that sample is recorded.
      i += static_cast<size_t>(__builtin_ctzll(diff)) / 8;
    } else if (((Samples[i] ^ LastValue) & Mask) == 0) {
      ++i;
      continue;
    }
    if (!AppendStamped(Accepted + i, Samples[i] & Mask)) return i;
    lastWord = 0x0101010101010101ull * LastValue;
    ++i;
  }
  if (limit < Count) IsFull = true;
  return limit;
}

size_t TCaptureRecorder::FeedGeneric(const uint8_t* Samples, size_t Count, size_t BytesPerSample) {
  if (!OnChange) {
    const size_t room = static_cast<size_t>(std::min<uint64_t>(MaxRecords - RecordCount, Count));
    // When samples are as wide as records and the mask keeps every channel, the block is copied
    // whole instead of sample by sample.
    if (BytesPerSample == RecordSize && Mask == (RecordSize == 1 ? 0xFFu : 0xFFFFu)) {
      std::memcpy(Records.data() + Used, Samples, room * RecordSize);
      Used += room * RecordSize;
      RecordCount += room;
    } else {
      for (size_t i = 0; i < room; ++i) AppendPlain(ValueAt(Samples + i * BytesPerSample, BytesPerSample) & Mask);
    }
    if (RecordCount == MaxRecords) IsFull = true;
    return room;
  }
  size_t limit = Count;
  if (Accepted + limit > MaxStamp) limit = static_cast<size_t>(MaxStamp - Accepted);
  for (size_t i = 0; i < limit; ++i) {
    const uint32_t value = ValueAt(Samples + i * BytesPerSample, BytesPerSample) & Mask;
    if (RecordCount == 0 || value != LastValue)
      if (!AppendStamped(Accepted + i, value)) return i;
  }
  if (limit < Count) IsFull = true;
  return limit;
}

bool TCaptureRecorder::Feed(const uint8_t* Samples, size_t Count, size_t BytesPerSample) {
  if (IsFull || Finished || BytesPerSample == 0) return false;
  if (!IsTriggered) {
    const size_t skip = SkipToTrigger(Samples, Count, BytesPerSample);
    Samples += skip * BytesPerSample;
    Count -= skip;
    if (Count == 0) return true;
  }
  // Example: with MaxSamples 1000, Accepted 990 and Count 50, the block is cut to 10 samples, and
  // the capture is full once all 10 are kept.
  const bool lastSamples = Count >= MaxSamples - Accepted;
  if (lastSamples) Count = static_cast<size_t>(MaxSamples - Accepted);
  // Each sample makes at most one record; the extra one keeps room for the closing record that
  // Finish writes.
  if (!Sink) MakeRoom(std::min<uint64_t>(Count, MaxRecords - RecordCount) + 1);
  const size_t kept = OnChange && BytesPerSample == 1 ? FeedStamped1(Samples, Count)
                                                     : FeedGeneric(Samples, Count, BytesPerSample);
  Accepted += kept;
  RecordedCount.store(Accepted, std::memory_order_relaxed);
  if (lastSamples && kept == Count) IsFull = true;
  const double byRecords = Sink ? 0.0 : MaxRecords ? static_cast<double>(RecordCount) / MaxRecords : 1.0;
  const double bySamples = MaxSamples == UINT64_MAX ? 0.0 : static_cast<double>(Accepted) / static_cast<double>(MaxSamples);
  FilledShare.store(IsFull ? 1.0 : std::min(1.0, std::max(byRecords, bySamples)), std::memory_order_relaxed);
  return !IsFull;
}

void TCaptureRecorder::Finish() {
  if (Finished) return;
  Finished = true;
  if (Sink) {
    // For plain layouts Accepted - 1 is the last kept sample; stamped layouts close one sample
    // past it.
    if (RecordCount > 0) Sink->Close(Stamped ? Accepted : Accepted - 1);
    return;
  }
  if (Stamped && RecordCount > 0) {
    // There is always room: every change record left one.
    MakeRoom(1);
    WriteStamped(static_cast<uint32_t>(std::min<uint64_t>(Accepted, kMaxStamp)), LastValue);
  }
  Records.resize(Used);
  // Memory is given back only when capacity exceeds Used by more than a quarter: with Used 1000, a
  // capacity of 1300 is shrunk and a capacity of 1200 is kept.
  if (Records.capacity() > Used + Used / 4) Records.shrink_to_fit();
}

// The buffer is kept larger than what it holds, so a record is written without
// a check; it grows by doubling, in steps of whole packets.
void TCaptureRecorder::MakeRoom(uint64_t RecordsToCome) {
  const size_t need = Used + static_cast<size_t>(RecordsToCome) * RecordSize;
  // Example: with 4096 bytes in the buffer and 4100 needed, the buffer grows to 8192; when
  // doubling is not enough, it grows to exactly the need.
  if (need > Records.size()) Records.resize(std::max(need, Records.size() * 2));
}
