/*
 * Tests the trace clipboard format and the list's copy, cut and paste against it. A helper writes
 * clipboard bytes by hand: a 16-byte header with the total size, a zero word, the block count and
 * another zero word, then for each block an 8-byte header with its own size and a zero word,
 * followed by one 64-bit entry per run end. Copy tests compare the list's output with such bytes.
 * Paste tests feed them in and check the runs, the selection, the end time and a single undo and
 * redo step. Malformed data must paste nothing and record no step.
 */
#include <gtest/gtest.h>

#include <limits>

#include "EditFixture.h"
#include "model/TraceClipboard.h"

namespace {

// Largest representable time; entries or run ends close to it make a paste leave the time range.
constexpr int64_t MaxTime = std::numeric_limits<int64_t>::max();

// Little-endian bytes written out by hand.
struct TBytes {
  std::vector<uint8_t> B;
  // Appends v least significant byte first, so 0x01020304 is written as 04 03 02 01.
  TBytes& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) B.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  TBytes& I64(int64_t v) {
    // Shifts the unsigned form, so a negative time gives its two's-complement bytes.
    for (int i = 0; i < 8; ++i) B.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
    return *this;
  }
};

// Encodes each inner list as one block of run-end entries. For blocks {10,20} and {30} the total
// is 16 + (8+16) + (8+8) = 56.
std::vector<uint8_t> Clipboard(const std::vector<TRuns>& Blocks) {
  uint32_t total = 16;
  for (const auto& b : Blocks) total += 8 + 8 * static_cast<uint32_t>(b.size());
  TBytes bytes;
  bytes.U32(total).U32(0).U32(static_cast<uint32_t>(Blocks.size())).U32(0);
  for (const auto& b : Blocks) {
    // A block's size counts its own 8-byte header, so a block of two entries is 24.
    bytes.U32(8 + 8 * static_cast<uint32_t>(b.size())).U32(0);
    for (int64_t e : b) bytes.I64(e);
  }
  return bytes.B;
}

TEST(TraceClipboard, CopyWritesTheDocumentedBlock) {
  TEditFixture f;
  int copies = 0;
  f.List.OnCopy = [&copies](TWaveFormList*) { ++copies; };
  // The arguments run backwards, yet the expected block below spans 350 from 150, so the copy
  // treats them as 150..500.
  f.Signal({100, 200, 1000})->SetSelection(true, 500, 150);  // starts inside the high run
  f.Signal({1000});                                          // not selected
  f.Signal({})->SetSelection(true, 150, 500);                // no runs
  f.Signal({1000})->SetSelection(true, 150, 500);
  // Only two blocks are expected: the trace without runs and the unselected trace add none.
  ASSERT_TRUE(f.List.CopyToClipboard());
  TBytes expected;
  // Total 64 is the 16-byte header plus blocks of 32 and 16.
  expected.U32(64).U32(0).U32(2).U32(0);
  expected.U32(32).U32(0).I64(0).I64(50).I64(350);  // empty low run, the high run's end, the span
  // The last trace stays low over 150..500, so its block holds only the span 350.
  expected.U32(16).U32(0).I64(350);
  EXPECT_EQ(f.Clipboard.Formats["CF_OLM_WaveForm"], expected.B);
  EXPECT_EQ(copies, 1);
  // The 8-byte block header plus three 8-byte entries.
  EXPECT_EQ(f.List[0]->ClipboardBlockSize(), 32u);

  TEditFixture none;
  none.Signal({1000});
  none.List.OnCopy = [&copies](TWaveFormList*) { ++copies; };
  // With nothing selected the copy fails, writes no format and does not call OnCopy, so the count
  // stays 1.
  EXPECT_FALSE(none.List.CopyToClipboard());
  EXPECT_TRUE(none.Clipboard.Formats.empty());
  EXPECT_EQ(copies, 1);
}

// Before and After are run ends. Entries is the single block pasted at Time into row 0.
struct TPasteCase {
  const char* Name;
  TRuns Before;
  TRuns Entries;
  TKeyboardMode Mode;
  int64_t Time;
  TRuns After;
};

TEST(TraceClipboard, PasteBlock) {
  const TPasteCase cases[] = {
      {"three entries into a low stretch: the last low run joins it", {1000}, {10, 20, 30}, emOver, 100, {110, 120, 1000}},
      {"insert mode pushes the rest along", {1000}, {10, 20, 30}, emInsert, 100, {110, 120, 1030}},
      {"into a high run", {50, 1000}, {10, 20, 30}, emOver, 100, {50, 100, 110, 120, 130, 1000}},
      {"a block starting high", {1000}, {0, 10, 20}, emOver, 100, {100, 110, 1000}},
      {"an empty span into a high run changes no level", {50, 1000}, {0}, emOver, 100, {50, 100, 100, 1000}},
      {"after the data", {100}, {10, 20}, emOver, 500, {510, 520, 521}},
      {"before the capture start", {1000}, {10, 20}, emOver, -50, {10, 20, 1000}},
  };
  // Worked case: {10,20,30} over {1000} at 100 is low to 110, high to 120 and low to 130, which
  // merges with the low run to 1000. Insert mode also pushes 1000 on by the span 30.
  for (const auto& c : cases) {
    TEditFixture f;
    TWaveForm* t = f.Signal(c.Before);
    f.List.SetKeyboardMode(c.Mode);
    f.Clipboard.SetData("CF_OLM_WaveForm", Clipboard({c.Entries}));
    ASSERT_TRUE(f.List.PasteFromClipboard(0, c.Time)) << c.Name;
    EXPECT_EQ(t->Data->RunEnds, c.After) << c.Name;
    // A paste before instant 0 starts at 0, so the case at -50 selects 0..20.
    const int64_t start = std::max<int64_t>(c.Time, 0);
    EXPECT_TRUE(t->Selected) << c.Name;
    EXPECT_EQ(t->SelStart, start) << c.Name;
    EXPECT_EQ(t->SelEnd, start + c.Entries.back()) << c.Name;
    // EndTime follows the last run end, for example 1030 after the insert case.
    EXPECT_EQ(f.List.EndTime, c.After.back()) << c.Name;
    f.History.Undo();
    EXPECT_EQ(t->Data->RunEnds, c.Before) << c.Name;
    f.History.Redo();
    EXPECT_EQ(t->Data->RunEnds, c.After) << c.Name;
  }
}

// Blocks fill rows one by one from the given index. The bus row takes the first block without
// changing, so trace c receives the second block.
TEST(TraceClipboard, BlocksGoToConsecutiveTraces) {
  TEditFixture f;
  TWaveForm* a = f.Signal({1000});
  TWaveForm* bus = f.List.AddBusTrace();
  bus->Data->RunEnds = {1000};
  TWaveForm* c = f.Signal({1000});
  f.List.SetKeyboardMode(emOver);
  f.Clipboard.SetData("CF_OLM_WaveForm", Clipboard({{10, 20}, {30, 40}, {50, 60}}));
  ASSERT_TRUE(f.List.PasteFromClipboard(1, 100));
  EXPECT_EQ(a->Data->RunEnds, (TRuns{1000}));
  EXPECT_EQ(bus->Data->RunEnds, (TRuns{1000}));  // a bus's runs are its decoder's
  EXPECT_EQ(c->Data->RunEnds, (TRuns{130, 140, 1000}));  // the third block has no trace
  // There are three rows, so index 3 is past the end and fails, as does -1.
  EXPECT_FALSE(f.List.PasteFromClipboard(3, 100));
  EXPECT_FALSE(f.List.PasteFromClipboard(-1, 100));
}

TEST(TraceClipboard, MalformedDataPastesNothing) {
  // A valid one-block encoding of 40 bytes: a 16-byte header, an 8-byte block header and two
  // entries.
  const auto valid = Clipboard({{10, 20}});
  // Overwrites one field of the valid bytes. Offset 0 holds the total size, 8 the block count and
  // 16 the first block's size.
  auto with = [&valid](size_t Offset, std::vector<uint8_t> Bytes) {
    auto b = valid;
    std::copy(Bytes.begin(), Bytes.end(), b.begin() + Offset);
    return b;
  };
  auto u32 = [](uint32_t v) { return TBytes().U32(v).B; };
  const struct {
    const char* Name;
    std::vector<uint8_t> Data;
  } cases[] = {
      {"shorter than its header", std::vector<uint8_t>(valid.begin(), valid.begin() + 10)},
      {"total size beyond the data", with(0, u32(100))},
      {"more blocks than bytes", with(8, u32(2))},
      {"no blocks", with(8, u32(0))},
      {"block without entries", Clipboard({{}})},
      {"block size not a multiple of 8", with(16, u32(20))},
      {"block larger than the data", with(16, u32(40))},
      {"decreasing entries", Clipboard({{20, 10}})},
      {"negative entry", Clipboard({{-5, 10}})},
      {"span beyond the time range", Clipboard({{10, MaxTime - 5}})},
      {"a bad second block", Clipboard({{10, 20}, {30, 5}})},
  };
  // Every damaged encoding must fail as a whole. Neither trace changes and no undo step is
  // recorded, even when the first block is valid, as in the last case.
  for (const auto& c : cases) {
    TEditFixture f;
    TWaveForm* a = f.Signal({1000});
    TWaveForm* b = f.Signal({1000});
    f.Clipboard.SetData("CF_OLM_WaveForm", c.Data);
    EXPECT_FALSE(f.List.PasteFromClipboard(0, 100)) << c.Name;
    EXPECT_EQ(a->Data->RunEnds, (TRuns{1000})) << c.Name;
    EXPECT_EQ(b->Data->RunEnds, (TRuns{1000})) << c.Name;
    EXPECT_FALSE(f.History.CanUndo) << c.Name;
  }

  // Inserting would push the last run end past the largest time.
  TEditFixture f;
  TWaveForm* late = f.Signal({MaxTime - 10});
  f.List.SetKeyboardMode(emInsert);
  f.Clipboard.SetData("CF_OLM_WaveForm", Clipboard({{100}}));
  // At 5 the block itself ends at 105. Only shifting the last run end by 100 would overflow.
  EXPECT_FALSE(f.List.PasteFromClipboard(0, 5));
  EXPECT_EQ(late->Data->RunEnds, (TRuns{MaxTime - 10}));
  // Another format on the clipboard is not ours.
  f.Clipboard.SetData("text/plain", Clipboard({{100}}));
  EXPECT_FALSE(f.List.PasteFromClipboard(0, 5));
}

TEST(TraceClipboard, CutCopiesThenDeletesAsOneStep) {
  TEditFixture f;
  TWaveForm* t = f.Signal({100, 200, 1000});
  t->SetSelection(true, 150, 300);
  // Copies 150..300 and then removes that span. The block is the empty low run, the high run's end
  // at 50 and the span 150. Later ends move back by 150: 200 becomes 150 and 1000 becomes 850.
  f.List.CutToClipboard();
  EXPECT_EQ(f.Clipboard.Formats["CF_OLM_WaveForm"], Clipboard({{0, 50, 150}}));
  EXPECT_EQ(t->Data->RunEnds, (TRuns{100, 150, 850}));
  // Copy and delete share one history position, so a single undo restores all three run ends.
  EXPECT_EQ(f.History.Position, 1u);
  f.History.Undo();
  EXPECT_EQ(t->Data->RunEnds, (TRuns{100, 200, 1000}));
}

}  // namespace
