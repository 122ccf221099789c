/*
 * Builds and reads the byte records of the undo histories. A view position is a kind byte, then
 * the view start and span, written with TByteWriter and read back with TByteReader. An edit record
 * is a 35-byte fixed part (kind, skip, size, trace Id, operation, P1, P2, T1, T2) followed by its
 * run ends, all little-endian. AppendWaveEdit packs edit records back to back into one block, and
 * ForEachWaveEdit walks that block by each record's size field.
 */
#include "model/UndoRecords.h"

#include "base/LittleEndian.h"

// Reads the Index-th 8-byte run end after the fixed part; Index must be below RunCount, since
// nothing here checks it.
int64_t TWaveEditRecord::Run(uint32_t Index) const { return GetLE<int64_t>(RunData + 8 * Index); }

std::vector<uint8_t> EncodeViewPosition(const TViewPositionRecord& Record) {
  TByteWriter w;
  w.Put<uint8_t>(hkViewPosition);
  w.Put<int64_t>(Record.ViewStart);
  w.Put<int64_t>(Record.ViewSpan);
  return std::move(w.Bytes);
}

bool DecodeViewPosition(const uint8_t* Data, uint32_t Size, TViewPositionRecord& Record) {
  TByteReader r(Data, Size);
  uint8_t kind = 0;
  // The && chain stops at the first failed read or at a kind byte other than hkViewPosition.
  return r.Get(kind) && kind == hkViewPosition && r.Get(Record.ViewStart) && r.Get(Record.ViewSpan);
}

void AppendWaveEdit(std::vector<uint8_t>& Block, uint32_t TraceId, uint8_t Operation, uint32_t P1,
                    uint32_t P2, int64_t T1, int64_t T2, const int64_t* Runs, uint32_t RunCount) {
  const size_t at = Block.size();
  // Grows the block by the fixed part plus 8 bytes per run end, e.g. 3 run ends append 35 + 24 =
  // 59 bytes after the records already there.
  Block.resize(at + WaveEditFixedSize + 8ull * RunCount);
  uint8_t* p = Block.data() + at;
  p[0] = hkWaveEdit;
  p[1] = 0;
  // The size counts the whole record, which is what ForEachWaveEdit adds to its offset to reach
  // the next one.
  PutLE<uint32_t>(p + 2, WaveEditFixedSize + 8 * RunCount);
  PutLE<uint32_t>(p + 6, TraceId);
  p[10] = Operation;
  PutLE<uint32_t>(p + 11, P1);
  PutLE<uint32_t>(p + 15, P2);
  PutLE<int64_t>(p + 19, T1);
  PutLE<int64_t>(p + 27, T2);
  uint8_t* runs = p + WaveEditFixedSize;
  for (uint32_t i = 0; i < RunCount; ++i) PutLE<int64_t>(runs + 8 * i, Runs[i]);
}

void ForEachWaveEdit(const uint8_t* Data, uint32_t Size, const std::function<void(const TWaveEditRecord&)>& Apply) {
  uint32_t offset = 0;
  // Trailing bytes shorter than a fixed part end the walk.
  while (Size - offset >= WaveEditFixedSize) {
    const uint8_t* p = Data + offset;
    const uint32_t size = GetLE<uint32_t>(p + 2);
    // A malformed record ends the walk quietly; records before it have already been applied.
    if (p[0] != hkWaveEdit || size < WaveEditFixedSize || size > Size - offset ||
        (size - WaveEditFixedSize) % 8 != 0)
      return;
    // A record with a nonzero skip byte is stepped over by its size but not applied.
    if (p[1] == 0) {
      TWaveEditRecord r;
      r.Skip = p[1];
      r.TraceId = GetLE<uint32_t>(p + 6);
      r.Operation = p[10];
      r.P1 = GetLE<uint32_t>(p + 11);
      r.P2 = GetLE<uint32_t>(p + 15);
      r.T1 = GetLE<int64_t>(p + 19);
      r.T2 = GetLE<int64_t>(p + 27);
      // RunData points into Data, so it is only good while that block lives.
      r.RunData = p + WaveEditFixedSize;
      r.RunCount = (size - WaveEditFixedSize) / 8;
      Apply(r);
    }
    offset += size;
  }
}
