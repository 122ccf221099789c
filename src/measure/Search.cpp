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
      : Ends(Data ? Data->RunEnds.data() : nullptr),
        Count(Data ? Data->RunCount() : 0),
        LastEnd(Count > 0 ? Ends[Count - 1] : -1) {}

  int32_t RunCount() const { return Count; }
  bool HasData() const { return LastEnd >= 0; }
  int64_t Last() const { return LastEnd; }
  bool Empty(int32_t K) const { return K == 0 ? Ends[0] < 0 : Ends[K] <= std::max<int64_t>(Ends[K - 1], -1); }
  // The first instant of a run that is not empty.
  int64_t Start(int32_t K) const { return K == 0 ? 0 : std::max<int64_t>(Ends[K - 1], -1) + 1; }
  int64_t End(int32_t K) const { return Ends[K]; }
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
    Hint = static_cast<int32_t>(std::lower_bound(Ends + lo, Ends + hi + 1, T) - Ends);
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
  const int64_t* Ends;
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
  int Lvl() const { return Want; }

  // The first instant >= T (T >= 0) at which the term holds.
  int64_t NextHold(int64_t T) {
    if (!Runs.HasData() || T > Runs.Last()) return kNoneAfter;
    const int32_t k = Runs.Locate(T);
    const int32_t count = Runs.RunCount();
    switch (Kind) {
      case tkAny:
        return T;
      case tkLow:
      case tkHigh: {
        if (TLineRuns::Level(k) == Lvl()) return T;
        if (k + 1 < count && !Runs.Empty(k + 1)) return Runs.End(k) + 1;
        const int32_t j = Runs.NextOfLevel(k + 1, Lvl());
        return j < count ? Runs.Start(j) : kNoneAfter;
      }
      case tkRising:
      case tkFalling:
      case tkEdge: {
        if (T > 0 && Runs.StretchStart(k) == T && (Kind == tkEdge || TLineRuns::Level(k) == Lvl())) return T;
        // The next change after this stretch, then for a rising or falling
        // edge the one after that when the first goes the wrong way.
        int32_t j = Runs.NextOfLevel(k + 1, 1 - TLineRuns::Level(k));
        if (j < count && Kind != tkEdge && TLineRuns::Level(j) != Lvl()) j = Runs.NextOfLevel(j + 1, Lvl());
        return j < count ? Runs.Start(j) : kNoneAfter;
      }
    }
    return kNoneAfter;
  }

  // The last instant <= T at which the term holds.
  int64_t PrevHold(int64_t T) {
    if (!Runs.HasData() || T < 0) return kNoneBefore;
    T = std::min(T, Runs.Last());
    const int32_t k = Runs.Locate(T);
    switch (Kind) {
      case tkAny:
        return T;
      case tkLow:
      case tkHigh: {
        if (TLineRuns::Level(k) == Lvl()) return T;
        const int32_t j = Runs.PrevOfLevel(k - 1, Lvl());
        return j >= 0 ? Runs.End(j) : kNoneBefore;
      }
      case tkRising:
      case tkFalling:
      case tkEdge: {
        int32_t j = k;
        if (Kind != tkEdge && TLineRuns::Level(k) != Lvl()) j = Runs.PrevOfLevel(k - 1, Lvl());
        if (j < 0) return kNoneBefore;
        const int64_t s = Runs.StretchStart(j);
        return s > 0 ? s : kNoneBefore;
      }
    }
    return kNoneBefore;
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

// The maximal stretches where every term holds, found by leapfrogging: each
// term moves the candidate instant to where it next holds, until all agree.
// A term's step is a walk to a neighbouring run or a gallop, so the cost
// follows the runs passed over, never the length of time.
class TMatcher {
public:
  TMatcher(std::vector<TTerm> ATerms, int64_t AMin, int64_t AMax)
      : Terms(std::move(ATerms)), MinLength(AMin), MaxLength(AMax) {}

  std::optional<TSpan> Find(int64_t From, bool Forward, TSpan Within) {
    if (Terms.empty()) return std::nullopt;
    return Forward ? Next(From, Within) : Prev(From, Within);
  }

  std::optional<TSpan> Next(int64_t From, TSpan Within) {
    if (Terms.empty() || From == INT64_MAX) return std::nullopt;
    int64_t t = std::max({From + 1, Within.Start, int64_t{0}});
    for (;;) {
      t = AlignForward(t);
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
      t = AlignBackward(t);
      if (t == kNoneBefore || t < Within.Start) return std::nullopt;
      const TSpan hit = Around(t);
      if (Inside(hit, Within) && LengthFits(hit, MinLength, MaxLength)) return hit;
      if (hit.Start <= Within.Start || hit.Start == 0) return std::nullopt;
      t = hit.Start - 1;
    }
  }

private:
  int64_t AlignForward(int64_t T) {
    const size_t n = Terms.size();
    size_t agreed = 0, i = 0;
    while (agreed < n) {
      const int64_t next = Terms[i].NextHold(T);
      if (next == kNoneAfter) return kNoneAfter;
      if (next == T) {
        ++agreed;
      } else {
        T = next;
        agreed = 1;
      }
      i = i + 1 == n ? 0 : i + 1;
    }
    return T;
  }

  int64_t AlignBackward(int64_t T) {
    const size_t n = Terms.size();
    size_t agreed = 0, i = 0;
    while (agreed < n) {
      const int64_t prev = Terms[i].PrevHold(T);
      if (prev == kNoneBefore) return kNoneBefore;
      if (prev == T) {
        ++agreed;
      } else {
        T = prev;
        agreed = 1;
      }
      i = i + 1 == n ? 0 : i + 1;
    }
    return T;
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
