#include "protocols/SPIProt.h"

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
  DecodePass1(clk->Data, di->Data, dout->Data, cs->Data, end);
  return true;
}

void TSPIProt::DecodePass1(const TWaveFormData* CLK, const TWaveFormData* DI, const TWaveFormData* DO,
                           const TWaveFormData* CS, int64_t End) {
  Records.clear();
  CLKLine.Reset(CLK);
  DILine.Reset(DI);
  DOLine.Reset(DO);
  CSLine.Reset(CS);
  CurTime = 0;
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
  while (NextStretch(clk, di, dout, cs, cur, clkLevel, diLevel, doLevel, csLevel, csRunStart, endTime)) {
    if (csLevel) {  // released
      V1 = v1;
      V2 = v2;
      if (remaining == N) {
        leave(0);
        Add(0, spStop, tSave);
        return stStop;
      }
      return leave(stCutOff);
    }
    if (!clkLevel) {
      if (remaining == N) tSave = cur;
    } else {
      v1 = v1 * 2 + static_cast<uint32_t>(diLevel);
      v2 = v2 * 2 + static_cast<uint32_t>(doLevel);
      if (--remaining == 0) {
        V1 = v1;
        V2 = v2;
        leave(0);
        if (cur > tSave) Add(0, spIdle, tSave);  // up to just before the first rising edge
        return stByte;
      }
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
