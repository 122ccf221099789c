#pragma once
// Microwire EEPROM decoder: CLK, DI, DO and CS (Sources[0..3], CS active high)
// into the commands of the 93Cxx/93Sxx/7002 families with their addresses and
// data words. One registry entry per device organisation; the address and data
// widths come from the entry (AddrWidth, DataWidth).

#include "protocols/SerialProt.h"

// Flags of the first-pass records. A command record holds mwCommand and the
// command number; address and data records hold bits 8..15 of their number.
enum TMWFlags : uint8_t {
  mwCommand = 0x80,
  mwExtended = 0x04,  // with the command number: the extended commands 4..7
  mwCutOff = 0x08,    // the record made when CS fell inside a command
  mwIdle = 0xFF,
};

// Command numbers, also the item kinds of the commands.
enum TMWCommand : uint8_t {
  mcWrite = 1,
  mcRead = 2,
  mcErase = 3,
  mcEWDS = 4,
  mcWRAL = 5,
  mcERAL = 6,
  mcEWEN = 7,
};

class TMWProt : public TSerialProt {
public:
  explicit TMWProt(const TProtInfo& Info);

  // The lines CLK, DI, DO and CS, preselected by name only while none is chosen.
  const TParamList& Params() const override { return FourLineParams(); }
  bool PreselectsOnlyAll() const override { return true; }
  bool FirstPass() override;
  void SecondPass() override { DecodePass2(); }
  std::string ItemText(uint32_t Code, int Radix) override;

  // The two passes, from time 0 to End (the last run end of CS).
  void DecodePass1(const TWaveFormData* CLK, const TWaveFormData* DI, const TWaveFormData* DO,
                   const TWaveFormData* CS, int64_t End);
  void DecodePass2();

protected:
  std::vector<int> RangeLinePositions() const override { return {3, 0, 1, 2}; }

private:
  enum TStep : int {
    stDetectS = 0,
    stOpcode = 1,
    stAddress = 2,
    stReadData = 3,
    stNextCommand = 4,
    stBitsRead = 5,
    stBitsWritten = 6,
    stDone = 7,
    stCutOff = 8,
  };

  bool NextSegment();
  void AddPass1Item();
  void Store(uint32_t Value);
  int DetectS();
  int ReadXBits(int N, uint32_t& Value);
  int WriteXBits(int N, uint32_t& Value);
  int NextCommand();
  int Opcode();
  int Address();
  int ReadData();
  int CutOff();

  TLineCursor CLKLine, DILine, DOLine, CSLine;
  int64_t CurTime = 0, EndTime = 0;
  int CLKLevel = 0, DILevel = 0, DOLevel = 0, CSLevel = 0;
  // The record being built.
  uint8_t PendingValue = 0, PendingFlags = 0;
  int64_t PendingStart = 0;
  uint32_t Command = 0;  // opcode of the command with an address
};
