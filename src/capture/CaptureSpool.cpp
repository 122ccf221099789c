/*
 * Receives a capture's records as a TCaptureSink and writes each channel's run ends to a part file
 * of its own. Open makes the files and a TCaptureRuns, whose callback Put stores each run end as
 * eight little-endian bytes in that channel's buffer. A full buffer is written to its file, and
 * Close flushes and closes every file. Only the first failure message is kept, and a failed spool
 * removes its files.
 */
#include "capture/CaptureSpool.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "capture/CaptureSettings.h"
#include "model/WaveFormList.h"

TCaptureSpool::TCaptureSpool(std::string DocumentFile, size_t TheBufferBytes, uint64_t TheMaxRuns)
    : Document(std::move(DocumentFile)), BufferBytes(std::max<size_t>(TheBufferBytes / 8 * 8, 8)),
      MaxRuns(std::max<uint64_t>(TheMaxRuns, 3)) {}

TCaptureSpool::~TCaptureSpool() { Remove(); }

std::string TCaptureSpool::PartName(const std::string& DocumentFile, int Channel) {
  // Always two digits: channel 3 adds ".ch03.part" to the document name.
  const char digits[] = {static_cast<char>('0' + Channel / 10), static_cast<char>('0' + Channel % 10), 0};
  return DocumentFile + ".ch" + digits + ".part";
}

bool TCaptureSpool::Open(int Format, double RateMHz) {
  if (ChannelCount) {
    Fail("The capture was already recorded");
    return false;
  }
  if (std::string refused = TWaveFormList::CheckCapture(RateMHz, Format); !refused.empty()) {
    Fail(refused);
    return false;
  }
  RecordFormat = Format;
  Rate = RateMHz;
  ChannelCount = kCaptureModes[Format].Channels;
  for (int c = 0; c < ChannelCount && Failure.empty(); ++c) {
    TChannelFile& f = Files[c];
    f.Path = PartName(Document, c);
    // Made here and nowhere else: an existing file is never written over.
    f.File = std::fopen(f.Path.c_str(), "wbx");
    if (!f.File) {
      const int error = errno;
      // The path is cleared first so that Remove never deletes a file this spool did not make,
      // such as one that already existed.
      f.Path.clear();
      Fail("Cannot create the file \"" + PartName(Document, c) + "\" for the capture: " + std::strerror(error));
      break;
    }
    std::setvbuf(f.File, nullptr, _IONBF, 0);  // the spool has a buffer of its own
    f.Buffer.reserve(BufferBytes);
  }
  if (!Failure.empty()) {
    Remove();
    return false;
  }
  Runs = std::make_unique<TCaptureRuns>(RateMHz, [this](int Channel, int64_t End) { Put(Channel, End); });
  return true;
}

uint64_t TCaptureSpool::MaxStamp() const { return Runs ? Runs->MaxStamp() : 0; }

bool TCaptureSpool::Record(uint64_t Stamp, uint32_t Value) {
  if (!Runs || !Failure.empty()) return false;
  // This record may end one run of each channel, the one before it another,
  // and the end of the capture a last one.
  if (MostRuns + 3 > MaxRuns) {
    LimitReached = true;
    return false;
  }
  Runs->Record(Stamp, Value);
  // Put may have failed on a write during this record.
  if (Failure.empty()) return true;
  Remove();
  return false;
}

void TCaptureSpool::Close(uint64_t Stamp) {
  if (!Runs) return;
  Runs->Close(Stamp);
  for (int c = 0; c < ChannelCount; ++c) Flush(Files[c]);
  CloseFiles();
  IsComplete = Failure.empty();
  if (!IsComplete) Remove();
}

void TCaptureSpool::Put(int Channel, int64_t End) {
  if (Channel >= ChannelCount || !Failure.empty()) return;
  TChannelFile& f = Files[Channel];
  uint8_t bytes[8];
  // The bytes are written lowest first, whatever the machine's byte order.
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(End) >> (8 * i));
  f.Buffer.insert(f.Buffer.end(), bytes, bytes + 8);
  MostRuns = std::max(MostRuns, ++f.Count);
  if (f.Buffer.size() >= BufferBytes) Flush(f);
}

void TCaptureSpool::Flush(TChannelFile& F) {
  if (F.Buffer.empty() || !Failure.empty()) return;
  // errno is cleared so that a stale value is not reported; EIO is reported when the write set
  // none.
  errno = 0;
  if (std::fwrite(F.Buffer.data(), 1, F.Buffer.size(), F.File) != F.Buffer.size()) {
    const int error = errno ? errno : EIO;
    Fail("Cannot write the capture to \"" + F.Path + "\": " + std::strerror(error));
  }
  F.Buffer.clear();
}

void TCaptureSpool::CloseFiles() {
  for (TChannelFile& f : Files) {
    if (!f.File) continue;
    errno = 0;
    if (std::fclose(f.File) != 0 && Failure.empty())
      Fail("Cannot write the capture to \"" + f.Path + "\": " + std::strerror(errno ? errno : EIO));
    f.File = nullptr;
  }
}

void TCaptureSpool::Fail(const std::string& Message) {
  if (Failure.empty()) Failure = Message;
}

void TCaptureSpool::Remove() {
  CloseFiles();
  for (TChannelFile& f : Files) {
    if (f.Path.empty()) continue;
    std::error_code ec;
    std::filesystem::remove(f.Path, ec);
    // Swapping with an empty vector gives back the buffer's memory.
    std::vector<uint8_t>().swap(f.Buffer);
  }
  IsComplete = false;
}
