#pragma once
// sigrok session files (.sr): a zip archive of a "version" member, an ini
// "metadata" member and the logic samples in members logic-1-1, logic-1-2, ...
// (little-endian words of unitsize bytes, bit i is probe i+1).

#include <cstdint>
#include <string>

class TDocument;

// What a reader accepts before it reads a byte of samples; the fuzz target
// sets smaller ones.
struct TSrLimits {
  uint64_t MaxUncompressed = uint64_t{8} << 30;  // all members together, as the archive states them
  uint64_t MaxRuns = uint64_t{1} << 28;          // run ends over all signals (8 bytes each)
};

// Reads a .sr file into Doc (a fresh document): one signal per logic probe,
// named after it; analog channels are skipped and named in Warnings. Returns
// "" or the error text, naming the member at fault.
std::string ReadSrFile(const std::string& Path, TDocument& Doc, std::string& Warnings);
std::string ReadSrFile(const std::string& Path, TDocument& Doc, std::string& Warnings, const TSrLimits& Limits);

// Writes the signals of Doc (buses skipped) at the coarsest samplerate that
// puts every run end on a sample. Returns "" or the error text; a failure
// leaves no half-written file.
std::string WriteSrFile(const TDocument& Doc, const std::string& Path);

// The largest number of samples WriteSrFile writes.
constexpr uint64_t kSrMaxWriteSamples = uint64_t{1} << 31;
