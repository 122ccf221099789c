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

// Reads a .sr file of format version 1 or 2 into Doc (a fresh document): one
// signal per logic probe, named after it. Analog channels and probes beyond the
// sample word are skipped and named in Warnings. RateHz (0: none) is the rate
// of a session that states none. Doc.Traces.SampleRate becomes the session's rate.
// Returns "" or the error text, naming the member at fault.
std::string ReadSrFile(const std::string& Path, TDocument& Doc, std::string& Warnings, uint64_t RateHz = 0,
                       const TSrLimits& Limits = TSrLimits{});

// Writes the signals of Doc (buses skipped) at Doc.Traces.SampleRate when every run
// end lies on its samples, otherwise at the coarsest rate that puts every run
// end on a sample. Returns "" or the error text; a failure leaves no
// half-written file.
std::string WriteSrFile(const TDocument& Doc, const std::string& Path);

// "200 kHz", "1.5MHz", "1000000": a rate of 1 Hz to 1 THz in whole Hz.
bool ParseSampleRate(const std::string& Text, uint64_t& Hz);
// A rate as a session states it: "24 MHz", "17 Hz".
std::string SampleRateText(uint64_t Hz);

// A sample word is at most 8 bytes: the most logic probes a session holds.
constexpr unsigned kSrMaxProbes = 64;

// The largest number of samples WriteSrFile writes.
constexpr uint64_t kSrMaxWriteSamples = uint64_t{1} << 31;
