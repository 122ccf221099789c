#include "model/TraceClipboard.h"

#include <algorithm>
#include <limits>

#include "base/LittleEndian.h"

namespace {

constexpr int64_t MaxTime = std::numeric_limits<int64_t>::max();

// The part of a trace's runs that a copy takes: Lo..Hi, the first run ending
// at or after Lo and the first ending at or after Hi. False when the span is
// too long for 64 bits.
struct TCopySpan {
  int64_t Lo = 0;
  int64_t Hi = 0;
  int32_t First = 0;
  int32_t Stop = 0;
  bool LeadingLow = false;  // the span starts inside a high run
  uint64_t Entries = 0;
};

bool CopySpan(const TWaveForm& Trace, TCopySpan& Span) {
  const TWaveFormData& d = *Trace.Data;
  if (!Trace.Selected || d.RunCount() == 0) return false;
  Span.Lo = std::min(Trace.SelStart, Trace.SelEnd);
  Span.Hi = std::max(Trace.SelStart, Trace.SelEnd);
  int64_t length = 0;
  if (__builtin_sub_overflow(Span.Hi, Span.Lo, &length)) return false;
  Span.First = d.FindRun(0, Span.Lo);
  Span.Stop = d.FindRun(Span.First, Span.Hi);
  Span.LeadingLow = Span.First < d.RunCount() && Span.First % 2 == 1;
  Span.Entries = (Span.LeadingLow ? 1 : 0) + uint64_t(Span.Stop - Span.First) + 1;
  return true;
}

}  // namespace

bool SplitClipboardData(const uint8_t* Data, size_t Size, std::vector<TClipboardBlock>& Blocks) {
  Blocks.clear();
  if (Size < ClipboardHeaderSize) return false;
  const uint32_t total = GetLE<uint32_t>(Data);
  const uint32_t count = GetLE<uint32_t>(Data + 8);
  if (total < ClipboardHeaderSize || total > Size) return false;
  uint32_t offset = ClipboardHeaderSize;
  for (uint32_t b = 0; b < count; ++b) {
    if (total - offset < ClipboardBlockHeaderSize) return false;
    const uint32_t size = GetLE<uint32_t>(Data + offset);
    if (size < ClipboardBlockHeaderSize + 8 || size % 8 != 0 || size > total - offset) return false;
    Blocks.push_back({Data + offset, size});
    offset += size;
  }
  return true;
}

bool ReadClipboardEntries(const uint8_t* Block, size_t Size, std::vector<int64_t>& Entries) {
  Entries.clear();
  if (Size < ClipboardBlockHeaderSize + 8) return false;
  const uint32_t size = GetLE<uint32_t>(Block);
  if (size < ClipboardBlockHeaderSize + 8 || size % 8 != 0 || size > Size) return false;
  const uint32_t n = (size - ClipboardBlockHeaderSize) / 8;
  Entries.resize(n);
  int64_t previous = 0;
  for (uint32_t k = 0; k < n; ++k) {
    const int64_t e = GetLE<int64_t>(Block + ClipboardBlockHeaderSize + 8 * k);
    if (e < previous) {
      Entries.clear();
      return false;
    }
    Entries[k] = previous = e;
  }
  return true;
}

bool PasteFits(const TWaveFormData& Data, const std::vector<int64_t>& Entries, TKeyboardMode Mode, int64_t Time) {
  if (Entries.empty()) return false;
  const int64_t length = Entries.back();
  Time = std::max<int64_t>(Time, 0);
  // The pasted span ends at Time + length; one more picosecond is set low after it.
  if (length > MaxTime - 1 - Time) return false;
  // In insert mode every later run end moves right by the length.
  if (Mode == emInsert && !Data.RunEnds.empty() && Data.RunEnds.back() > MaxTime - length) return false;
  return true;
}

uint64_t TWaveForm::ClipboardBlockSize() const {
  TCopySpan span;
  if (!CopySpan(*this, span)) return 0;
  return ClipboardBlockHeaderSize + 8 * span.Entries;
}

uint64_t TWaveForm::WriteClipboardBlock(uint8_t* Dest) const {
  TCopySpan span;
  if (!CopySpan(*this, span)) return 0;
  const uint64_t size = ClipboardBlockHeaderSize + 8 * span.Entries;
  PutLE<uint32_t>(Dest, static_cast<uint32_t>(size));
  PutLE<uint32_t>(Dest + 4, 0);
  uint8_t* p = Dest + ClipboardBlockHeaderSize;
  if (span.LeadingLow) {
    PutLE<int64_t>(p, 0);
    p += 8;
  }
  const auto& r = Data->RunEnds;
  for (int32_t k = span.First; k < span.Stop; ++k, p += 8) PutLE<int64_t>(p, r[k] - span.Lo);
  PutLE<int64_t>(p, span.Hi - span.Lo);
  return size;
}
