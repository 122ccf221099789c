#pragma once
// Searches over the run store: the next or previous edge of a signal, place
// where several lines match a pattern, or bus item whose value or text
// matches. Hits are spans of inclusive picoseconds; an edge is one instant
// (Start == End), the first instant of the run after the change.
//
// A forward search finds the first hit that starts after From; a backward one
// the last hit that starts before From. Only hits lying wholly within Within
// count.

#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <vector>

class TWaveForm;
class TWaveFormData;

struct TSpan {
  int64_t Start = 0, End = 0;
  bool operator==(const TSpan&) const = default;
};

enum TEdgeKind : uint8_t { ekRising, ekFalling, ekAny };

// A line's wanted state: low, high, either, or the instant of a change.
enum TLineMatch : uint8_t { lmLow, lmHigh, lmAny, lmRising, lmFalling };

struct TPatternTerm {
  const TWaveFormData* Line = nullptr;
  TLineMatch Match = lmAny;
};

// A hit is a maximal stretch where every term holds (a rising or falling term
// holds only at the instant of its edge, so a pattern with one is an instant),
// lasting at least MinLength and at most MaxLength picoseconds when they are
// >= 0.
struct TPatternQuery {
  std::vector<TPatternTerm> Terms;
  int64_t MinLength = -1, MaxLength = -1;
};

// A bus item whose text equals Value (case-insensitive, so "50h" finds "50H")
// or, with IsRegex, whose text Regex matches anywhere.
struct TBusQuery {
  std::string Value;
  bool IsRegex = false;
  std::regex Regex;
};

inline constexpr TSpan kEverywhere{INT64_MIN, INT64_MAX};

std::optional<TSpan> FindEdge(const TWaveFormData& Signal, TEdgeKind Kind, int64_t From, bool Forward,
                              TSpan Within = kEverywhere);
std::optional<TSpan> FindPattern(const TPatternQuery& Query, int64_t From, bool Forward,
                                 TSpan Within = kEverywhere);
std::optional<TSpan> FindBusItem(TWaveForm& Bus, const TBusQuery& Query, int64_t From, bool Forward,
                                 TSpan Within = kEverywhere);

// Every hit in time order, for `olm find --all`.
std::vector<TSpan> FindAllEdges(const TWaveFormData& Signal, TEdgeKind Kind, int64_t From, TSpan Within = kEverywhere);
std::vector<TSpan> FindAllPatterns(const TPatternQuery& Query, int64_t From, TSpan Within = kEverywhere);
std::vector<TSpan> FindAllBusItems(TWaveForm& Bus, const TBusQuery& Query, int64_t From, TSpan Within = kEverywhere);
