#include "protocols/MWProt.h"

#include <bit>

#include "model/WaveForm.h"

TMWProt::TMWProt(const TProtInfo& Info) : TSerialProt(Info) {
  Labels = {"", "W", "R", "ERASE", "EWDS", "WRAL", "ERAL", "EWEN", "A", "D"};
}

bool TMWProt::FirstPass() {
  if (!Owner) return false;
  const auto& sources = Owner->Data->Sources;
  if (sources.size() < 4) return false;
  for (size_t i = 0; i < 4; ++i)
    if (!sources[i]) return false;  // the bus keeps its runs
  const TWaveFormData* cs = sources[3]->Data;
  DecodePass1(sources[0]->Data, sources[1]->Data, sources[2]->Data, cs, cs->RunEnds.empty() ? 0 : cs->RunEnds.back());
  return true;
}

void TMWProt::DecodePass1(const TWaveFormData* CLK, const TWaveFormData* DI, const TWaveFormData* DO,
                          const TWaveFormData* CS, int64_t End) {
  Records.clear();
  CLKLine.Reset(CLK);
  DILine.Reset(DI);
  DOLine.Reset(DO);
  CSLine.Reset(CS);
  CurTime = 0;
  EndTime = End;
  PendingValue = 0;
  PendingFlags = 0;
  PendingStart = 0;
  CSLevel = 0;
  int step = stDetectS;
  while (step != stDone) {
    switch (step) {
      case stDetectS: step = DetectS(); break;
      case stOpcode: step = Opcode(); break;
      case stAddress: step = Address(); break;
      case stReadData: step = ReadData(); break;
      case stNextCommand: step = NextCommand(); break;
      case stCutOff: step = CutOff(); break;
      default: step = stDone; break;
    }
  }
}

// One stretch: the levels at its first instant, CurTime moved to the end of
// the CS run or, before it, to the end of the clock run; only while the clock
// holds can a data-line change end a step.
bool TMWProt::NextSegment() {
  if (CurTime >= EndTime) return false;
  ++CurTime;
  CSLevel = CSLine.Level(CurTime);
  CLKLevel = CLKLine.Level(CurTime);
  DILevel = DILine.Level(CurTime);
  DOLevel = DOLine.Level(CurTime);
  if (CSLevel < 0 || CLKLevel < 0 || DILevel < 0 || DOLevel < 0) return false;
  int64_t csEnd, clkEnd, diEnd, doEnd;
  if (!CSLine.RunEnd(csEnd) || !CLKLine.RunEnd(clkEnd) || !DILine.RunEnd(diEnd) || !DOLine.RunEnd(doEnd)) return false;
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

// Records tile the time axis: each one begins where the previous one ended.
void TMWProt::AddPass1Item() {
  TSerialProt::AddPass1Item(PendingValue, PendingFlags, PendingStart, CurTime);
  PendingValue = 0;
  PendingFlags = 0;
  PendingStart = CurTime;
}

// An address or data record: bits 8..15 in the flags, bits 0..7 in the value.
void TMWProt::Store(uint32_t Value) {
  PendingFlags = static_cast<uint8_t>(Value >> 8);
  PendingValue = static_cast<uint8_t>(Value);
  AddPass1Item();
}

// The start bit: DI high at a rising clock while CS is high; it counts once the
// clock falls again with CS still high.
int TMWProt::DetectS() {
  enum { Search, High } state = Search;
  while (NextSegment()) {
    if (state == Search) {
      if (CLKLevel && DILevel && CSLevel) {
        PendingFlags |= mwCommand;
        state = High;
      }
    } else if (!CSLevel) {
      // CS fell during the start bit: it is void, and CS is low now, which is
      // where the search may begin again.
      state = Search;
    } else if (!CLKLevel) {
      PendingFlags = mwIdle;
      AddPass1Item();  // the idle stretch up to here
      PendingFlags = mwCommand;
      return stOpcode;
    }
  }
  return stDone;
}

// N bits of DI, most significant first, each taken at a rising clock edge; the
// reader returns after the falling edge that ends the last bit.
int TMWProt::ReadXBits(int N, uint32_t& Value) {
  Value = 0;
  if (N <= 0) return stBitsRead;
  bool high = false;
  while (NextSegment()) {
    if (!CSLevel) return stCutOff;
    if (!high) {
      if (CLKLevel) {
        Value = Value * 2 + static_cast<uint32_t>(DILevel);
        high = true;
      }
    } else if (!CLKLevel) {
      if (--N == 0) return stBitsRead;
      high = false;
    }
  }
  return stDone;
}

// N bits of DO, most significant first, each taken at a falling clock edge.
int TMWProt::WriteXBits(int N, uint32_t& Value) {
  Value = 0;
  if (N <= 0) return stBitsWritten;
  bool high = false;
  while (NextSegment()) {
    if (!CSLevel) return stCutOff;
    if (!high) {
      if (CLKLevel) high = true;
    } else if (!CLKLevel) {
      Value = Value * 2 + static_cast<uint32_t>(DOLevel);
      if (--N == 0) return stBitsWritten;
      high = false;
    }
  }
  return stDone;
}

// Waits for CS to be released before the next command may start. When the
// last stretch read already had CS low (a command cut off by CS), the wait is
// over: stepping on would pass over the whole next command.
int TMWProt::NextCommand() {
  if (!CSLevel) return stDetectS;
  while (NextSegment())
    if (!CSLevel) return stDetectS;
  return stDone;
}

int TMWProt::Opcode() {
  uint32_t v = 0;
  int r = ReadXBits(2, v);
  if (r != stBitsRead) return r;
  if (v != 0) {
    Command = v;
    return stAddress;
  }
  r = ReadXBits(2, v);
  if (r != stBitsRead) return r;
  PendingFlags |= static_cast<uint8_t>(mwExtended | v);
  AddPass1Item();  // the extended command
  if (v == 1) {    // WRAL: a data word follows, kept even when cut off
    ReadXBits(DataWidth, v);
    Store(v);
  }
  return stNextCommand;
}

int TMWProt::Address() {
  PendingFlags = static_cast<uint8_t>((PendingFlags & ~mwExtended) | Command);
  AddPass1Item();  // the command
  uint32_t v = 0;
  int r = ReadXBits(AddrWidth, v);
  if (r != stBitsRead) return r;
  Store(v);
  if (Command & 2) return stReadData;  // READ or ERASE
  r = ReadXBits(DataWidth, v);         // WRITE
  if (r != stBitsRead) return r;
  Store(v);
  return stNextCommand;
}

int TMWProt::ReadData() {
  if (Command & 1) return stNextCommand;  // ERASE
  uint32_t v = 0;
  const int r = WriteXBits(DataWidth, v);
  if (r != stBitsWritten) return r;
  Store(v);
  return stNextCommand;
}

int TMWProt::CutOff() {
  AddPass1Item();  // what was pending
  PendingFlags |= mwCutOff;
  AddPass1Item();  // an empty stretch that marks the cut
  return stNextCommand;
}

void TMWProt::DecodePass2() {
  BeginPass2();
  const size_t n = Records.size();
  for (size_t i = 0; i < n; ++i) {
    const TProtItem& r = Records[i];
    if (r.Flags == mwIdle) {
      AddData(0xFFFFFFFF, r.EndTime);
      continue;
    }
    if (!(r.Flags & mwCommand)) continue;
    const uint32_t command = r.Flags & 7;
    if (command == 0) continue;
    AddData(0x80000000u + (command << 24) + command, r.EndTime);
    // The items after the command, each from the next record when there is one.
    static constexpr uint32_t Following[8][2] = {{0, 0}, {8, 9}, {8, 9}, {8, 0}, {0, 0}, {9, 0}, {0, 0}, {0, 0}};
    for (uint32_t kind : Following[command]) {
      if (kind == 0 || i + 1 >= n) break;
      const TProtItem& next = Records[++i];
      AddData(0x80000000u + (kind << 24) + next.Value + next.Flags * 256u, next.EndTime);
    }
  }
  EndPass2();
}

// Binary shows addresses with AddrWidth digits and data words with DataWidth
// digits, commands with as many as their number needs; a number wider than its
// field (the mark of a cut-off command) is shown whole.
std::string TMWProt::ItemText(uint32_t Code, int Radix) {
  if (Code == 0xFFFFFFFF) return {};
  const uint32_t kind = (Code & 0x0F000000) >> 24;
  std::string text = kind < Labels.size() ? Labels[kind] + ": " : std::string();
  const uint32_t value = Code & 0xFFFF;
  int digits = kind == 8 ? AddrWidth : kind == 9 ? DataWidth : 1;
  const int needed = static_cast<int>(std::bit_width(value));
  if (digits < needed) digits = needed;
  if (digits < 1) digits = 1;
  return text + RadixText(value, Radix, 1, digits);
}
