#pragma once
// I2C line sequences for tests: line 0 is SCL, line 1 is SDA. Q is a quarter
// of a bit: data change while SCL is low, SCL high for two quarters.

#include "Lines.h"

class TI2CWave : public TLines {
public:
  static constexpr int64_t DefaultQ = 10;
  const int64_t Q;
  explicit TI2CWave(int64_t AQ = DefaultQ) : TLines(2), Q(AQ) {}

  void Lv(int SCL, int SDA, int64_t Duration) { Hold(static_cast<uint32_t>(SCL | SDA << 1), Duration); }
  void Idle(int64_t Duration = 100) { Lv(1, 1, Duration); }
  void Start() {
    Lv(1, 0, Q);
    Lv(0, 0, Q);
  }
  void Bit(int B) {
    Lv(0, B, Q);
    Lv(1, B, 2 * Q);
    Lv(0, B, Q);
  }
  void Bits(uint32_t Value, int Count) {
    for (int i = Count - 1; i >= 0; --i) Bit((Value >> i) & 1);
  }
  void Byte(uint8_t Value, bool Ack = true) {
    Bits(Value, 8);
    Bit(Ack ? 0 : 1);
  }
  void Stop() {
    Lv(0, 0, Q);
    Lv(1, 0, Q);
    Lv(1, 1, Q);
  }
  void RepeatedStart() {
    Lv(0, 1, Q);
    Lv(1, 1, Q);
    Lv(1, 0, Q);
    Lv(0, 0, Q);
  }
};
