#pragma once
// An asynchronous serial line for tests: idle high, frames built bit by bit
// with a bit time of P store units.

#include <bit>

#include "Lines.h"

struct TASerFormat {
  int DataBits = 8;
  int Parity = 0;  // 0 None, 1 Odd, 2 Even, 3 Mark, 4 Space, 5 Ignore
  bool LSBFirst = true;
  int StopBits = 1;
};

// The parity bit a sender puts after Value.
inline int ParityBitFor(uint32_t Value, const TASerFormat& Format) {
  const int ones = std::popcount(Value & ((1u << Format.DataBits) - 1));
  switch (Format.Parity) {
    case 1: return ones % 2 == 0 ? 1 : 0;
    case 2: return ones % 2;
    case 3: return 1;
    default: return 0;
  }
}

class TASerWave : public TLines {
public:
  const int64_t P;

  explicit TASerWave(int64_t AP) : TLines(1), P(AP) {}

  void High(int64_t Duration) { Hold(1, Duration); }
  void Low(int64_t Duration) { Hold(0, Duration); }

  // One frame. ParityBit -1 sends the right one; StopLow holds every stop bit low.
  void Frame(uint32_t Value, const TASerFormat& Format, int ParityBit = -1, bool StopLow = false) {
    Low(P);
    for (int i = 0; i < Format.DataBits; ++i) {
      const int bit = Format.LSBFirst ? i : Format.DataBits - 1 - i;
      Hold((Value >> bit) & 1, P);
    }
    if (Format.Parity != 0) Hold(static_cast<uint32_t>(ParityBit >= 0 ? ParityBit : ParityBitFor(Value, Format)), P);
    for (int i = 0; i < Format.StopBits; ++i) Hold(StopLow ? 0 : 1, P);
  }
  void Text(const std::string& Chars, const TASerFormat& Format, int64_t Gap = 0) {
    for (char c : Chars) {
      Frame(static_cast<uint8_t>(c), Format);
      High(Gap);
    }
  }
};
