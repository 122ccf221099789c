// VCD export.

#include "file/VcdFile.h"

#include <algorithm>
#include <cstdint>
#include <queue>
#include <vector>

#include "app/Document.h"
#include "file/ReplaceFile.h"

namespace {

constexpr size_t kChunk = 1 << 20;

inline bool IsSpace(char C) { return static_cast<unsigned char>(C) <= ' '; }

// Walks a signal's level changes in time order. A signal with a leading low
// run of at most one picosecond starts high, as the captures make it.
class TChangeWalk {
public:
  explicit TChangeWalk(const TRunEnds& ARuns) : Runs(ARuns) {
    Initial = Runs.size() >= 2 && Runs[0] <= 0;
    Run = Initial ? 1 : 0;
    Level = Initial;
  }

  bool Initial;

  // The next instant the level changes, and the new level; false when none.
  bool Next(int64_t& Time, bool& NewLevel) {
    while (Run + 1 < Runs.size()) {
      const int64_t at = Runs[Run] + 1;
      // Runs that end where this one ends are empty: skip through them.
      size_t next = Run + 1;
      while (next + 1 < Runs.size() && Runs[next] < at) ++next;
      if (Runs[next] < at) return false;  // only empty runs were left
      Run = next;
      const bool level = Run & 1;
      if (level != Level) {
        Level = level;
        Time = at;
        NewLevel = level;
        return true;
      }
    }
    return false;
  }

private:
  const TRunEnds& Runs;
  size_t Run = 0;
  bool Level = false;
};

std::string Code(size_t Index) {
  std::string id;
  do {
    id += static_cast<char>(33 + Index % 94);
    Index /= 94;
  } while (Index > 0);
  return id;
}

std::string VcdName(const TWaveFormData& Data, size_t Index) {
  std::string name = Data.Name.empty() ? "signal" + std::to_string(Index + 1) : Data.Name;
  for (char& c : name)
    if (IsSpace(c) || c == '$') c = '_';
  return name;
}

}  // namespace

std::string WriteVcd(const TDocument& Doc, std::ostream& Out) {
  std::vector<const TWaveFormData*> signals;
  for (int i = 0; i < Doc.Traces.Count(); ++i)
    if (!Doc.Traces[i]->IsBus()) signals.push_back(Doc.Traces[i]->Data);

  // The end is the last run end of any signal; the unit the coarsest power of
  // ten that divides it and every change.
  int64_t end = 0;
  for (const auto* s : signals)
    if (!s->RunEnds.empty()) end = std::max(end, s->RunEnds.back());
  // The coarsest power of ten up to Unit that divides Time.
  auto fit = [](int64_t Unit, int64_t Time) {
    while (Unit > 1 && Time % Unit != 0) Unit /= 10;
    return Unit;
  };
  int64_t unit = 1'000'000'000'000;
  // A document whose samples last a power-of-ten unit starts from that unit,
  // so a dump read back has the document's own samples.
  const uint64_t rate = Doc.Traces.SampleRate;
  if (rate > 0 && 1'000'000'000'000 % rate == 0) {
    const int64_t period = static_cast<int64_t>(1'000'000'000'000 / rate);
    if (fit(1'000'000'000'000, period) == period) unit = period;
  }
  for (const auto* s : signals) {
    TChangeWalk walk(s->RunEnds);
    int64_t t;
    bool level;
    while (unit > 1 && walk.Next(t, level)) unit = fit(unit, t);
  }
  // A sampled document ends a picosecond before its next sample would start:
  // the dump then ends at that start, so a reader finds the document's samples.
  if (end < INT64_MAX && fit(unit, end + 1) > fit(unit, end)) ++end;
  unit = fit(unit, end);
  static const char* const unitNames[] = {"1ps",  "10ps",  "100ps", "1ns", "10ns", "100ns", "1us",
                                          "10us", "100us", "1ms",   "10ms", "100ms", "1s"};
  int exponent = 0;
  for (int64_t u = unit; u > 1; u /= 10) ++exponent;

  std::string text;
  text.reserve(kChunk + 256);
  text += "$version OLM-USB Logic Analyzer $end\n$timescale ";
  text += unitNames[exponent];
  text += " $end\n";
  std::vector<std::string> codes(signals.size());
  for (size_t i = 0; i < signals.size(); ++i) {
    codes[i] = Code(i);
    text += "$var wire 1 " + codes[i] + ' ' + VcdName(*signals[i], i) + " $end\n";
  }
  text += "$enddefinitions $end\n#0\n$dumpvars\n";

  // The signals' changes merged in time order.
  std::vector<TChangeWalk> walks;
  walks.reserve(signals.size());
  using TNext = std::pair<int64_t, size_t>;
  std::priority_queue<TNext, std::vector<TNext>, std::greater<>> queue;
  std::vector<bool> levels(signals.size());
  for (size_t i = 0; i < signals.size(); ++i) {
    walks.emplace_back(signals[i]->RunEnds);
    text += walks[i].Initial ? '1' : '0';
    text += codes[i] + '\n';
    int64_t t;
    bool level;
    if (walks[i].Next(t, level)) {
      levels[i] = level;
      queue.emplace(t, i);
    }
  }
  text += "$end\n";
  int64_t written = 0;
  while (!queue.empty()) {
    const auto [time, i] = queue.top();
    queue.pop();
    if (time != written) {
      text += '#';
      text += std::to_string(time / unit);
      text += '\n';
      written = time;
    }
    text += levels[i] ? '1' : '0';
    text += codes[i];
    text += '\n';
    int64_t t;
    bool level;
    if (walks[i].Next(t, level)) {
      levels[i] = level;
      queue.emplace(t, i);
    }
    if (text.size() >= kChunk) {
      Out.write(text.data(), static_cast<std::streamsize>(text.size()));
      text.clear();
    }
  }
  if (end != written) text += '#' + std::to_string(end / unit) + '\n';
  Out.write(text.data(), static_cast<std::streamsize>(text.size()));
  Out.flush();
  if (!Out) return "Cannot write the VCD";
  return {};
}

std::string WriteVcdFile(const TDocument& Doc, const std::string& Path) {
  std::string error, inner;
  ReplaceFile(
      Path,
      [&](std::ostream& Out) {
        inner = WriteVcd(Doc, Out);
        return inner.empty();
      },
      error);
  return error.empty() ? inner : error;
}
