#pragma once
// A decoder reading its lines through from a mapped file takes a page fault
// every few pages the first time it reads them, and on some machines those
// faults cost as much as the decoding. TReadAhead touches the pages on a
// thread of its own, ahead of the decoder, so that the faults are taken on
// another core while it decodes.
//
// It walks the lines in time order, and stays at most Lead runs of the longest
// line (256 MB by default) ahead of the time the decoder reports, so that
// lines longer than memory are not read far ahead of their use. A decoder
// that reports nothing gets just its first Lead runs read ahead.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "model/RunEnds.h"

class TReadAhead {
public:
  // Lines: the run ends the decoder reads, which must not change until this
  // is destroyed; Reached: the time the decoder has come to.
  TReadAhead(std::vector<TRunEndsSpan> Lines, const std::atomic<int64_t>& Reached, size_t Lead = size_t{32} << 20);
  ~TReadAhead();  // stops the thread and waits for it
  TReadAhead(const TReadAhead&) = delete;
  TReadAhead& operator=(const TReadAhead&) = delete;

  // Whether Lines are long enough to be worth a thread, on a machine with a
  // second core.
  static bool Worth(const std::vector<TRunEndsSpan>& Lines);

  // Runs of the longest line read so far (for tests).
  size_t Touched() const { return Done.load(std::memory_order_acquire); }
  bool Finished() const { return AllDone.load(std::memory_order_acquire); }

private:
  void Run();
  // The run of the longest line at the time the decoder has reached.
  size_t ReaderRun() const;

  std::vector<TRunEndsSpan> Lines;
  size_t Longest = 0;
  const std::atomic<int64_t>& Reached;
  const size_t Lead;
  std::atomic<bool> Stop{false};
  std::atomic<size_t> Done{0};
  std::atomic<bool> AllDone{false};
  std::atomic<int64_t> Sink{0};  // what the reads add up to, so that none is left out
  std::thread Thread;
};
