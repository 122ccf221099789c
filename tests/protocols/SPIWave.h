#pragma once
// SPI line sequences for tests: lines CLK, DI, DO, CS (0..3), mode 0: data
// change while CLK is low and are sampled at the rising edge.

#include "Lines.h"

class TSPIWave : public TLines {
public:
  static constexpr int64_t DefaultQ = 10;
  const int64_t Q;
  int CLK = 0, DI = 0, DO = 0, CS = 1;

  explicit TSPIWave(int64_t AQ = DefaultQ) : TLines(4), Q(AQ) {}

  void Put(int64_t Duration) { Hold(static_cast<uint32_t>(CLK | DI << 1 | DO << 2 | CS << 3), Duration); }
  void Idle(int64_t Duration = 100) {
    CS = 1;
    CLK = 0;
    Put(Duration);
  }
  void Select() {
    CS = 0;
    Put(Q);
  }
  void Deselect() {
    CLK = 0;
    CS = 1;
    Put(Q);
  }
  void Bit(int A, int B) {
    CLK = 0;
    DI = A;
    DO = B;
    Put(Q);
    CLK = 1;
    Put(Q);
  }
  // Count bits of In on DI and Out on DO, most significant first, then the clock low.
  void Bits(uint32_t In, uint32_t Out, int Count) {
    for (int i = Count - 1; i >= 0; --i) Bit((In >> i) & 1, (Out >> i) & 1);
    CLK = 0;
    Put(Q);
  }
  void Byte(uint8_t In, uint8_t Out = 0) { Bits(In, Out, 8); }
};
