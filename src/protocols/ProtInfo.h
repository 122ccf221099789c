#pragma once
// One entry of the protocol registry and the 256-element sets it carries.

#include <array>
#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <string>

// Elements of the registry sets. In Groups they are memberships and flags, in
// GroupId the group(s) a group entry stands for.
enum TProtSetElement : int {
  pgAll = 0,       // "All Protocols"
  pgI2C = 1,
  pgMicrowire = 2,
  pgSPI = 3,
  pgExit = 4,      // the "..." entry that leads back to the group level
  pgHidden = 5,    // never listed
  pgGroup = 6,     // a group entry: listed at the group level, never attached to a bus
  pgASer = 7,
  pgParallel = 8,
  pgLibrary = 9,   // the decoders of the protocol decoder library
};

// A set of the numbers 0..255.
class TProtSet {
public:
  TProtSet() = default;
  TProtSet(std::initializer_list<int> Elements) {
    for (int e : Elements) Include(e);
  }

  void Include(int Element) {
    if (Element >= 0 && Element < 256) Bits.set(static_cast<size_t>(Element));
  }
  bool Contains(int Element) const {
    return Element >= 0 && Element < 256 && Bits.test(static_cast<size_t>(Element));
  }
  bool ContainsAll(const TProtSet& Other) const { return (Bits & Other.Bits) == Other.Bits; }
  bool Empty() const { return Bits.none(); }
  bool operator==(const TProtSet& Other) const { return Bits == Other.Bits; }

  // Stored form: 32 bytes, element n is bit n mod 8 of byte n div 8.
  std::array<uint8_t, 32> ToBytes() const {
    std::array<uint8_t, 32> out{};
    for (size_t n = 0; n < 256; ++n)
      if (Bits.test(n)) out[n / 8] |= static_cast<uint8_t>(1u << (n % 8));
    return out;
  }
  static TProtSet FromBytes(const std::array<uint8_t, 32>& Bytes) {
    TProtSet s;
    for (size_t n = 0; n < 256; ++n)
      if (Bytes[n / 8] & (1u << (n % 8))) s.Bits.set(n);
    return s;
  }

private:
  std::bitset<256> Bits;
};

struct TProtInfo {
  std::string Name;      // registry key, also stored in files
  std::string Caption;   // text in the protocol combo box and group lists
  std::string InfoText;  // shown under the combo box while the entry is selected
  TProtSet GroupId;
  TProtSet Groups;
  uint8_t DataWidth = 0;
  uint8_t AddrWidth = 0;
};
