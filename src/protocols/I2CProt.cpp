#include "protocols/I2CProt.h"

#include <algorithm>

#include "model/WaveForm.h"

TI2CProt::TI2CProt(const TProtInfo& Info) : TSerialProt(Info) {
  Labels = {"", "W: ", "R: ", "S", "P", "A", "N", "C: ", "ADR: ", "D: ", "Err: "};
}

const TParamList& TI2CProt::Params() const {
  static const TParamList params = {
      LineParam("SCL", "SCL", "The clock line."),
      LineParam("SDA", "SDA", "The data line."),
  };
  return params;
}

bool TI2CProt::FirstPass() {
  if (!Owner) return false;
  const auto& sources = Owner->Data->Sources;
  if (sources.size() < 2 || !sources[0] || !sources[1]) return false;  // the bus keeps its runs
  const TWaveFormData* scl = sources[0]->Data;
  const TWaveFormData* sda = sources[1]->Data;
  const int64_t end = scl->RunEnds.empty() ? 0 : scl->RunEnds.back();
  if (SplitsInHalves(scl->RunEnds.size()))
    DecodeInHalves(scl->RunEnds[scl->RunEnds.size() / 2], [&] { DecodePass1(scl, sda, end); });
  else
    DecodePass1(scl, sda, end, HalfStart());
  return true;
}

void TI2CProt::DecodePass1(const TWaveFormData* SCL, const TWaveFormData* SDA, int64_t End, int64_t From) {
  Records.clear();
  SCLLine.Reset(SCL);
  SDALine.Reset(SDA);
  FirstRun = SCL ? static_cast<size_t>(std::lower_bound(SCL->RunEnds.begin(), SCL->RunEnds.end(), From) -
                                       SCL->RunEnds.begin())
                 : 0;
  CurTime = From;
  EndTime = End;
  TransStart = 0;
  CurByte = 0;
  ItemFlags = 0;
  int step = stDetect11;
  while (step != stDone) {
    switch (step) {
      case stDetect11: step = Detect11(); break;
      case stDetectS: step = DetectS(); break;
      case stReadByte: step = ReadByte(); break;
      case stDetectACK: step = DetectACK(); break;
      case stLogicCTRL: step = LogicCTRL(); break;
      default: step = stDone; break;
    }
  }
}


void TI2CProt::Add(uint8_t Value, uint8_t Flags, int64_t ItemEnd, bool Reset) {
  AddCodedItem(*this, Value, Flags, TransStart, ItemEnd);
  if (Reset) {
    CurByte = 0;
    ItemFlags = 0;
  }
}

int TI2CProt::Detect11() {
  while (NextSegment())
    if (SCLLevel && SDALevel) return stDetectS;
  return stDone;
}

int TI2CProt::DetectS() {
  int64_t t0 = CurTime;
  bool held = false;  // sub-state B: the start condition is held
  while (NextSegment()) {
    if (!held) {
      if (SCLLevel && SDALevel) {
        t0 = CurTime;
      } else if (SCLLevel) {  // SDA fell while SCL high: start condition
        TransStart = CurTime;
        Add(0, i2Idle, t0, true);
        ItemFlags = i2Start;
        t0 = CurTime;
        held = true;
      } else {
        return stDetect11;
      }
    } else {
      if (SCLLevel && !SDALevel) {
        t0 = CurTime;
      } else if (SCLLevel) {  // stop right after the start
        Add(CurByte, i2Incomplete, t0, true);
        return stDetectS;
      } else {  // the clock fell: the start is complete
        Add(0, i2Start, t0, true);
        ItemFlags = i2Control;
        return stReadByte;
      }
    }
  }
  return stDone;
}

int TI2CProt::ReadByte() {
  // The loop runs on copies of the cursors, the time and the levels, which
  // the compiler can keep in registers; they are written back on the way out.
  TLineCursor scl = SCLLine, sda = SDALine;
  int64_t cur = CurTime;
  int sclLevel = SCLLevel, sdaLevel = SDALevel;
  const int64_t endTime = EndTime;
  auto nextSegment = [&] { return NextStretch(scl, sda, cur, sclLevel, sdaLevel, endTime); };
  auto leave = [&](int Step) {
    SCLLine = scl;
    SDALine = sda;
    CurTime = cur;
    SCLLevel = sclLevel;
    SDALevel = sdaLevel;
    return Step;
  };
  int remaining = 8;
  // Clean bits are taken straight from the run ends: the clock's next high run
  // is not empty, data holds one level over all of it, and the clock's run
  // after it is low and not empty. The stretch loop below would find just
  // this bit there and nothing else. The byte's last bit, and the first bit
  // that is not clean, go through that loop, from where the bit began.
  while (WholeBits && remaining > 1 && cur < endTime) {
    const int32_t sclBefore = scl.Index, sdaBefore = sda.Index;  // all that a try moves
    const int64_t t = cur + 1;
    const int level = scl.Level(t);
    size_t high = static_cast<size_t>(scl.Index);
    int64_t rise = t;
    if (level == 0) {  // the clock is low at t: its high run comes next
      ++high;
      rise = scl.End() + 1;
    }
    const int64_t highEnd = high + 1 < scl.Count ? scl.Ends[high] : -1;
    const int data = level >= 0 && highEnd >= rise && scl.Ends[high + 1] > highEnd ? sda.Level(rise) : -1;
    if (data < 0 || sda.End() < highEnd) {
      scl.Index = sclBefore;
      sda.Index = sdaBefore;
      break;
    }
    CurByte = static_cast<uint8_t>(CurByte * 2 + data);
    ItemFlags |= i2Incomplete;
    --remaining;
    scl.Index = static_cast<int32_t>(high);
    cur = highEnd;
  }
  enum { WAIT, ZERO, ONE, HELD } state = WAIT;
  int64_t t0 = cur;
  while (nextSegment()) {
    switch (state) {
      case WAIT:
        t0 = cur;
        if (sclLevel) state = sdaLevel ? ONE : ZERO;
        break;
      case ZERO:
        if (sclLevel && !sdaLevel) {
          t0 = cur;
        } else if (sclLevel) {  // SDA rose while SCL high: stop condition
          if (remaining > 0 && remaining < 8) {
            Add(CurByte, i2Incomplete, t0, true);
          } else {
            ItemFlags |= i2Stop;
            Add(CurByte, ItemFlags, t0, true);
            Stopped(t0);
          }
          return leave(stDetectS);
        } else {  // bit 0
          CurByte = static_cast<uint8_t>(CurByte * 2);
          ItemFlags |= i2Incomplete;
          if (--remaining > 0)
            state = WAIT;
          else
            return leave(stDetectACK);
        }
        break;
      case ONE:
        if (sclLevel && sdaLevel) {
          t0 = cur;
        } else if (sclLevel) {  // SDA fell while SCL high: repeated start
          if (remaining == 8)
            Add(0, i2Idle, t0, true);
          else
            Add(CurByte, ItemFlags, t0, true);  // the cut-off byte, flagged incomplete
          Add(0, i2Start, cur, true);
          TransStart = cur;
          ItemFlags |= i2Control;
          state = HELD;
        } else {  // bit 1
          CurByte = static_cast<uint8_t>(CurByte * 2 + 1);
          ItemFlags |= i2Incomplete;
          if (--remaining > 0)
            state = WAIT;
          else
            return leave(stDetectACK);
        }
        break;
      case HELD:
        if (sclLevel && !sdaLevel) {
          // the repeated start is held
        } else if (sclLevel) {  // stop right after the repeated start
          ItemFlags |= i2Stop;
          Add(CurByte, ItemFlags, cur, true);
          Stopped(cur);
          return leave(stDetectS);
        } else {
          return leave(stReadByte);  // a fresh byte
        }
        break;
    }
  }
  return leave(stDone);
}

int TI2CProt::DetectACK() {
  ItemFlags &= static_cast<uint8_t>(~i2Incomplete);
  Add(CurByte, ItemFlags & static_cast<uint8_t>(~i2Ack), CurTime, false);
  // The acknowledge is the data level where the clock's next high run begins,
  // and it ends with that run. Taken straight from the run ends when that run
  // and the first stretch after it lie before the end; else the stretch loop
  // below finds the same from the same place.
  if (WholeBits && CurTime < EndTime) {
    TLineCursor scl = SCLLine, sda = SDALine;
    const int64_t t = CurTime + 1;
    const int level = scl.Level(t);
    const size_t high = static_cast<size_t>(scl.Index) + (level == 0 ? 1 : 0);
    if (level >= 0 && high + 1 < scl.Count) {
      const int64_t rise = level == 0 ? scl.Ends[high - 1] + 1 : t;
      const int64_t highEnd = scl.Ends[high];
      // Neither the high run nor the low run after it may be empty.
      const int data = highEnd >= rise && scl.Ends[high + 1] > highEnd ? sda.Level(rise) : -1;
      const int after = data >= 0 && highEnd < EndTime ? sda.Level(highEnd + 1) : -1;
      if (after >= 0) {
        if (!data) ItemFlags |= i2Ack;
        Add(0, (ItemFlags & i2Ack) ? i2Ack : i2NotAck, highEnd, false);
        scl.Index = static_cast<int32_t>(high + 1);
        SCLLine = scl;
        SDALine = sda;
        SCLLevel = 0;
        SDALevel = after;
        CurTime = std::min(scl.Ends[high + 1], sda.End());
        return stLogicCTRL;
      }
    }
  }
  int64_t t0 = CurTime;
  bool high = false;
  while (NextSegment()) {
    if (!high) {
      if (SCLLevel) {
        if (!SDALevel) ItemFlags |= i2Ack;  // taken from the first stretch of the high clock
        t0 = CurTime;
        high = true;
      }
    } else if (SCLLevel) {
      t0 = CurTime;
    } else {
      Add(0, (ItemFlags & i2Ack) ? i2Ack : i2NotAck, t0, false);
      return stLogicCTRL;
    }
  }
  return stDone;
}

int TI2CProt::LogicCTRL() {
  const uint8_t f = ItemFlags;
  const uint8_t b = CurByte;
  ItemFlags = 0;
  CurByte = 0;
  if (f & i2Control)
    ItemFlags = (b & 1) ? i2Read : i2Write;
  else if (f & i2Read)
    ItemFlags = i2Read;
  return stReadByte;
}

bool TI2CProt::ItemCode(const TProtItem& Item, uint32_t& Code) const {
  const uint32_t f = Item.Flags;
  if (f == i2Idle)
    Code = 0xFFFFFFFF;
  else if (f & i2Start)
    Code = 0x83000000;
  else if (f & i2Stop)
    Code = 0x84000000;
  else if (f & i2Ack)
    Code = 0x85000000;
  else if (f & i2NotAck)
    Code = 0x86000000;
  else if (f & i2Incomplete)
    Code = 0x0A000000;
  else if (f & i2Control)
    Code = 0x07000000;
  else if (f & i2Write)
    Code = 0x01000000;
  else if (f & i2Read)
    Code = 0x02000000;
  else
    Code = 0x01000000;
  if (f != i2Idle) Code += Item.Value;
  return true;
}

std::string TI2CProt::ItemText(uint32_t Code, int Radix) {
  if (Code == 0xFFFFFFFF) return {};
  const uint32_t kind = (Code >> 24) & 0x0F;
  std::string text = kind < Labels.size() ? Labels[kind] : std::string();
  if (!(Code & 0x80000000)) text += RadixText(Code & 0xFFFF, Radix, 2, 8);
  return text;
}
