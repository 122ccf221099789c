#pragma once
// What the measurement tests build their random signals and buses from.

#include <cstdint>
#include <random>
#include <vector>

// The value of a bus run that holds no item.
inline constexpr uint32_t kIdle = 0xFFFFFFFF;

// Run ends of Runs runs, each 1 to 4 ps long.
inline std::vector<int64_t> RandomEnds(std::mt19937& Rng, int Runs) {
  std::vector<int64_t> ends;
  int64_t t = -1;
  for (int i = 0; i < Runs; ++i) ends.push_back(t += 1 + static_cast<int64_t>(Rng() % 4));
  return ends;
}
