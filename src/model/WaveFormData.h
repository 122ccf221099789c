#pragma once
// Sample store of one trace: the samples over time as runs of constant state.
//
// RunEnds[k] is the last instant (inclusive) of run k; run 0 starts at time 0.
// A signal's run k is low for even k and high for odd k; a bus's run k has the
// value BusValues[k]. The state at time t is that of the first run ending at or
// after t; after the last run there is no data.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/RunEnds.h"

class TWaveForm;
class TWaveFormDataList;

// A bus's value per run. A decoder fills millions of them: the room it
// reserves is not zeroed first, and a long bus lies in huge pages.
using TBusValues = std::vector<uint32_t, TUninitAllocator<uint32_t>>;

enum TWaveKind : uint8_t { wkSignal = 0, wkBus = 1 };

class TWaveFormData {
public:
  bool LastLevel = false;
  TWaveFormDataList* Owner = nullptr;
  TBusValues BusValues;
  uint64_t Revision = 0;  // counts the times a decoder or Clear rebuilt the runs and values
  TRunEnds RunEnds;  // size() is always RunCount
  std::vector<TWaveForm*> Sources;  // nullptr marks an unassigned line
  std::string Name;
  int32_t Channel = -1;
  bool SourcesChanged = false;
  int32_t ScanIndex = 0;
  uint8_t Kind = wkSignal;
  uint32_t MaxBusValue = 1;
  // Source positions as stored in a file, turned into traces by ResolveSources.
  std::vector<int32_t> StoredSourceIndices;
  bool HasStoredSources = false;

  int32_t RunCount() const { return static_cast<int32_t>(RunEnds.size()); }
  void Clear();
  void AppendRun(int64_t Time) { RunEnds.push_back(Time); }

  bool AddSample(uint32_t Bits, uint32_t Mask, int64_t Time);

  // Index of the first run at or after Start whose end is >= Time; RunCount()
  // when there is none. Same answer as a forward scan, found by binary search.
  int32_t FindRun(int32_t Start, int64_t Time) const;

  char LevelCharAt(int64_t Time) const;
  char LevelCharFrom(int32_t& Index, int64_t Time) const;
  int LevelFrom(int32_t& Index, int64_t Time) const;
  bool RunEnd(int32_t Index, int64_t& Time) const;
  bool RunBounds(int32_t Index, int64_t& Start, int64_t& End) const;
  std::string DisplayName() const;

  void PurgeSources();
};

class TWaveFormDataList {
public:
  int32_t NameCounter = 1;

  TWaveFormData* NewData(TWaveForm* Trace);
  std::string NextSignalName();
  std::string NextBusName();
  int FreeChannel() const;
  void RemoveTrace(TWaveForm* Trace);
  bool Contains(const TWaveFormData* Data) const;

  int Count() const { return static_cast<int>(Items.size()); }
  TWaveFormData* operator[](int Index) const { return Items[Index].get(); }

private:
  std::vector<std::unique_ptr<TWaveFormData>> Items;
};
