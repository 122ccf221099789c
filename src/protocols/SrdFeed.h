#pragma once
// Logic samples for the decoder library, made from run stores. Sample i is
// the level at the last instant of its period, so that both a session's runs (ending a picosecond before the sample that
// changes) and a capture's (ending where it starts) read as recorded.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "protocols/SrdLibrary.h"

class TRunEnds;

// Sample i starts at TimeOf(i) = floor(i * Num / Den) ps: a whole period in
// ps (Den 1) or a rate in Hz that lasts no whole number of ps (Num 1e12, Den
// the rate).
struct TSampleClock {
  uint64_t Num = 1, Den = 1;
  uint64_t Count = 0;    // samples up to the end of the lines
  int64_t MaxShift = 0;  // how far an edge moved onto the grid, 0 when none did

  int64_t TimeOf(uint64_t Index) const {
    return static_cast<int64_t>(static_cast<unsigned __int128>(Index) * Num / Den);
  }
  // The first sample whose last instant lies after End.
  uint64_t FirstSampleAfter(int64_t End) const;
  uint64_t RateHz() const;
};

// The sample clock for Lines (a null line has none): the rate RateHz when
// every edge lies on its samples (0 for none given), else the coarsest period
// that keeps every edge and gives the shortest run 8 samples or more; or, when
// that would take more than MaxSamples samples, the finest period within them.
TSampleClock ChooseSampleClock(const std::vector<const TRunEnds*>& Lines, uint64_t RateHz,
                               uint64_t MaxSamples = uint64_t{1} << 32);

// "edges moved by up to N" for a clock that moved some, "" otherwise.
std::string SampleClockNote(const TSampleClock& Clock);

// Samples [First, First + Count) of Lines on Clock, UnitSize bytes each,
// line n as bit n; a null line reads low.
void FillSamples(const std::vector<const TRunEnds*>& Lines, const TSampleClock& Clock, uint64_t First,
                 uint64_t Count, unsigned UnitSize, std::vector<uint8_t>& Out);

// Runs Stack (its bottom decoder's channels name bits of Lines) over Lines at
// Clock, in chunks; every annotation goes to Take. Progress gets the share
// done; Cancel, when set, stops between chunks. "" or the library's message.
std::string DecodeWithLibrary(const std::vector<TSrdStackEntry>& Stack, const std::vector<const TRunEnds*>& Lines,
                              const TSampleClock& Clock, const std::function<void(const TSrdAnnotation&)>& Take,
                              const std::function<void(double)>& Progress = {},
                              const std::atomic<bool>* Cancel = nullptr);
