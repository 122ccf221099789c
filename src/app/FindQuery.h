#pragma once
// What Edit > Find looks for, by trace id so that a query outlives edits to
// the trace list: an edge of a signal, a pattern over several lines, or a bus
// item by value or text.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "measure/Search.h"

enum TFindKind : uint8_t { fkEdge, fkPattern, fkBus };

struct TFindQuery {
  TFindKind Kind = fkEdge;
  uint32_t TraceId = 0;  // the signal of an edge, the bus of a value
  TEdgeKind Edge = ekAny;
  std::vector<std::pair<uint32_t, TLineMatch>> Pattern;
  int64_t MinLength = -1, MaxLength = -1;  // ps; -1 for no bound
  std::string Text;   // the bus value, or a regular expression
  bool IsRegex = false;
  bool InSelection = false;  // within the selected spans, else the whole document
};
