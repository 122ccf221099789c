/*
 * Tests an undo/redo engine that keeps a fixed number of steps in a ring, and the byte records
 * stored in its steps. A helper engine tracks one integer: each step holds the value before and
 * after a change, and both undo and redo copy the delivered block back into the state. The tests
 * check that a full ring drops the oldest step, that a new commit discards the redo tail, and how
 * notifications and empty or one-sided steps behave. The last two tests round-trip a view-position
 * record and walk a block of wave-edit records.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/UndoRedoEx.h"
#include "model/UndoRecords.h"

namespace {

// An engine over a single integer state: each step stores the old and new value.
struct TCounterHistory {
  // The first argument is the ring's capacity: the tests see Position stop at 100 and Slot wrap
  // modulo 100.
  TUndoRedoEx Engine{100, nullptr};
  int State = 0;
  int Notifications = 0;
  bool LastCanUndo = false, LastCanRedo = false;

  TCounterHistory() {
    // Undo delivers the block stored by AddUndoData, which is the old value, and redo delivers the
    // new one, so one Apply serves both.
    Engine.OnUndo = [this](TUndoRedoEx*, const uint8_t* d, uint32_t n) { Apply(d, n); };
    Engine.OnRedo = [this](TUndoRedoEx*, const uint8_t* d, uint32_t n) { Apply(d, n); };
    Engine.OnChange = [this](TUndoRedoEx*, bool u, bool r) {
      ++Notifications;
      LastCanUndo = u;
      LastCanRedo = r;
    };
  }
  void Apply(const uint8_t* d, uint32_t n) {
    ASSERT_EQ(n, sizeof(int));
    std::memcpy(&State, d, sizeof(int));
  }
  // The undo block is added before the assignment so that it holds the old value, and the redo
  // block after it so that it holds the new one.
  void Set(int value) {
    Engine.AddUndoData(&State, sizeof(int));
    State = value;
    Engine.AddRedoData(&State, sizeof(int));
    Engine.CommitStep();
  }
};

TEST(UndoRedoEx, RingDropsTheOldestStep) {
  TCounterHistory h;
  // 101 steps go into 100 slots, so step 1 (0 → 1) is dropped and undoing everything stops at 1,
  // not 0.
  for (int i = 1; i <= 101; ++i) h.Set(i);
  EXPECT_EQ(h.Engine.Position, 100u);
  int undos = 0;
  while (h.Engine.Undo()) ++undos;
  EXPECT_EQ(undos, 100);
  EXPECT_EQ(h.State, 1);  // step 1 (0 → 1) is lost
  while (h.Engine.Redo()) {
  }
  EXPECT_EQ(h.State, 101);
}

TEST(UndoRedoEx, CommitAfterUndoCutsTheRedoTail) {
  TCounterHistory h;
  h.Set(1);
  h.Set(2);
  h.Set(3);
  EXPECT_TRUE(h.Engine.Undo());
  EXPECT_TRUE(h.Engine.Undo());
  EXPECT_EQ(h.State, 1);
  // After two undos, committing here replaces steps 2 and 3, so the history becomes 0 → 1 → 10.
  h.Set(10);
  EXPECT_FALSE(h.LastCanRedo);
  EXPECT_FALSE(h.Engine.Redo());
  EXPECT_TRUE(h.Engine.Undo());
  EXPECT_EQ(h.State, 1);
  EXPECT_TRUE(h.Engine.Undo());
  EXPECT_EQ(h.State, 0);
  EXPECT_FALSE(h.Engine.Undo());
  EXPECT_EQ(h.State, 0);
}

TEST(UndoRedoEx, RedoAfterUndoReturnsToTheSamePosition) {
  TCounterHistory h;
  h.Set(5);
  h.Set(6);
  h.Engine.Undo();
  // Slot is the ring index of the current position: a redo moves it one slot forward, wrapping at
  // the capacity.
  const uint32_t slot = h.Engine.Slot;
  EXPECT_TRUE(h.Engine.Redo());
  EXPECT_EQ(h.State, 6);
  EXPECT_EQ(h.Engine.Position, 2u);
  EXPECT_EQ(h.Engine.Slot, (slot + 1) % 100);
}

TEST(UndoRedoEx, NotifiesEveryTimeAndIgnoresEmptyCommits) {
  TCounterHistory h;
  // A commit with no data added makes no step and sends no notification.
  h.Engine.CommitStep();
  EXPECT_EQ(h.Notifications, 0);
  EXPECT_EQ(h.Engine.Position, 0u);
  h.Engine.Undo();
  h.Engine.Redo();
  EXPECT_EQ(h.Notifications, 2);  // also when nothing changed
  h.Set(1);
  EXPECT_EQ(h.Notifications, 3);
  EXPECT_TRUE(h.LastCanUndo);
  EXPECT_FALSE(h.LastCanRedo);
  h.Engine.Undo();
  EXPECT_FALSE(h.LastCanUndo);
  EXPECT_TRUE(h.LastCanRedo);
}

TEST(UndoRedoEx, ZeroLengthWriteStillMakesAStep) {
  TCounterHistory h;
  // Adding data, even zero bytes, is enough for CommitStep to count a step.
  h.Engine.AddUndoData(nullptr, 0);
  h.Engine.CommitStep();
  EXPECT_EQ(h.Engine.Position, 1u);
}

TEST(UndoRedoEx, OneSidedStepDoesNotReplayAnOldBlock) {
  // With capacity 2 the third commit reuses slot 0. That step has only redo data, so undo must
  // deliver an empty block, not the 8-byte undo block left from step 1.
  TUndoRedoEx e(2, nullptr);
  std::vector<uint32_t> sizes;
  e.OnUndo = [&](TUndoRedoEx*, const uint8_t*, uint32_t n) { sizes.push_back(n); };
  const uint8_t bytes[8] = {};
  e.AddUndoData(bytes, 8);
  e.AddRedoData(bytes, 8);
  e.CommitStep();
  e.AddRedoData(bytes, 4);
  e.CommitStep();
  e.AddRedoData(bytes, 4);  // reuses slot 0, whose old undo block had 8 bytes
  e.CommitStep();
  e.Undo();
  EXPECT_EQ(sizes, std::vector<uint32_t>{0});
}

TEST(UndoRecords, ViewPositionRoundTrip) {
  // The span is past the 32-bit range, so the round trip covers the full 64-bit width.
  const auto bytes = EncodeViewPosition({-5, 1'000'000'000'000});
  ASSERT_EQ(bytes.size(), ViewPositionSize);
  EXPECT_EQ(bytes[0], hkViewPosition);
  TViewPositionRecord r;
  ASSERT_TRUE(DecodeViewPosition(bytes.data(), static_cast<uint32_t>(bytes.size()), r));
  EXPECT_EQ(r.ViewStart, -5);
  EXPECT_EQ(r.ViewSpan, 1'000'000'000'000);
  // Any length other than the record's full size is rejected.
  EXPECT_FALSE(DecodeViewPosition(bytes.data(), 10, r));
}

TEST(UndoRecords, WalkerSkipsFlaggedAndStopsAtDamage) {
  std::vector<uint8_t> block;
  const int64_t runs[] = {10, 20, -3};
  AppendWaveEdit(block, 7, 2, 1, 2, 100, 200, runs, 3);
  const size_t second = block.size();
  AppendWaveEdit(block, 8, 3, 0, 0, 0, 0);
  AppendWaveEdit(block, 9, 4, 5, 6, 7, 8, runs, 1);
  // Byte 1 of a record is its skip flag: setting it on the second record (trace 8) makes the
  // walker pass over that record.
  block[second + 1] = 1;  // skip flag

  std::vector<uint32_t> seen;
  ForEachWaveEdit(block.data(), static_cast<uint32_t>(block.size()), [&](const TWaveEditRecord& r) {
    seen.push_back(r.TraceId);
    if (r.TraceId == 7) {
      EXPECT_EQ(r.Operation, 2);
      EXPECT_EQ(r.P2, 2u);
      EXPECT_EQ(r.T2, 200);
      ASSERT_EQ(r.RunCount, 3u);
      EXPECT_EQ(r.Run(2), -3);
    }
  });
  EXPECT_EQ(seen, (std::vector<uint32_t>{7, 9}));

  // A size field that runs past the block ends the walk.
  seen.clear();
  // One byte short, the third record's size field runs past the end, so the walk yields only trace
  // 7; trace 8 is still skipped.
  ForEachWaveEdit(block.data(), static_cast<uint32_t>(block.size() - 1), [&](const TWaveEditRecord& r) {
    seen.push_back(r.TraceId);
  });
  EXPECT_EQ(seen, (std::vector<uint32_t>{7}));
  ForEachWaveEdit(block.data(), 0, [&](const TWaveEditRecord&) { FAIL(); });
}

}  // namespace
