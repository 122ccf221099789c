#pragma once
// Little-endian reading and writing of integers and length-prefixed strings,
// over byte buffers and over standard streams. Every size read from outside
// is untrusted: readers report short reads instead of reading past the end.

#include <cstdint>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

template <typename T>
T GetLE(const uint8_t* p) {
  static_assert(std::is_integral_v<T>);
  std::make_unsigned_t<T> v = 0;
  for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<std::make_unsigned_t<T>>(p[i]) << (8 * i);
  return static_cast<T>(v);
}

template <typename T>
void PutLE(uint8_t* p, T Value) {
  static_assert(std::is_integral_v<T>);
  auto v = static_cast<std::make_unsigned_t<T>>(Value);
  for (size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Appends little-endian values to a growing byte block.
class TByteWriter {
public:
  std::vector<uint8_t> Bytes;

  template <typename T>
  void Put(T Value) {
    const size_t at = Bytes.size();
    Bytes.resize(at + sizeof(T));
    PutLE<T>(Bytes.data() + at, Value);
  }
  void PutBytes(const void* Data, size_t Size);
  // One length byte and up to FieldSize-1 characters, the rest zero.
  void PutString(const std::string& Text, size_t FieldSize);
  void PutZeros(size_t Count) { Bytes.resize(Bytes.size() + Count, 0); }
};

// Reads little-endian values from a byte block; every read checks the end.
class TByteReader {
public:
  TByteReader(const uint8_t* AData, size_t ASize) : Data(AData), Size(ASize) {}

  size_t Position() const { return Pos; }
  size_t Remaining() const { return Size - Pos; }
  template <typename T>
  bool Get(T& Value) {
    if (Remaining() < sizeof(T)) return false;
    Value = GetLE<T>(Data + Pos);
    Pos += sizeof(T);
    return true;
  }
  bool GetBytes(void* Out, size_t Count);
  bool Skip(size_t Count);

private:
  const uint8_t* Data;
  size_t Size;
  size_t Pos = 0;
};

// A readable stream with a known size.
class TMappedFile;
struct TFileRunMarks;

class TStreamReader {
public:
  explicit TStreamReader(std::istream& AStream);

  int64_t Position();
  int64_t Size() const { return StreamSize; }
  int64_t Remaining() { return StreamSize - Position(); }
  // Reads up to Count bytes; returns how many arrived.
  size_t Read(void* Out, size_t Count);
  // The same; a large block of a named file is read in two halves side by
  // side, so the system's work on fresh memory is shared by two cores.
  size_t ReadLarge(void* Out, size_t Count);
  // The file the stream reads, when it is one.
  std::string FilePath;
  // The same file mapped, when the system maps files: arrays of at least
  // ViewFrom bytes are then used where they lie instead of being read.
  std::shared_ptr<const TMappedFile> Mapping;
  uint32_t ViewFrom = 64 << 10;
  // The marks kept for the mapped file's long signals, when there are any.
  std::shared_ptr<const TFileRunMarks> Marks;
  // Reads exactly Count bytes into Out (resized); false on a short read, with
  // Out holding what arrived. Never allocates more than the stream still holds.
  bool ReadBlock(std::vector<uint8_t>& Out, size_t Count);
  template <typename T>
  bool Get(T& Value) {
    uint8_t b[sizeof(T)];
    if (Read(b, sizeof(T)) != sizeof(T)) return false;
    Value = GetLE<T>(b);
    return true;
  }
  bool Seek(int64_t Offset);  // absolute
  std::istream& Stream() { return In; }

private:
  std::istream& In;
  int64_t StreamSize = 0;
};

class TStreamWriter {
public:
  explicit TStreamWriter(std::ostream& AStream) : Out(AStream) {}

  template <typename T>
  void Put(T Value) {
    uint8_t b[sizeof(T)];
    PutLE<T>(b, Value);
    PutBytes(b, sizeof(T));
  }
  void PutBytes(const void* Data, size_t Size) {
    Out.write(static_cast<const char*>(Data), static_cast<std::streamsize>(Size));
  }
  void PutBlock(const TByteWriter& Block) { PutBytes(Block.Bytes.data(), Block.Bytes.size()); }
  bool Good() const { return Out.good(); }
  std::ostream& Stream() { return Out; }
  // When set, the marks of the long signals written are collected here.
  TFileRunMarks* Marks = nullptr;

private:
  std::ostream& Out;
};

// Reads a length-prefixed string from a field of FieldSize bytes: the length
// byte is clipped to the field.
std::string GetFieldString(const uint8_t* Field, size_t FieldSize);
