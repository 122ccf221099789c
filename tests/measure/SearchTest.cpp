/*
 * Checks FindEdge, FindPattern, FindBusItem and their FindAll forms against references that expand
 * each line to a level per instant up to a horizon and scan it. Random run lists, with zero-length
 * runs, empty lines and lines that never change, are searched from random starting points
 * (including the int64 extremes) in both directions and within random windows. A forward result
 * must be the first hit starting after From, a backward one the last starting before it, and each
 * hit must lie wholly within the window and meet the length limits. Fixed corner cases and a
 * hex-writing bus decoder with plain and regex queries complete the checks.
 */
#include <gtest/gtest.h>

#include <random>

#include "measure/Search.h"
#include "model/WaveFormList.h"

// Every search is checked against a reference that looks at the lines one
// instant at a time over small random documents.

namespace {

using TOpt = std::optional<TSpan>;

// The level of a line at every instant 0..Horizon, by a scan of its runs
// from run 0: -1 where there is no data.
std::vector<int> LevelsOf(const TWaveFormData* Line, int64_t Horizon) {
  // Instants 0..Horizon, with -1 meaning no data; a null line leaves every instant at -1.
  std::vector<int> levels(Horizon + 1, -1);
  int32_t k = 0;
  // Because t only grows, k advances monotonically. A zero-length run (end below t) is passed over
  // without ever owning an instant, and its index still shifts the parity of later runs.
  for (int64_t t = 0; t <= Horizon && Line; ++t) {
    while (k < Line->RunCount() && Line->RunEnds[k] < t) ++k;
    if (k < Line->RunCount()) levels[t] = k % 2;
  }
  return levels;
}

// What the reference asks of a line at one instant; Edge is a change either way.
enum TWant { wLow, wHigh, wAny, wRising, wFalling, wEdge };

bool Holds(const std::vector<int>& Levels, TWant Want, int64_t T) {
  // Where there is no data, nothing holds, not even wAny.
  const int now = Levels[T];
  if (now < 0) return false;
  // No data exists before time 0, so no edge can occur at instant 0.
  const int before = T > 0 ? Levels[T - 1] : -1;
  switch (Want) {
    case wLow:
      return now == 0;
    case wHigh:
      return now == 1;
    case wAny:
      return true;
    case wRising:
      return before == 0 && now == 1;
    case wFalling:
      return before == 1 && now == 0;
    case wEdge:
      // An edge needs data on both sides of the change.
      return before >= 0 && before != now;
  }
  return false;
}

// Every maximal stretch where all terms hold, in time order, before the length filter.
std::vector<TSpan> ReferenceStretches(const std::vector<std::pair<const TWaveFormData*, TWant>>& Terms,
                                      int64_t Horizon) {
  std::vector<TSpan> out;
  // An empty pattern has no hits, which FindPattern must match.
  if (Terms.empty()) return out;
  std::vector<std::vector<int>> levels;
  for (const auto& term : Terms) levels.push_back(LevelsOf(term.first, Horizon));
  bool open = false;
  for (int64_t t = 0; t <= Horizon; ++t) {
    bool all = true;
    for (size_t i = 0; i < Terms.size(); ++i) all = all && Holds(levels[i], Terms[i].second, t);
    // A stretch opens when all terms start holding and is extended instant by instant, so adjacent
    // matching instants merge into one span.
    if (all && !open) out.push_back({t, t});
    if (all) out.back().End = t;
    open = all;
  }
  return out;
}

bool Fits(TSpan S, TSpan Within, int64_t Min, int64_t Max) {
  const int64_t length = S.End - S.Start + 1;
  // A negative Min or Max means no limit, both limits are inclusive, and the whole span must lie
  // inside Within.
  return S.Start >= Within.Start && S.End <= Within.End && (Min < 0 || length >= Min) && (Max < 0 || length <= Max);
}

TOpt ReferenceFind(const std::vector<TSpan>& Hits, int64_t From, bool Forward, TSpan Within, int64_t Min = -1,
                   int64_t Max = -1) {
  TOpt found;
  for (const TSpan& s : Hits) {
    if (!Fits(s, Within, Min, Max)) continue;
    // Hits are in time order. Forward returns the first one starting strictly after From, while
    // backward keeps overwriting to end with the last one starting strictly before From.
    if (Forward && s.Start > From) return s;
    if (!Forward && s.Start < From) found = s;
  }
  return found;
}

std::vector<TSpan> ReferenceAll(const std::vector<TSpan>& Hits, int64_t From, TSpan Within, int64_t Min = -1,
                                int64_t Max = -1) {
  std::vector<TSpan> out;
  for (const TSpan& s : Hits)
    if (s.Start > From && Fits(s, Within, Min, Max)) out.push_back(s);
  return out;
}

std::string Text(const TOpt& S) { return S ? std::to_string(S->Start) + ".." + std::to_string(S->End) : "none"; }

// Random runs: up to 12 of them, a few that cover no instant, and now and
// then a line without runs or with a single run (a line that never changes).
void RandomRuns(std::mt19937& Rng, TWaveFormData& Line) {
  const int shape = static_cast<int>(Rng() % 8);
  // Shape 0 gives no runs, shape 1 a single run, and otherwise 1..12 runs. After the first run,
  // about one run in ten has zero length; the rest last 1..6.
  const int runs = shape == 0 ? 0 : shape == 1 ? 1 : static_cast<int>(Rng() % 12) + 1;
  std::vector<int64_t> ends;
  int64_t end = -1;
  for (int k = 0; k < runs; ++k) {
    const int64_t length = k > 0 && Rng() % 10 == 0 ? 0 : static_cast<int64_t>(Rng() % 6) + 1;
    end += length;
    ends.push_back(end);
  }
  Line.RunEnds = ends;
}

// A random starting point around the data, now and then at the extremes.
int64_t RandomFrom(std::mt19937& Rng, int64_t Horizon) {
  // Outside the extremes, From falls in [-3, Horizon + 2].
  switch (Rng() % 10) {
    case 0:
      return INT64_MIN;
    case 1:
      return INT64_MAX;
    default:
      return static_cast<int64_t>(Rng() % static_cast<uint32_t>(Horizon + 6)) - 3;
  }
}

TSpan RandomWithin(std::mt19937& Rng, int64_t Horizon) {
  // Half the time there is no window. Otherwise it starts in [-1, Horizon] and spans up to 30
  // instants, possibly past the data.
  if (Rng() % 2) return kEverywhere;
  const int64_t a = static_cast<int64_t>(Rng() % static_cast<uint32_t>(Horizon + 2)) - 1;
  return {a, a + static_cast<int64_t>(Rng() % 30)};
}

// Two instants past the last run end, so searches also meet the region without data; a line with
// no runs gets 2.
int64_t HorizonOf(const TWaveFormData& Line) { return (Line.RunCount() ? std::max<int64_t>(Line.RunEnds.back(), 0) : 0) + 2; }

int64_t HorizonOf(const std::vector<TWaveFormData>& Lines) {
  int64_t h = 0;
  for (const TWaveFormData& l : Lines) h = std::max(h, HorizonOf(l));
  return h;
}

TEST(Search, EdgesMatchReference) {
  std::mt19937 rng(2604);
  const std::pair<TEdgeKind, TWant> kinds[] = {{ekRising, wRising}, {ekFalling, wFalling}, {ekAny, wEdge}};
  for (int doc = 0; doc < 400; ++doc) {
    std::vector<TWaveFormData> lines(1);
    RandomRuns(rng, lines[0]);
    const int64_t horizon = HorizonOf(lines);
    for (const auto& [kind, want] : kinds) {
      // Each edge is a hit of its own, even right after another one.
      std::vector<TSpan> hits;
      const std::vector<int> levels = LevelsOf(&lines[0], horizon);
      for (int64_t t = 0; t <= horizon; ++t)
        if (Holds(levels, want, t)) hits.push_back({t, t});
      for (int q = 0; q < 8; ++q) {
        const int64_t from = RandomFrom(rng, horizon);
        const TSpan within = RandomWithin(rng, horizon);
        for (bool forward : {true, false}) {
          const TOpt want1 = ReferenceFind(hits, from, forward, within);
          const TOpt got = FindEdge(lines[0], kind, from, forward, within);
          ASSERT_EQ(got, want1) << "doc " << doc << " kind " << int(kind) << " from " << from << " forward "
                                << forward << " within " << within.Start << ".." << within.End << ": got "
                                << Text(got) << ", want " << Text(want1);
        }
        // The full list must equal, in order, every hit after From inside the window.
        ASSERT_EQ(FindAllEdges(lines[0], kind, from, within), ReferenceAll(hits, from, within)) << "doc " << doc;
      }
    }
  }
}

using TTerms = std::vector<std::pair<const TWaveFormData*, TWant>>;

// A random pattern over Lines, mostly of states (so that stretches longer
// than an instant turn up), as a query and as the reference's terms; in
// EdgesInTen of ten terms an edge.
std::pair<TPatternQuery, TTerms> RandomPattern(std::mt19937& Rng, const std::vector<TWaveFormData>& Lines,
                                               uint32_t EdgesInTen) {
  static const std::pair<TLineMatch, TWant> matches[] = {
      {lmLow, wLow}, {lmHigh, wHigh}, {lmAny, wAny}, {lmRising, wRising}, {lmFalling, wFalling}};
  TPatternQuery query;
  TTerms terms;
  for (const TWaveFormData& l : Lines) {
    // In EdgesInTen of ten draws the term is an edge (rising or falling), and otherwise a state
    // (low, high or any). With 2, that is eight states in ten.
    const auto& m = matches[Rng() % 10 < 10 - EdgesInTen ? Rng() % 3 : 3 + Rng() % 2];
    // The query holds pointers into Lines, which is not resized while the query is in use.
    query.Terms.push_back({&l, m.first});
    terms.push_back({&l, m.second});
  }
  return {query, terms};
}

TEST(Search, PatternsMatchReference) {
  std::mt19937 rng(7);
  for (int doc = 0; doc < 1500; ++doc) {
    // Two or three lines, so patterns combine lines changing at different instants.
    std::vector<TWaveFormData> lines(2 + rng() % 2);
    for (TWaveFormData& l : lines) RandomRuns(rng, l);
    const int64_t horizon = HorizonOf(lines);
    for (int q = 0; q < 6; ++q) {
      auto [query, terms] = RandomPattern(rng, lines, 2);
      // An unset limit is passed to the reference as it is, and Fits treats a negative value as no
      // limit.
      if (rng() % 3 == 0) query.MinLength = rng() % 6;
      if (rng() % 3 == 0) query.MaxLength = rng() % 8;
      const std::vector<TSpan> hits = ReferenceStretches(terms, horizon);
      const int64_t from = RandomFrom(rng, horizon);
      const TSpan within = RandomWithin(rng, horizon);
      for (bool forward : {true, false}) {
        const TOpt want = ReferenceFind(hits, from, forward, within, query.MinLength, query.MaxLength);
        const TOpt got = FindPattern(query, from, forward, within);
        ASSERT_EQ(got, want) << "doc " << doc << " query " << q << " from " << from << " forward " << forward
                             << ": got " << Text(got) << ", want " << Text(want);
      }
      ASSERT_EQ(FindAllPatterns(query, from, within),
                ReferenceAll(hits, from, within, query.MinLength, query.MaxLength))
          << "doc " << doc << " query " << q;
    }
  }
}

// Lines of thousands of runs, so that a search sweeps many stretches of time
// side by side and walks across the ends of them.
TEST(Search, PatternsOnLongLinesMatchReference) {
  std::mt19937 rng(2626);
  for (int doc = 0; doc < 12; ++doc) {
    std::vector<TWaveFormData> lines(1 + rng() % 4);
    for (TWaveFormData& l : lines) {
      // Mostly short runs, now and then an empty one or a long one.
      std::vector<int64_t> ends;
      int64_t end = -1;
      // 2000..4999 runs. One draw in forty gives a zero-length run (after the first), one in forty
      // a long run of 20..59, and the rest 1..3.
      const int runs = 2000 + static_cast<int>(rng() % 3000);
      for (int k = 0; k < runs; ++k) {
        const uint32_t r = rng() % 40;
        end += k > 0 && r == 0 ? 0 : r == 1 ? 20 + rng() % 40 : 1 + rng() % 3;
        ends.push_back(end);
      }
      l.RunEnds = ends;
    }
    const int64_t horizon = HorizonOf(lines);
    for (int q = 0; q < 8; ++q) {
      auto [query, terms] = RandomPattern(rng, lines, 3);
      if (rng() % 3 == 0) query.MinLength = rng() % 6;
      const std::vector<TSpan> hits = ReferenceStretches(terms, horizon);
      for (int f = 0; f < 6; ++f) {
        const int64_t from = RandomFrom(rng, horizon);
        for (bool forward : {true, false}) {
          const TOpt want = ReferenceFind(hits, from, forward, kEverywhere, query.MinLength);
          // Called without a window, it must match the reference over kEverywhere.
          const TOpt got = FindPattern(query, from, forward);
          ASSERT_EQ(got, want) << "doc " << doc << " query " << q << " from " << from << " forward " << forward
                               << ": got " << Text(got) << ", want " << Text(want);
        }
      }
      // From INT64_MIN, every hit that passes MinLength must be listed.
      ASSERT_EQ(FindAllPatterns(query, INT64_MIN), ReferenceAll(hits, INT64_MIN, kEverywhere, query.MinLength))
          << "doc " << doc << " query " << q;
    }
  }
}

// The cases the random documents meet only now and then, spelt out.
TEST(Search, PatternCornerCases) {
  TWaveFormData a, b, none, flat;
  // Run ends: a is low 0..9, high 10..19, low 20..29 and high 30..39.
  a.RunEnds = {9, 19, 29, 39};  // low 0..9, high 10..19, low 20..29, high 30..39
  b.RunEnds = {14, 34};         // low 0..14, high 15..34
  flat.RunEnds = {39};          // low throughout
  struct {
    const char* Name;
    TPatternQuery Query;
    int64_t From;
    bool Forward;
    TSpan Within;
    TOpt Want;
  } cases[] = {
      {"a hit at time 0 counts from before the start", {{{&a, lmLow}, {&b, lmLow}}}, -1, true, kEverywhere,
       TSpan{0, 9}},
      {"a stretch that began before From is no hit", {{{&a, lmHigh}, {&b, lmLow}}}, 10, true, kEverywhere,
       std::nullopt},
      {"the stretch is cut where another line changes", {{{&a, lmHigh}, {&b, lmHigh}}}, 0, true, kEverywhere,
       TSpan{15, 19}},
      {"backward finds the last one starting before From", {{{&a, lmHigh}, {&b, lmHigh}}}, 31, false, kEverywhere,
       TSpan{30, 34}},
      {"backward skips one starting at From", {{{&a, lmHigh}, {&b, lmHigh}}}, 30, false, kEverywhere,
       TSpan{15, 19}},
      {"the last run ends the data", {{{&a, lmHigh}, {&b, lmAny}}}, 20, true, kEverywhere, TSpan{30, 34}},
      {"a rising edge under a level", {{{&a, lmRising}, {&b, lmHigh}}}, 0, true, kEverywhere, TSpan{30, 30}},
      {"two edges at once never happen here", {{{&a, lmRising}, {&b, lmRising}}}, -1, true, kEverywhere,
       std::nullopt},
      {"a line that never changes", {{{&flat, lmLow}, {&a, lmHigh}}}, -1, true, kEverywhere, TSpan{10, 19}},
      {"nor has it any edge", {{{&flat, lmFalling}}}, -1, true, kEverywhere, std::nullopt},
      {"a hit must lie wholly within", {{{&a, lmHigh}}}, -1, true, {12, 35}, std::nullopt},
      {"MinLength keeps out the short ones", {{{&a, lmHigh}, {&b, lmHigh}, {&flat, lmAny}}, 6, -1}, -1, true,
       kEverywhere, std::nullopt},
      {"MaxLength keeps out the long ones", {{{&a, lmLow}}, -1, 9}, -1, true, kEverywhere, std::nullopt},
      {"both limits inclusive", {{{&a, lmLow}}, 10, 10}, 0, true, kEverywhere, TSpan{20, 29}},
      {"a line without runs has no data", {{{&a, lmAny}, {&none, lmAny}}}, -1, true, kEverywhere, std::nullopt},
      {"no terms, no hits", {}, -1, true, kEverywhere, std::nullopt},
      {"no hit before time 0", {{{&a, lmAny}}}, 0, false, kEverywhere, std::nullopt},
      {"the one stretch of data began at From", {{{&a, lmAny}}}, 0, true, kEverywhere, std::nullopt},
  };
  // For example: a high with b high overlaps only at 15..19 and 30..34. Both last 5, so MinLength
  // 6 leaves none. a's low runs last exactly 10, so MaxLength 9 rejects them, while limits of 10
  // accept 20..29 (0..9 starts at From, not after it).
  for (const auto& c : cases) EXPECT_EQ(FindPattern(c.Query, c.From, c.Forward, c.Within), c.Want) << c.Name;
  // A line without runs never has data, so even a search from INT64_MIN finds nothing.
  EXPECT_TRUE(FindAllPatterns({{{&none, lmAny}}}, INT64_MIN).empty());
  // a changes at 10, 20 and 30. Its data ends after 39, so 40 is no edge.
  EXPECT_EQ(FindAllEdges(a, ekAny, -1), (std::vector<TSpan>{{10, 10}, {20, 20}, {30, 30}}));
}

// Writes codes as the decoders do: "5Ah".
class THexDecoder : public TBusDecoder {
public:
  std::string ItemText(uint32_t Code, int Radix) override { return RadixText(Code, Radix, 2, 8); }
};

TEST(Search, BusItemsMatchReference) {
  std::mt19937 rng(11);
  // 0xFFFFFFFF marks an idle run, which the reference skips, so some runs hold no item.
  const uint32_t codes[] = {0x5A, 0x50, 0x0A, 0x1A5, 0x12345, 0xFFFFFFFF};
  struct TQueryCase {
    const char* Value;
    bool IsRegex;
  } queries[] = {{"5ah", false}, {"5AH", false}, {"5A", false}, {"12345h", false},
                 {"^5", true},   {"A5?H$", true}, {"[0-9]{5}", true}};
  for (int doc = 0; doc < 300; ++doc) {
    TWaveFormList traces;
    TWaveForm& bus = *traces.AddBusTrace();
    bus.Decoder = std::make_unique<THexDecoder>();
    // The decoder's back pointer to its trace is set by hand.
    bus.Decoder->Owner = &bus;
    RandomRuns(rng, *bus.Data);
    bus.Data->BusValues.clear();
    // One code per run, replacing whatever values the bus held.
    for (int32_t k = 0; k < bus.Data->RunCount(); ++k) bus.Data->BusValues.push_back(codes[rng() % std::size(codes)]);
    const int64_t horizon = HorizonOf(*bus.Data);
    for (const TQueryCase& qc : queries) {
      TBusQuery query;
      query.Value = qc.Value;
      query.IsRegex = qc.IsRegex;
      if (qc.IsRegex) query.Regex = std::regex(qc.Value);
      // Reference: the instants of each run that covers any, with its text.
      std::vector<TSpan> hits;
      for (int32_t k = 0; k < bus.Data->RunCount(); ++k) {
        // The span starts empty (Start > End). A run that owns no instant up to the horizon, such
        // as a zero-length run, stays empty and is skipped.
        TSpan run{INT64_MAX, INT64_MIN};
        for (int64_t t = 0; t <= horizon; ++t) {
          int32_t at = 0;
          while (at < bus.Data->RunCount() && bus.Data->RunEnds[at] < t) ++at;
          if (at == k) run = {std::min(run.Start, t), std::max(run.End, t)};
        }
        if (run.Start > run.End || bus.Data->BusValues[k] == 0xFFFFFFFF) continue;
        std::string text = bus.RunText(k), lower = text, wanted = qc.Value;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        for (char& ch : wanted) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (qc.IsRegex ? std::regex_search(text, query.Regex) : lower == wanted) hits.push_back(run);
      }
      for (int q = 0; q < 4; ++q) {
        const int64_t from = RandomFrom(rng, horizon);
        const TSpan within = RandomWithin(rng, horizon);
        for (bool forward : {true, false})
          ASSERT_EQ(FindBusItem(bus, query, from, forward, within), ReferenceFind(hits, from, forward, within))
              << "doc " << doc << " query " << qc.Value << " from " << from << " forward " << forward;
        ASSERT_EQ(FindAllBusItems(bus, query, from, within), ReferenceAll(hits, from, within)) << "doc " << doc;
      }
    }
  }
}

}  // namespace
