#pragma once
// SPI decoder ("SPI 0,0"): CLK, DI, DO and CS (Sources[0..3]) into chip-select
// assertion and release, bytes of one or both data lines and bytes cut off by
// a release of CS. Data are sampled at each rising clock edge, most significant
// bit first, eight bits per item; CS is active low.

#include "protocols/SerialProt.h"

// Item flags of the first-pass records.
enum TSPIFlags : uint8_t {
  spStart = 0x80,      // CS asserted
  spStop = 0x40,       // CS released between bytes
  spDIByte = 0x20,
  spDOByte = 0x10,     // only with two distinct data lines
  spDICutOff = 0x28,   // CS released inside a byte
  spDOCutOff = 0x18,
  spIdle = 0xFF,
};

class TSPIProt : public TSerialProt {
public:
  explicit TSPIProt(const TProtInfo& Info);

  bool DualData = false;
  // Clean bits are read straight from the clock's runs; off, every clock
  // phase takes a step of its own (tests compare the two).
  bool WholeBits = true;

  // The lines CLK, DI, DO and CS.
  const TParamList& Params() const override { return FourLineParams(); }
  bool FirstPass() override;
  void TakeItem(const TProtItem& Item) override;
  void FinishItems() override;
  bool StreamsItems() const override { return true; }
  // A byte takes sixteen clock runs and gives two runs, its data and the idle
  // stretch before it; a seventh leaves room for the starts and stops.
  size_t ExpectedItems() const override { return (CLKLine.Count - FirstRun) / 7; }
  std::string ItemText(uint32_t Code, int Radix) override;

  // The first pass, from time From to End (the last run end of CS).
  void DecodePass1(const TWaveFormData* CLK, const TWaveFormData* DI, const TWaveFormData* DO,
                   const TWaveFormData* CS, int64_t End, int64_t From = 0);
  // A data item alone, or any other item, as its run.
  void AddItemRun(const TProtItem& Item);
  // A DI item waits for the DO item that may follow it: the pair becomes one run.
  TProtItem Pending;
  bool HasPending = false;
  TProtItem Last;  // the item found last, whose span the next one continues
  bool HaveLast = false;

protected:
  std::vector<int> RangeLinePositions() const override { return {3, 0, 1, 2}; }

private:
  enum TStep : int { stDetectS = 0, stReadXBits = 1, stByte = 2, stStop = 3, stDone = 4, stCutOff = 5 };

  bool NextSegment() {
    return NextStretch(CLKLine, DILine, DOLine, CSLine, CurTime, CLKLevel, DILevel, DOLevel, CSLevel, CSRunStart,
                       EndTime);
  }
  static bool NextStretch(TLineCursor& CLK, TLineCursor& DI, TLineCursor& DO, TLineCursor& CS, int64_t& Time,
                          int& CLKLevel, int& DILevel, int& DOLevel, int& CSLevel, int64_t& CSRunStart,
                          int64_t EndTime);
  void Add(uint8_t Value, uint8_t Flags, int64_t EndTime);
  int DetectS();
  int ReadXBits(int N);
  // Where CS is released between bytes (a stop), the decoder's state depends
  // on the time alone: there the halves of a split decode may meet.
  void TuneHalf(TSerialProt& Half) const override { static_cast<TSPIProt&>(Half).WholeBits = WholeBits; }

  TLineCursor CLKLine, DILine, DOLine, CSLine;
  int64_t CurTime = 0, EndTime = 0;
  int CLKLevel = 0, DILevel = 0, DOLevel = 0, CSLevel = 0;
  int64_t CSRunStart = 0;
  uint32_t V1 = 0, V2 = 0;  // DI and DO bits of the byte being read
  size_t FirstRun = 0;      // the clock's run where the decode starts
};

// One step: levels at the first instant after Time, Time moved to the first
// change that matters. A clock change before the end of the CS run always
// ends the step, so each clock phase is one step whatever the data lines do;
// only without one can a data-line change end a step. It works on whatever
// cursors it is given, so that a loop can run it on copies held in locals.
inline bool TSPIProt::NextStretch(TLineCursor& CLK, TLineCursor& DI, TLineCursor& DO, TLineCursor& CS,
                                  int64_t& Time, int& CLKLevel, int& DILevel, int& DOLevel, int& CSLevel,
                                  int64_t& CSRunStart, int64_t EndTime) {
  if (Time >= EndTime) return false;
  ++Time;
  CSLevel = CS.Level(Time);
  CLKLevel = CLK.Level(Time);
  DILevel = DI.Level(Time);
  DOLevel = DO.Level(Time);
  if (CSLevel < 0 || CLKLevel < 0 || DILevel < 0 || DOLevel < 0) return false;
  int64_t csStart, csEnd, clkEnd, diEnd, doEnd;
  if (!CS.Bounds(csStart, csEnd) || !CLK.RunEnd(clkEnd) || !DI.RunEnd(diEnd) || !DO.RunEnd(doEnd)) return false;
  CSRunStart = csStart;
  int64_t t = csEnd;
  if (clkEnd < t)
    t = clkEnd;
  else if (diEnd < t)
    t = diEnd;
  else if (doEnd < t)
    t = doEnd;
  Time = t;
  return true;
}
