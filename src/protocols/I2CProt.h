#pragma once
// I2C decoder: SCL (Sources[0]) and SDA (Sources[1]) into start and stop
// conditions, control, written and read bytes, acknowledges and errors.
// 7-bit addressing: the direction of the bytes after a control byte is its
// least significant bit.

#include "protocols/SerialProt.h"

// Item flags of the first-pass records.
enum TI2CFlags : uint8_t {
  i2Start = 0x80,
  i2Stop = 0x40,
  i2Ack = 0x20,
  i2Write = 0x10,
  i2Incomplete = 0x08,  // on a stored record: an error
  i2Read = 0x04,
  i2Control = 0x02,
  i2NotAck = 0x01,
  i2Idle = 0xFF,
};

class TI2CProt : public TSerialProt {
public:
  explicit TI2CProt(const TProtInfo& Info);

  // Clean bits and acknowledges are read straight from the run ends; off,
  // every bit goes through the stretch loop (tests compare the two).
  bool WholeBits = true;

  // The lines SCL and SDA.
  const TParamList& Params() const override;
  bool FirstPass() override;
  bool ItemCode(const TProtItem& Item, uint32_t& Code) const override;
  bool StreamsItems() const override { return true; }
  // A byte and its acknowledge take nine clock cycles, eighteen clock runs.
  size_t ExpectedItems() const override { return (SCLLine.Count - FirstRun) / 8; }
  std::string ItemText(uint32_t Code, int Radix) override;

  // The first pass, from time From to End (the last run end of SCL).
  void DecodePass1(const TWaveFormData* SCL, const TWaveFormData* SDA, int64_t End, int64_t From = 0);

protected:
  std::vector<int> RangeLinePositions() const override { return {0, 1}; }

private:
  enum TStep : int { stReadByte = 0, stDone = 1, stDetectACK = 3, stDetectS = 4, stDetect11 = 5, stLogicCTRL = 6 };

  bool NextSegment() { return NextStretch(SCLLine, SDALine, CurTime, SCLLevel, SDALevel, EndTime); }
  static bool NextStretch(TLineCursor& SCL, TLineCursor& SDA, int64_t& Time, int& SCLLevel, int& SDALevel,
                          int64_t EndTime);
  void Add(uint8_t Value, uint8_t Flags, int64_t EndTime, bool Reset);
  int Detect11();
  int DetectS();
  int ReadByte();
  int DetectACK();
  int LogicCTRL();
  // After a stop condition the decoder's state depends on the time alone:
  // where the halves of a split decode may meet.
  void Stopped(int64_t Time) {
    if (AfterStop(Time)) EndTime = Time;  // the decode ends here
  }
  void TuneHalf(TSerialProt& Half) const override { static_cast<TI2CProt&>(Half).WholeBits = WholeBits; }

  TLineCursor SCLLine, SDALine;
  int64_t CurTime = 0, EndTime = 0;
  int SCLLevel = 0, SDALevel = 0;  // levels of the stretch read last
  uint8_t CurByte = 0;
  uint8_t ItemFlags = 0;
  int64_t TransStart = 0;
  size_t FirstRun = 0;  // the clock's run where the decode starts
};

// One stretch in which both lines are constant: the levels at its first
// instant, Time left at its last instant. It works on whatever cursors it is
// given, so that a loop can run it on copies held in locals.
inline bool TI2CProt::NextStretch(TLineCursor& SCL, TLineCursor& SDA, int64_t& Time, int& SCLLevel, int& SDALevel,
                                  int64_t EndTime) {
  if (Time >= EndTime) return false;  // Time + 1 would lie beyond the end
  ++Time;
  SDALevel = SDA.Level(Time);
  SCLLevel = SCL.Level(Time);
  if (SDALevel < 0 || SCLLevel < 0) return false;
  Time = std::min(SCL.End(), SDA.End());
  return true;
}
