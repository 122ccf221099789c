/*
 * Table tests of the run edits on one waveform: setting a level over a span, deleting a span,
 * inverting, and the index-level primitives. RunEnds holds the end instant in picoseconds of each
 * run, with levels alternating and run 0 low. Recorded edits go through the fixture's history,
 * which is committed to one step and then undone and redone, and each stage is compared with the
 * expected runs.
 */
#include <gtest/gtest.h>

#include "EditFixture.h"

namespace {

// Before and After are run-end lists; the span runs from T1 to T2 in either order.
struct TLevelCase {
  const char* Name;
  TRuns Before;
  bool Level;
  int64_t T1, T2;
  TRuns After;
};

// For {1000} set high over 100..200: instant 100 keeps low, 101..199 go high and 200 is low again,
// giving ends {100, 199, 1000}.
TEST(WaveFormEdit, SetLevel) {
  const TLevelCase cases[] = {
      {"high span inside a low run splits it", {1000}, true, 100, 200, {100, 199, 1000}},
      {"times in either order", {1000}, true, 200, 100, {100, 199, 1000}},
      {"span already at the level", {100, 200, 1000}, true, 150, 180, {100, 200, 1000}},
      {"both ends low: the runs between go", {100, 200, 1000}, false, 50, 500, {1000}},
      {"start in the level's run: it grows to hi", {100, 200, 1000}, true, 150, 300, {100, 300, 1000}},
      {"end in the level's run: it starts after lo", {100, 200, 1000}, true, 50, 150, {50, 200, 1000}},
      {"past the data, other level", {100, 200}, false, 150, 500, {100, 150, 500}},
      {"past the data, same level", {100, 200}, true, 150, 500, {100, 500}},
      {"after the data, new level", {100}, true, 200, 300, {200, 300}},
      {"after the data, last level", {100}, false, 200, 300, {300}},
      {"after the data, last run high", {100, 200}, true, 300, 400, {100, 400}},
      {"empty store, high", {}, true, 10, 20, {10, 20}},
      {"empty store, low", {}, false, 10, 20, {20}},
      {"empty span in the other level", {1000}, true, 100, 100, {1000}},
      {"one picosecond span", {1000}, true, 100, 101, {100, 100, 1000}},
      {"start before the capture", {1000}, true, -100, 200, {0, 199, 1000}},
      {"over an empty run", {100, 100, 200}, true, 50, 150, {50, 149, 200}},
  };
  for (const auto& c : cases) {
    TEditFixture f;
    TWaveForm* t = f.Signal(c.Before);
    // The second argument false makes the edit without an undo record.
    t->SetLevel(c.Level, false, c.T1, c.T2);
    EXPECT_EQ(t->Data->RunEnds, c.After) << c.Name;
    // The same edit with records gives the same runs, and undoes to the old ones.
    TWaveForm* r = f.Signal(c.Before);
    r->SetLevel(c.Level, true, c.T1, c.T2);
    // Closes the recorded changes into one step so that Undo reverts the whole edit.
    f.History.CommitStep();
    EXPECT_EQ(r->Data->RunEnds, c.After) << c.Name;
    f.History.Undo();
    EXPECT_EQ(r->Data->RunEnds, c.Before) << c.Name;
    f.History.Redo();
    EXPECT_EQ(r->Data->RunEnds, c.After) << c.Name;
  }
}

struct TDeleteCase {
  const char* Name;
  TRuns Before;
  int64_t T1, T2;
  TRuns After;
};

// For {100, 200, 1000} deleting 150..300: instants 151..300 go, the high run now ends at 150, and
// the last end moves left by 150 to 850.
TEST(WaveFormEdit, DeleteInterval) {
  const TDeleteCase cases[] = {
      {"inside one run: the rest moves left", {1000}, 100, 200, {900}},
      {"ends in runs of different levels", {100, 200, 1000}, 150, 300, {100, 150, 850}},
      {"ends in runs of the same level", {100, 200, 1000}, 50, 500, {550}},
      {"times in either order", {100, 200, 1000}, 500, 50, {550}},
      {"reaching past the data cuts it at the start", {100, 200, 1000}, 500, 2000, {100, 200, 500}},
      {"after the data: nothing", {100}, 200, 300, {100}},
      {"empty span", {100, 200}, 150, 150, {100, 200}},
      {"start before the capture", {1000}, -50, 100, {900}},
  };
  for (const auto& c : cases) {
    TEditFixture f;
    TWaveForm* t = f.Signal(c.Before);
    t->DeleteInterval(true, c.T1, c.T2);
    f.History.CommitStep();
    EXPECT_EQ(t->Data->RunEnds, c.After) << c.Name;
    f.History.Undo();
    EXPECT_EQ(t->Data->RunEnds, c.Before) << c.Name;
    f.History.Redo();
    EXPECT_EQ(t->Data->RunEnds, c.After) << c.Name;
  }
}

TEST(WaveFormEdit, InvertTwiceGivesTheRunsBack) {
  // Empty stores and runs that end at 0 are included.
  const TRuns cases[] = {{100, 200, 1000}, {0, 50}, {0}, {0, 0}, {}};
  for (const auto& runs : cases) {
    TEditFixture f;
    TWaveForm* t = f.Signal(runs);
    const auto before = TLevelModel::FromRuns(runs);
    f.List.InvertTrace(0);
    ASSERT_TRUE(NonDecreasing(t->Data->RunEnds.ToVector()));
    const auto inverted = TLevelModel::FromRuns(t->Data->RunEnds.ToVector());
    ASSERT_EQ(inverted.L.size(), before.L.size());
    // Every level flips; instant 0 is the empty leading low run either way.
    for (size_t k = 1; k < before.L.size(); ++k) EXPECT_NE(inverted.L[k], before.L[k]) << k;
    f.List.InvertTrace(0);
    EXPECT_EQ(t->Data->RunEnds, runs);
  }
  TEditFixture f;
  TWaveForm* single = f.Signal({0});
  // Invert is called on the waveform itself here, not through the list.
  single->Invert();
  EXPECT_EQ(single->Data->RunEnds, (TRuns{0, 0})) << "a single run ending at 0 is kept";
}

// The primitives work on run indices and do not keep the ends in order, as {…, 9, 3, …} below
// shows; requests out of range are clipped or ignored.
TEST(WaveFormEdit, Primitives) {
  TEditFixture f;
  TWaveForm* t = f.Signal({1, 2, 3, 4, 5});
  // Arguments are source index, count, target index: three ends from 0 are copied to 1, overlap
  // and all.
  t->MoveRuns(0, 3, 1);  // overlapping, to the right
  EXPECT_EQ(t->Data->RunEnds, (TRuns{1, 1, 2, 3, 5}));
  t->MoveRuns(1, 4, 0);  // overlapping, to the left
  EXPECT_EQ(t->Data->RunEnds, (TRuns{1, 2, 3, 5, 5}));
  t->MoveRuns(3, 2, 4);  // past the end: the store grows
  EXPECT_EQ(t->Data->RunEnds, (TRuns{1, 2, 3, 5, 5, 5}));
  // Entries 4..6 would reach past the six held, so nothing moves; the zero-count move after it
  // changes nothing either.
  t->MoveRuns(4, 3, 0);  // source past the end: nothing
  t->MoveRuns(0, 0, 9);
  EXPECT_EQ(t->Data->RunCount(), 6);

  t->DeleteRuns(4, 10);
  EXPECT_EQ(t->Data->RunEnds, (TRuns{1, 2, 3, 5}));
  t->DeleteRuns(-1, 2);
  t->DeleteRuns(4, 1);
  EXPECT_EQ(t->Data->RunCount(), 4);

  t->InsertRuns(1, true, {9});
  t->InsertRuns(0, false, {0});
  EXPECT_EQ(t->Data->RunEnds, (TRuns{0, 1, 2, 9, 3, 5}));
  t->SetRunCount(2);
  t->SetRunEnd(1, 7);
  t->SetRunEnd(2, 8);  // outside: ignored
  t->AppendRuns({10, 11});
  EXPECT_EQ(t->Data->RunEnds, (TRuns{0, 7, 10, 11}));

  TWaveForm* empty = f.Signal({});
  // In an empty store the index is not used; the ends simply become the store.
  empty->InsertRuns(5, true, {3, 4});
  EXPECT_EQ(empty->Data->RunEnds, (TRuns{3, 4}));

  int32_t index = 0;
  // FindRun gives the first run whose end is at or after the time: 10 at index 2. Past the last
  // end it returns false with the index at the run count, 4.
  EXPECT_TRUE(t->FindRun(index, 8));
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(t->FindRun(index, 12));
  EXPECT_EQ(index, 4);
}

}  // namespace
