// Reading the update and news information files: tags, version numbers and
// product entries.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "app/UpdateInfo.h"

namespace {

using TVersion = std::array<uint32_t, 4>;

// Padding shifts Text so that the closing tag starts at Padding + 4. A padding of 65530 puts it at
// 65534, which is still read, and 65531 puts it at 65535, which is not.
struct TTagCase {
  const char* Name;
  size_t Padding;  // spaces put in front of Text, to reach the position limit
  std::string Text;
  std::string Expected;
};

}  // namespace

// TagText returns the text between the first opening tag and the first closing tag after it. An
// empty result covers every failure, including an empty span and a closing tag that comes first.
TEST(UpdateInfo, TagText) {
  const TTagCase cases[] = {
      {"plain", 0, "x<a>hi</a>y", "hi"},
      {"first of each tag", 0, "<a>1</a><a>2</a>", "1"},
      {"no opening tag", 0, "x</a>", ""},
      {"no closing tag", 0, "<a>x", ""},
      {"closing tag first", 0, "</a><a>x</a>", ""},
      {"nothing between", 0, "<a></a>", ""},
      {"tags are case-sensitive", 0, "<A>x</A>", ""},
      {"closing tag at the last position", 65534 - 4, "<a>x</a>", "x"},
      {"closing tag past the last position", 65535 - 4, "<a>x</a>", ""},
  };
  for (const TTagCase& c : cases)
    EXPECT_EQ(TagText(std::string(c.Padding, ' ') + c.Text, "<a>", "</a>"), c.Expected) << c.Name;
}

// A rejected text must leave all four numbers untouched, so a failed parse never leaves a
// half-written version behind.
TEST(UpdateInfo, ParseVersion) {
  struct TCase {
    const char* Text;
    bool Ok;
    TVersion Expected;
  };
  const TVersion old{9, 9, 9, 9};
  // 4294967296 is one past the largest uint32 and is refused rather than wrapped. Exactly four
  // dot-separated decimal parts are accepted, with leading zeros allowed and no sign, gap or
  // trailing blank.
  const TCase cases[] = {
      {"1.2.3.4", true, {1, 2, 3, 4}},
      {"010.0.0.7", true, {10, 0, 0, 7}},
      {"4294967295.0.0.4294967295", true, {4294967295u, 0, 0, 4294967295u}},
      {"", true, old},  // nothing to read: the numbers stay
      {"4294967296.0.0.0", false, old},
      {"1.2.3", false, old},
      {"1.2.3.4.5", false, old},  // the fourth part is the rest: "4.5"
      {"1..3.4", false, old},
      {"1.x.3.4", false, old},
      {"-1.0.0.0", false, old},
      {"1.2.3.4 ", false, old},
  };
  for (const TCase& c : cases) {
    TVersion v = old;
    EXPECT_EQ(ParseVersion(c.Text, v), c.Ok) << c.Text;
    EXPECT_EQ(v, c.Expected) << c.Text;
  }
}

// Parts are compared left to right, and the first unequal pair decides. Equal versions are not
// older.
TEST(UpdateInfo, IsOlderVersion) {
  struct TCase {
    TVersion A, B;
    bool Older;
  };
  // 0x80000000 would be negative as a signed 32-bit value, yet it is expected to rank above
  // 0x7FFFFFFF.
  const TCase cases[] = {
      {{1, 0, 0, 0}, {1, 0, 1, 0}, true},
      {{1, 0, 1, 0}, {1, 0, 0, 5}, false},  // the release number decides before the build
      {{1, 0, 0, 5}, {1, 0, 1, 0}, true},
      {{2, 0, 0, 0}, {1, 5, 0, 0}, false},
      {{1, 2, 3, 4}, {1, 2, 3, 4}, false},
      {{1, 2, 3, 4}, {1, 2, 3, 5}, true},
      {{0x7FFFFFFF, 0, 0, 0}, {0x80000000, 0, 0, 0}, true},  // unsigned, not signed
      {{0, 0, 0, 0xFFFFFFFF}, {0, 0, 1, 0}, true},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(IsOlderVersion(c.A, c.B), c.Older) << VersionText(c.A) << " vs " << VersionText(c.B);
}

// VersionLine puts a "v" before the dotted version, then ", Release Date: " and the date text as
// stored.
TEST(UpdateInfo, VersionLine) {
  TFileInfo info;
  info.Version = {1, 20, 3, 4000};
  info.Date = "5/1/24";
  EXPECT_EQ(VersionText(info.Version), "1.20.3.4000");
  EXPECT_EQ(VersionLine(info), "v1.20.3.4000, Release Date: 5/1/24");
}

// The entry lies between [key] and [/key]. Inside it the tags may come in any order and be split
// by blanks and newlines, and an unknown tag such as note is passed over.
TEST(UpdateInfo, FindProductEntry) {
  const std::string file =
      "Update information\n"
      "[olmscope]<ver>9.9.9.9</ver><url>https://example.com/scope</url>[/olmscope]\n"
      "[olmanalyzer] <date>2024-05-01</date> <note>ignored</note>\n"
      "  <url>https://example.com/la</url> <ver>1.2.0.7</ver> [/olmanalyzer]\n";
  TFileInfo info;
  ASSERT_TRUE(FindProductEntry(file, "OlmAnalyzer", info));  // the key is lower-cased first
  // Name holds the lower-cased key, not the caller's spelling.
  EXPECT_EQ(info.Name, "olmanalyzer");
  EXPECT_EQ(info.Version, (TVersion{1, 2, 0, 7}));
  EXPECT_EQ(info.Date, "2024-05-01");
  EXPECT_EQ(info.Url, "https://example.com/la");
}

// Keys in the file match only in lower case. The closing tag must follow the opening one, the body
// must hold something, and a bad version makes the whole entry fail.
TEST(UpdateInfo, EntriesNotFound) {
  struct TCase {
    const char* Name;
    std::string Text;
  };
  const std::string entry = "[olmanalyzer]<ver>1.0.0.1</ver>[/olmanalyzer]";
  const TCase cases[] = {
      {"upper-case key in the file", "[OLMANALYZER]<ver>1.0.0.1</ver>[/OLMANALYZER]"},
      {"no closing tag", "[olmanalyzer]<ver>1.0.0.1</ver>"},
      {"closing tag first", "[/olmanalyzer][olmanalyzer]<ver>1.0.0.1</ver>"},
      {"empty entry", "[olmanalyzer][/olmanalyzer]"},
      {"malformed version", "[olmanalyzer]<ver>1.0.x.1</ver>[/olmanalyzer]"},
      {"entry past the position limit", std::string(65535, '\n') + entry},
  };
  for (const TCase& c : cases) {
    TFileInfo info;
    EXPECT_FALSE(FindProductEntry(c.Text, "olmanalyzer", info)) << c.Name;
  }
  // Just inside the limit it is still read.
  TFileInfo info;
  // The entry is 45 characters long, so it gets 65490 newlines and ends exactly at position 65535.
  const std::string inside = std::string(65535 - entry.size(), '\n') + entry;
  ASSERT_TRUE(FindProductEntry(inside, "olmanalyzer", info));
  EXPECT_EQ(info.Version, (TVersion{1, 0, 0, 1}));
}

// A found entry with no ver tag still succeeds, and Version reads as all zeros.
TEST(UpdateInfo, EntryWithoutVersionReadsAsZero) {
  TFileInfo info;
  ASSERT_TRUE(FindProductEntry("[olmanalyzer]<url>https://example.com</url>[/olmanalyzer]", "olmanalyzer", info));
  EXPECT_EQ(info.Version, (TVersion{0, 0, 0, 0}));
  EXPECT_EQ(info.Url, "https://example.com");
}
