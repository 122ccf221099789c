#include "model/ReadAhead.h"

#include <algorithm>
#include <chrono>

namespace {

// Run ends per page of 4 KB: the step between two reads.
constexpr size_t kRunsPerPage = 512;

}  // namespace

TReadAhead::TReadAhead(std::vector<TRunEndsSpan> ALines, const std::atomic<int64_t>& AReached, size_t ALead)
    : Lines(std::move(ALines)), Reached(AReached), Lead(std::max<size_t>(ALead, kRunsPerPage)) {
  for (size_t i = 1; i < Lines.size(); ++i)
    if (Lines[i].size() > Lines[Longest].size()) Longest = i;
  Thread = std::thread([this] { Run(); });
}

TReadAhead::~TReadAhead() {
  Stop.store(true);
  Thread.join();
}

bool TReadAhead::Worth(const std::vector<TRunEndsSpan>& Lines) {
  size_t runs = 0;
  for (const TRunEndsSpan& l : Lines) runs += l.size();
  return runs >= (size_t{2} << 20) && std::thread::hardware_concurrency() > 1;
}

size_t TReadAhead::ReaderRun() const {
  const TRunEndsSpan& line = Lines[Longest];
  const int64_t time = Reached.load(std::memory_order_relaxed);
  return static_cast<size_t>(std::lower_bound(line.begin(), line.end(), time) - line.begin());
}

void TReadAhead::Run() {
  if (Lines.empty()) return;
  const TRunEndsSpan& longest = Lines[Longest];
  std::vector<size_t> next(Lines.size(), 0);  // the next run to read of each line
  int64_t sum = 0;
  size_t allowed = 0;  // how far the longest line may be read before the decoder is asked again
  for (size_t run = 0; run < longest.size(); run += kRunsPerPage) {
    while (run >= allowed) {
      if (Stop.load(std::memory_order_relaxed)) return;
      allowed = ReaderRun() + Lead;
      if (run >= allowed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if ((run & 0xFFFF) == 0 && Stop.load(std::memory_order_relaxed)) return;
    // The other lines are read up to the same time, a page at a time.
    const int64_t time = longest[run];
    sum += time;
    for (size_t i = 0; i < Lines.size(); ++i) {
      if (i == Longest) continue;
      const TRunEndsSpan& line = Lines[i];
      size_t& at = next[i];
      while (at < line.size()) {
        const int64_t end = line[at];
        sum += end;
        if (end > time) break;
        at += kRunsPerPage;
      }
    }
    Done.store(run + 1, std::memory_order_release);
  }
  // The lines' last pages, and whatever the others hold past the longest's end.
  next[Longest] = longest.size();
  for (size_t i = 0; i < Lines.size(); ++i)
    for (size_t at = next[i]; at < Lines[i].size() && !Stop.load(std::memory_order_relaxed); at += kRunsPerPage)
      sum += Lines[i][at];
  for (const TRunEndsSpan& line : Lines)
    if (line.size()) sum += line[line.size() - 1];
  Sink.store(sum, std::memory_order_relaxed);
  Done.store(longest.size(), std::memory_order_release);
  AllDone.store(true, std::memory_order_release);
}
