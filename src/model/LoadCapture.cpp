// Conversion of a raw capture buffer into signal stores.

#include <array>
#include <cmath>
#include <limits>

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
  const long double psPerStamp = (1.0L / Rate) * 1000000.0L;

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

  std::string error;
  // Round half to even, as the rounding of the conversion has always been;
  // done by hand because the library call dominates the conversion's time.
  auto timeOf = [psPerStamp](uint32_t stamp) {
    const long double x = psPerStamp * stamp;
    auto t = static_cast<int64_t>(x);
    const long double fraction = x - static_cast<long double>(t);
    if (fraction > 0.5L || (fraction == 0.5L && (t & 1))) ++t;
    return t;
  };
  uint32_t lastStamp = 0;
  uint32_t previousData = 0;
  uint32_t appliedData = 0;  // the data whose levels the stores show up to lastStamp
  bool first = true;
  int64_t lastTime = 0;  // time of lastStamp while lastTimeKnown
  bool lastTimeKnown = false;

  // Every record's data holds up to the next record's stamp. A store only
  // changes where its channel changes; a constant stretch just moves the end
  // of its last run, which is done once when the stretch ends. Times are only
  // computed where a run ends.
  for (size_t offset = 0; offset + layout.RecordSize <= Size; offset += layout.RecordSize) {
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

    if (first) {
      const int64_t t = timeOf(stamp);
      lastTime = t;
      lastTimeKnown = true;
      for (auto& list : byChannel)
        for (TWaveFormData* d : list) d->AddSample(0, 1, t);
      for (TWaveFormData* d : others) d->AddSample(0, 0, t);
      first = false;
    } else if (uint32_t changed = (previousData ^ appliedData) & 0xFFFFu) {
      const int64_t before = lastTimeKnown ? lastTime : timeOf(lastStamp);
      const int64_t t = timeOf(stamp);
      lastTime = t;
      lastTimeKnown = true;
      while (changed) {
        const int c = __builtin_ctz(changed);
        changed &= changed - 1;
        for (TWaveFormData* d : byChannel[c]) {
          d->RunEnds.Mutable().back() = before;
          d->AddSample(previousData, 1u << c, t);
        }
      }
    } else {
      lastTimeKnown = lastTimeKnown && stamp == lastStamp;
    }
    appliedData = previousData;
    lastStamp = stamp;
    previousData = data;
  }

  if (!first) {
    const int64_t lastTime = timeOf(lastStamp);
    EndTime = lastTime;
    for (int c = 0; c < 16; ++c)
      for (TWaveFormData* d : byChannel[c]) d->AddSample(appliedData, 1u << c, lastTime);
    for (TWaveFormData* d : others) d->AddSample(0, 0, lastTime);
  }

  MarkAllChanged();
  return error;
}
