#pragma once
// A file mapped read-only into memory, so that its data is used where it lies
// and only the pages that are read become resident. Nothing in the mapping is
// written, and nothing read from it is trusted: its size is the file's size
// when it was opened, and the reader checks every count against it.
//
// A file that another program shortens while it is mapped would make a read
// past its new end stop the process. Such a read is caught instead: the
// missing page reads as zeros from then on and the mapping says it was
// damaged, so the other documents (and this one's unsaved work) stay.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class TMappedFile {
public:
  // The mapping of Path; nullptr where the system maps no files (the caller
  // reads instead) or the file is empty or cannot be opened.
  static std::shared_ptr<TMappedFile> Open(const std::string& Path);
  ~TMappedFile();
  TMappedFile(const TMappedFile&) = delete;
  TMappedFile& operator=(const TMappedFile&) = delete;

  const uint8_t* Data() const { return Bytes; }
  uint64_t Size() const { return Length; }
  // True once a read found a page the file no longer has.
  bool Damaged() const { return WasDamaged.load(std::memory_order_relaxed); }
  // Says that Size bytes at Bytes (in a mapping, or any memory) will be read
  // through in order, so that the system reads them ahead: a mapping reads
  // only the pages touched otherwise. Alone says that nothing else reads them
  // meanwhile: they may then come in large pages, 2 MB at a time, which a
  // view reading here and there would pay for.
  static void WillRead(const void* Bytes, uint64_t Size, bool Alone = false);
  // Copies Size bytes from Offset into To with the system's read, not through
  // the mapping: a pass through a long stretch pays for no page of the
  // mapping, which on some machines costs more than the copy (each page's
  // first touch through a mapping is a fault there). False where the file no
  // longer holds them.
  bool ReadAt(uint64_t Offset, void* To, size_t Size) const;

private:
  TMappedFile() = default;
  const uint8_t* Bytes = nullptr;
  uint64_t Length = 0;
  std::atomic<bool> WasDamaged{false};
  int Slot = -1;  // its place among the mappings the fault handler knows
  int Descriptor = -1;  // the file, for ReadAt
};
