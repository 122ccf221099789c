#pragma once
// Independent jobs shared out among the cores.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

// Runs Job(0) .. Job(Count - 1) on up to Threads threads (0: one per core),
// the calling thread among them, and returns when every job is done. Jobs are
// handed out in order, so the early ones finish first.
template <class F>
void ParallelFor(size_t Count, unsigned Threads, F&& Job) {
  if (Threads == 0) Threads = std::max(1u, std::thread::hardware_concurrency());
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next++) < Count;) Job(i);
  };
  std::vector<std::thread> helpers;
  for (size_t t = 1; t < std::min<size_t>(Threads, Count); ++t) helpers.emplace_back(work);
  work();
  for (std::thread& t : helpers) t.join();
}
