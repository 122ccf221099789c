#pragma once
// The field's protocol decoder library (libsigrokdecode) as plain data and one
// call: what decoders it has, and the annotations a stack of them makes of a
// stream of logic samples. Nothing here knows a trace; SrdFeed.h turns traces
// into samples. Without the library (built with OLM_WITH_SIGROK off, or not
// installed) the list is empty and every call says why.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct TSrdChannel {
  std::string Id, Name, Desc;
  bool Optional = false;
};

struct TSrdOption {
  std::string Id, Desc;
  std::string Default;              // as text
  std::vector<std::string> Values;  // the allowed values, none for any
  bool Number = false;              // the default is a whole number
  bool Real = false;                // the default is a floating-point number
};

struct TSrdRow {
  std::string Id, Desc;
  std::vector<int> Classes;  // indices into TSrdDecoder::Annotations
};

struct TSrdDecoder {
  std::string Id, Name, LongName, Desc;
  std::vector<std::string> Inputs, Outputs;  // "logic" for a decoder of lines
  std::vector<TSrdChannel> Channels;         // required ones first
  std::vector<TSrdOption> Options;
  std::vector<std::pair<std::string, std::string>> Annotations;  // class id, description
  std::vector<TSrdRow> Rows;  // a decoder without rows gets one row per class

  bool TakesLogic() const;
  // True where Below gives something this decoder takes: it can be stacked on Below.
  bool TakesFrom(const TSrdDecoder& Below) const;
};

// Every decoder of the library, by id; loaded on first use. Error receives
// why there are none (no library, or it could not start).
const std::vector<TSrdDecoder>& SrdDecoders(std::string* Error = nullptr);
const TSrdDecoder* FindSrdDecoder(const std::string& Id);
// The library's version, "" without it.
std::string SrdVersion();

// One decoder of a stack: its options by id (as text; converted to the
// option's type) and, for the bottom one, its channels by id, each the bit of
// the sample word that carries it.
struct TSrdStackEntry {
  std::string Id;
  std::map<std::string, std::string> Options;
  std::map<std::string, int> Channels;
};

struct TSrdAnnotation {
  uint64_t Start = 0, End = 0;  // sample numbers
  int Level = 0;                // position of the emitting decoder in the stack
  int Class = 0;
  std::vector<std::string> Texts;  // the longest first
};

// Runs a stack over samples handed in chunks: each sample is UnitSize bytes,
// bit n of the word (little-endian) the level of line n. Annotations arrive
// in the order the decoders emit them. One run lives at a time: a second
// waits in its constructor until the first is destroyed.
class TSrdRun {
public:
  TSrdRun();
  ~TSrdRun();
  TSrdRun(const TSrdRun&) = delete;
  TSrdRun& operator=(const TSrdRun&) = delete;

  std::function<void(const TSrdAnnotation&)> OnAnnotation;

  // "" or the message of what the library refused (an unknown decoder, an
  // option it does not take, a stack that does not fit).
  std::string Start(const std::vector<TSrdStackEntry>& Stack, uint64_t SampleRateHz, unsigned UnitSize);
  // The next Count samples, the first numbered First; "" or the decoder's error.
  std::string Send(uint64_t First, const uint8_t* Samples, uint64_t Count);
  // Ends the stream: decoders see the end of the samples.
  std::string Finish();

private:
  struct TImpl;
  TImpl* Impl;
  unsigned Unit = 1;
};
