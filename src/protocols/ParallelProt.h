#pragma once
// Parallel bus: the bus value at every instant is the binary number formed by
// the levels of the sources, the first source being the least significant bit.
// One run per stretch in which no source changes; plain values, no item codes.

#include "protocols/Protocol.h"

class TParallelProtFrame;

class TParallelProt : public TProtocol {
public:
  explicit TParallelProt(const TProtInfo& Info) : TProtocol(Info) {}

  TParallelProtFrame* Frame = nullptr;

  void ShowSettings(TBusDialog& ADialog) override;
  void SettingsToDialog(TBusDialog& ADialog) override;
  void DialogToSettings(TBusDialog& ADialog, std::string& Error) override;
  void Decode() override;
  std::string ItemText(uint32_t Value, int Radix) override;
  bool SaveToStream(TStreamWriter& Stream) override;
  void LoadFromStream(TStreamReader& Stream, std::string& ErrorText, const uint8_t* Header) override;
};
