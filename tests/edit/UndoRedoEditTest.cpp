/*
 * Checks that the edit history undoes and redoes trace edits exactly. Fixed sequences of list
 * commands and drags are undone and redone as a whole and compared with the starting and edited
 * run ends. A seeded random walk checks each step against TLevelModel, which keeps one level per
 * instant in L, and snapshots every history position for stepwise undo and redo. Further tests
 * build single records with AppendWaveEdit and apply them directly, and check that records for
 * deleted, inverted or bus traces, and steps with no change, leave runs and history alone.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "EditFixture.h"
#include "base/LittleEndian.h"
#include "model/UndoRecords.h"

namespace {

// Drags an edge or a stretch of run Run of the trace at Index, as the view does.
void Drag(TEditFixture& F, int Index, int32_t Run, TEditHit Kind, int64_t Time) {
  // The three calls come in the order the view sends them: start, move, end.
  F.Layout.StartDrag(*F.List[Index], Kind, Run);
  // A stretch goes to the other line; an edge to Time.
  const TTraceRow row = F.Layout.Row(Index);
  // A high stretch and an edge both use the low line's y. Callers here pass Time as 0 for
  // stretches, so Time only matters for edges.
  const int y = Kind == ehLowStretch ? row.Top + row.HighY : row.Top + row.LowY;
  F.Layout.EditDragMove(y, Time);
  F.Layout.EndEditDrag();
}

// Traces gives each signal's starting run ends in row order. Edits runs the commands whose records
// are tested.
struct TSequence {
  const char* Name;
  std::vector<TRuns> Traces;
  std::function<void(TEditFixture&)> Edits;
};

TEST(EditHistory, SequencesUndoAndRedoExactly) {
  const TSequence sequences[] = {
      {"levels on two traces, then a delete",
       {{100, 200, 1000}, {500}},
       [](TEditFixture& f) {
         // Selects 150..700 on both traces, so one step spans two traces and later steps overwrite
         // the same range.
         f.List.SelectAll(150, 700);
         f.List.SetSelectedLevels(true);
         f.List.SetSelectedLevels(false);
         f.List.DeleteSelectedSpans();
       }},
      {"paste in insert mode over the data end, then over mode",
       {{100, 200, 1000}, {50, 60}},
       [](TEditFixture& f) {
         f.List.SelectAll(90, 250);
         f.List.CopyToClipboard();
         f.List.SetKeyboardMode(emInsert);
         // Insert mode at 900 pushes the end of trace 0 past its old 1000, so undo must also
         // restore the shorter runs.
         f.List.PasteFromClipboard(0, 900);
         f.List.SetKeyboardMode(emOver);
         f.List.PasteFromClipboard(0, 10);
       }},
      {"paste after the data",
       {{100}},
       [](TEditFixture& f) {
         f.List.SelectAll(50, 150);
         f.List.SetSelectedLevels(true);
         f.List.CopyToClipboard();
         // The paste at 500 lies after the data end of 100 and extends the trace, and UndoAll must
         // cut it back to {100}.
         f.List.PasteFromClipboard(0, 500);
       }},
      {"edge drags in both modes and directions",
       {{100, 200, 1000}},
       [](TEditFixture& f) {
         f.List.SetKeyboardMode(emInsert);
         Drag(f, 0, 1, ehEdge, 250);
         Drag(f, 0, 1, ehEdge, 120);
         f.List.SetKeyboardMode(emOver);
         Drag(f, 0, 0, ehEdge, 20);
         Drag(f, 0, 0, ehEdge, 900);
       }},
      {"stretch drags: first, middle and last run",
       {{100, 200, 300, 1000}, {1000}},
       [](TEditFixture& f) {
         // Run 2 of {100,200,300,1000} is even, and even runs are low, so its stretch goes to the
         // high line.
         Drag(f, 0, 2, ehLowStretch, 0);
         Drag(f, 0, 0, ehLowStretch, 0);
         Drag(f, 0, 1, ehHighStretch, 0);
         Drag(f, 1, 0, ehLowStretch, 0);
       }},
      {"cut and paste elsewhere",
       {{100, 200, 300, 400, 1000}, {250, 600}},
       [](TEditFixture& f) {
         f.List.SelectAll(150, 350);
         f.List.CutToClipboard();
         f.List.SetKeyboardMode(emInsert);
         f.List.PasteFromClipboard(0, 700);
       }},
  };
  // The edited runs are kept before undoing so that redo can be compared with them. CanUndo makes
  // sure the sequence recorded something, otherwise the test would pass with nothing tested.
  for (const auto& s : sequences) {
    TEditFixture f;
    for (const auto& runs : s.Traces) f.Signal(runs);
    s.Edits(f);
    std::vector<TRuns> edited;
    for (int i = 0; i < f.List.Count(); ++i) edited.push_back(f.List[i]->Data->RunEnds.ToVector());
    ASSERT_TRUE(f.History.CanUndo) << s.Name;
    f.UndoAll();
    for (int i = 0; i < f.List.Count(); ++i) EXPECT_EQ(f.List[i]->Data->RunEnds, s.Traces[i]) << s.Name;
    f.RedoAll();
    for (int i = 0; i < f.List.Count(); ++i) EXPECT_EQ(f.List[i]->Data->RunEnds, edited[i]) << s.Name;
  }
}

TEST(EditHistory, PasteUndoRestoresTheRunsAndTheirCount) {
  TEditFixture f;
  TWaveForm* src = f.Signal({10, 20, 30, 40, 50});
  TWaveForm* dst = f.Signal({100, 200, 300, 400, 500, 600});
  src->SetSelection(true, 5, 45);
  f.List.CopyToClipboard();
  src->SetSelected(false);
  for (TKeyboardMode mode : {emInsert, emOver}) {
    f.List.SetKeyboardMode(mode);
    ASSERT_TRUE(f.List.PasteFromClipboard(1, 150));
    // Both pastes change the run count of dst, so undo has to restore the count as well as the
    // values.
    EXPECT_NE(dst->Data->RunCount(), 6);
    f.History.Undo();
    EXPECT_EQ(dst->Data->RunEnds, (TRuns{100, 200, 300, 400, 500, 600}));
  }
}

// A random mix of the edits that write records, on three small traces, each
// step checked against the level model; then every step undone and redone.
TEST(EditHistory, RandomEditsMatchTheModelAndUndoExactly) {
  // Forty fixed seeds keep any failure reproducible, and every message names the seed and step.
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&rng](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };
    TEditFixture f;
    std::vector<TLevelModel> model;
    for (int i = 0; i < 3; ++i) {
      TRuns runs;
      int64_t t = 0;
      // Zero to six ends with gaps of 0..40, so empty traces and zero-length runs both occur.
      for (int64_t k = pick(0, 6); k > 0; --k) runs.push_back(t += pick(0, 40));
      f.Signal(runs);
      model.push_back(TLevelModel::FromRuns(runs));
    }
    // states[k] is the runs at history position k, beginning with the unedited state at position
    // 0.
    std::vector<std::vector<TRuns>> states;
    auto snapshot = [&] {
      std::vector<TRuns> s;
      for (int i = 0; i < 3; ++i) s.push_back(f.List[i]->Data->RunEnds.ToVector());
      return s;
    };
    states.push_back(snapshot());

    for (int step = 0; step < 60; ++step) {
      const TKeyboardMode mode = pick(0, 1) ? emInsert : emOver;
      f.List.SetKeyboardMode(mode);
      f.List.DeselectAll();
      // a and b are drawn independently and may be reversed or negative. Only the copy case orders
      // them.
      const int64_t a = pick(-5, 220), b = pick(-5, 220);
      // A step that records nothing leaves the position unchanged, and then no snapshot is added.
      const uint32_t before = f.History.Position;
      const auto runsBefore = snapshot();
      const int64_t op = pick(0, 4);
      switch (op) {
        case 0: {  // "0" or "1" key on a selection over some traces
          const int level = static_cast<int>(pick(0, 1));
          for (int i = 0; i < 3; ++i)
            if (pick(0, 1)) {
              f.List[i]->SetSelection(true, a, b);
              // Takes the last run's level from runsBefore, because the list is about to change
              // the runs.
              model[i].SetLevel(level, a, b, TLevelModel::LastRunLevel(runsBefore[i]));
            }
          f.List.SetSelectedLevels(level == 1);
          break;
        }
        case 1: {  // Delete key
          for (int i = 0; i < 3; ++i)
            if (pick(0, 1)) {
              f.List[i]->SetSelection(true, a, b);
              model[i].Delete(a, b);
            }
          f.List.DeleteSelectedSpans();
          break;
        }
        case 2: {  // copy from some traces, paste at another row and time
          const int from = static_cast<int>(pick(0, 2));
          for (int i = from; i < 3; ++i)
            if (pick(0, 1)) f.List[i]->SetSelection(true, std::min(a, b), std::max(a, b));
          // A failed copy ends the step without a paste. Any older clipboard content is left
          // unused.
          if (!f.List.CopyToClipboard()) break;
          std::vector<TRuns> blocks;
          // Rebuilds the expected blocks in row order, skipping traces the copy skips: unselected
          // ones or ones without runs.
          for (int i = 0; i < 3; ++i) {
            TWaveForm* t = f.List[i];
            if (!t->Selected || t->Data->RunCount() == 0) continue;
            std::vector<uint8_t> bytes(t->ClipboardBlockSize());
            t->WriteClipboardBlock(bytes.data());
            TRuns entries;
            // Entries follow the 8-byte block header.
            for (size_t k = 8; k < bytes.size(); k += 8) entries.push_back(GetLE<int64_t>(bytes.data() + k));
            // The copied levels are the trace's, where it has data.
            const TLevelModel block = TLevelModel::FromRuns(entries);
            // Compares only instants from 1 up to the model's end that fall at or after time 0.
            // These are instants the block and the trace both hold.
            for (int64_t u = 1; u < static_cast<int64_t>(block.L.size()) && t->SelStart + u <= model[i].End(); ++u)
              if (t->SelStart + u >= 0) {
                ASSERT_EQ(block.L[u], model[i].L[t->SelStart + u]) << "seed " << seed << " step " << step;
              }
            blocks.push_back(entries);
          }
          const int to = static_cast<int>(pick(0, 2));
          const int64_t at = pick(-5, 220);
          f.List.PasteFromClipboard(to, at);
          // Blocks go to consecutive rows from to, and any beyond row 2 are dropped, as the list
          // does.
          for (size_t k = 0; k < blocks.size() && to + k < 3; ++k)
            model[to + k].Paste(blocks[k], mode == emInsert, at, TLevelModel::LastRunLevel(runsBefore[to + k]));
          break;
        }
        case 3: {  // edge drag
          const int i = static_cast<int>(pick(0, 2));
          const TRuns r = f.List[i]->Data->RunEnds.ToVector();
          if (r.empty()) break;
          const int32_t k = static_cast<int32_t>(pick(0, static_cast<int64_t>(r.size()) - 1));
          const int64_t orig = r[k];
          // The drag target is clamped to 0 and may equal the original end.
          const int64_t to = std::max<int64_t>(0, orig + pick(-60, 60));
          // The model mirrors the drag. In over mode, a move back gives the instants the following
          // run's level, and a move forward gives run k's level. In insert mode, a move back
          // deletes those instants, and a move forward lengthens run k by to - orig. For example,
          // edge 1 of {100,200,1000} dragged to 250 in insert mode makes the high run 50 longer.
          if (mode == emOver && to < orig)
            model[i].SetLevel((k + 1) % 2, to, orig + 1, 0);  // within the data: no gap
          else if (mode == emOver)
            model[i].SetLevel(k % 2, orig, to, 0);
          else if (to < orig)
            model[i].Delete(to, orig + 1);
          else
            model[i].Stretch(orig, to - orig, k % 2);  // run k grows, even an empty one
          Drag(f, i, k, ehEdge, to);
          break;
        }
        case 4: {  // a stretch dragged to the other line
          const int i = static_cast<int>(pick(0, 2));
          const TRuns r = f.List[i]->Data->RunEnds.ToVector();
          if (r.empty()) break;
          const int32_t k = static_cast<int32_t>(pick(0, static_cast<int64_t>(r.size()) - 1));
          if (k == 0)
            model[i].Fill(1, r[0], 1);  // instant 0 stays the empty low run
          else
            model[i].Fill(r[k - 1] + 1, r[k], 1 - k % 2);
          // Odd runs are high, so they use the high-stretch hit and even runs the low-stretch hit.
          Drag(f, i, k, k % 2 ? ehHighStretch : ehLowStretch, 0);
          break;
        }
      }
      // After every step each trace must be nondecreasing, start at or after 0, and match the
      // model level for level.
      for (int i = 0; i < 3; ++i) {
        const TRuns r = f.List[i]->Data->RunEnds.ToVector();
        ASSERT_TRUE(NonDecreasing(r)) << "seed " << seed << " step " << step;
        ASSERT_TRUE(r.empty() || r[0] >= 0) << "seed " << seed << " step " << step;
        ASSERT_EQ(TLevelModel::FromRuns(r), model[i])
            << "seed " << seed << " step " << step << " trace " << i << " op " << op << " mode " << int(mode)
            << "\nruns before " << testing::PrintToString(runsBefore[i]) << "\nruns after " << testing::PrintToString(r);
      }
      // Only steps that moved the history position add a snapshot, which keeps states indexed by
      // position.
      if (f.History.Position != before) states.push_back(snapshot());
    }

    // One snapshot per recorded step plus the initial one.
    ASSERT_EQ(f.History.Position + 1, states.size());
    // Undoes back to the start and then redoes to the end, comparing all three traces at each
    // position.
    for (size_t k = states.size() - 1; k > 0; --k) {
      ASSERT_TRUE(f.History.Undo());
      ASSERT_EQ(snapshot(), states[k - 1]) << "seed " << seed << " undo to " << k - 1;
    }
    for (size_t k = 1; k < states.size(); ++k) {
      ASSERT_TRUE(f.History.Redo());
      ASSERT_EQ(snapshot(), states[k]) << "seed " << seed << " redo to " << k;
    }
  }
}

// Each record applied on its own to the runs {100, 200, 300, 400}.
TEST(EditHistory, RecordsApplyAsTheirCodeSays) {
  // Operation is the record code, and P1, P2, T1, T2 and Saved go to AppendWaveEdit unchanged. For
  // example, undo 0 with P1 1, T1 50 and Saved {150} puts 150 back at index 1 and moves later ends
  // up by 50, giving {100,150,250,350,450}.
  const struct {
    const char* Name;
    bool Undo;
    uint8_t Operation;
    uint32_t P1, P2;
    int64_t T1, T2;
    TRuns Saved;
    TRuns After;
  } cases[] = {
      {"undo 0 puts deleted runs back", true, 0, 1, 1, 50, 0, {150}, {100, 150, 250, 350, 450}},
      {"undo 1 also restores the run end before", true, 1, 2, 0, 0, 120, {}, {100, 120, 300, 400}},
      {"undo 2 restores a cut-off tail", true, 2, 2, 3, 0, 0, {999}, {100, 200, 999}},
      {"undo 3 moves back", true, 3, 2, 0, 10, 0, {}, {100, 200, 290, 390}},
      {"redo 3 moves on", false, 3, 2, 0, 10, 0, {}, {100, 200, 310, 410}},
      {"4 writes ends, past the end too", true, 4, 3, 0, 0, 0, {450, 500}, {100, 200, 300, 450, 500}},
      {"redo 4 the same", false, 4, 0, 0, 0, 0, {50}, {50, 200, 300, 400}},
      {"6 sets the count", false, 6, 2, 0, 0, 0, {}, {100, 200}},
      {"6 never makes up run ends", true, 6, 9, 0, 0, 0, {}, {100, 200, 300, 400}},
      {"undo 7 cuts and sets the last end", true, 7, 3, 0, 0, 0, {250}, {100, 200, 250}},
      {"redo 7 sets a level", false, 7, 0, 0, 150, 160, {}, {100, 150, 159, 200, 300, 400}},
      {"undo 8 inserts", true, 8, 0, 0, 0, 0, {50}, {50, 100, 200, 300, 400}},
      {"9 deletes runs", false, 9, 1, 2, 0, 0, {}, {100, 400}},
      {"redo 0 deletes an interval", false, 0, 0, 0, 150, 250, {}, {100, 150, 200, 300}},
      {"redo has no 1", false, 1, 2, 0, 0, 120, {}, {100, 200, 300, 400}},
      {"undo has no 5", true, 5, 0, 0, 100, 0, {}, {100, 200, 300, 400}},
      {"unknown code", true, 12, 0, 0, 0, 0, {}, {100, 200, 300, 400}},
      {"index past the runs", true, 8, 9, 0, 0, 0, {50}, {100, 200, 300, 400}},
  };
  // Each case gets a fresh fixture holding {100,200,300,400}, so the records never act on one
  // another.
  for (const auto& c : cases) {
    TEditFixture f;
    TWaveForm* t = f.Signal({100, 200, 300, 400});
    std::vector<uint8_t> block;
    AppendWaveEdit(block, t->Id, c.Operation, c.P1, c.P2, c.T1, c.T2, c.Saved.data(),
                   static_cast<uint32_t>(c.Saved.size()));
    if (c.Undo)
      f.List.ApplyUndoBlock(block.data(), static_cast<uint32_t>(block.size()));
    else
      f.List.ApplyRedoBlock(block.data(), static_cast<uint32_t>(block.size()));
    EXPECT_EQ(t->Data->RunEnds, c.After) << c.Name;
    // The same record marked as skipped changes nothing.
    TWaveForm* u = f.Signal({100, 200, 300, 400});
    block.clear();
    AppendWaveEdit(block, u->Id, c.Operation, c.P1, c.P2, c.T1, c.T2, c.Saved.data(),
                   static_cast<uint32_t>(c.Saved.size()));
    // Byte 1 holds the mark, and the same marked block is tried in both directions.
    block[1] = 1;
    f.List.ApplyUndoBlock(block.data(), static_cast<uint32_t>(block.size()));
    f.List.ApplyRedoBlock(block.data(), static_cast<uint32_t>(block.size()));
    EXPECT_EQ(u->Data->RunEnds, (TRuns{100, 200, 300, 400})) << c.Name;
  }
}

TEST(EditHistory, RecordsOfDeletedAndInvertedTracesAreSkipped) {
  TEditFixture f;
  TWaveForm* a = f.Signal({100, 200, 1000});
  TWaveForm* b = f.Signal({100, 200, 1000});
  TWaveForm* c = f.Signal({1000});
  f.List.SelectAll(150, 500);
  // SelectAll over 150..500 covers all three traces, so the step holds one record for each.
  f.List.SetSelectedLevels(true);  // one step over all three
  const TRuns bEdited = b->Data->RunEnds.ToVector();
  f.List.InvertTrace(0);  // not undoable: a's older records no longer apply
  const TRuns aInverted = a->Data->RunEnds.ToVector();
  f.List.Delete(2);       // c's records name a trace that is gone
  // Undo succeeds although two of its three records are skipped, and only b changes back.
  ASSERT_TRUE(f.History.Undo());
  EXPECT_EQ(a->Data->RunEnds, aInverted);
  EXPECT_EQ(b->Data->RunEnds, (TRuns{100, 200, 1000}));
  // Redo likewise touches only b, and a keeps its inverted runs.
  ASSERT_TRUE(f.History.Redo());
  EXPECT_EQ(a->Data->RunEnds, aInverted);
  EXPECT_EQ(b->Data->RunEnds, bEdited);
  (void)c;
}

TEST(EditHistory, BusesAreNotEdited) {
  TEditFixture f;
  TWaveForm* bus = f.List.AddBusTrace();
  bus->Data->RunEnds = {100, 200};
  bus->Data->BusValues = {1, 2};
  f.List.SelectAll(50, 150);
  // Level, delete and invert commands all pass over the bus, so no history step comes into being.
  f.List.SetSelectedLevels(true);
  f.List.DeleteSelectedSpans();
  f.List.InvertTrace(0);
  EXPECT_EQ(bus->Data->RunEnds, (TRuns{100, 200}));
  EXPECT_FALSE(f.History.CanUndo);
}

TEST(EditHistory, AStepWithoutChangesAddsNothing) {
  TEditFixture f;
  f.Signal({100, 200});
  // None of these calls has anything to act on, so the history position must stay 0.
  f.List.SetSelectedLevels(true);  // nothing selected
  f.List.DeleteSelectedSpans();
  f.Layout.EndEditDrag();  // no drag
  EXPECT_FALSE(f.List.PasteFromClipboard(0, 10));  // empty clipboard
  EXPECT_EQ(f.History.Position, 0u);
}

}  // namespace
