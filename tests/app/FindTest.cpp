// Edit > Find on a document: a hit is one view step that centres the view,
// moves the marker and selects the hit; a miss moves nothing; F3 repeats.

#include <gtest/gtest.h>

#include "app/Document.h"

namespace {

struct TFindFixture {
  TDocument Doc;
  TWaveForm *A = nullptr, *B = nullptr;
  TFindFixture() {
    A = Doc.AddSignal();  // rises at 100, 300, 500
    A->Data->RunEnds = {99, 199, 299, 399, 499, 599, 999};
    B = Doc.AddSignal();  // high from 250 to 649
    B->Data->RunEnds = {249, 649, 999};
    Doc.Traces.EndTime = 1000;
    Doc.ResetView();
    Doc.Window.ZoomIn(0);  // a view narrower than the document
  }
  TFindQuery Edge(TEdgeKind Kind) const {
    TFindQuery q;
    q.Kind = fkEdge;
    q.TraceId = A->Id;
    q.Edge = Kind;
    return q;
  }
};

TEST(Find, HitsAreViewStepsAndMissesMoveNothing) {
  TFindFixture f;
  // From the view's left edge (the marker is hidden): the first rising edge.
  ASSERT_EQ(f.Doc.Find(f.Edge(ekRising), true), "");
  EXPECT_TRUE(f.Doc.MarkerCursor.Visible);
  EXPECT_EQ(f.Doc.MarkerCursor.Time, 100);
  EXPECT_TRUE(f.A->Selected);
  EXPECT_EQ(f.A->SelStart, 100);
  EXPECT_EQ(f.A->SelEnd, 100);
  EXPECT_FALSE(f.B->Selected);
  EXPECT_TRUE(f.Doc.ViewHistory.CanUndo);

  // F3 from the marker, then Shift+F3 back.
  ASSERT_EQ(f.Doc.FindAgain(true), "");
  EXPECT_EQ(f.Doc.MarkerCursor.Time, 300);
  ASSERT_EQ(f.Doc.FindAgain(false), "");
  EXPECT_EQ(f.Doc.MarkerCursor.Time, 100);

  // A miss says so and leaves view, marker and selection alone.
  const int64_t start = f.Doc.TimeBase.ViewStart;
  EXPECT_EQ(f.Doc.FindAgain(false), "Not found");
  EXPECT_EQ(f.Doc.MarkerCursor.Time, 100);
  EXPECT_EQ(f.Doc.TimeBase.ViewStart, start);
  EXPECT_TRUE(f.A->Selected);

  // Back returns from the last search's view step.
  const int64_t before = f.Doc.TimeBase.ViewStart;
  ASSERT_EQ(f.Doc.Find(f.Edge(ekFalling), true), "");  // A falls at 200
  EXPECT_EQ(f.Doc.MarkerCursor.Time, 200);
  f.Doc.Back();
  EXPECT_EQ(f.Doc.TimeBase.ViewStart, before);
}

TEST(Find, PatternsBusesAndRefusals) {
  TFindFixture f;
  // A high while B high: 300..399 and 500..599.
  TFindQuery pattern;
  pattern.Kind = fkPattern;
  pattern.Pattern = {{f.A->Id, lmHigh}, {f.B->Id, lmHigh}};
  ASSERT_EQ(f.Doc.Find(pattern, true), "");
  EXPECT_EQ(f.Doc.MarkerCursor.Time, 300);
  EXPECT_TRUE(f.A->Selected && f.B->Selected);
  EXPECT_EQ(f.B->SelEnd, 399);

  const struct {
    const char* Name;
    TFindQuery Query;
    const char* Answer;
  } refusals[] = {
      {"no pattern", [] { TFindQuery q; q.Kind = fkPattern; return q; }(), "Choose a state for at least one signal"},
      {"edge of a missing trace", [] { TFindQuery q; q.TraceId = 999; return q; }(), "Choose a signal"},
      {"bus search on a signal", [&] { TFindQuery q; q.Kind = fkBus; q.TraceId = f.A->Id; return q; }(), "Choose a bus"},
      {"selection without one", [&] { TFindQuery q = f.Edge(ekAny); q.InSelection = true; f.Doc.DeselectAll(); return q; }(),
       "Nothing is selected"},
  };
  for (const auto& r : refusals) EXPECT_EQ(f.Doc.Find(r.Query, true), r.Answer) << r.Name;
}

}  // namespace
