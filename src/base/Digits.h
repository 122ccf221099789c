#pragma once
// Numbers written as text straight into a buffer, for writers that put out
// millions of them (decoded items, exports). Each call needs kDigitsRoom
// bytes of room at At, more than the digits it writes, and returns the end
// of the digits.
//
// Decimal digits come eight at a time: the eight are split into halves,
// quarters and single digits in the lanes of one 64-bit word, with a
// multiply and a shift per split instead of a division per digit.

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

constexpr size_t kDigitsRoom = 24;

namespace digits_detail {

// The eight decimal digits of Value (below 10^8, with leading zeros) as
// ASCII, the first digit in the lowest byte.
inline uint64_t EightDigits(uint32_t Value) {
  // Lanes of 32 bits: the upper four digits, the lower four.
  const uint64_t quads = (Value / 10000) | (uint64_t{Value % 10000} << 32);
  // Lanes of 16 bits: each quad split at 100. y * 5243 >> 19 is y / 100 for
  // y below 10^4, and the products stay inside their lanes.
  const uint64_t hundreds = ((quads * 5243) >> 19) & 0x0000007F0000007Full;
  const uint64_t pairs = hundreds | ((quads - 100 * hundreds) << 16);
  // Lanes of 8 bits: each pair split at 10; z * 103 >> 10 is z / 10 for z
  // below 100.
  const uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000Full;
  const uint64_t digits = tens | ((pairs - 10 * tens) << 8);
  return digits | 0x3030303030303030ull;
}

inline void Store(char* At, uint64_t Word) { std::memcpy(At, &Word, 8); }

// Value (below 10^8) without leading zeros.
inline char* PutShort(char* At, uint32_t Value) {
  static constexpr uint32_t kTens[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
  // The digit count from the bit count: 1233 / 4096 is about log10(2).
  int count = (std::bit_width(Value) * 1233) >> 12;
  count += Value >= kTens[count] ? 1 : 0;
  count += count == 0 ? 1 : 0;
  // The word's last `count` digits, moved down to its first bytes.
  Store(At, EightDigits(Value) >> (8 * (8 - count)));
  return At + count;
}

}  // namespace digits_detail

// Value in decimal, as std::to_chars writes it.
inline char* PutDecimal(char* At, int64_t Value) {
  using namespace digits_detail;
  static_assert(std::endian::native == std::endian::little, "the digits are laid out for little-endian words");
  if (Value < 0) return std::to_chars(At, At + kDigitsRoom, Value).ptr;
  const auto v = static_cast<uint64_t>(Value);
  if (v < 100000000) return PutShort(At, static_cast<uint32_t>(v));
  if (v < 10000000000000000ull) {
    char* const end = PutShort(At, static_cast<uint32_t>(v / 100000000));
    Store(end, EightDigits(static_cast<uint32_t>(v % 100000000)));
    return end + 8;
  }
  // 17 digits or more: times beyond a day in picoseconds.
  char* const end = PutShort(At, static_cast<uint32_t>(v / 10000000000000000ull));
  const uint64_t low = v % 10000000000000000ull;
  Store(end, EightDigits(static_cast<uint32_t>(low / 100000000)));
  Store(end + 8, EightDigits(static_cast<uint32_t>(low % 100000000)));
  return end + 16;
}

// One more than the number whose Count decimal digits (no sign, no leading
// zero) lie at Digits, written at At: a copy counted up from its last digit,
// cheaper than formatting the sum. Nullptr when the digits are all nines (the
// sum has a digit more). Digits may lie just before At in the same buffer;
// kDigitsRoom bytes are read from there.
inline char* PutNext(char* At, const char* Digits, size_t Count) {
  char copy[kDigitsRoom];
  std::memcpy(copy, Digits, kDigitsRoom);
  std::memcpy(At, copy, kDigitsRoom);
  if (Count >= 8) {
    // The last eight digits as one word, the last digit in its highest byte:
    // the trailing nines are its leading bytes equal to '9'. They turn to
    // '0' and the digit before them counts up, without a loop.
    uint64_t last;
    std::memcpy(&last, copy + Count - 8, 8);
    const uint64_t notNine = last ^ 0x3939393939393939ull;
    if (notNine != 0) {
      const int nines = std::countl_zero(notNine) / 8;
      const uint64_t tail = nines ? ~uint64_t{0} << (64 - 8 * nines) : 0;
      last = ((last & ~tail) | (0x3030303030303030ull & tail)) + (uint64_t{1} << (56 - 8 * nines));
      digits_detail::Store(At + Count - 8, last);
      return At + Count;
    }
  }
  for (char* p = At + Count; p != At;) {
    if (*--p != '9') {
      ++*p;
      return At + Count;
    }
    *p = '0';
  }
  return nullptr;
}

// Value as eight upper-case hex digits.
inline char* PutHex8(char* At, uint32_t Value) {
  // A nibble a byte, the lowest nibble in the lowest byte, then the bytes
  // turned round so that the highest nibble comes first.
  uint64_t x = Value;
  x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
  x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
  x = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0Full;
  x = __builtin_bswap64(x);
  // '0' + n, and 7 more for the nibbles 10 to 15 ('A' follows '9' + 8).
  const uint64_t letters = ((x + 0x0606060606060606ull) >> 4) & 0x0101010101010101ull;
  digits_detail::Store(At, x + 0x3030303030303030ull + 7 * letters);
  return At + 8;
}
