#pragma once
// The byte records kept in the undo histories: view positions and trace edits.
// They live in memory only; a trace is named by its stable Id.

#include <cstdint>
#include <functional>
#include <vector>

enum THistoryKind : uint8_t { hkViewPosition = 0, hkWaveEdit = 1 };

struct TViewPositionRecord {
  int64_t ViewStart = 0;
  int64_t ViewSpan = 0;
};

struct TWaveEditRecord {
  uint8_t Skip = 0;
  uint32_t TraceId = 0;
  uint8_t Operation = 0;
  uint32_t P1 = 0;
  uint32_t P2 = 0;
  int64_t T1 = 0;
  int64_t T2 = 0;
  const uint8_t* RunData = nullptr;  // RunCount little-endian 64-bit run ends
  uint32_t RunCount = 0;

  int64_t Run(uint32_t Index) const;
};

// kind, skip, size, trace, operation, P1, P2, T1, T2
constexpr uint32_t WaveEditFixedSize = 1 + 1 + 4 + 4 + 1 + 4 + 4 + 8 + 8;
constexpr uint32_t ViewPositionSize = 1 + 8 + 8;

std::vector<uint8_t> EncodeViewPosition(const TViewPositionRecord& Record);
bool DecodeViewPosition(const uint8_t* Data, uint32_t Size, TViewPositionRecord& Record);

// Appends one edit record with the given run ends.
void AppendWaveEdit(std::vector<uint8_t>& Block, uint32_t TraceId, uint8_t Operation, uint32_t P1,
                    uint32_t P2, int64_t T1, int64_t T2, const int64_t* Runs = nullptr, uint32_t RunCount = 0);

// Walks the edit records of a block in order, calling Apply for each record
// whose skip byte is 0. Stops at the first record that is not an edit record
// or whose size does not fit the block.
void ForEachWaveEdit(const uint8_t* Data, uint32_t Size, const std::function<void(const TWaveEditRecord&)>& Apply);
