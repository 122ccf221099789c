#include "base/Digits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

std::string Decimal(int64_t Value) {
  char room[kDigitsRoom + 8];
  std::memset(room, '#', sizeof room);
  char* const end = PutDecimal(room, Value);
  return std::string(room, end);
}

std::string Hex(uint32_t Value) {
  char room[kDigitsRoom];
  return std::string(room, PutHex8(room, Value));
}

std::string Expected(int64_t Value) { return std::to_string(Value); }

}  // namespace

// Every digit count, at and around its powers of ten, where the count and
// the split into eight-digit groups change; every value below 10^5, where
// the lanes' divisions have their smallest margins; and random values of
// every size.
TEST(Digits, DecimalAsStandardText) {
  std::vector<int64_t> values = {0, std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(), -1,
                                 -10, -99999999, -100000000};
  for (int64_t p = 0, ten = 1; p <= 18; ++p, ten = p <= 18 ? ten * 10 : ten)
    for (int64_t d : {-2, -1, 0, 1, 2})
      if (ten + d >= 0) {
        values.push_back(ten + d);
        values.push_back(9 * ten + d);
        values.push_back(5 * ten + d);
      }
  for (int64_t v = 0; v < 100000; ++v) values.push_back(v);
  for (int64_t high : {1, 9999, 10000, 99999999})
    for (int64_t low : {0, 1, 9999, 10000, 99999999}) values.push_back(high * 100000000 + low);
  std::mt19937_64 rng(11);
  for (int i = 0; i < 200000; ++i) {
    const int bits = 1 + i % 63;
    values.push_back(static_cast<int64_t>(rng() >> (64 - bits)));
  }
  for (int64_t v : values) ASSERT_EQ(Decimal(v), Expected(v)) << v;
}

// The digits end where the function says; the room beyond is scratch.
TEST(Digits, DecimalsFollowOneAnother) {
  char room[4 * kDigitsRoom];
  char* at = room;
  for (int64_t v : {int64_t{7}, int64_t{1234567890123}, int64_t{42}, int64_t{100000000}}) {
    at = PutDecimal(at, v);
    *at++ = ',';
  }
  EXPECT_EQ(std::string(room, at), "7,1234567890123,42,100000000,");
}

// Counting up the digits of a number written just before, in the same
// buffer, as the writers of run times do.
TEST(Digits, NextCountsUpTheDigitsBefore) {
  for (int64_t v : {int64_t{0}, int64_t{1}, int64_t{8}, int64_t{10}, int64_t{19}, int64_t{1099}, int64_t{123456789},
                    int64_t{91999999}, int64_t{79999999}, int64_t{12345678}, int64_t{199999999},
                    int64_t{1099999999}, int64_t{155999999}, int64_t{89999999999999999},
                    int64_t{999999999999999998}, std::numeric_limits<int64_t>::max() - 1}) {
    char room[3 * kDigitsRoom];
    char* const digits = room;
    char* const end = PutDecimal(digits, v);
    *end = '\t';
    char* const at = end + 1;
    char* const next = PutNext(at, digits, static_cast<size_t>(end - digits));
    ASSERT_NE(next, nullptr) << v;
    EXPECT_EQ(std::string(at, next), Expected(v + 1)) << v;
    EXPECT_EQ(std::string(digits, end), Expected(v)) << "the digits counted from stay";
  }
  // Random numbers of every length, ending in every count of nines.
  std::mt19937_64 rng(11);
  for (int digits = 1; digits <= 18; ++digits)
    for (int nines = 0; nines < digits; ++nines)
      for (int i = 0; i < 50; ++i) {
        // The digits before the nines: no leading zero, the last not a nine.
        const int head = digits - nines;
        std::string text;
        for (int d = 0; d < head; ++d) {
          const int low = d == 0 ? 1 : 0, high = d == head - 1 ? 8 : 9;
          text += static_cast<char>('0' + low + static_cast<int>(rng() % static_cast<unsigned>(high - low + 1)));
        }
        text.append(static_cast<size_t>(nines), '9');
        const int64_t v = std::stoll(text);
        char room[3 * kDigitsRoom];
        char* const end = PutDecimal(room, v);
        char* const next = PutNext(end + 1, room, static_cast<size_t>(end - room));
        ASSERT_NE(next, nullptr) << v;
        ASSERT_EQ(std::string(end + 1, next), Expected(v + 1)) << v;
      }
  // All nines: one more has a digit more, left to PutDecimal.
  for (int64_t v : {int64_t{9}, int64_t{99}, int64_t{99999999}, int64_t{999999999}, int64_t{9999999999999999}}) {
    char room[3 * kDigitsRoom];
    char* const end = PutDecimal(room, v);
    EXPECT_EQ(PutNext(end + 1, room, static_cast<size_t>(end - room)), nullptr) << v;
  }
}

TEST(Digits, HexAsEightUpperCaseDigits) {
  for (uint32_t v : {0u, 1u, 9u, 10u, 15u, 16u, 0xFFFFFFFFu, 0x01234567u, 0x89ABCDEFu, 0xA0B0C0D0u, 0x9F9F9F9Fu}) {
    char expected[16];
    std::snprintf(expected, sizeof expected, "%08X", v);
    EXPECT_EQ(Hex(v), expected) << v;
  }
  std::mt19937 rng(5);
  for (int i = 0; i < 100000; ++i) {
    const uint32_t v = rng();
    char expected[16];
    std::snprintf(expected, sizeof expected, "%08X", v);
    ASSERT_EQ(Hex(v), expected) << v;
  }
}
