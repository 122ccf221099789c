#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "model/ReadAhead.h"

namespace {

// Waits up to five seconds for Ready.
template <class F>
bool Eventually(F Ready) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!Ready()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(ReadAhead, StaysWithinItsLeadOfTheDecoderAndReadsToTheEnd) {
  // A long line with a run every 10 ps and a short one every 40 ps.
  std::vector<int64_t> longLine(400000), shortLine(100000);
  for (size_t i = 0; i < longLine.size(); ++i) longLine[i] = 10 * static_cast<int64_t>(i) + 9;
  for (size_t i = 0; i < shortLine.size(); ++i) shortLine[i] = 40 * static_cast<int64_t>(i) + 39;
  std::atomic<int64_t> reached{0};
  constexpr size_t lead = 20000;
  TReadAhead ahead({TRunEndsSpan(shortLine.data(), shortLine.size()), TRunEndsSpan(longLine.data(), longLine.size())},
                   reached, lead);

  // The decoder has not begun: the first Lead runs only.
  ASSERT_TRUE(Eventually([&] { return ahead.Touched() + 512 > lead; })) << ahead.Touched();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_LE(ahead.Touched(), lead);
  EXPECT_FALSE(ahead.Finished());

  // The decoder reached run 150,000 of the long line.
  reached = longLine[150000];
  ASSERT_TRUE(Eventually([&] { return ahead.Touched() + 512 > 150000 + lead; })) << ahead.Touched();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_LE(ahead.Touched(), 150000 + lead);

  // Near the end, the rest of both lines.
  reached = longLine[390000];
  EXPECT_TRUE(Eventually([&] { return ahead.Finished(); }));
  EXPECT_EQ(ahead.Touched(), longLine.size());
}

TEST(ReadAhead, StopsWhenDroppedWhileWaitingOrReading) {
  std::vector<int64_t> line(1 << 20);
  for (size_t i = 0; i < line.size(); ++i) line[i] = static_cast<int64_t>(i);
  std::atomic<int64_t> reached{0}, done{INT64_MAX};
  // A thread that did not stop would keep the test from ending.
  for (const std::atomic<int64_t>* r : {&reached, &done}) {
    TReadAhead ahead({TRunEndsSpan(line.data(), line.size())}, *r, 1000);
  }
  // Nothing to read is no hang either.
  { TReadAhead ahead({}, reached); }
  { TReadAhead ahead({TRunEndsSpan()}, reached); }
  EXPECT_FALSE(TReadAhead::Worth({TRunEndsSpan(line.data(), 1000)}));
}

}  // namespace
