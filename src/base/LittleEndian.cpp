/*
 * Implements the bounds-checked reads of the byte and stream readers and the fixed-size string
 * field. TStreamReader measures its stream once, at construction, and judges every later read,
 * position and seek against that size. A short read leaves the stream in end-of-file state, so
 * Position reports the size and Remaining zero until a Seek clears it.
 */
#include "base/LittleEndian.h"

#include <algorithm>
#include <fstream>
#include <thread>

void TByteWriter::PutBytes(const void* Data, size_t Size) {
  const auto* p = static_cast<const uint8_t*>(Data);
  Bytes.insert(Bytes.end(), p, p + Size);
}

void TByteWriter::PutString(const std::string& Text, size_t FieldSize) {
  // The length byte leaves room in the field: FieldSize 8 with "ABCDEFGHIJ" writes 7 and then A to
  // G, after the field is zero-filled.
  const size_t n = std::min(Text.size(), FieldSize - 1);
  const size_t at = Bytes.size();
  Bytes.resize(at + FieldSize, 0);
  Bytes[at] = static_cast<uint8_t>(n);
  std::memcpy(Bytes.data() + at + 1, Text.data(), n);
}

bool TByteReader::GetBytes(void* Out, size_t Count) {
  if (Remaining() < Count) return false;
  std::memcpy(Out, Data + Pos, Count);
  Pos += Count;
  return true;
}

bool TByteReader::Skip(size_t Count) {
  if (Remaining() < Count) return false;
  Pos += Count;
  return true;
}

TStreamReader::TStreamReader(std::istream& AStream) : In(AStream) {
  const auto start = In.tellg();
  In.seekg(0, std::ios::end);
  const auto end = In.tellg();
  In.seekg(start);
  // StreamSize is the absolute end offset, not the bytes after start; a stream that cannot tell
  // its position gets size 0.
  StreamSize = (start < 0 || end < 0) ? 0 : static_cast<int64_t>(end);
}

int64_t TStreamReader::Position() {
  if (!In.good()) return StreamSize;  // a failed stream has nothing left to give
  const auto pos = In.tellg();
  return pos < 0 ? StreamSize : static_cast<int64_t>(pos);
}

size_t TStreamReader::Read(void* Out, size_t Count) {
  if (!In.good()) return 0;
  In.read(static_cast<char*>(Out), static_cast<std::streamsize>(Count));
  const auto got = static_cast<size_t>(In.gcount());
  if (got < Count) In.clear(std::ios::eofbit);  // keep tellg usable; Position() then reports the end
  return got;
}

size_t TStreamReader::ReadLarge(void* Out, size_t Count) {
  constexpr size_t kSplit = size_t{32} << 20;
  // Below 32 MiB, or without a file path that can be opened a second time, the plain read is used.
  if (FilePath.empty() || Count < kSplit || !In.good()) return Read(Out, Count);
  const int64_t start = Position();
  // The split is rounded down to a multiple of 4096 bytes: for 100 MiB, each half is 50 MiB.
  const size_t half = (Count / 2) & ~size_t{4095};
  size_t second = 0;
  // The second half is read through a stream of its own, so the two readers never share a
  // position.
  std::thread other([&] {
    std::ifstream file(FilePath, std::ios::binary);
    if (!file.seekg(start + static_cast<int64_t>(half))) return;
    file.read(static_cast<char*>(Out) + half, static_cast<std::streamsize>(Count - half));
    second = static_cast<size_t>(file.gcount());
  });
  const size_t first = Read(Out, half);
  other.join();
  // After a short first half, only the bytes read in order are reported.
  if (first < half) return first;
  const size_t got = half + second;
  // In moved only past the first half; this puts it after everything read.
  Seek(start + static_cast<int64_t>(got));
  if (got < Count) In.clear(std::ios::eofbit);  // as Read leaves a short read
  return got;
}

bool TStreamReader::ReadBlock(std::vector<uint8_t>& Out, size_t Count) {
  const int64_t left = std::max<int64_t>(Remaining(), 0);
  // Capped at what the stream still holds, so a damaged size read from a file cannot make Out
  // huge.
  const size_t take = std::min<uint64_t>(Count, static_cast<uint64_t>(left));
  Out.resize(take);
  const size_t got = take ? Read(Out.data(), take) : 0;
  Out.resize(got);
  return got == Count;
}

bool TStreamReader::Seek(int64_t Offset) {
  if (Offset < 0 || Offset > StreamSize) return false;
  // Clears end-of-file or failure first, so that seeking after a short read works.
  In.clear();
  In.seekg(Offset);
  return In.good();
}

std::string GetFieldString(const uint8_t* Field, size_t FieldSize) {
  // Clipped the way PutString writes it: a length byte of 200 in a 32-byte field gives 31
  // characters.
  const size_t n = std::min<size_t>(Field[0], FieldSize - 1);
  return std::string(reinterpret_cast<const char*>(Field + 1), n);
}
