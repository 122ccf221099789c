#pragma once
// Test waveforms: a few lines held at given levels for given durations, turned
// into signal stores, bus item texts and VCD text for an independent decoder.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/WaveFormList.h"
#include "protocols/ProtocolList.h"
#include "protocols/SerialProt.h"

class TLines {
public:
  explicit TLines(int ALineCount) : LineCount(ALineCount) {}

  int64_t Now = 0;

  // Every line takes its bit of Levels (bit i = line i) for Duration instants.
  void Hold(uint32_t Levels, int64_t Duration) {
    if (Duration <= 0) return;
    if (Steps.empty() || Steps.back().second != Levels) Steps.push_back({Now, Levels});
    Now += Duration;
  }

  // Runs of one line in the store's encoding: run k low for even k. A line
  // that starts high gets the leading low run ending at time 0.
  std::vector<int64_t> RunEnds(int Line) const {
    std::vector<int64_t> ends;
    int level = 0;
    for (const auto& [start, levels] : Steps) {
      const int l = (levels >> Line) & 1;
      if (l == level) continue;
      ends.push_back(start == 0 ? 0 : start - 1);
      level = l;
    }
    if (Now > 0) ends.push_back(Now - 1);
    return ends;
  }

  // One signal trace per line, in line order.
  std::vector<TWaveForm*> AddTo(TWaveFormList& List, const std::vector<std::string>& Names) const {
    std::vector<TWaveForm*> traces;
    for (int i = 0; i < LineCount; ++i) {
      TWaveForm* t = List.AddSignal();
      if (i < static_cast<int>(Names.size())) t->Data->Name = Names[i];
      t->Data->RunEnds = RunEnds(i);
      traces.push_back(t);
    }
    return traces;
  }

  std::string Vcd(const std::vector<std::string>& Names) const {
    std::string s = "$timescale 1 us $end\n$scope module top $end\n";
    for (int i = 0; i < LineCount; ++i)
      s += "$var wire 1 " + std::string(1, static_cast<char>('!' + i)) + " " + Names[i] + " $end\n";
    s += "$upscope $end\n$enddefinitions $end\n";
    for (const auto& [start, levels] : Steps) {
      s += "#" + std::to_string(start) + "\n";
      for (int i = 0; i < LineCount; ++i)
        s += std::to_string((levels >> i) & 1) + std::string(1, static_cast<char>('!' + i)) + "\n";
    }
    s += "#" + std::to_string(Now) + "\n";
    return s;
  }

private:
  int LineCount;
  std::vector<std::pair<int64_t, uint32_t>> Steps;
};

// The texts of a bus's runs in the given radix, and their end times.
inline std::vector<std::string> ItemTexts(const TWaveForm* Bus, int Radix = 0) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < Bus->Data->RunCount(); ++i) out.push_back(Bus->Decoder->ItemText(Bus->Data->BusValues[i], Radix));
  return out;
}

// A bus with the registry's decoder Name over Sources, decoded once.
inline TWaveForm* AddDecodedBus(TWaveFormList& List, const std::string& Name,
                                const std::vector<TWaveForm*>& Sources) {
  TWaveForm* bus = List.AddBusTrace();
  if (TProtocol* proto = ProtocolRegistry().FindByName(Name)) bus->Decoder = proto->CreateForBus(bus);
  bus->Data->Sources = Sources;
  bus->Data->SourcesChanged = true;
  bus->DecodeIfChanged();
  return bus;
}

// What the registry's serial decoder Name makes of Lines, decoded in halves
// or in one go: the bus's runs and values, and whether halves were joined.
// Drop names a line to leave out (-1: none).
struct THalvesDecode {
  std::vector<int64_t> Runs;
  TBusValues Values;
  bool Joined = false;
};
inline THalvesDecode DecodeInHalvesOrNot(const TLines& Lines, const std::vector<std::string>& Names,
                                         const std::string& Name, bool Halves, int Drop = -1) {
  TWaveFormList list;
  std::vector<TWaveForm*> lines = Lines.AddTo(list, Names);
  if (Drop >= 0) lines[static_cast<size_t>(Drop)] = nullptr;
  TWaveForm* bus = list.AddBusTrace();
  bus->Decoder = ProtocolRegistry().FindByName(Name)->CreateForBus(bus);
  auto& decoder = dynamic_cast<TSerialProt&>(*bus->Decoder);
  decoder.HalvesFrom = Halves ? 0 : SIZE_MAX;
  bus->Data->Sources = lines;
  bus->Decoder->Decode();
  return {bus->Data->RunEnds.ToVector(), bus->Data->BusValues, decoder.JoinedHalves()};
}
