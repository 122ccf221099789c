#include "protocols/I2CProt.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>

#include "model/WaveForm.h"

// Where the halves of a split decode meet. The second half starts at From
// and makes its stops known as it finds them: after a stop at a time, both
// halves stand in the same state, so the first half stops at the first stop
// of its own past From that the second half found too, and the second half's
// items after that stop follow its items.
struct TI2CSeam {
  int64_t From = 0;
  std::mutex Lock;
  std::vector<std::pair<int64_t, size_t>> Stops;  // the second half's: time, item index
  int64_t Known = INT64_MIN;  // the second half's stops are all known up to here

  void Publish(int64_t Time, size_t Item) {
    std::lock_guard hold(Lock);
    Stops.emplace_back(Time, Item);
    Known = Time;
  }
  void Done() {
    std::lock_guard hold(Lock);
    Known = INT64_MAX;
  }
  // Whether the second half has a stop at Time, and its item index; waits
  // until it has come that far (or the decode is cancelled).
  bool Has(int64_t Time, size_t& Item, const std::atomic<bool>* Cancel) {
    for (;;) {
      {
        std::lock_guard hold(Lock);
        if (Known >= Time) {
          const auto it = std::lower_bound(Stops.begin(), Stops.end(), std::make_pair(Time, size_t{0}));
          if (it == Stops.end() || it->first != Time) return false;
          Item = it->second;
          return true;
        }
      }
      if (Cancel && Cancel->load(std::memory_order_relaxed)) return false;
      std::this_thread::yield();
    }
  }
};

TI2CProt::TI2CProt(const TProtInfo& Info) : TSerialProt(Info) {
  Labels = {"", "W: ", "R: ", "S", "P", "A", "N", "C: ", "ADR: ", "D: ", "Err: "};
}

TI2CProt::~TI2CProt() = default;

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
  // Split only while the items stream: the records of a kept first pass
  // would have to be joined too.
  if (!KeepsItems() && !SecondHalf && scl->RunEnds.size() >= std::max<size_t>(HalvesFrom, 64) &&
      std::thread::hardware_concurrency() > 1)
    DecodeInHalves(scl, sda, end);
  else
    DecodePass1(scl, sda, end, SecondHalf && Seam ? Seam->From : 0);
  return true;
}

void TI2CProt::DecodeInHalves(const TWaveFormData* SCL, const TWaveFormData* SDA, int64_t End) {
  TI2CSeam seam;
  seam.From = SCL->RunEnds[SCL->RunEnds.size() / 2];
  // The second half decodes into a bus of its own, on a thread of its own.
  TWaveFormData otherData;
  otherData.Kind = wkBus;
  TWaveForm other(nullptr, &otherData, 0);
  std::unique_ptr<TBusDecoder> clone = CloneFor(other);
  auto* second = dynamic_cast<TI2CProt*>(clone.get());
  second->WholeBits = WholeBits;
  second->Seam = &seam;
  second->SecondHalf = true;
  second->Cancel = Cancel;
  otherData.SourcesChanged = true;
  std::exception_ptr failed;
  std::thread thread([&] {
    try {
      second->Decode();
    } catch (...) {
      failed = std::current_exception();
    }
    seam.Done();
  });
  struct TJoin {  // also when the first half stops by an exception
    std::thread& Thread;
    ~TJoin() {
      if (Thread.joinable()) Thread.join();
    }
  } join{thread};
  Seam = &seam;
  try {
    DecodePass1(SCL, SDA, End);
  } catch (...) {
    Seam = nullptr;
    throw;
  }
  Seam = nullptr;
  thread.join();
  if (failed) std::rethrow_exception(failed);
  if (MetAt == SIZE_MAX) return;  // the first half decoded it all
  // The second half stops early only when the decode is cancelled.
  if (!second->Problem.empty()) throw TDecodeCancelled();
  // The first half's items up to the stop both found, the second's after it.
  TWaveFormData& data = *Owner->Data;
  auto& ends = data.RunEnds.Mutable();
  ends.resize(MetAt + 1);
  data.BusValues.resize(MetAt + 1);
  const TRunEndsSpan more = otherData.RunEnds.Span();
  for (size_t i = MetFrom; i < more.size(); ++i) ends.push_back(more[i]);
  data.BusValues.insert(data.BusValues.end(), otherData.BusValues.begin() + static_cast<std::ptrdiff_t>(MetFrom),
                        otherData.BusValues.end());
}

void TI2CProt::AfterStop(int64_t Time) {
  if (!Seam) return;
  const size_t item = Owner->Data->BusValues.size() - 1;  // the stop's item, written last
  if (SecondHalf) {
    Seam->Publish(Time, item);
    return;
  }
  size_t other = 0;
  if (Time < Seam->From || !Seam->Has(Time, other, Cancel)) return;
  MetAt = item;
  MetFrom = other + 1;
  EndTime = Time;  // the decode ends here
}

void TI2CProt::DecodePass1(const TWaveFormData* SCL, const TWaveFormData* SDA, int64_t End, int64_t From) {
  Records.clear();
  MetAt = SIZE_MAX;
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
            AfterStop(t0);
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
          AfterStop(cur);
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
