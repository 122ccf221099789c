// Turns the samples a device delivers into a capture buffer of one of the four
// record layouts. Stamped layouts (mode A) get a record only where a recorded
// channel changes, so their buffer grows with the transitions, not with the
// samples; mode B layouts keep every sample.
//
// The trigger watches channel 0: until its condition holds no sample is kept,
// and the sample that meets it has stamp 0. Channels outside the mask are
// recorded low.
//
// A recorder may instead stream its records to a sink as they arrive: then it
// keeps no buffer, every layout gets a record only where a channel changes,
// stamps have 64 bits and only a sample limit ends the capture.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/UninitAllocator.h"

// Where a streaming recorder sends its records.
class TCaptureSink {
 public:
  virtual ~TCaptureSink() = default;
  // A capture of this layout and rate begins. False when the sink cannot take
  // it; the capture then ends at once.
  virtual bool Open(int Format, double RateMHz) = 0;
  // The largest stamp the sink takes, once open.
  virtual uint64_t MaxStamp() const = 0;
  // The channels hold Value from sample Stamp on (the first record has stamp
  // 0). False when the sink takes no more; the capture ends before Stamp.
  virtual bool Record(uint64_t Stamp, uint32_t Value) = 0;
  // The capture ends at sample Stamp (after the last record; for a layout of
  // mode B its last sample, whose levels are not shown, as in a buffer).
  virtual void Close(uint64_t Stamp) = 0;
};

class TCaptureRecorder {
 public:
  // Begin and Feed are virtual so that an analyzer's code in a module loaded
  // on demand (the libsigrok analyzers) reaches them through the object,
  // without the program's symbols.
  virtual ~TCaptureRecorder() = default;
  // From the next Begin on, the records go to Sink (nullptr: to the buffer
  // again) and the capture ends after SampleLimit samples, whatever limits the
  // device gives Begin.
  void StreamTo(TCaptureSink* Sink, uint64_t SampleLimit = UINT64_MAX);
  // Starts a new buffer. MaxRecords is the buffer size in records (at least 2
  // for a stamped layout: the closing record needs one); the buffer is full as
  // well once SampleLimit samples were kept.
  virtual void Begin(int Format, double RateMHz, uint32_t MaxRecords, int Trigger, uint16_t ChannelMask,
                     uint64_t SampleLimit = UINT64_MAX);
  // Takes Count consecutive samples of BytesPerSample bytes each (bit c of the
  // little-endian value is channel c; bytes beyond the second are not read).
  // Returns false once the buffer is full.
  virtual bool Feed(const uint8_t* Samples, size_t Count, size_t BytesPerSample);
  // Ends the buffer: a stamped layout gets a closing record one sample past the
  // last, so the levels of the last sample are kept.
  void Finish();

  bool Full() const { return IsFull; }
  bool Triggered() const { return IsTriggered; }
  // Samples kept since the trigger; may be read from another thread.
  uint64_t Recorded() const { return RecordedCount.load(std::memory_order_relaxed); }
  // How full the buffer is, 0 to 1, by records or by samples, whichever is
  // nearer its limit; may be read from another thread.
  double Filled() const { return FilledShare.load(std::memory_order_relaxed); }
  int Format() const { return RecordFormat; }
  double RateMHz() const { return Rate; }
  // The records, once Finish was called.
  const TByteBuffer& Buffer() const { return Records; }
  TByteBuffer TakeBuffer() { return std::move(Records); }

 private:
  size_t FeedStamped1(const uint8_t* Samples, size_t Count);
  size_t FeedGeneric(const uint8_t* Samples, size_t Count, size_t BytesPerSample);
  size_t SkipToTrigger(const uint8_t* Samples, size_t Count, size_t BytesPerSample);
  bool AppendStamped(uint64_t Stamp, uint32_t Value);
  void WriteStamped(uint32_t Stamp, uint32_t Value);
  void MakeRoom(uint64_t RecordsToCome);
  void AppendPlain(uint32_t Value);

  TCaptureSink* Sink = nullptr;
  uint64_t StreamLimit = UINT64_MAX;
  int RecordFormat = 0;
  double Rate = 1;
  uint64_t MaxRecords = 0;
  uint64_t MaxSamples = UINT64_MAX;
  uint64_t MaxStamp = 0;
  int TriggerKind = 0;
  uint32_t Mask = 0xFF;
  size_t RecordSize = 5;
  bool Stamped = true;
  bool OnChange = true;  // records only where a channel changes: stamped, or streamed

  TByteBuffer Records;  // the first Used bytes hold records
  size_t Used = 0;
  uint64_t RecordCount = 0;
  uint64_t Accepted = 0;  // samples kept since the trigger; the next one's stamp
  uint32_t LastValue = 0;
  bool IsTriggered = false;
  bool IsFull = false;
  bool Finished = false;
  int PreviousTriggerLevel = -1;  // channel 0 before the trigger; -1: none seen
  std::atomic<uint64_t> RecordedCount{0};
  std::atomic<double> FilledShare{0};
};
