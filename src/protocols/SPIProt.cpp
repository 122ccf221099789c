#include "protocols/SPIProt.h"

#include <algorithm>

#include "model/WaveForm.h"

TSPIProt::TSPIProt(const TProtInfo& Info) : TSerialProt(Info) {
  Labels = {"", "", "", "ERASE", "EWDS", "WRAL", "ERAL", "EWEN", "A", "D", "RW ", "S", "P", "Err ", "Err "};
}

bool TSPIProt::FirstPass() {
  if (!Owner) return false;
  const auto& sources = Owner->Data->Sources;
  if (sources.size() < 4) return false;
  TWaveForm* clk = sources[0];
  TWaveForm* di = sources[1];
  TWaveForm* dout = sources[2];
  TWaveForm* cs = sources[3];
  if (!clk || !cs || (!di && !dout)) return false;  // the bus keeps its runs
  DualData = di && dout && di != dout;
  if (!di) di = dout;
  if (!dout) dout = di;
  const int64_t end = cs->Data->RunEnds.empty() ? 0 : cs->Data->RunEnds.back();
  HasPending = false;
  HaveLast = false;
  const TRunEnds& clock = clk->Data->RunEnds;
  if (SplitsInHalves(clock.size()))
    DecodeInHalves(clock[clock.size() / 2], [&] { DecodePass1(clk->Data, di->Data, dout->Data, cs->Data, end); });
  else
    DecodePass1(clk->Data, di->Data, dout->Data, cs->Data, end, HalfStart());
  return true;
}

void TSPIProt::DecodePass1(const TWaveFormData* CLK, const TWaveFormData* DI, const TWaveFormData* DO,
                           const TWaveFormData* CS, int64_t End, int64_t From) {
  Records.clear();
  CLKLine.Reset(CLK);
  DILine.Reset(DI);
  DOLine.Reset(DO);
  CSLine.Reset(CS);
  FirstRun = CLK ? static_cast<size_t>(std::lower_bound(CLK->RunEnds.begin(), CLK->RunEnds.end(), From) -
                                       CLK->RunEnds.begin())
                 : 0;
  CurTime = From;
  EndTime = End;
  int step = stDetectS;
  while (step != stDone) {
    switch (step) {
      case stDetectS:
        step = DetectS();
        break;
      case stReadXBits:
        step = ReadXBits(8);
        break;
      case stByte:
        Add(static_cast<uint8_t>(V1), spDIByte, CurTime);
        if (DualData) Add(static_cast<uint8_t>(V2), spDOByte, CurTime);
        step = stReadXBits;
        break;
      case stStop:
        step = stDetectS;
        break;
      case stCutOff:  // the byte ends at the instant CS went high
        Add(static_cast<uint8_t>(V1), spDICutOff, CSRunStart);
        if (DualData) Add(static_cast<uint8_t>(V2), spDOCutOff, CSRunStart);
        step = stDetectS;
        break;
      default:
        step = stDone;
        break;
    }
  }
}

// A record spans from just after the previous one (time 0 for the first) to
// its end; the DO half of a byte shares the span of its DI half.
void TSPIProt::Add(uint8_t Value, uint8_t Flags, int64_t ItemEnd) {
  int64_t start = 0;
  if (HaveLast) {
    const bool secondHalf = (Flags == spDOByte && Last.Flags == spDIByte) ||
                            (Flags == spDOCutOff && Last.Flags == spDICutOff);
    start = secondHalf ? Last.StartTime : Last.EndTime + 1;
  }
  if (start > ItemEnd) start = ItemEnd;
  Last = {Value, Flags, start, ItemEnd};
  HaveLast = true;
  AddPass1Item(Value, Flags, start, ItemEnd);
}

int TSPIProt::DetectS() {
  int64_t tSave = CurTime;
  while (NextSegment()) {
    if (CSLevel) {
      tSave = CurTime;
    } else {
      if (tSave < CurTime) Add(0, spIdle, tSave);
      Add(0, spStart, CurTime);  // ends with the first stretch after CS fell
      return stReadXBits;
    }
  }
  return stDone;
}

int TSPIProt::ReadXBits(int N) {
  // The loop runs on copies of the cursors, the time and the levels, which
  // the compiler can keep in registers; they are written back on the way out.
  TLineCursor clk = CLKLine, di = DILine, dout = DOLine, cs = CSLine;
  int64_t cur = CurTime, csRunStart = CSRunStart;
  int clkLevel = CLKLevel, diLevel = DILevel, doLevel = DOLevel, csLevel = CSLevel;
  const int64_t endTime = EndTime;
  auto leave = [&](int Step) {
    CLKLine = clk;
    DILine = di;
    DOLine = dout;
    CSLine = cs;
    CurTime = cur;
    CSRunStart = csRunStart;
    CLKLevel = clkLevel;
    DILevel = diLevel;
    DOLevel = doLevel;
    CSLevel = csLevel;
    return Step;
  };
  uint32_t v1 = 0, v2 = 0;
  int remaining = N;
  int64_t tSave = cur;
  auto sample = [&] {  // the clock is high: one bit of each data line
    v1 = v1 * 2 + static_cast<uint32_t>(diLevel);
    v2 = v2 * 2 + static_cast<uint32_t>(doLevel);
    if (--remaining > 0) return false;
    V1 = v1;
    V2 = v2;
    leave(0);
    if (cur > tSave) Add(0, spIdle, tSave);  // up to just before the first rising edge
    return true;
  };
  // Where a step would find the data lines beyond their ends, the decode stops.
  const int64_t diLast = di.Count > 0 ? di.Ends[di.Count - 1] : -1;
  const int64_t doLast = dout.Count > 0 ? dout.Ends[dout.Count - 1] : -1;
  for (;;) {
    // A clean bit is taken in one go: the clock's next run is low and the one
    // after it high, neither empty, both end inside the run of CS low, and the
    // data lines reach the rising edge. The two steps below would find just
    // this: each ends where its clock run ends, and the data are read at the
    // rising edge. The clock's runs are taken by index, and the data lines
    // are looked up once per bit.
    if (WholeBits && cur < endTime) {
      const int64_t t = cur + 1;
      int64_t csStart = 0, csEnd = 0;
      if (cs.Level(t) == 0 && clk.Level(t) == 0 && cs.Bounds(csStart, csEnd)) {
        const size_t low = static_cast<size_t>(clk.Index);
        const int64_t lowEnd = clk.Ends[low];
        const int64_t highEnd = low + 1 < clk.Count ? clk.Ends[low + 1] : -1;
        const int64_t rise = lowEnd + 1;
        if (lowEnd < csEnd && lowEnd < endTime && highEnd >= rise && highEnd < csEnd && rise <= diLast &&
            rise <= doLast) {
          if (remaining == N) tSave = lowEnd;
          clk.Index = static_cast<int32_t>(low + 1);
          clkLevel = 1;
          csLevel = 0;
          csRunStart = csStart;
          diLevel = di.Level(rise);
          doLevel = dout.Level(rise);
          cur = highEnd;
          if (sample()) return stByte;
          continue;
        }
      }
    }
    if (!NextStretch(clk, di, dout, cs, cur, clkLevel, diLevel, doLevel, csLevel, csRunStart, endTime)) break;
    if (csLevel) {  // released
      V1 = v1;
      V2 = v2;
      if (remaining == N) {
        leave(0);
        Add(0, spStop, tSave);
        if (AfterStop(tSave)) EndTime = tSave;  // the halves met: the decode ends here
        return stStop;
      }
      return leave(stCutOff);
    }
    if (!clkLevel) {
      if (remaining == N) tSave = cur;
    } else if (sample()) {
      return stByte;
    }
  }
  V1 = v1;
  V2 = v2;
  return leave(stDone);
}

void TSPIProt::TakeItem(const TProtItem& Item) {
  if (HasPending) {
    HasPending = false;
    if (Pending.Flags == spDIByte && Item.Flags == spDOByte) {
      AddData(0x0A000000 + Item.Value * 256u + Pending.Value, Item.EndTime);
      return;
    }
    if (Pending.Flags == spDICutOff && Item.Flags == spDOCutOff) {
      AddData(0x0E000000 + Item.Value * 256u + Pending.Value, Item.EndTime);
      return;
    }
    AddItemRun(Pending);
  }
  if (Item.Flags == spDIByte || Item.Flags == spDICutOff) {
    Pending = Item;
    HasPending = true;
    return;
  }
  AddItemRun(Item);
}

void TSPIProt::FinishItems() {
  if (HasPending) AddItemRun(Pending);
  HasPending = false;
}

void TSPIProt::AddItemRun(const TProtItem& Item) {
  switch (Item.Flags) {
    case spDIByte: AddData(0x02000000 + Item.Value, Item.EndTime); break;
    case spDICutOff: AddData(0x0D000000 + Item.Value, Item.EndTime); break;
    case spStop: AddData(0x8C000000, Item.EndTime); break;
    case spStart: AddData(0x8B000000, Item.EndTime); break;
    case spIdle: AddData(0xFFFFFFFF, Item.EndTime); break;
    default: break;  // nothing is shown for any other record
  }
}

std::string TSPIProt::ItemText(uint32_t Code, int Radix) {
  if (Code == 0xFFFFFFFF) return {};
  const uint32_t kind = (Code >> 24) & 0x0F;
  std::string text = kind < Labels.size() ? Labels[kind] : std::string();
  if (!(Code & 0x80000000)) {
    if (kind == 10 || kind == 14)
      text += RadixText(Code & 0xFF, Radix, 2, 8) + "/" + RadixText((Code >> 8) & 0xFF, Radix, 2, 8);
    else
      text += RadixText(Code & 0xFFFFFF, Radix, 2, 8);
  }
  return text;
}
