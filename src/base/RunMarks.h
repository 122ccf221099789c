#pragma once
// Every MarkStride-th run end of a long signal, kept beside a mapped file's
// run ends so that a look at many runs at once does not read them: a picture
// of the whole capture finds whole stretches of pixel columns busy, and a
// search narrows down to one block, from the marks alone.
//
// Ends[k] is run end k * MarkStride of the array the marks belong to; a file
// keeps the marks of its long signals by the place of their run ends.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

struct TRunMarks {
  static constexpr int StrideBits = 14;
  static constexpr uint64_t Stride = uint64_t{1} << StrideBits;
  // Signals with fewer runs read their ends faster than any marks.
  static constexpr uint64_t FromRuns = 4 * Stride;
  static uint64_t CountFor(uint64_t Runs) { return (Runs + Stride - 1) / Stride; }

  std::vector<int64_t> Ends;
};

// The marks of one file's signals: the byte offset of a signal's run ends in
// the file, to their count and marks.
struct TFileRunMarks {
  struct TEntry {
    uint64_t Count = 0;
    std::shared_ptr<const TRunMarks> Marks;
  };
  std::map<uint64_t, TEntry> ByOffset;

  // The marks of Count run ends at Offset, or nullptr.
  std::shared_ptr<const TRunMarks> Find(uint64_t Offset, uint64_t Count) const {
    const auto it = ByOffset.find(Offset);
    return it != ByOffset.end() && it->second.Count == Count ? it->second.Marks : nullptr;
  }
};
