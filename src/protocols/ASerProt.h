#pragma once
// Asynchronous serial decoder: RxD (Sources[0]), idle high, into characters,
// parity errors, frame errors, breaks and idle stretches. The search for a
// start bit steps from run to run; the bits of a character are then sampled at
// instants computed from the baud rate.

#include "protocols/SerialProt.h"

// Item flags of the first-pass records.
enum TASerFlags : uint8_t {
  asChar = 0x20,
  asParityError = 0x24,
  asFrameError = 0x28,  // a stop-bit sample was low
  asBreak = 0x21,       // frame error with all data bits 0
  asIdle = 0xFF,
};

namespace ProtocolMessages {
inline constexpr const char* InvalidASerHeader = "OLM File Invalid Asynchronous Serial Protocol Header";
}  // namespace ProtocolMessages

class TASerProt : public TSerialProt {
public:
  // Size of the settings block that follows the label text in the protocol record.
  static constexpr size_t SettingsSize = 20;

  explicit TASerProt(const TProtInfo& Info);

  // Settings, as Apply and the file reader set them.
  float BaudRate = 0;
  uint8_t DataBits = 0;
  uint8_t Parity = 0;  // 0 None, 1 Odd, 2 Even, 3 Mark, 4 Space, 5 Ignore
  bool LSBFirst = true;
  uint8_t StopBits = 0;

  // Characters well inside the line are decoded a whole frame at a time; off,
  // every character takes the general steps (tests compare the two).
  bool WholeFrames = true;

  // The line RxD, then "baudrate", "databits", "parity", "stopbits" and "lsbfirst".
  const TParamList& Params() const override;
  void Apply(const TBusSettings& Settings) override;
  TBusSettings Settings() const override;
  bool FirstPass() override;
  bool ItemCode(const TProtItem& Item, uint32_t& Code) const override;
  bool StreamsItems() const override { return true; }
  // A character of random bits changes the line about five times and gives
  // two runs, itself and the idle stretch after it.
  size_t ExpectedItems() const override { return RxDLine.Count * 2 / 5; }
  std::string ItemText(uint32_t Code, int Radix) override;
  bool SaveToStream(TStreamWriter& Stream) override;
  void LoadFromStream(TStreamReader& Stream, std::string& ErrorText, const uint8_t* Header) override;

  // Bit period in picoseconds for a baud rate: 10^12 / BaudRate rounded to the
  // nearest integer, a half to the even neighbour. False when the rate gives
  // no usable period (zero, negative, not a number, or a frame too long to
  // express in picoseconds).
  static bool BitPeriod(float ABaudRate, int64_t& P);
  // The 20-byte settings block as stored, and the values it holds.
  std::vector<uint8_t> SettingsBlock() const;
  static TParamValues ValuesOfBlock(const uint8_t* Block);

  // The two passes, from time 0 to End (the last run end of RxD). Pass 1 with
  // no usable bit period records nothing.
  void DecodePass1(const TWaveFormData* RxD, int64_t End);

protected:
  std::vector<int> RangeLinePositions() const override { return {0}; }

private:
  enum TStep : int {
    stDetectS = 0,
    stReadXBits = 1,
    stCheckParity = 2,
    stCheckStopBit = 3,
    stDone = 4,
    stFrameError = 5,
    stParityError = 6,
    stCharOK = 7,
    stDetectH = 8,
  };

  // The values as the fields; a value the parameter does not take leaves the field as it is.
  void TakeValues(const TParamValues& Values);
  TParamValues Values() const;

  int DecodeFrames();
  bool ParityHolds(int Bit, int DataOnes) const;
  void AddItem(uint8_t Value, uint8_t Flags, int64_t StartTime, int64_t EndTime);
  bool NextSegment(int& Level, int64_t& RunStart);
  bool SampleAt(int64_t Offset, int& Level);
  int DetectH();
  int DetectS();
  int ReadXBits();
  int CheckParity();
  int CheckStopBit();
  void Complete(uint8_t Flags);

  TLineCursor RxDLine;
  TLineCursor SampleLine;  // starts at the start bit of each character, moves forward
  int64_t CurTime = 0, EndTime = 0;
  int64_t P = 0, PS = 0, F = 0;  // bit period, stop time, frame length
  // Sampling offsets from E: first and last data bit, the base of the stop
  // samples, and the last sample of the frame.
  int64_t FirstOffset = 0, LastOffset = 0, StopBase = 0, FrameLast = 0;
  int64_t SafeEnd = -1;  // characters sampled at or before it go through DecodeFrames
  int64_t E = 0;                  // start-bit edge of the character being read
  int64_t LastE = -1;             // start-bit edge of the previous character
  int64_t O = 0;                  // sampling offset from E
  uint64_t V = 0;
  int Ones = 0;
};
