#pragma once
// The sample times of a rate in whole Hz, shared by the sigrok session reader
// and writer so that a session written back lands on the samples it was read at.

#include <cstdint>

constexpr uint64_t kPsPerSecond = 1'000'000'000'000;

// The samples of a rate in whole Hz: sample i starts at i * 1e12 / Rate ps,
// rounded down. A time within a picosecond of a sample's exact start is on the
// grid, so times a capture rounded to the nearest picosecond are found too.
struct TSampleGrid {
  explicit TSampleGrid(uint64_t RateHz)
      : Rate(RateHz), Period(kPsPerSecond % RateHz == 0 ? kPsPerSecond / RateHz : 0) {}

  int64_t TimeOf(uint64_t Index) const {
    if (Period) return static_cast<int64_t>(Index * Period);
    return static_cast<int64_t>(static_cast<unsigned __int128>(Index) * kPsPerSecond / Rate);
  }

  // The sample starting at Time; false when none does.
  bool SampleAt(int64_t Time, uint64_t& Index) const {
    if (Period) {
      Index = static_cast<uint64_t>(Time) / Period;
      return static_cast<uint64_t>(Time) % Period == 0;
    }
    const unsigned __int128 scaled = static_cast<unsigned __int128>(Time) * Rate;  // Time * 1e12 / period, in ps * Hz
    const unsigned __int128 nearest = (scaled + kPsPerSecond / 2) / kPsPerSecond;
    const unsigned __int128 exact = nearest * kPsPerSecond;
    Index = static_cast<uint64_t>(nearest);
    return (exact > scaled ? exact - scaled : scaled - exact) < Rate;
  }

  // The sample that brings the level after a run ending at End. A session's
  // run ends a picosecond before that sample starts; a capture's ends where it
  // starts, its level showing right after. False when neither is so.
  bool ChangeAt(int64_t End, uint64_t& Index) const {
    return (End < INT64_MAX && SampleAt(End + 1, Index)) || SampleAt(End, Index);
  }

  uint64_t Rate;
  uint64_t Period;  // 0 when a sample lasts no whole number of ps
};
