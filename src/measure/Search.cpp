#include "measure/Search.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "model/WaveForm.h"
#include "model/WaveFormData.h"

namespace {

constexpr int64_t kNoneAfter = INT64_MAX;
constexpr int64_t kNoneBefore = INT64_MIN;
constexpr uint32_t kIdle = 0xFFFFFFFF;

// A line's runs seen as the instants they cover. Runs that cover no instant
// (an end not past the previous one) are passed over, so two runs of one
// level with an empty run between them read as one stretch, without an edge.
// Hint remembers the last run found: a search walks forward or backward, and
// the next lookup is a few steps from the last one.
class TLineRuns {
public:
  explicit TLineRuns(const TWaveFormData* Data)
      : Ends(Data ? Data->RunEnds.Span() : TRunEndsSpan()),
        Count(Data ? Data->RunCount() : 0),
        LastEnd(Count > 0 ? Ends[Count - 1] : -1) {}

  int32_t RunCount() const { return Count; }
  bool HasData() const { return LastEnd >= 0; }
  int64_t Last() const { return LastEnd; }
  bool Empty(int32_t K) const { return K == 0 ? Ends[0] < 0 : Ends[K] <= std::max<int64_t>(Ends[K - 1], -1); }
  // The first instant of a run that is not empty.
  int64_t Start(int32_t K) const { return K == 0 ? 0 : std::max<int64_t>(Ends[K - 1], -1) + 1; }
  int64_t End(int32_t K) const { return Ends[K]; }
  TRunEndsSpan Span() const { return Ends; }
  static int Level(int32_t K) { return K & 1; }

  // The run holding T, for 0 <= T <= Last(): the first run whose end is >= T.
  // Gallops from the hint, so a step to a neighbouring run costs O(1) and a
  // jump O(log distance).
  int32_t Locate(int64_t T) {
    // Most lookups land on the hint or the run after it.
    if (Ends[Hint] >= T) {
      if (Hint == 0 || Ends[Hint - 1] < T) return Hint;
    } else if (Ends[Hint + 1] >= T) {  // Hint < Count - 1, since Ends[Count - 1] >= T
      return ++Hint;
    }
    int32_t h = std::clamp(Hint, 0, Count - 1);
    int32_t lo, hi;  // the answer lies in [lo, hi]
    if (Ends[h] >= T) {
      if (h == 0 || Ends[h - 1] < T) return h;
      hi = h - 1;
      int32_t step = 1;
      for (;;) {
        const int32_t probe = hi - step;
        if (probe < 0) {
          lo = 0;
          break;
        }
        if (Ends[probe] < T) {
          lo = probe + 1;
          break;
        }
        hi = probe;
        step = step < (1 << 29) ? step * 2 : step;
      }
    } else {
      lo = h + 1;
      int32_t step = 1;
      for (;;) {
        const int64_t probe = static_cast<int64_t>(lo) + step - 1;
        if (probe >= Count - 1) {
          hi = Count - 1;
          break;
        }
        if (Ends[probe] >= T) {
          hi = static_cast<int32_t>(probe);
          break;
        }
        lo = static_cast<int32_t>(probe) + 1;
        step = step < (1 << 29) ? step * 2 : step;
      }
    }
    Hint = static_cast<int32_t>(std::lower_bound(Ends.begin() + lo, Ends.begin() + hi + 1, T) - Ends.begin());
    return Hint;
  }

  // The first run at or after J (the last at or before J) that covers an
  // instant at Level; Count (-1) when there is none.
  int32_t NextOfLevel(int32_t J, int Lvl) const {
    if (J < Count && Level(J) != Lvl) ++J;
    while (J < Count && Empty(J)) J += 2;
    return std::min(J, Count);
  }
  int32_t PrevOfLevel(int32_t J, int Lvl) const {
    if (J >= 0 && Level(J) != Lvl) --J;
    while (J >= 0 && Empty(J)) J -= 2;
    return std::max(J, -1);
  }

  // The first and last instant of the stretch of one level that run K (not
  // empty) belongs to.
  int64_t StretchStart(int32_t K) const {
    const int32_t j = PrevOfLevel(K - 1, 1 - Level(K));
    return j < 0 ? 0 : Ends[j] + 1;
  }
  int64_t StretchEnd(int32_t K) const {
    const int32_t j = NextOfLevel(K + 1, 1 - Level(K));
    // Runs between K and j cover nothing or lie at K's level; the last of
    // them that covers an instant ends the stretch.
    return j < Count ? Start(j) - 1 : Last();
  }

private:
  TRunEndsSpan Ends;
  int32_t Count;
  int64_t LastEnd;
  int32_t Hint = 0;
};

// What one term of a pattern asks of its line; tkEdge is a change either way.
enum TTermKind : uint8_t { tkLow, tkHigh, tkAny, tkRising, tkFalling, tkEdge };

struct TTerm {
  TLineRuns Runs;
  TTermKind Kind;
  int Want = Kind == tkHigh || Kind == tkRising ? 1 : 0;  // the level a state or an edge leads to

  bool HoldsAt(int64_t T) {
    if (!Runs.HasData() || T < 0 || T > Runs.Last()) return false;
    const int32_t k = Runs.Locate(T);
    switch (Kind) {
      case tkAny:
        return true;
      case tkLow:
      case tkHigh:
        return TLineRuns::Level(k) == Want;
      default:
        return T > 0 && Runs.StretchStart(k) == T && (Kind == tkEdge || TLineRuns::Level(k) == Want);
    }
  }

  // The stretch of instants around T (where the term holds) over which it
  // goes on holding.
  TSpan HoldAround(int64_t T) {
    switch (Kind) {
      case tkAny:
        return {0, Runs.Last()};
      case tkLow:
      case tkHigh: {
        const int32_t k = Runs.Locate(T);
        return {Runs.StretchStart(k), Runs.StretchEnd(k)};
      }
      default:
        return {T, T};
    }
  }
};

bool LengthFits(TSpan Hit, int64_t MinLength, int64_t MaxLength) {
  // Start >= 0, so End - Start + 1 fits an unsigned 64-bit count.
  const uint64_t length = static_cast<uint64_t>(Hit.End) - static_cast<uint64_t>(Hit.Start) + 1;
  if (MinLength >= 0 && length < static_cast<uint64_t>(MinLength)) return false;
  if (MaxLength >= 0 && length > static_cast<uint64_t>(MaxLength)) return false;
  return true;
}

bool Inside(TSpan Hit, TSpan Within) { return Hit.Start >= Within.Start && Hit.End <= Within.End; }

// The instants where every term of a pattern holds, found by leapfrogging:
// each line in turn moves the candidate instant past its runs where its term
// cannot hold, until a round moves nothing. The steps run without branches
// that depend on the data: on lines that change at every step such branches
// would be mispredicted about half the time and cost more than the work.
//
// Time is cut into segments of a few thousand runs of the busiest line, and
// up to kWindow of them are swept side by side, one round each in turn, so
// the processor overlaps their loads. The earliest segment with a hit holds
// the answer; the window starts with one segment and widens while segments
// come up empty, so a hit close by costs no more than a plain walk.
//
// An edge is taken to be the first instant of each run at its level. Runs
// that cover no instant can make that claim wrong, so the matcher checks each
// instant the sweep finds.
class TSweep {
public:
  void Add(const TTerm& Term) {
    if (!Term.Runs.HasData()) NoData = true;
    Limit = std::min(Limit, Term.Runs.Last());
    if (Term.Kind != tkAny) Held.push_back(Term);
  }

  // The first instant >= T (Forward) or the last <= T that every line's
  // sweep step lets pass; kNoneAfter / kNoneBefore when there is none.
  template <bool Forward>
  int64_t Align(int64_t T) {
    constexpr int64_t kNone = Forward ? kNoneAfter : kNoneBefore;
    if (!Forward) T = std::min(T, Limit);
    if (NoData || T < 0 || T > Limit) return kNone;
    if (Held.empty()) return T;
    if (Lines.empty())
      for (TTerm& t : Held)
        Lines.push_back({&t.Runs, t.Runs.Span(), t.Runs.RunCount() - 1, t.Kind == tkEdge ? -1 : t.Want,
                         t.Kind >= tkRising});
    TLineRuns& pacer = *std::max_element(Lines.begin(), Lines.end(), [](const TLine& A, const TLine& B) {
                          return A.Last < B.Last;
                        })->Runs;
    const int32_t step = std::max(4, pacer.RunCount() / 4096);
    int32_t edge = pacer.Locate(T);  // the pacer's run where the next segment begins
    int64_t next = T;                // that segment's first instant (last, going back)
    TSegment* const window = Window;
    size_t first = 0, count = 0, wanted = 1;
    for (;;) {
      // Fill the window up to its present width.
      while (count < wanted && (Forward ? next <= Limit : next >= 0)) {
        TSegment& g = window[(first + count++) % kWindow];
        g.T = next;
        edge = Forward ? std::min(edge + step, pacer.RunCount() - 1) : std::max(edge - step, 0);
        g.Bound = Forward ? std::min(pacer.End(edge), Limit) : edge == 0 ? 0 : pacer.Start(edge);
        if (Forward ? g.Bound < g.T : g.Bound > g.T) g.Bound = g.T;
        next = Forward ? g.Bound + 1 : g.Bound - 1;
        g.K.resize(Lines.size());
        for (size_t i = 0; i < Lines.size(); ++i) g.K[i] = Lines[i].Runs->Locate(g.T);
        g.Done = g.Hit = false;
      }
      if (count == 0) return kNone;
      // Sweep until the earliest segment is done.
      TSegment& lead = window[first];
      while (!lead.Done)
        for (size_t j = 0; j < count; ++j) Round<Forward>(window[(first + j) % kWindow]);
      if (lead.Hit) return lead.T;
      first = (first + 1) % kWindow;
      --count;
      wanted = std::min(wanted * 2, kWindow);
    }
  }

private:
  static constexpr size_t kWindow = 4;

  struct TLine {
    TLineRuns* Runs;
    TRunEndsSpan Ends;
    int32_t Last;  // the last run
    int Want;      // the level, or -1 for an edge either way
    bool Edge;
  };

  // A stretch of time swept on its own: T is the instant looked at, Bound the
  // segment's last instant (first, going back), K each line's run holding T.
  struct TSegment {
    int64_t T = 0, Bound = 0;
    std::vector<int32_t> K;
    bool Done = false, Hit = false;
  };

  // V where Keep, else Other, without a branch.
  static int64_t Pick(bool Keep, int64_t V, int64_t Other) {
    const int64_t m = -static_cast<int64_t>(Keep);
    return (V & m) | (Other & ~m);
  }

  // One round of a segment: each line moves its T on to where its term may
  // hold; a round that moves nothing has found the instant. T may lie past a
  // line once it has passed the segment's bound, which ends the segment.
  template <bool Forward>
  void Round(TSegment& G) {
    if (G.Done) return;
    int64_t t = G.T;
    int32_t* k = G.K.data();
    for (const TLine& l : Lines) {
      const TRunEndsSpan e = l.Ends;
      const int32_t last = l.Last;
      int32_t K = *k;
      // Up to three runs are counted without branching, since their ends are
      // in order; a longer way is walked.
      if constexpr (Forward) {
        if (K + 3 <= last) [[likely]]
          K += (e[K] < t) + (e[K + 1] < t) + (e[K + 2] < t);
        while (K < last && e[K] < t) ++K;
      } else {
        if (K >= 3) [[likely]]
          K -= (e[K - 1] >= t) + (e[K - 2] >= t) + (e[K - 3] >= t);
        while (K > 0 && e[K - 1] >= t) --K;
      }
      *k++ = K;
      // Which kind of line this is, is the same from round to round, so
      // that branch is predicted well.
      if (!l.Edge) {
        // Past this run, to the next or the one before.
        const bool atLevel = (K & 1) == l.Want;
        if constexpr (Forward)
          t = std::max(t, Pick(atLevel, 0, e[K] + 1));
        else
          t = std::min(t, Pick(atLevel, INT64_MAX, K == 0 ? -1 : std::max(e[K - 1], int64_t{-1})));
        continue;
      }
      const bool atLevel = l.Want < 0 || (K & 1) == l.Want;
      const int64_t start = K == 0 ? 0 : std::max(e[K - 1], int64_t{-1}) + 1;
      const bool holds = atLevel && t == start && t > 0;
      if constexpr (Forward) {
        // The next run's start, or for an edge of one way the start of the
        // run after it, the next at this level.
        const int64_t past = e[std::min(K + (atLevel && l.Want >= 0), last)] + 1;
        t = std::max(t, Pick(holds, t, past));
      } else {
        // The start of this run, or of the last one before it at the level.
        const int32_t j = K - (atLevel && t > start ? 0 : atLevel && l.Want >= 0 ? 2 : 1);
        const int64_t startOfJ = j < 0 ? -1 : j == 0 ? 0 : std::max(e[j - 1], int64_t{-1}) + 1;
        t = std::min(t, Pick(holds, t, startOfJ));
      }
    }
    if (Forward ? t > G.Bound : t < G.Bound) {
      G.Done = true;
      return;
    }
    G.Done = G.Hit = t == G.T;
    G.T = t;
  }

  TSegment Window[kWindow];
  std::vector<TTerm> Held;  // the terms that ask something of their line
  std::vector<TLine> Lines;  // the same, as the sweep reads them
  int64_t Limit = INT64_MAX;  // the last instant of the shortest line
  bool NoData = false;
};

// The maximal stretches where every term holds, found by leapfrogging: each
// term moves the candidate instant to where it next holds, until all agree.
// A term's step is a walk to a neighbouring run or a gallop, so the cost
// follows the runs passed over, never the length of time.
class TMatcher {
public:
  TMatcher(std::vector<TTerm> ATerms, int64_t AMin, int64_t AMax)
      : Terms(std::move(ATerms)), MinLength(AMin), MaxLength(AMax) {
    for (const TTerm& t : Terms) Sweep.Add(t);
  }

  std::optional<TSpan> Find(int64_t From, bool Forward, TSpan Within) {
    if (Terms.empty()) return std::nullopt;
    return Forward ? Next(From, Within) : Prev(From, Within);
  }

  std::optional<TSpan> Next(int64_t From, TSpan Within) {
    if (Terms.empty() || From == INT64_MAX) return std::nullopt;
    int64_t t = std::max({From + 1, Within.Start, int64_t{0}});
    for (;;) {
      t = Align<true>(t);
      if (t == kNoneAfter || t > Within.End) return std::nullopt;
      const TSpan hit = Around(t);
      if (hit.Start > From && Inside(hit, Within) && LengthFits(hit, MinLength, MaxLength)) return hit;
      // Every later hit starts after this one's end.
      if (hit.End >= Within.End || hit.End == INT64_MAX) return std::nullopt;
      t = hit.End + 1;
    }
  }

  std::optional<TSpan> Prev(int64_t From, TSpan Within) {
    if (Terms.empty() || From <= 0) return std::nullopt;
    int64_t t = std::min(From - 1, Within.End);
    for (;;) {
      t = Align<false>(t);
      if (t == kNoneBefore || t < Within.Start) return std::nullopt;
      const TSpan hit = Around(t);
      if (Inside(hit, Within) && LengthFits(hit, MinLength, MaxLength)) return hit;
      if (hit.Start <= Within.Start || hit.Start == 0) return std::nullopt;
      t = hit.Start - 1;
    }
  }

private:
  // The nearest instant from T on (Forward) or back where every term holds.
  template <bool Forward>
  int64_t Align(int64_t T) {
    for (;;) {
      T = Sweep.Align<Forward>(T);
      if (T == kNoneAfter || T == kNoneBefore) return T;
      if (std::all_of(Terms.begin(), Terms.end(), [T](TTerm& t) { return t.HoldsAt(T); })) return T;
      T += Forward ? 1 : -1;
    }
  }

  TSpan Around(int64_t T) {
    TSpan hit{INT64_MIN, INT64_MAX};
    for (TTerm& term : Terms) {
      const TSpan s = term.HoldAround(T);
      hit.Start = std::max(hit.Start, s.Start);
      hit.End = std::min(hit.End, s.End);
    }
    return hit;
  }

  std::vector<TTerm> Terms;
  TSweep Sweep;
  int64_t MinLength, MaxLength;
};

TTerm MakeTerm(const TWaveFormData* Line, TTermKind Kind) {
  return TTerm{TLineRuns(Line), Kind};
}

TTermKind TermKindOf(TLineMatch Match) {
  switch (Match) {
    case lmLow:
      return tkLow;
    case lmHigh:
      return tkHigh;
    case lmRising:
      return tkRising;
    case lmFalling:
      return tkFalling;
    default:
      return tkAny;
  }
}

TTermKind TermKindOf(TEdgeKind Kind) { return Kind == ekRising ? tkRising : Kind == ekFalling ? tkFalling : tkEdge; }

TMatcher EdgeMatcher(const TWaveFormData& Signal, TEdgeKind Kind) {
  std::vector<TTerm> terms;
  terms.push_back(MakeTerm(&Signal, TermKindOf(Kind)));
  return TMatcher(std::move(terms), -1, -1);
}

TMatcher PatternMatcher(const TPatternQuery& Query) {
  std::vector<TTerm> terms;
  terms.reserve(Query.Terms.size());
  for (const TPatternTerm& t : Query.Terms) terms.push_back(MakeTerm(t.Line, TermKindOf(t.Match)));
  return TMatcher(std::move(terms), Query.MinLength, Query.MaxLength);
}

std::vector<TSpan> AllHits(TMatcher& Matcher, int64_t From, TSpan Within) {
  std::vector<TSpan> hits;
  for (auto hit = Matcher.Next(From, Within); hit; hit = Matcher.Next(hit->Start, Within)) hits.push_back(*hit);
  return hits;
}

std::string Lower(std::string S) {
  for (char& c : S) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return S;
}

// Whether a bus item's text matches. A text depends on the item code alone
// (the radix is fixed during a search), so each code is tested once.
class TItemMatcher {
public:
  TItemMatcher(TWaveForm& ABus, const TBusQuery& AQuery)
      : Bus(ABus), Query(AQuery), Wanted(Lower(AQuery.Value)), Small(Bus.Decoder ? kSmallCodes : 0, -1) {}

  bool IsItem(int32_t K) const {
    const auto& values = Bus.Data->BusValues;
    return static_cast<size_t>(K) < values.size() && values[K] != kIdle;
  }

  bool Matches(int32_t K) {
    if (!Bus.Decoder) return Test(Bus.RunText(K));
    const uint32_t code = Bus.Data->BusValues[K];
    if (code < kSmallCodes) {
      int8_t& known = Small[code];
      if (known < 0) known = Test(Bus.Decoder->ItemText(code, Bus.Radix)) ? 1 : 0;
      return known == 1;
    }
    auto it = Large.find(code);
    if (it == Large.end()) it = Large.emplace(code, Test(Bus.Decoder->ItemText(code, Bus.Radix))).first;
    return it->second;
  }

private:
  static constexpr uint32_t kSmallCodes = 1 << 16;

  bool Test(const std::string& Text) const {
    if (Query.IsRegex) return std::regex_search(Text, Query.Regex);
    return Text.size() == Wanted.size() && Lower(Text) == Wanted;
  }

  TWaveForm& Bus;
  const TBusQuery& Query;
  std::string Wanted;
  std::vector<int8_t> Small;
  std::unordered_map<uint32_t, bool> Large;
};

// Calls Hit for each matching item that starts after From, in time order,
// until it returns false.
template <class F>
void ScanItemsForward(TWaveForm& Bus, const TBusQuery& Query, int64_t From, TSpan Within, F&& Hit) {
  Bus.DecodeIfChanged();
  TLineRuns runs(Bus.Data);
  if (!runs.HasData() || From == INT64_MAX) return;
  const int64_t t = std::max({From + 1, Within.Start, int64_t{0}});
  if (t > runs.Last()) return;
  TItemMatcher items(Bus, Query);
  const int32_t count = runs.RunCount();
  int32_t k = runs.Locate(t);
  if (runs.Start(k) < t) ++k;
  for (; k < count; ++k) {
    if (runs.Empty(k)) continue;
    const TSpan run{runs.Start(k), runs.End(k)};
    if (run.End > Within.End) return;
    if (items.IsItem(k) && items.Matches(k) && !Hit(run)) return;
  }
}

}  // namespace

std::optional<TSpan> FindEdge(const TWaveFormData& Signal, TEdgeKind Kind, int64_t From, bool Forward, TSpan Within) {
  return EdgeMatcher(Signal, Kind).Find(From, Forward, Within);
}

std::optional<TSpan> FindPattern(const TPatternQuery& Query, int64_t From, bool Forward, TSpan Within) {
  return PatternMatcher(Query).Find(From, Forward, Within);
}

std::optional<TSpan> FindBusItem(TWaveForm& Bus, const TBusQuery& Query, int64_t From, bool Forward, TSpan Within) {
  std::optional<TSpan> found;
  if (Forward) {
    ScanItemsForward(Bus, Query, From, Within, [&](TSpan Hit) {
      found = Hit;
      return false;
    });
    return found;
  }
  Bus.DecodeIfChanged();
  TLineRuns runs(Bus.Data);
  if (!runs.HasData() || From <= 0) return found;
  const int64_t t = std::min({From - 1, Within.End, runs.Last()});
  if (t < 0) return found;
  TItemMatcher items(Bus, Query);
  for (int32_t k = runs.Locate(t); k >= 0; --k) {
    if (runs.Empty(k)) continue;
    const TSpan run{runs.Start(k), runs.End(k)};
    if (run.Start < Within.Start) break;
    if (run.End <= Within.End && items.IsItem(k) && items.Matches(k)) return run;
  }
  return found;
}

std::vector<TSpan> FindAllEdges(const TWaveFormData& Signal, TEdgeKind Kind, int64_t From, TSpan Within) {
  TMatcher matcher = EdgeMatcher(Signal, Kind);
  return AllHits(matcher, From, Within);
}

std::vector<TSpan> FindAllPatterns(const TPatternQuery& Query, int64_t From, TSpan Within) {
  TMatcher matcher = PatternMatcher(Query);
  return AllHits(matcher, From, Within);
}

std::vector<TSpan> FindAllBusItems(TWaveForm& Bus, const TBusQuery& Query, int64_t From, TSpan Within) {
  std::vector<TSpan> hits;
  ScanItemsForward(Bus, Query, From, Within, [&](TSpan Hit) {
    hits.push_back(Hit);
    return true;
  });
  return hits;
}
