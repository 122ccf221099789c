#pragma once
// Parallel bus: the bus value at every instant is the binary number formed by
// the levels of the sources, the first source being the least significant bit.
// One run per stretch in which no source changes; plain values, no item codes.

#include "protocols/Protocol.h"

class TParallelProt : public TProtocol {
public:
  explicit TParallelProt(const TProtInfo& Info) : TProtocol(Info) {}

  // One ordered line list: the first line is bit 0.
  const TParamList& Params() const override;
  void Decode() override;
  std::string ItemText(uint32_t Value, int Radix) override;
  bool SaveToStream(TStreamWriter& Stream) override;
  void LoadFromStream(TStreamReader& Stream, std::string& ErrorText, const uint8_t* Header) override;
};
