#pragma once
// Streams a capture to disk as it arrives, so its length is bounded by the
// disk rather than by memory. The run ends of each channel of the layout go,
// through a buffer of their own, to a file beside the document that is to
// hold them: "NAME.olm.ch00.part", "NAME.olm.ch01.part" and on, each made for
// this capture alone. The document is written from these files once the
// capture ends (SaveSpooledCapture in file/SpooledCapture.h); the files go
// when the spool does.
//
// A file that cannot be made or written fails the spool: the capture ends and
// Error says why.

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "capture/CaptureRecorder.h"
#include "model/CaptureRuns.h"

class TCaptureSpool : public TCaptureSink {
public:
  // The most run ends one signal of a document holds: a signal record's size
  // is a 32-bit count of bytes, its 132-byte head included.
  static constexpr uint64_t kMaxRuns = (UINT32_MAX - 132) / 8;

  // DocumentFile: where the document will be written. A capture ends before a
  // channel would need more than MaxRuns run ends.
  explicit TCaptureSpool(std::string DocumentFile, size_t BufferBytes = size_t{1} << 20,
                         uint64_t MaxRuns = kMaxRuns);
  ~TCaptureSpool() override;
  TCaptureSpool(const TCaptureSpool&) = delete;
  TCaptureSpool& operator=(const TCaptureSpool&) = delete;

  bool Open(int Format, double RateMHz) override;
  uint64_t MaxStamp() const override;
  bool Record(uint64_t Stamp, uint32_t Value) override;
  void Close(uint64_t Stamp) override;

  const std::string& DocumentFile() const { return Document; }
  // Why the spool failed; empty while it works. What it holds is of no use then.
  const std::string& Error() const { return Failure; }
  int Format() const { return RecordFormat; }
  double RateMHz() const { return Rate; }
  // The channels of the layout, each with a file; 0 before Open.
  int Channels() const { return ChannelCount; }
  // True once a capture with samples ended and every run end is in its file.
  bool Complete() const { return IsComplete && Failure.empty(); }
  // True when the capture ended because a channel reached MaxRuns.
  bool RunLimitReached() const { return LimitReached; }
  const std::string& RunFile(int Channel) const { return Files[Channel].Path; }
  uint64_t RunCount(int Channel) const { return Files[Channel].Count; }
  // Removes the files.
  void Remove();

  static std::string PartName(const std::string& DocumentFile, int Channel);

private:
  struct TChannelFile {
    std::string Path;
    std::FILE* File = nullptr;
    std::vector<uint8_t> Buffer;
    uint64_t Count = 0;
  };
  void Put(int Channel, int64_t End);
  void Flush(TChannelFile& F);
  void Fail(const std::string& Message);
  void CloseFiles();

  std::string Document;
  size_t BufferBytes;
  uint64_t MaxRuns;
  int RecordFormat = 0;
  double Rate = 1;
  int ChannelCount = 0;
  std::array<TChannelFile, 16> Files;
  uint64_t MostRuns = 0;  // the largest Count of the channels
  std::unique_ptr<TCaptureRuns> Runs;
  std::string Failure;
  bool IsComplete = false;
  bool LimitReached = false;
};
