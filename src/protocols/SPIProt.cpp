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

// One step: levels at the first instant after CurTime, CurTime moved to the
// first change that matters. A clock change before the end of the CS run always
// ends the step, so each clock phase is one step whatever the data lines do;
// only without one can a data-line change end a step.
bool TSPIProt::NextSegment() {
  if (CurTime >= EndTime) return false;
  ++CurTime;
  CSLevel = CSLine.Level(CurTime);
  CLKLevel = CLKLine.Level(CurTime);
  DILevel = DILine.Level(CurTime);
  DOLevel = DOLine.Level(CurTime);
  if (CSLevel < 0 || CLKLevel < 0 || DILevel < 0 || DOLevel < 0) return false;
  int64_t csStart, csEnd, clkEnd, diEnd, doEnd;
  if (!CSLine.Bounds(csStart, csEnd) || !CLKLine.RunEnd(clkEnd) || !DILine.RunEnd(diEnd) || !DOLine.RunEnd(doEnd))
    return false;
  CSRunStart = csStart;
  int64_t t = csEnd;
  if (clkEnd < t)
    t = clkEnd;
  else if (diEnd < t)
    t = diEnd;
  else if (doEnd < t)
    t = doEnd;
  CurTime = t;
  return true;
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
  V1 = 0;
  V2 = 0;
  int remaining = N;
  int64_t tSave = CurTime;
  while (NextSegment()) {
    if (CSLevel) {  // released
      if (remaining == N) {
        Add(0, spStop, tSave);
        return stStop;
      }
      return stCutOff;
    }
    if (!CLKLevel) {
      if (remaining == N) tSave = CurTime;
    } else {
      V1 = V1 * 2 + static_cast<uint32_t>(DILevel);
      V2 = V2 * 2 + static_cast<uint32_t>(DOLevel);
      if (--remaining == 0) {
        if (CurTime > tSave) Add(0, spIdle, tSave);  // up to just before the first rising edge
        return stByte;
      }
    }
  }
  return stDone;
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
