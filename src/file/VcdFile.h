#pragma once
// VCD (IEEE 1364 value change dump) import and export.
//
// Import: every 1-bit variable becomes a signal named by its scopes and name
// joined with '.', a vector one signal per bit ("bus[3]"); times become exact
// picoseconds. 'x' and 'z' keep the previous level; reals and strings are
// skipped. Both are counted in Warnings, which also says when a dump without
// $timescale is read in picoseconds. The body is cut into pieces at time lines,
// read on all cores and joined in order, to the same runs and errors as a
// reading from start to end.
// Export: the signals (not the buses) with the coarsest power-of-ten time
// unit that keeps every run end exact, no coarser than the document's sample
// period where that is a power of ten.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

class TDocument;

// How reading shares out the work; tests make the pieces small.
struct TVcdReadOptions {
  size_t PieceBytes = size_t{1} << 20;  // the body is cut at the first time line past each such stretch
  unsigned Threads = 0;                 // 0: one per core
  // Where set, each piece is read from a copy that this makes of Size bytes
  // of the text from Offset (false where it cannot: the piece is then read
  // where it lies). A file's pieces are copied with the system's read.
  std::function<bool(uint64_t Offset, void* To, size_t Size)> ReadAt;
};

// Fills Doc, a fresh document, from the dump in Text. Returns "" or the error
// ("VCD line 12: ..."). Warnings receives one line per kind of value that
// could not be shown.
std::string ReadVcd(std::string_view Text, TDocument& Doc, std::string& Warnings, const TVcdReadOptions& Options = {});
// The file is mapped where the system can, and its body read piece by piece
// with the system's read.
std::string ReadVcdFile(const std::string& Path, TDocument& Doc, std::string& Warnings,
                        const TVcdReadOptions& Options = {});

// Returns "" or the error.
std::string WriteVcd(const TDocument& Doc, std::ostream& Out);
std::string WriteVcdFile(const TDocument& Doc, const std::string& Path);
