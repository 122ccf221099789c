// Conversion of a raw capture buffer into signal stores.

#include <array>
#include <cmath>
#include <limits>

#include "model/CaptureRuns.h"
#include "model/WaveFormList.h"

namespace {

struct TCaptureLayout {
  size_t RecordSize;
  int Channels;
  bool StampInRecord;
};

constexpr std::array<TCaptureLayout, 4> kLayouts{{
    {5, 8, true},    // Mode A x 8: 32-bit stamp, 8-bit data
    {6, 16, true},   // Mode A x16: 32-bit stamp, 16-bit data
    {1, 8, false},   // Mode B x 8: one data byte, stamp = byte offset
    {2, 16, false},  // Mode B x16: two data bytes, stamp = byte offset / 2
}};

uint32_t ReadLE(const uint8_t* p, size_t n) {
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return v;
}

}  // namespace

std::string TWaveFormList::CheckCapture(double Rate, int Format) {
  if (Format < 0 || Format > 3) return "Unknown capture mode";
  if (!(Rate > 0) || !std::isfinite(Rate)) return "Invalid sample rate";
  const long double psPerStamp = (1.0L / Rate) * 1000000.0L;
  // The largest stamp must still give a time that fits.
  if (psPerStamp * 4294967295.0L >= static_cast<long double>(std::numeric_limits<int64_t>::max()))
    return "Invalid sample rate";
  return {};
}

std::string TWaveFormList::LoadCapture(const uint8_t* Buffer, size_t Size, double Rate, int Format) {
  if (std::string error = CheckCapture(Rate, Format); !error.empty()) return error;
  const TCaptureLayout layout = kLayouts[Format];

  for (int c = 0; c < layout.Channels; ++c)
    if (!HasChannel(c)) AddSignal()->Data->Channel = c;

  // The traces fed by each channel, and the ones that take no capture data.
  std::array<std::vector<TWaveFormData*>, 16> byChannel;
  std::vector<TWaveFormData*> others;
  for (auto& t : Items) {
    TWaveFormData* d = t->Data;
    if (d->Channel >= 0 && d->Channel <= 15) {
      d->RunEnds.clear();
      byChannel[d->Channel].push_back(d);
    } else {
      others.push_back(d);
    }
  }
  EndTime = 0;

  TCaptureRuns runs(Rate, [&byChannel](int Channel, int64_t End) {
    for (TWaveFormData* d : byChannel[Channel]) d->RunEnds.push_back(End);
  });
  std::string error;
  uint32_t firstStamp = 0, lastStamp = 0;
  size_t count = 0;
  for (size_t offset = 0; offset + layout.RecordSize <= Size; offset += layout.RecordSize, ++count) {
    const uint8_t* rec = Buffer + offset;
    uint32_t stamp, data;
    if (layout.StampInRecord) {
      stamp = ReadLE(rec, 4);
      data = ReadLE(rec + 4, layout.RecordSize - 4);
    } else {
      stamp = static_cast<uint32_t>(offset / layout.RecordSize);
      data = ReadLE(rec, layout.RecordSize);
    }
    if (stamp < lastStamp) {
      error = "Conversion ERROR1\r" + std::to_string(offset + layout.RecordSize);
      break;
    }
    if (count == 0) firstStamp = stamp;
    runs.Record(stamp, data);
    lastStamp = stamp;
  }

  // The records read so far make the capture, also when a backward stamp
  // stopped the reading.
  if (count > 0) {
    runs.Close(lastStamp);
    EndTime = runs.TimeOf(lastStamp);
    for (auto& list : byChannel)
      for (TWaveFormData* d : list) d->LastLevel = d->RunEnds.size() % 2 == 0;
    for (TWaveFormData* d : others) {
      d->AddSample(0, 0, runs.TimeOf(firstStamp));
      d->AddSample(0, 0, EndTime);
    }
  }

  MarkAllChanged();
  return error;
}
