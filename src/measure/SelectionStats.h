#pragma once
// Statistics of the selected spans, per selected trace: edges, pulses and
// their widths for a signal; items and distinct values for a bus. One pass
// over the runs within each span.

#include <cstdint>
#include <string>
#include <vector>

class TWaveForm;
class TWaveFormList;

struct TWidthStats {
  int64_t Count = 0;
  int64_t Min = 0, Max = 0;  // 0 when Count is 0
  double Mean = 0;
};

struct TTraceStats {
  std::string Name;
  bool IsBus = false;
  int64_t Start = 0, End = 0;  // the selected span, inclusive picoseconds
  // Signals. A pulse is a whole run inside the span (one cut by the span's
  // ends is not counted, nor the capture's first and last runs, which its
  // ends cut); High and Low are the widths of such runs. An edge counts when
  // its first new instant lies within (Start, End].
  int64_t Rising = 0, Falling = 0, Pulses = 0;
  TWidthStats High, Low;
  double MeanFrequencyHz = 0;  // rising edges per second over the span between the first and last rising edge; 0 with fewer than two
  // Buses: the items (idle stretches not counted) touching the span and their distinct values.
  int64_t Items = 0, DistinctValues = 0;
};

// One entry per selected trace, in list order; none without a selection.
std::vector<TTraceStats> SelectionStatistics(TWaveFormList& Traces);
// A bus is decoded first when it needs it. A span that ends before it starts
// has no figures.
TTraceStats TraceStatistics(TWaveForm& Trace, int64_t Start, int64_t End);

// Tab-separated text with a header line, for the panel's Copy: one line per
// trace, ending in "\n"; fields that do not apply to the trace's kind, or have
// no figure (no pulses, fewer than two rising edges), are empty.
std::string StatisticsText(const std::vector<TTraceStats>& Stats);
