#pragma once
// Microwire line sequences for tests: lines CLK, DI, DO, CS (0..3), CS active
// high. DI is taken by the device at rising clock edges; DO is read at falling
// edges.

#include "Lines.h"

class TMWWave : public TLines {
public:
  static constexpr int64_t DefaultQ = 10;
  const int64_t Q;
  int CLK = 0, DI = 0, DO = 0, CS = 0;

  explicit TMWWave(int64_t AQ = DefaultQ) : TLines(4), Q(AQ) {}

  void Put(int64_t Duration) { Hold(static_cast<uint32_t>(CLK | DI << 1 | DO << 2 | CS << 3), Duration); }
  void Idle(int64_t Duration = 100) {
    CS = 0;
    CLK = 0;
    DI = 0;
    DO = 0;
    Put(Duration);
  }
  void Select() {
    CS = 1;
    CLK = 0;
    Put(Q);
  }
  // The clock falls, then CS.
  void Deselect() {
    CLK = 0;
    Put(Q);
    CS = 0;
    DI = 0;
    DO = 0;
    Put(Q);
  }
  // One clock on DI: low phase with the bit set up, then high.
  void Clock(int In) {
    CLK = 0;
    DI = In;
    Put(Q);
    CLK = 1;
    Put(Q);
  }
  void In(uint32_t Value, int Count) {
    for (int i = Count - 1; i >= 0; --i) Clock((Value >> i) & 1);
  }
  // Count bits from the device, most significant first, each valid at the
  // falling edge that ends its clock.
  void Out(uint32_t Value, int Count) {
    CLK = 0;
    DI = 0;
    Put(Q);
    for (int i = Count - 1; i >= 0; --i) {
      CLK = 1;
      Put(Q);
      CLK = 0;
      DO = (Value >> i) & 1;
      Put(Q);
    }
  }
  // A whole command: select, start bit, the opcode bits and what follows on DI.
  void Command(uint32_t Bits, int Count) {
    Select();
    Clock(1);
    In(Bits, Count);
    Deselect();
  }
};
