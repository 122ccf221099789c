#pragma once
// A decoder of the protocol decoder library as a bus protocol: its parameters
// come from the library's metadata (lines, options, the annotation row the bus
// shows, a decoder stacked on it), and the chosen row's annotations become the
// bus's items with their own texts. A bus whose decoder the library lacks
// keeps its settings and saves them back unchanged; it shows why it cannot
// decode as one item over the whole bus.

#include <string>
#include <vector>

#include "protocols/Protocol.h"
#include "protocols/SrdLibrary.h"

class TStreamReader;
struct TOLMFileCompID;

// Registry names of the library's decoders: this prefix and the decoder id.
inline constexpr const char* kSrdPrefix = "srd:";

class TSrdProtocol : public TProtocol {
public:
  explicit TSrdProtocol(const TProtInfo& Info);

  std::string DecoderId() const { return Name.substr(4); }

  // The decoder's lines (required, then optional), its options, then
  // "annotations" (the row shown), "stack" (a decoder on top, "" for none) and
  // "stack_annotations" (the top decoder's row shown; "" for its first).
  const TParamList& Params() const override;
  bool MatchesLineName(const TParamDecl& Line, const std::string& Signal) const override;
  void Apply(const TBusSettings& Settings) override;
  TBusSettings Settings() const override;
  void Decode() override;
  std::string ItemText(uint32_t Code, int Radix) override;
  std::string ItemTextWithin(uint32_t Code, int Radix, const std::function<bool(const std::string&)>& Fits) override;
  bool GetItemRange(int32_t Index, int64_t& Start, int64_t& End) override;
  void TakeDecode(TBusDecoder& From) override;
  bool SaveToStream(TStreamWriter& Stream) override;

  // Reads the library bus component of the bus read last; Error says why it
  // cannot, and the bus then stays without decoder.
  static void ReadRecord(TStreamReader& Stream, std::string& Error, const TOLMFileCompID& Header,
                         TWaveForm* LastTrace);

private:
  std::string Value(const std::string& Key) const;
  std::string Run(std::vector<std::pair<int64_t, int64_t>>& Ranges, std::vector<std::string>& Texts);

  TParamList Declared;
  TParamValues Values;
  std::vector<std::string> Texts;                     // item code -> text
  std::vector<std::pair<int64_t, int64_t>> Ranges;    // item -> its time range
};

// The registry rows of the library's decoders that take lines, after a group
// entry of their own; none without the library.
std::vector<TProtInfo> SrdProtocolTable();
