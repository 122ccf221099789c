/*
 * Tests VCD reading and writing against expected run ends, error texts and warnings, and against
 * sigrok-cli. Read() is the hub: it reads a text whole on one thread as the reference, then again
 * in pieces of 1, 7 and 64 bytes on three threads, both in place and through a ReadAt copy
 * callback, and expects each Outcome to match the whole read. ExpectRead runs TReadCase tables
 * through Read and compares Signals, EndTime and Warnings. The random tests feed Read fuzzed
 * dumps, and the model test also checks run ends against levels tracked per instant. Writer tests
 * read their own output back through Read.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <sstream>

#include "app/Document.h"
#include "app/SampleDocuments.h"
#include "file/VcdFile.h"
#include "protocols/SigrokRunner.h"

namespace {

// A non-bus trace's name and run ends, copied out of a document so that two reads can be compared
// by value.
struct TSignal {
  std::string Name;
  std::vector<int64_t> Runs;
};

// The result of one read. Doc is allocated when a TRead is made, so ReadVcd always has a document
// to fill, and the unique_ptr lets a TRead be returned and reassigned by moving, as LongInput
// does.
struct TRead {
  std::unique_ptr<TDocument> Doc = std::make_unique<TDocument>();
  std::string Error, Warnings;
};

// Bus traces are skipped and the order of Doc.Traces is kept, so expected signals are indexed
// among signals only.
std::vector<TSignal> Signals(const TDocument& Doc) {
  std::vector<TSignal> out;
  for (int i = 0; i < Doc.Traces.Count(); ++i)
    if (!Doc.Traces[i]->IsBus()) out.push_back({Doc.Traces[i]->Data->Name, Doc.Traces[i]->Data->RunEnds.ToVector()});
  return out;
}

// Everything a read leaves, as text that shows where two reads differ.
std::string Outcome(const TRead& R) {
  // Error, warnings and end time come first; after an error nothing more is added, so reads that
  // stop on an error are compared only on these.
  std::string text = R.Error + "\n" + R.Warnings + "\nend " + std::to_string(R.Doc->Traces.EndTime) + "\n";
  if (!R.Error.empty()) return text;
  for (const auto& s : Signals(*R.Doc)) {
    text += s.Name + ":";
    for (int64_t e : s.Runs) text += " " + std::to_string(e);
    text += "\n";
  }
  return text;
}

TRead ReadWith(const std::string& Text, const TVcdReadOptions& Options) {
  TRead r;
  r.Error = ReadVcd(Text, *r.Doc, r.Warnings, Options);
  return r;
}

// With PieceBytes SIZE_MAX and one thread, the whole body is read as a single piece; Read uses
// that as its reference.
TVcdReadOptions Pieces(size_t Bytes, unsigned Threads) {
  TVcdReadOptions options;
  options.PieceBytes = Bytes;
  options.Threads = Threads;
  return options;
}

// Reads Text whole on one thread, and again cut into pieces of a few bytes
// (every time line a cut, then every few lines) read on three threads: the
// pieces must join to the same document and the same error, read where they
// lie and from copies as a file's are (each copy a block of its own, so that
// a read past it shows under the address checker; now and then a piece that
// cannot be copied). (Without $enddefinitions there is no body to cut.)
TRead Read(const std::string& Text) {
  TRead whole = ReadWith(Text, Pieces(SIZE_MAX, 1));
  // Without $enddefinitions there is no body to cut, so only the whole read is made.
  if (Text.find("$enddefinitions") == std::string::npos) return whole;
  const std::string expected = Outcome(whole);
  // A piece size of 1 byte puts a cut at every time line, 7 bytes at about every few lines, and 64
  // bytes at fewer still.
  for (const size_t bytes : {1, 7, 64}) {
    SCOPED_TRACE("pieces of " + std::to_string(bytes) + " bytes");
    TVcdReadOptions options = Pieces(bytes, 3);
    EXPECT_EQ(Outcome(ReadWith(Text, options)), expected);
    // The callback declines every piece whose offset is a multiple of 3, so that piece is read in
    // place; any other piece is copied Size bytes from Offset into the block the reader gives.
    options.ReadAt = [&](uint64_t Offset, void* To, size_t Size) {
      if (Offset % 3 == 0) return false;  // such a piece is read where it lies
      Text.copy(static_cast<char*>(To), Size, Offset);
      return true;
    };
    EXPECT_EQ(Outcome(ReadWith(Text, options)), expected) << "from copies";
  }
  return whole;
}

// The writer's error must be empty; the text written so far is returned either way.
std::string Write(const TDocument& Doc) {
  std::ostringstream out;
  EXPECT_EQ(WriteVcd(Doc, out), "");
  return out.str();
}

// Header shared by many cases: one 1-bit signal 'a', identifier '!', with a 1 ns timescale.
const char* const kHead = "$timescale 1ns $end\n$var wire 1 ! a $end\n$enddefinitions $end\n";

// Expected holds the run ends of each non-bus signal in order, in picoseconds; End is the
// document's EndTime; Warnings is matched exactly.
struct TReadCase {
  const char* What;
  std::string Text;
  std::vector<TSignal> Expected;
  int64_t End;
  std::string Warnings;
};

// Reads C's text (whole and in pieces) and checks what it gives.
void ExpectRead(const TReadCase& C) {
  SCOPED_TRACE(C.What);
  TRead r = Read(C.Text);
  // On an error the document is not checked further, since the run comparisons would only add
  // noise.
  ASSERT_EQ(r.Error, "");
  const auto got = Signals(*r.Doc);
  ASSERT_EQ(got.size(), C.Expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].Name, C.Expected[i].Name);
    EXPECT_EQ(got[i].Runs, C.Expected[i].Runs) << got[i].Name;
  }
  EXPECT_EQ(r.Doc->Traces.EndTime, C.End);
  EXPECT_EQ(r.Warnings, C.Warnings);
}

TEST(VcdRead, SignalsAndRuns) {
  // Run ends are in picoseconds and a change at time T ends the previous run at T-1. In the first
  // case, clk at 1 ns goes 1 at #5 and 0 at #10, giving 4999 and 9999, and the last time #12 gives
  // the final end 12000; irq, high from #0, keeps a leading low run ending at 0.
  const TReadCase cases[] = {
      {"scopes, $dumpvars, a change splits the run at T-1",
       "$date today $end\n$timescale 1ns $end\n$scope module top $end\n$var wire 1 ! clk $end\n"
       "$scope module cpu $end\n$var reg 1 \" irq $end\n$upscope $end\n$upscope $end\n$var wire 1 # free $end\n"
       "$enddefinitions $end\n#0\n$dumpvars\n0!\n1\"\n$end\n#5\n1!\n#10\n0! 0\"\n#12\n",
       {{"top.clk", {4999, 9999, 12000}}, {"top.cpu.irq", {0, 9999, 12000}}, {"free", {12000}}},
       12000,
       ""},
      {"timescale with a space, values before the first time, high from the start",
       "$timescale 10 us $end $var wire 1 ! a $end $enddefinitions $end 1! #3 0! #4", {{"a", {0, 29999999, 40000000}}},
       40000000, ""},
      {"100 ps",
       "$timescale 100ps $end $var wire 1 ! a $end $enddefinitions $end #0 0! #7 1! #9", {{"a", {699, 900}}}, 900, ""},
      {"seconds", "$timescale 1 s $end $var wire 1 ! a $end $enddefinitions $end #2 1! #3",
       {{"a", {1'999'999'999'999, 3'000'000'000'000}}}, 3'000'000'000'000, ""},
      {"femtoseconds that stay whole picoseconds",
       "$timescale 100fs $end $var wire 1 ! a $end $enddefinitions $end #0 0! #30 1! #50", {{"a", {2, 5}}}, 5, ""},
      {"no initial value: low until the first change",
       std::string(kHead) + "#10\n1!\n#20\n", {{"a", {9999, 20000}}}, 20000, ""},
      {"the same value again does not split the run",
       std::string(kHead) + "#0 0! #2 0! #4 1! #6 1! #8", {{"a", {3999, 8000}}}, 8000, ""},
      {"two changes at one instant cancel",
       std::string(kHead) + "#0 0! #2 1! 0! #4 1! #6", {{"a", {3999, 6000}}}, 6000, ""},
      {"x and z hold the previous level and are counted",
       std::string(kHead) + "#0 1! #2 x! #4 Z! #6 0! #8", {{"a", {0, 5999, 8000}}}, 8000,
       "2 x/z values held at the previous level"},
      {"a vector is one signal per bit, named by its range, short values padded",
       "$timescale 1ns $end $var wire 4 # d [3:0] $end $var wire 2 % e $end $var wire 2 & f[0:1] $end\n"
       "$enddefinitions $end #0 b1010 # b10 % b01 & #2 b1 # b0x % bz &  #3",
       {{"d[3]", {0, 1999, 3000}},
        {"d[2]", {3000}},
        {"d[1]", {0, 1999, 3000}},
        {"d[0]", {1999, 3000}},
        {"e[1]", {0, 1999, 3000}},
        {"e[0]", {3000}},
        {"f[0]", {3000}},
        {"f[1]", {0, 3000}}},
       3000, "3 x/z values held at the previous level"},
      {"a scalar select keeps its index; an alias shares the changes",
       "$timescale 1ns $end $var wire 1 ! q [5] $end $var wire 1 ! copy $end $enddefinitions $end #1 1! #2",
       {{"q[5]", {999, 2000}}, {"copy", {999, 2000}}}, 2000, ""},
      {"reals and strings are skipped and counted, comments ignored",
       "$timescale 1ns $end $var real 64 r volts $end $var wire 1 ! a $end $enddefinitions $end\n"
       "#0 r1.5 r 0! $comment anything 1! $end #4 r2 r 1! #5",
       {{"a", {3999, 5000}}}, 5000, "2 real/string values skipped"},
      {"times of one to sixteen digits, leading zeros, a value on the time's line (far from the end, where lines "
       "are read as they come)",
       "$timescale 1ps $end $var wire 1 ! a $end $enddefinitions $end\n#7\n1!\n#12345678 0!\n#000000123456789\n1!\n"
       "#100000000000000\n0!\n#999999999999999\n1!\n#1000000000000000\n$comment " +
           std::string(80, '.') + " $end\n",
       {{"a", {6, 12345677, 123456788, 99999999999999, 999999999999998, 1000000000000000}}}, 1000000000000000, ""},
      {"no timescale: picoseconds",
       "$var wire 1 ! a $end $enddefinitions $end #7 1! #9", {{"a", {6, 9}}}, 9, "no $timescale: one unit read as a picosecond"},
  };
  for (const auto& c : cases) ExpectRead(c);
}

TEST(VcdRead, Errors) {
  std::string manySignals = "$timescale 1ns $end\n";
  for (int i = 0; i < 200; ++i) manySignals += "$var wire 64 v" + std::to_string(i) + " v $end\n";
  const struct {
    std::string Text, Error;
  } cases[] = {
      {"$date x $end\n$timescale 1 furlong $end", "VCD line 2: unknown timescale 'furlong'"},
      {"$timescale 3ns $end", "VCD line 1: unknown timescale '3ns'"},
      {"$timescale 1fs $end $var wire 1 ! a $end $enddefinitions $end\n#1000\n#1001",
       "VCD line 3: time '#1001' is not a whole picosecond"},
      {"\n$var wire 65 ! wide $end", "VCD line 2: 'wide' is 65 bits wide (at most 64)"},
      {"$var wire 0 ! a $end", "VCD line 1: bad width '0' of 'a'"},
      {"$timescale 1ns $end\n$var wire 1 ! a $end\n", "VCD line 3: the file ends before $enddefinitions"},
      {"$timescale 1ns $end\n$var wire 1 ! a", "VCD line 2: the file ends before $end"},
      {std::string(kHead) + "#1\nb101", "VCD line 5: the file ends after a vector value"},
      {std::string(kHead) + "#1\n1?\n", "VCD line 5: unknown identifier '?'"},
      {std::string(kHead) + "#5\n#4\n", "VCD line 5: time '#4' goes back"},
      {std::string(kHead) + "#5\nb102 !\n", "VCD line 5: bad vector value 'b102'"},
      {std::string(kHead) + "#99999999999999999999\n", "VCD line 4: bad time '#99999999999999999999'"},
      {std::string(kHead) + "#9999999999999999\n", "VCD line 4: time '#9999999999999999' is too large"},
      {std::string(kHead) + "hello\n", "VCD line 4: unexpected 'hello'"},
      {"$var wire 1 ! a $end\n$var wire 2 ! b $end",
       "VCD line 2: identifier '!' declared again with another type or width"},
      {manySignals, "VCD line 158: more than 10000 signals"},
      {"$var wire 1 ! " + std::string(3'000'000, 'n') + " $end",
       "VCD line 1: a token longer than 1048576 bytes"},
      // In the body, where pieces are cut at time lines: the first error counts,
      // with its own line; what a comment holds is no error.
      {std::string(kHead) + "#1\n#2\n" + std::string(2'000'000, 'x') + "\n#3\n",
       "VCD line 6: a token longer than 1048576 bytes"},
      {std::string(kHead) + "$comment\n#5\n#6\n", "VCD line 7: the file ends before $end"},
      {std::string(kHead) + "#1\nr1.5\n", "VCD line 6: the file ends after a value"},
      {std::string(kHead) + "#1\nhello\n#2\nworld\n", "VCD line 5: unexpected 'hello'"},
      {std::string(kHead) + "#1\n$comment\n#2\nhello\n$end\n#3\n1?\n", "VCD line 10: unknown identifier '?'"},
  };
  for (const auto& c : cases) {
    // Only the first 80 characters go into the trace, because some texts run to megabytes.
    SCOPED_TRACE(c.Text.substr(0, 80));
    EXPECT_EQ(Read(c.Text).Error, c.Error);
  }
}

// The body is cut into pieces at lines that start with '#' and a digit; Read
// cuts at every one. A cut where the line is no time, or inside a block, an
// instant or a value must not show.
TEST(VcdRead, PiecesJoinWhereTheyAreCut) {
  // Each case keeps a cut Read makes at a '#digit' line that is not a time: inside $dumpvars or
  // $comment, an identifier such as "#1" on its own line, or an instant continued across cuts.
  const TReadCase cases[] = {
      {"$dumpvars cut by time lines",
       std::string(kHead) + "#0\n$dumpvars\n1!\n#3\n0!\n$end\n#5\n1!\n#8\n", {{"a", {0, 2999, 4999, 8000}}}, 8000, ""},
      {"time lines inside a comment",
       std::string(kHead) + "#1\n$comment\n#5\n1!\n$end\n#2\n1!\n#4\n", {{"a", {1999, 4000}}}, 4000, ""},
      {"a vector's identifier on a line of its own that reads as a time",
       "$timescale 1ns $end\n$var wire 2 #1 d $end\n$enddefinitions $end\n#0\nb10\n#1\n#2\nb01\n#1\n#3\n",
       {{"d[1]", {0, 1999, 3000}}, {"d[0]", {1999, 3000}}}, 3000, ""},
      {"a real's identifier likewise",
       "$timescale 1ns $end\n$var real 64 #1 r $end\n$var wire 1 ! a $end\n$enddefinitions $end\n"
       "#0\nr0.5\n#1\n#2\n1!\nr1\n#1\n#3\n",
       {{"a", {1999, 3000}}}, 3000, "2 real/string values skipped"},
      {"one instant on both sides of cuts: its last value counts",
       "$timescale 1ns $end\n$var wire 1 ! a $end\n$var wire 1 \" b $end\n$enddefinitions $end\n"
       "#5\n1!\n1\"\n#5\n0!\n#5\n1!\n0\"\n#9\n",
       {{"a", {4999, 9000}}, {"b", {9000}}}, 9000, ""},
      {"high from the first instant, changed back and forth across cuts",
       std::string(kHead) + "#0\n1!\n#0\n#0\n0!\n#0\n1!\n#1\n", {{"a", {0, 1000}}}, 1000, ""},
      {"x and z held across cuts, in $dumpoff and $dumpon",
       std::string(kHead) + "#1\n1!\n#2\n$dumpoff\nx!\n$end\n#4\n$dumpon\nz!\n$end\n#6\n0!\n#7\n",
       {{"a", {999, 5999, 7000}}}, 7000, "2 x/z values held at the previous level"},
      {"a vector with x digits under two names",
       "$timescale 1ns $end\n$var wire 2 & v $end\n$var wire 2 & w $end\n$enddefinitions $end\n"
       "#0\nb1x &\n#1\nbx &\n#2\nb01 &\n#3\n",
       {{"v[1]", {0, 1999, 3000}}, {"v[0]", {1999, 3000}}, {"w[1]", {0, 1999, 3000}}, {"w[0]", {1999, 3000}}},
       3000, "6 x/z values held at the previous level"},
  };
  for (const auto& c : cases) ExpectRead(c);
}

// Vectors of 9 to 64 digits, their identifier on their line, and back: every
// bit is named and changes as its digit says.
TEST(VcdRead, WideVectors) {
  for (const int width : {9, 16, 37, 64}) {
    SCOPED_TRACE(width);
    std::string first, second;
    for (int i = 0; i < width; ++i) {
      // An arbitrary mix of ones and zeros; the second value flips every digit, so each bit
      // changes at #2.
      first += (i * 7 + i / 3) % 3 ? '1' : '0';
      second += first.back() == '1' ? '0' : '1';
    }
    const std::string text = "$timescale 1ns $end\n$var wire " + std::to_string(width) +
                             " %a v $end\n$enddefinitions $end\n#0\nb" + first + " %a\n#2\nb" + second +
                             " %a\n#3\n$comment " + std::string(80, '.') + " $end\n";
    TRead r = Read(text);
    ASSERT_EQ(r.Error, "");
    const auto got = Signals(*r.Doc);
    ASSERT_EQ(got.size(), static_cast<size_t>(width));
    // A bit that starts high keeps a leading low run ending at 0, holds until 1999 before the
    // change at #2 (2000 ps), and the final run ends at #3, 3000 ps.
    const std::vector<int64_t> highFirst = {0, 1999, 3000}, lowFirst = {1999, 3000};
    for (size_t i = 0; i < got.size(); ++i) {
      // Signals come most significant bit first: index 0 is v[width-1].
      EXPECT_EQ(got[i].Name, "v[" + std::to_string(width - 1 - static_cast<int>(i)) + "]");
      EXPECT_EQ(got[i].Runs, first[i] == '1' ? highFirst : lowFirst) << i;
    }
  }
}

// Random dumps, some of them damaged: Read compares the pieces with the whole.
TEST(VcdRead, RandomDumpsJoinToTheWholeReading) {
  // A fixed seed keeps the 150 dumps the same from run to run.
  std::mt19937 rng(11);
  auto pick = [&](int N) { return static_cast<int>(rng() % static_cast<unsigned>(N)); };
  // The identifiers "#1" and "12" look like a time line and like digits, so lines holding them
  // test where pieces may be cut.
  const char* const ids[] = {"!", "\"", "#", "#1", "%a", "12"};
  for (int n = 0; n < 150; ++n) {
    SCOPED_TRACE("dump " + std::to_string(n));
    const bool femto = pick(4) == 0;
    std::string text = femto ? "$timescale 100fs $end\n" : "$timescale 1ns $end\n";
    std::vector<int> widths;
    for (int i = 0; i < 6; ++i) {
      // About two in three signals are scalars; the others are 2 to 7 bits wide.
      widths.push_back(pick(3) ? 1 : 2 + pick(6));
      text += "$var wire " + std::to_string(widths.back()) + " " + ids[i] + " s" + std::to_string(i) + " $end\n";
    }
    text += "$var real 64 r v $end\n$enddefinitions $end\n";
    const char* const separators[] = {"\n", "\n", " ", "\n\n", "\t \n"};
    int64_t time = 0;
    for (int k = 0, tokens = pick(300); k < tokens; ++k) {
      const int i = pick(6), kind = pick(100);
      if (kind < 20) {
        // About one time step in 400 goes back by 1, giving a "goes back" error; one in three
        // repeats the instant, and the rest advance by 0 to 49.
        time += pick(400) == 0 ? -1 : pick(3) == 0 ? 0 : pick(50);  // now and then back, or the same instant again
        // At 100 fs the time is multiplied by 10 so it stays whole picoseconds, and once in 300 it
        // gets 1 more, which cannot be a whole picosecond.
        text += "#" + std::to_string(femto ? time * 10 + (pick(300) == 0) : time);
      } else if (kind < 60) {
        text += "01xz"[pick(5) ? pick(2) : pick(4)] + std::string(ids[i]);
      } else if (kind < 80) {
        text += 'b';
        // The loop runs from pick(width + 1) down to 0, giving 1 to width + 1 digits, now and then
        // one more than the vector holds.
        for (int d = pick(widths[static_cast<size_t>(i)] + 1); d >= 0; --d) text += "01xz"[pick(6) ? pick(2) : pick(4)];
        text += separators[pick(5)] + std::string(ids[i]);
      } else if (kind < 84) {
        text += std::string("r2.5") + separators[pick(5)] + "r";
      } else if (kind < 88) {
        // A comment holding a time line and a vector value; one time in ten it is left without
        // $end.
        text += std::string("$comment\n#7\nb1") + separators[pick(5)] + (pick(10) ? "$end" : "");
      } else if (kind < 99) {
        const char* const frames[] = {"$dumpvars", "$end", "$dumpoff", "$dumpon", "$dumpall"};
        text += frames[pick(5)];
      } else {
        text += pick(2) ? "hello" : "1?";
      }
      text += separators[pick(5)];
    }
    // One dump in ten loses up to a quarter of its text from the end, leaving it cut short
    // anywhere.
    if (pick(10) == 0) text.resize(text.size() - static_cast<size_t>(pick(static_cast<int>(text.size() / 4) + 1)));
    // Read's own piece-against-whole comparison is the check here; its result is not used.
    Read(text);
  }
}

// Random dumps without errors, against a model that keeps each signal's level
// at the end of every instant: a run ends wherever that level differs from the
// one before. Levels come at random, often the same again, changed and changed
// back within an instant, in scalars, vectors and a code shared by two vectors.
TEST(VcdRead, RandomLevelsMatchALevelPerInstant) {
  std::mt19937 rng(5);
  auto pick = [&](int N) { return static_cast<int>(rng() % static_cast<unsigned>(N)); };
  struct TVar {
    const char* Id;
    int Width;
    std::vector<int> Signals;  // most significant bit first
  };
  // Signals 0 to 7 are numbered across the vars in declaration order; each var is declared with
  // the name of its first signal.
  std::vector<TVar> vars = {{"!", 1, {0}}, {"\"", 1, {1}}, {"%a", 1, {2}}, {"&", 3, {3, 4, 5}}, {"v1", 2, {6, 7}}};
  const char* const shared = "$var wire 2 v1 w $end\n";  // the vector v1 under a second name: signals 8 and 9
  for (int n = 0; n < 60; ++n) {
    SCOPED_TRACE("dump " + std::to_string(n));
    std::string text = "$timescale 1ps $end\n";
    for (const TVar& v : vars)
      text += "$var wire " + std::to_string(v.Width) + " " + v.Id + " s" + std::to_string(v.Signals[0]) + " $end\n";
    text += shared;
    text += "$enddefinitions $end\n";
    // Every signal starts low, and ends collects the expected run ends of each of the ten signals.
    std::vector<int> level(10, 0);
    std::vector<std::vector<int64_t>> ends(10);
    int64_t time = pick(3);
    std::vector<int> before = level;
    text += "#" + std::to_string(time) + "\n";
    // Called when an instant closes: each signal whose level differs from the start of the instant
    // ends a run at time - 1, so changes made and undone within an instant leave no run.
    const auto endInstant = [&] {
      for (size_t s = 0; s < level.size(); ++s)
        if (level[s] != before[s]) ends[s].push_back(time - 1);
      before = level;
    };
    for (int k = 0, lines = pick(400); k < lines; ++k) {
      if (pick(5) == 0) {
        endInstant();
        // Usually steps of 1 to 3 ps; about one in four steps is 1 to 1000 ps.
        time += 1 + pick(pick(4) == 0 ? 1000 : 3);
        text += "#" + std::to_string(time) + "\n";
        continue;
      }
      const TVar& v = vars[static_cast<size_t>(pick(static_cast<int>(vars.size())))];
      if (v.Width == 1) {
        // An x, about one scalar value in seven, leaves the model's level as it was, matching the
        // reader holding x at the previous level.
        const char digit = "01x"[pick(7) ? pick(2) : 2];
        text += digit + std::string(v.Id) + "\n";
        if (digit != 'x') level[static_cast<size_t>(v.Signals[0])] = digit - '0';
        continue;
      }
      // 1 to Width digits; the missing leading ones are 0, or x after an x.
      const int count = 1 + pick(v.Width);
      std::string digits;
      for (int d = 0; d < count; ++d) digits += "01x"[pick(9) ? pick(2) : 2];
      text += "b" + digits + " " + v.Id + "\n";
      // With width 3, digits "1" become "001" and digits "x1" become "xx1".
      const std::string full = std::string(static_cast<size_t>(v.Width - count), digits[0] == 'x' ? 'x' : '0') + digits;
      for (int i = 0; i < v.Width; ++i) {
        if (full[static_cast<size_t>(i)] == 'x') continue;
        level[static_cast<size_t>(v.Signals[static_cast<size_t>(i)])] = full[static_cast<size_t>(i)] - '0';
        // The vector v1 is also declared as w, whose bits are signals 8 and 9, so both names take
        // the same levels.
        if (v.Id == std::string("v1")) level[static_cast<size_t>(8 + i)] = full[static_cast<size_t>(i)] - '0';
      }
    }
    endInstant();
    // The last time line, one past the last instant, ends every signal's final run.
    text += "#" + std::to_string(++time) + "\n";
    TRead r = Read(text);
    ASSERT_EQ(r.Error, "");
    const auto got = Signals(*r.Doc);
    ASSERT_EQ(got.size(), 10u);
    for (size_t s = 0; s < got.size(); ++s) {
      std::vector<int64_t> expected = ends[s];
      expected.push_back(time);
      // A line high from the first instant keeps a leading low run of one
      // picosecond, or none where it falls at once.
      if (expected[0] < 0) {
        if (expected.size() > 2 && expected[1] == 0)
          expected.erase(expected.begin(), expected.begin() + 2);
        else
          expected[0] = 0;
      }
      EXPECT_EQ(got[s].Runs, expected) << got[s].Name;
    }
    EXPECT_EQ(r.Doc->Traces.EndTime, time);
  }
}

// A long dump read as files are, in pieces of a megabyte on all cores: a
// comment of 1.5 MB, 200,000 instants, and an error in its last line.
TEST(VcdRead, LongInput) {
  // The 1.5 MB comment is longer than a megabyte piece, so one piece lies wholly inside it; the
  // default options read in megabyte pieces on all cores.
  std::string text = std::string(kHead) + "$comment " + std::string(1'500'000, ' ') + "$end\n";
  for (int t = 1; t <= 200'000; ++t) text += "#" + std::to_string(t) + "\n" + (t % 2 ? "1!" : "0!") + "\n";
  text += "#200001\n#0\n";
  TRead r = ReadWith(text, {});
  EXPECT_EQ(r.Error, "VCD line " + std::to_string(5 + 2 * 200'000 + 1) + ": time '#0' goes back");
  // Dropping the last three characters, "#0\n", removes the backward time.
  r = ReadWith(text.substr(0, text.size() - 3), {});
  ASSERT_EQ(r.Error, "");
  const auto& runs = r.Doc->Traces[0]->Data->RunEnds;
  // 200,000 alternating changes from #1 give 200,000 run ends plus the final one. The first change
  // at 1 ns ends a run at 999, the change at #200000 ends one at 199,999,999, and #200001 gives
  // the final end 200,001,000.
  ASSERT_EQ(runs.size(), 200'001u);
  EXPECT_EQ(runs[0], 999);
  EXPECT_EQ(runs[199'999], 199'999'999);
  EXPECT_EQ(runs.back(), 200'001'000);
}

TEST(VcdWrite, CoarsestExactUnitAndEmptyRuns) {
  // The written timescale is the coarsest unit in which each change time (end + 1) and the final
  // end are whole counts. A leading run ending at 0 stands for a line high from the start, so {0,
  // 19'999'999, 30'000'000} still gets 10us, while 3001 forces 1ps.
  const struct {
    std::vector<int64_t> Runs;
    const char* Unit;
    std::vector<int64_t> ReadBack;  // empty: the same runs
  } cases[] = {
      {{999, 1999, 3000}, "1ns", {}},
      {{0, 19'999'999, 30'000'000}, "10us", {}},
      {{999, 1999, 3001}, "1ps", {}},
      {{4'999'999'999'999, 6'000'000'000'000}, "1s", {}},
      // Empty runs in the middle merge their neighbours.
      {{9, 9, 19, 30}, "10ps", {19, 30}},
      {{9, 19, 19, 30}, "10ps", {9, 30}},
  };
  for (const auto& c : cases) {
    TDocument doc;
    doc.AddSignal()->Data->RunEnds = c.Runs;
    const std::string text = Write(doc);
    SCOPED_TRACE(text);
    EXPECT_NE(text.find(std::string("$timescale ") + c.Unit + " $end"), std::string::npos);
    TRead r = Read(text);
    ASSERT_EQ(r.Error, "");
    // Where ReadBack is empty the written runs must come back unchanged.
    EXPECT_EQ(r.Doc->Traces[0]->Data->RunEnds, c.ReadBack.empty() ? c.Runs : c.ReadBack);
  }
}

TEST(VcdWrite, SampleDocumentsRoundTrip) {
  auto samples = MakeSampleDocuments();
  // The VCD round trip must return every signal's runs unchanged, with no warnings.
  ASSERT_EQ(samples.size(), 5u);
  for (const auto& sample : samples) {
    SCOPED_TRACE(sample.FileName);
    const std::string text = Write(*sample.Document);
    TRead r = Read(text);
    ASSERT_EQ(r.Error, "");
    EXPECT_EQ(r.Warnings, "");
    const auto want = Signals(*sample.Document), got = Signals(*r.Doc);
    ASSERT_EQ(got.size(), want.size());
    ASSERT_FALSE(got.empty());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].Name, want[i].Name);
      EXPECT_EQ(got[i].Runs, want[i].Runs) << want[i].Name;
    }
  }
}

TEST(VcdWrite, FileThroughReplaceFile) {
  const auto path = std::filesystem::temp_directory_path() / "olm_vcd_write_test.vcd";
  TDocument doc;
  doc.AddSignal()->Data->RunEnds = {5, 10};
  ASSERT_EQ(WriteVcdFile(doc, path.string()), "");
  TDocument back, pieces;
  std::string warnings;
  ASSERT_EQ(ReadVcdFile(path.string(), back, warnings), "");
  EXPECT_EQ(back.Traces[0]->Data->RunEnds, (std::vector<int64_t>{5, 10}));
  // The same file read again in 1-byte pieces on three threads gives the same runs.
  ASSERT_EQ(ReadVcdFile(path.string(), pieces, warnings, Pieces(1, 3)), "");
  EXPECT_EQ(pieces.Traces[0]->Data->RunEnds, (std::vector<int64_t>{5, 10}));
  std::filesystem::remove(path);
  // Once the file is removed, reading it names the path; writing into a missing directory fails
  // likewise.
  EXPECT_EQ(ReadVcdFile(path.string(), back, warnings), "Cannot open file \"" + path.string() + "\"");
  EXPECT_EQ(WriteVcdFile(doc, "/nonexistent-dir/x.vcd"), "Cannot write file \"/nonexistent-dir/x.vcd\"");
}

// sigrok reads the VCD we write of the I2C sample to the bytes our own decoder finds.
TEST(VcdWrite, SigrokDecodesTheI2CSample) {
  if (!HaveSigrok()) GTEST_SKIP() << "sigrok-cli is missing";
  auto samples = MakeSampleDocuments();
  TDocument& doc = *samples[0].Document;
  // The test relies on the first sample being the I2C one, with bus traces and signals named SCL
  // and SDA.
  ASSERT_EQ(samples[0].FileName, "i2c_sample.olm");
  std::string ours;
  for (int i = 0; i < doc.Traces.Count(); ++i) {
    TWaveForm& bus = *doc.Traces[i];
    if (!bus.IsBus()) continue;
    // The bus is decoded before its run texts are read.
    bus.DecodeIfChanged();
    for (int32_t r = 0; r < bus.Data->RunCount(); ++r) {
      const std::string text = bus.RunText(r);
      // A run text of six characters starting "W:" or "R:" yields the letter and its fourth and
      // fifth characters, followed by a space.
      if (text.size() == 6 && (text[0] == 'W' || text[0] == 'R') && text[1] == ':')
        ours += text.substr(0, 1) + text.substr(3, 2) + " ";
    }
  }
  ASSERT_FALSE(ours.empty());
  const auto path = std::filesystem::temp_directory_path() / "olm_vcd_sigrok_i2c.vcd";
  ASSERT_EQ(WriteVcdFile(doc, path.string()), "");
  // sigrok-cli reads the VCD, maps the I2C decoder's scl and sda inputs to the SCL and SDA
  // signals, and prints only the data-write and data-read annotations.
  std::istringstream lines(RunCommand("sigrok-cli -I vcd -i '" + path.string() +
                                      "' -P i2c:scl=SCL:sda=SDA -A i2c=data-write:data-read 2>&1"));
  std::filesystem::remove(path);
  std::string theirs, line;
  while (std::getline(lines, line)) {
    // The two characters after each prefix are taken, so both strings have the same form: a
    // letter, two characters and a space per byte.
    if (const size_t at = line.find("Data write: "); at != std::string::npos) theirs += "W" + line.substr(at + 12, 2) + " ";
    if (const size_t at = line.find("Data read: "); at != std::string::npos) theirs += "R" + line.substr(at + 11, 2) + " ";
  }
  EXPECT_EQ(theirs, ours);
}

}  // namespace
