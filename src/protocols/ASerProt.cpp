#include "protocols/ASerProt.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

#include "base/LittleEndian.h"
#include "model/WaveForm.h"

namespace {

// The longest bit period taken: a frame of 255 data bits, a parity bit and 255
// stop bits stays far inside the 64-bit time range.
constexpr int64_t MaxBitPeriod = std::numeric_limits<int64_t>::max() / 1024;

// A + B for B >= 0, held at the largest time instead of wrapping.
int64_t LaterBy(int64_t A, int64_t B) {
  return A > std::numeric_limits<int64_t>::max() - B ? std::numeric_limits<int64_t>::max() : A + B;
}

// 1.5 * P rounded to the nearest integer, a half to the even neighbour.
int64_t OneAndAHalf(int64_t P) {
  const int64_t whole = P + P / 2;
  if (P % 2 == 0) return whole;
  return whole % 2 == 0 ? whole : whole + 1;  // whole + 0.5: to the even one
}

// The lowest Count bits of Value in reverse order.
uint64_t ReverseDataBits(uint64_t Value, int Count) {
  if (Count <= 0) return 0;
  if (Count > 64) Count = 64;
  uint64_t r = Value;
  r = (r >> 1 & 0x5555555555555555) | (r & 0x5555555555555555) << 1;
  r = (r >> 2 & 0x3333333333333333) | (r & 0x3333333333333333) << 2;
  r = (r >> 4 & 0x0F0F0F0F0F0F0F0F) | (r & 0x0F0F0F0F0F0F0F0F) << 4;
  r = (r >> 8 & 0x00FF00FF00FF00FF) | (r & 0x00FF00FF00FF00FF) << 8;
  r = (r >> 16 & 0x0000FFFF0000FFFF) | (r & 0x0000FFFF0000FFFF) << 16;
  r = r >> 32 | r << 32;
  return r >> (64 - Count);
}

// The levels of a line at instants that only move forward, read from its run
// ends. The end of the current run and of the next two are kept at hand:
// moving on by a run is then a compare and a few bit operations, and the load
// of the run after them is off the path from one instant to the next. Every
// instant must lie at or before the end of the line's third last run, so that
// the two runs after the one it falls in exist.
struct TSampleWalk {
  TRunEndsSpan Ends;
  size_t Run;
  int64_t E0, E1, E2;

  TSampleWalk(TRunEndsSpan AEnds, size_t ARun)
      : Ends(AEnds), Run(ARun), E0(AEnds[ARun]), E1(AEnds[ARun + 1]), E2(AEnds[ARun + 2]) {}

  int Level(int64_t T) {
    // Between two samples a clean line changes at most once; whether it did is
    // as random as the data, so that step is taken with masks, not a branch.
    const int64_t next = -static_cast<int64_t>(E0 < T);
    Run -= static_cast<size_t>(next);
    E0 ^= (E0 ^ E1) & next;
    E1 ^= (E1 ^ E2) & next;
    E2 = Ends[Run + 2];
    while (E0 < T) {
      ++Run;
      E0 = E1;
      E1 = E2;
      E2 = Ends[Run + 2];
    }
    return static_cast<int>(Run & 1);
  }
};

// The parities by their stored number.
constexpr std::array<const char*, 6> ParityNames = {"None", "Odd", "Even", "Mark", "Space", "Ignore"};

// A float as FloatText writes it, also "nan" and "inf".
bool ParseFloat(const std::string& Text, float& Value) {
  const char* last = Text.data() + Text.size();
  const auto [ptr, ec] = std::from_chars(Text.data(), last, Value);
  return ec == std::errc() && ptr == last;
}

// The shortest decimal text that reads back as the same float ("9600", "75.5").
std::string FloatText(float Value) {
  char buffer[64];
  const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, Value, std::chars_format::fixed);
  if (ec != std::errc()) return std::to_string(Value);
  return std::string(buffer, ptr);
}

}  // namespace

TASerProt::TASerProt(const TProtInfo& Info) : TSerialProt(Info) {
  Labels = {"", "Parity Error: ", "Frame Error: ", "Break: ", "", "", "", "", "", ""};
}

const TParamList& TASerProt::Params() const {
  static const TParamList params = {
      LineParam("RxD", "Signal", "The received data line, idle high."),
      NumberParam("baudrate", "Baud Rate", "9600", "Bits per second.", std::numeric_limits<int32_t>::min(),
                  std::numeric_limits<int32_t>::max(), "",
                  {"115200", "57600", "38400", "19200", "14400", "9600", "7200", "4800", "2400", "1800", "1200",
                   "600", "300", "150", "134", "110", "75"}),
      NumberParam("databits", "Data Bits", "8", "Data bits per character.", 0, 255, "", {"8", "7", "6", "5", "4"}),
      ChoiceParam("parity", "Parity", "None", "The parity bit after the data bits.",
                  {ParityNames.begin(), ParityNames.end()}),
      NumberParam("stopbits", "Stop Bits", "1", "Stop bits per character.", 0, 255, "", {"1", "2"}),
      FlagParam("lsbfirst", "LSB First", true, "The least significant data bit comes first."),
  };
  return params;
}

// Only one line is taken: a missing RxD leaves the bus without source.
void TASerProt::Apply(const TBusSettings& Settings) {
  if (Owner) {
    auto& sources = Owner->Data->Sources;
    sources.clear();
    if (!Settings.Lines.empty() && Settings.Lines[0]) sources.push_back(Settings.Lines[0]);
  }
  TakeValues(Settings.Values);
}

TBusSettings TASerProt::Settings() const {
  TBusSettings s = TProtocol::Settings();
  s.Values = Values();
  return s;
}

void TASerProt::TakeValues(const TParamValues& Given) {
  const TParamList& params = Params();
  auto value = [&](const char* Name) { return ParamValue(params, Given, Name); };
  auto byte = [&](const char* Name, uint8_t& Field) {
    int64_t v = 0;
    if (ParseInteger(value(Name), 0, 255, v)) Field = static_cast<uint8_t>(v);
  };
  // A rate typed in is a whole number, perhaps with a plus sign; a stored one
  // may be any float, even -0 or nan.
  const std::string baud = value("baudrate");
  int64_t whole = 0;
  float rate = 0;
  if (ParseFloat(baud, rate))
    BaudRate = rate;
  else if (ParseInteger(baud, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), whole))
    BaudRate = static_cast<float>(whole);
  byte("databits", DataBits);
  byte("stopbits", StopBits);
  // A parity by name, or a stored number the list does not name.
  const std::string parity = value("parity");
  const auto named = std::find(ParityNames.begin(), ParityNames.end(), parity);
  if (named != ParityNames.end())
    Parity = static_cast<uint8_t>(named - ParityNames.begin());
  else
    byte("parity", Parity);
  LSBFirst = value("lsbfirst") != "0";
}

TParamValues TASerProt::Values() const {
  return {{"baudrate", FloatText(BaudRate)},
          {"databits", std::to_string(DataBits)},
          {"parity", Parity < ParityNames.size() ? ParityNames[Parity] : std::to_string(Parity)},
          {"stopbits", std::to_string(StopBits)},
          {"lsbfirst", LSBFirst ? "1" : "0"}};
}

bool TASerProt::BitPeriod(float ABaudRate, int64_t& APeriod) {
  if (!(ABaudRate > 0) || !std::isfinite(ABaudRate)) return false;
  // Extended precision, so that the period rounds the way it always has.
  const long double period = std::nearbyint(1.0L / static_cast<long double>(ABaudRate) * 1e12L);
  if (!(period >= 1.0L) || period > static_cast<long double>(MaxBitPeriod)) return false;
  APeriod = static_cast<int64_t>(period);
  return true;
}

bool TASerProt::FirstPass() {
  if (!Owner) return false;
  const auto& sources = Owner->Data->Sources;
  if (sources.empty() || !sources[0]) return false;  // the bus keeps its runs
  const TWaveFormData* rxd = sources[0]->Data;
  DecodePass1(rxd, rxd->RunEnds.empty() ? 0 : rxd->RunEnds.back());
  return true;
}

void TASerProt::DecodePass1(const TWaveFormData* RxD, int64_t End) {
  Records.clear();
  // Without a usable bit period there are no characters to find; the bus is
  // left empty rather than showing items of an earlier setting.
  if (!BitPeriod(BaudRate, P)) return;
  PS = P * StopBits;
  F = P * DataBits + P + PS + (Parity != 0 ? P : 0);
  FirstOffset = OneAndAHalf(P);
  LastOffset = FirstOffset + static_cast<int64_t>(std::max(DataBits - 1, 0)) * P;
  StopBase = LastOffset + (Parity != 0 ? P : 0) + P / 2;
  FrameLast = StopBase + 2 * (PS / 3);
  // Busy lines give about one record per two runs (a character needs a low
  // and a high run); reserving that once spares the copies of repeated growth.
  if (KeepsItems()) Records.reserve(RxD->RunEnds.size() / 2 + 16);
  RxDLine.Reset(RxD);
  SampleLine.Reset(RxD);
  CurTime = 0;
  EndTime = End;
  const auto& ends = RxD->RunEnds;
  // A negative end (only in a damaged store) leaves every frame to the general steps.
  SafeEnd = WholeFrames && ends.size() >= 3 ? std::min(End, ends[ends.size() - 3]) : -1;
  if (SafeEnd < 0) SafeEnd = std::numeric_limits<int64_t>::min();
  LastE = -1;
  int step = stDetectH;
  while (step != stDone) {
    switch (step) {
      case stDetectH: step = DetectH(); break;
      case stDetectS:
        step = DecodeFrames();
        if (step == stDetectS) step = DetectS();
        break;
      case stReadXBits: step = ReadXBits(); break;
      case stCheckParity: step = CheckParity(); break;
      case stCheckStopBit: step = CheckStopBit(); break;
      case stCharOK:
        Complete(asChar);
        step = stDetectS;
        break;
      case stParityError:
        Complete(asParityError);
        step = stDetectH;
        break;
      case stFrameError:
        Complete(V != 0 ? asFrameError : asBreak);
        step = stDetectH;
        break;
      default: step = stDone; break;
    }
  }
}

// One whole run of RxD: its level, its first instant, CurTime left at its last.
bool TASerProt::NextSegment(int& Level, int64_t& RunStart) {
  if (CurTime >= EndTime) return false;
  ++CurTime;
  Level = RxDLine.Level(CurTime);
  int64_t runEnd = 0;
  if (Level < 0 || !RxDLine.Bounds(RunStart, runEnd)) return false;
  CurTime = runEnd;
  return true;
}

// The level at E + Offset. The samples of one character only move forward, so
// a cursor of their own that starts at the start bit finds each one quickly.
bool TASerProt::SampleAt(int64_t Offset, int& Level) {
  const int64_t t = LaterBy(E, Offset);
  if (t > EndTime) return false;
  Level = SampleLine.Level(t);
  return Level >= 0;
}

int TASerProt::DetectH() {
  const int64_t t0 = CurTime;
  int level = 0;
  int64_t start = 0;
  while (NextSegment(level, start)) {
    if (level == 1) {
      if (start > t0) AddItem(0, asIdle, t0, start);
      return stDetectS;
    }
  }
  return stDone;
}

int TASerProt::DetectS() {
  const int64_t t0 = CurTime;
  int level = 0;
  int64_t start = 0;
  while (NextSegment(level, start)) {
    // A low run that already served as a start bit is not one again; only
    // settings whose stop samples lie beyond the frame could lead back to it.
    if (level == 0 && start > LastE) {
      if (start > t0) AddItem(0, asIdle, t0, start);
      E = start;
      return stReadXBits;
    }
  }
  return stDone;
}

int TASerProt::ReadXBits() {
  // Locals for the loop: the members are written once, after it.
  uint64_t v = 0;
  int ones = 0;
  int64_t offset = FirstOffset;
  const int bits = DataBits;
  SampleLine = RxDLine;
  for (int bit = 0; bit < bits; ++bit) {
    int level = 0;
    if (!SampleAt(offset, level)) return stDone;
    v = v * 2 + static_cast<uint64_t>(level);
    ones += level;
    if (bit + 1 < bits) offset += P;
  }
  V = LSBFirst ? ReverseDataBits(v, bits) : v;
  Ones = ones;
  O = offset;
  return stCheckParity;
}

int TASerProt::CheckParity() {
  if (Parity == 0) return stCheckStopBit;
  O += P;
  int bit = 0;
  if (!SampleAt(O, bit)) return stDone;
  return ParityHolds(bit, Ones) ? stCheckStopBit : stParityError;
}

bool TASerProt::ParityHolds(int Bit, int DataOnes) const {
  switch (Parity) {
    case 1: return (Bit == 1) == (DataOnes % 2 == 0);  // odd
    case 2: return (Bit == 1) == (DataOnes % 2 == 1);  // even
    case 3: return Bit == 1;                           // mark
    case 4: return Bit == 0;                           // space
    default: return true;  // Ignore, and any mode this program does not know
  }
}

// Two samples in the stop time, a third and two thirds of it after the end of
// the last data or parity bit.
int TASerProt::CheckStopBit() {
  const int64_t c = PS / 3;
  O += P / 2;
  for (int i = 0; i < 2; ++i) {
    O += c;
    int level = 0;
    if (!SampleAt(O, level)) return stDone;
    if (level == 0) return stFrameError;
  }
  return stCharOK;
}

void TASerProt::Complete(uint8_t Flags) {
  const int64_t end = LaterBy(E, F);
  CurTime = end;
  // The samples were taken inside the frame: the search for the next start
  // bit goes on from the run of the last of them.
  const int32_t last = SampleLine.Index;
  if (last > RxDLine.Index && static_cast<size_t>(last) < SampleLine.Count && SampleLine.Ends[last - 1] <= CurTime)
    RxDLine.Index = last;
  LastE = E;
  AddItem(Flags == asBreak ? 0 : static_cast<uint8_t>(V), Flags, E, end);
}

void TASerProt::AddItem(uint8_t Value, uint8_t Flags, int64_t StartTime, int64_t EndTime) {
  AddCodedItem(*this, Value, Flags, StartTime, EndTime);
}

// The steps from DetectS through Complete, and DetectH after a fault, for
// characters whose samples all lie at or before SafeEnd, with the state in
// locals. It stops before anything it does not cover: a frame too near the end
// of the line, an empty run where the search for a start bit or a high level
// would step, or a low run that already served as a start bit. It then returns
// the step the general path goes on with, the members set as that step expects.
//
// No run index it reads goes beyond the line's third last run plus two, even
// when a damaged store holds run ends out of order: the searches stop at that
// run, whose end is at or after SafeEnd, and every run found is checked.
int TASerProt::DecodeFrames() {
  const TRunEndsSpan ends = RxDLine.Ends;
  const size_t count = RxDLine.Count;
  size_t run = static_cast<size_t>(RxDLine.Index);
  int64_t cur = CurTime;
  int64_t lastE = LastE;
  const int bits = DataBits;
  const int64_t stop0 = StopBase + PS / 3;
  // The first run at or after R that ends at or after T, for T <= SafeEnd.
  auto runAt = [ends](size_t R, int64_t T) {
    R += ends[R] < T ? 1 : 0;
    while (ends[R] < T) ++R;
    return R;
  };
  int step = stDetectS;
  while (cur < SafeEnd && run + 2 < count) {
    if (step == stDetectH) {
      // The high run after cur: the next run when cur + 1 falls in a low one.
      size_t h = runAt(run, cur + 1);
      h += 1 - (h & 1);
      if (h + 2 >= count || ends[h - 1] >= SafeEnd) break;
      const int64_t start = ends[h - 1] + 1;
      if (ends[h] < start) break;
      if (start > cur) AddItem(0, asIdle, cur, start);
      cur = ends[h];
      run = h;
      step = stDetectS;
      continue;
    }
    // The start bit: the low run after cur.
    size_t s = runAt(run, cur + 1);
    s += s & 1;
    const int64_t before = s == 0 ? -1 : ends[s - 1];
    if (s + 2 >= count || before >= SafeEnd - FrameLast) break;  // the frame would reach past SafeEnd
    const int64_t e = before + 1;
    if (ends[s] < e || e <= lastE) break;
    if (e > cur) AddItem(0, asIdle, cur, e);

    TSampleWalk walk(ends, s);
    uint64_t v = 0;
    int ones = 0;
    int64_t t = e + FirstOffset;
    for (int bit = 0; bit < bits; ++bit, t += P) {
      const int level = walk.Level(t);
      v = v * 2 + static_cast<uint64_t>(level);
      ones += level;
    }
    const int parityBit = Parity != 0 ? walk.Level(e + LastOffset + P) : 0;
    const bool stopHigh = walk.Level(e + stop0) != 0 && walk.Level(e + FrameLast) != 0;
    if (LSBFirst) v = ReverseDataBits(v, bits);

    uint8_t flags = asChar;
    if (!ParityHolds(parityBit, ones))
      flags = asParityError;
    else if (!stopHigh)
      flags = v != 0 ? asFrameError : asBreak;
    // As Complete: the search goes on from the run of the last sample when
    // that run starts within the frame.
    const int64_t end = LaterBy(e, F);
    run = walk.Run > s && ends[walk.Run - 1] <= end ? walk.Run : s;
    cur = end;
    lastE = e;
    AddItem(flags == asBreak ? 0 : static_cast<uint8_t>(v), flags, e, end);
    step = flags == asChar ? stDetectS : stDetectH;
  }
  RxDLine.Index = static_cast<int32_t>(run);
  CurTime = cur;
  LastE = lastE;
  return step;
}

bool TASerProt::ItemCode(const TProtItem& Item, uint32_t& Code) const {
  if (Item.Flags == asIdle)
    Code = 0xFFFFFFFF;
  else if (Item.Flags & 0x08)
    Code = 0x02000000 + Item.Value;
  else if (Item.Flags & 0x01)
    Code = 0x03000000 + Item.Value;
  else if (Item.Flags & 0x04)
    Code = 0x01000000 + Item.Value;
  else if (Item.Flags & 0x20)
    Code = Item.Value;
  else
    return false;
  return true;
}

std::string TASerProt::ItemText(uint32_t Code, int Radix) {
  if (Code == 0xFFFFFFFF) return {};
  const uint32_t kind = (Code & 0x0F000000) >> 24;
  std::string text = kind < Labels.size() ? Labels[kind] : std::string();
  return text + RadixText(Code & 0xFFFF, Radix, 1, 8);
}

// The record's settings block holds the values: the block is made from them,
// and a block read is turned into them before the decoder takes them.
std::vector<uint8_t> TASerProt::SettingsBlock() const {
  TASerProt fields{TProtInfo{}};
  fields.TakeValues(Values());
  std::vector<uint8_t> block(SettingsSize, 0);  // bytes 8..19 stay zero
  PutLE<uint32_t>(block.data(), std::bit_cast<uint32_t>(fields.BaudRate));
  block[4] = fields.DataBits;
  block[5] = fields.Parity;
  block[6] = fields.LSBFirst ? 1 : 0;
  block[7] = fields.StopBits;
  return block;
}

TParamValues TASerProt::ValuesOfBlock(const uint8_t* Block) {
  TASerProt fields{TProtInfo{}};
  fields.BaudRate = std::bit_cast<float>(GetLE<uint32_t>(Block));
  fields.DataBits = Block[4];
  fields.Parity = Block[5];
  fields.LSBFirst = Block[6] != 0;
  fields.StopBits = Block[7];
  return fields.Values();
}

bool TASerProt::SaveToStream(TStreamWriter& Stream) { return WriteProtocolRecord(Stream, SettingsBlock()); }

void TASerProt::LoadFromStream(TStreamReader& Stream, std::string& ErrorText, const uint8_t* Header) {
  if (!ReadLabelBody(Stream, ErrorText, Header)) return;
  // The block must be the whole 20 bytes and the header must announce exactly
  // that; anything else would take settings from bytes that are not settings.
  const uint32_t S = GetLE<uint32_t>(Header + 104);
  std::vector<uint8_t> block;
  const size_t got = ReadRecordBytes(Stream, block, SettingsSize);
  if (got != SettingsSize || S != SettingsSize) {
    ErrorText = ProtocolMessages::InvalidASerHeader;
    return;
  }
  TakeValues(ValuesOfBlock(block.data()));
  MarkSourcesChanged();
}
