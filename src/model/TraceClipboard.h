#pragma once
// The "CF_OLM_WaveForm" clipboard block that carries copied trace spans.
//
//   offset 0   u32  total size in bytes: 16 + the sizes of all trace blocks
//          4   u32  0
//          8   u32  number of trace blocks
//         12   u32  0
//         16        the trace blocks, one per copied trace, in list order
//
// A trace block: u32 block size (8 + 8 x entries), u32 0, then the entries as
// i64 times relative to the selection start. The entries are the run ends of
// the copied span as a run list of its own, starting with a low run; the last
// entry is the length of the span. All integers are little-endian.
//
// The clipboard may hold anything another program put there: every size and
// entry is checked before a byte of it is used.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/WaveForm.h"

constexpr uint32_t ClipboardHeaderSize = 16;
constexpr uint32_t ClipboardBlockHeaderSize = 8;

struct TClipboardBlock {
  const uint8_t* Data = nullptr;
  uint32_t Size = 0;
};

// Splits clipboard bytes into their trace blocks. False when the header or a
// block size does not fit the bytes.
bool SplitClipboardData(const uint8_t* Data, size_t Size, std::vector<TClipboardBlock>& Blocks);

// The entries of one trace block. False when the block holds no entry, its
// size field is not a multiple of 8 within Size, or the entries are negative
// or decreasing.
bool ReadClipboardEntries(const uint8_t* Block, size_t Size, std::vector<int64_t>& Entries);

// Whether the entries can be pasted into Data at Time without a time leaving
// the 64-bit range.
bool PasteFits(const TWaveFormData& Data, const std::vector<int64_t>& Entries, TKeyboardMode Mode, int64_t Time);
