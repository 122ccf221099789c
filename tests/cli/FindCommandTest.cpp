// `olm find`: each kind of query over a small dump and a sample document,
// the exit statuses and the usage errors.

#include <gtest/gtest.h>

#include "ShellRun.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Lowercases byte by byte; the cast to unsigned char keeps std::tolower defined for bytes above
// 0x7F. BusItemsAsDecodeListsThem uses it to check that --value matches whatever the case of the
// text.
std::string Lower(std::string S) {
  for (char& c : S) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return S;
}

// A low 0..9 ns, high 10..19, low 20..29, high 30..39, low at 40;
// B low 0..14 ns, high 15..34, low 35..40.
constexpr const char* kDump =
    "$timescale 1ns $end\n"
    "$var wire 1 ! A $end\n"
    "$var wire 1 \" B $end\n"
    "$enddefinitions $end\n"
    "#0\n0!\n0\"\n#10\n1!\n#15\n1\"\n#20\n0!\n#30\n1!\n#35\n0\"\n#40\n0!\n";

// Each test gets a fresh scratch directory holding ab.vcd. Every find case runs against that dump
// or a sample document written into the same directory.
class FindCommand : public ::testing::Test {
protected:
  void SetUp() override {
    // The directory name comes from gtest's random seed, so every test in one run uses the same
    // path. TearDown deletes it before the next SetUp creates it again.
    Dir = fs::temp_directory_path() / ("olm-find-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::create_directories(Dir);
    std::ofstream(Dir / "ab.vcd") << kDump;
  }
  void TearDown() override { fs::remove_all(Dir); }

  // The arguments are pasted into one command string after the OLM_TOOL binary. Callers therefore
  // single-quote values with shell characters, such as regexes.
  TOut Olm(const std::string& Args) { return Shell(std::string(OLM_TOOL) + " " + Args, Dir); }
  TOut Find(const std::string& Args) { return Olm("find " + Args); }
  std::string Dump() const { return (Dir / "ab.vcd").string(); }

  fs::path Dir;
};

// Each expected output line is a start and an end in picoseconds, because the dump's timescale is
// 1 ns. For example, #10 becomes 10000. An edge has equal start and end. A pattern span ends 1 ps
// before the change that breaks it, so A=1,B=1 holding from 15 ns to 20 ns prints 15000 and 19999.
TEST_F(FindCommand, SignalQueries) {
  // Each case holds the arguments that follow the dump path and the exact stdout expected. Every
  // case should exit 0.
  const struct {
    const char* Args;
    const char* Out;
  } cases[] = {
      {"--edge rising --trace A", "10000\t10000\n"},
      {"--edge rising --trace A --all", "10000\t10000\n30000\t30000\n"},
      {"--edge falling --trace B --all", "35000\t35000\n"},
      {"--edge any --trace A --all --from 20ns", "30000\t30000\n40000\t40000\n"},
      {"--edge any --trace A --from 19999", "20000\t20000\n"},
      // Without --from a hit at time 0 counts; with --from 0 it starts too early.
      {"--pattern A=0,B=0", "0\t9999\n"},
      {"--pattern A=0,B=0 --from 0", "40000\t40000\n"},
      {"--pattern A=1,B=1 --all", "15000\t19999\n30000\t34999\n"},
      {"--pattern A=1,B=x --all --min 10ns", "10000\t19999\n30000\t39999\n"},
      {"--pattern A=0,B=X --all --max 0.01us", "0\t9999\n20000\t29999\n40000\t40000\n"},
      {"--pattern A=r,B=1", "30000\t30000\n"},
      {"--pattern A=f,B=1 --all", "20000\t20000\n"},
      {"--all --pattern B=R,A=1", "15000\t15000\n"},
  };
  // The arguments are streamed into each failure message, so a failing row of the table can be
  // identified.
  for (const auto& c : cases) {
    const TOut r = Find(Dump() + " " + c.Args);
    EXPECT_EQ(r.Status, 0) << c.Args << ": " << r.Err;
    EXPECT_EQ(r.Out, c.Out) << c.Args;
  }
}

// Each query is valid but matches nothing. The longest A=0,B=0 span, 0..9999, is 10 ns, which is
// under 11 ns. A and B never rise at the same time. The rise at 30 ns is not after --from 30ns. 1
// s lies far past the dump's end at 40 ns.
TEST_F(FindCommand, NotFound) {
  for (const char* args : {"--pattern A=0,B=0 --min 11ns", "--edge rising --trace A --from 30ns",
                           "--pattern A=r,B=r --all", "--edge any --trace A --from 1s"}) {
    const TOut r = Find(Dump() + " " + args);
    EXPECT_EQ(r.Status, 1) << args;
    EXPECT_EQ(r.Out, "") << args;
    // Only the first line of stderr is compared, because anything a sanitizer appends follows it.
    EXPECT_EQ(r.Err.substr(0, r.Err.find('\n') + 1), "Not found\n") << args;  // a sanitizer may add its report
  }
}

// The bus items found are those 'olm decode' lists with a matching text.
TEST_F(FindCommand, BusItemsAsDecodeListsThem) {
  // `olm samples` writes the sample documents into Dir. This test uses the asynchronous serial
  // one.
  ASSERT_EQ(Olm("samples " + Dir.string()).Status, 0);
  const std::string doc = (Dir / "async_serial_sample.olm").string();
  const TOut decoded = Olm("decode " + doc + " --bus Serial");
  ASSERT_EQ(decoded.Status, 0) << decoded.Err;
  struct TItem {
    std::string Span, Text;
  };
  std::vector<TItem> items;
  std::istringstream lines(decoded.Out);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    // Keeps the decode lines of the form start, end, eight hex digits, text. It records
    // "start\tend" in the same shape find prints, plus the text. Any other line is skipped.
    if (std::regex_match(line, m, std::regex(R"((\d+)\t(\d+)\t[0-9A-F]{8}\t(.+))"))) items.push_back({m[1].str() + "\t" + m[2].str(), m[3]});
  }
  // At least four items are needed, because items[1] to items[3] are indexed below.
  ASSERT_GT(items.size(), 3u);

  // Each query is paired with a predicate that selects, from decode's list, the items find should
  // report. The cases are an exact --value, the same value lowercased, and a --text regex searched
  // anywhere in the text.
  const struct {
    std::string Query;
    std::function<bool(const std::string&)> Wanted;
  } queries[] = {
      {"--value " + items[1].Text, [&](const std::string& T) { return T == items[1].Text; }},
      {"--value '" + Lower(items[2].Text) + "'", [&](const std::string& T) { return T == items[2].Text; }},
      {"--text '^4[C-F]'", [](const std::string& T) { return std::regex_search(T, std::regex("^4[C-F]")); }},
  };
  // The expected output is built from the decode list. It is every matching span with --all, and
  // only the first without it.
  for (const auto& q : queries) {
    std::string all, first;
    for (const TItem& i : items)
      if (q.Wanted(i.Text)) all += i.Span + "\n";
    // An empty expectation would let a find that prints nothing pass, so each query must match at
    // least one item.
    ASSERT_FALSE(all.empty()) << q.Query;
    first = all.substr(0, all.find('\n') + 1);
    TOut r = Find(doc + " --bus Serial " + q.Query + " --all");
    EXPECT_EQ(r.Status, 0) << q.Query << ": " << r.Err;
    EXPECT_EQ(r.Out, all) << q.Query;
    r = Find(doc + " --bus Serial " + q.Query);
    EXPECT_EQ(r.Out, first) << q.Query;
  }
  // --from takes the items that start after it, so from an item's start the
  // next item comes.
  const std::string start = items[2].Span.substr(0, items[2].Span.find('\t'));
  // Starting at item 2's own start excludes item 2. The regex "." matches any non-empty text, so
  // item 3 comes first.
  EXPECT_EQ(Find(doc + " --bus Serial --text . --from " + start).Out, items[3].Span + "\n");
  // rfind with position 0 tests that the --all output begins with item 3's span.
  EXPECT_EQ(Find(doc + " --bus Serial --text . --from " + start + " --all").Out.rfind(items[3].Span + "\n", 0), 0u);
  const TOut none = Find(doc + " --bus Serial --value nothing");
  EXPECT_EQ(none.Status, 1);
  EXPECT_EQ(none.Err.substr(0, none.Err.find('\n') + 1), "Not found\n");
}

// Every case must exit 2, print its specific message and also print the find usage text.
TEST_F(FindCommand, UsageErrors) {
  ASSERT_EQ(Olm("samples " + Dir.string()).Status, 0);
  const std::string doc = (Dir / "async_serial_sample.olm").string();
  const struct {
    std::string Args;
    const char* Message;
  } cases[] = {
      {"", "missing file"},
      {Dump(), "missing query"},
      {Dump() + " --edge up --trace A", "unknown edge 'up'"},
      {Dump() + " --edge rising", "missing --trace NAME"},
      {Dump() + " --edge rising --trace C", "no trace named 'C'"},
      {Dump() + " --edge rising --trace A --pattern A=1", "only one of --edge, --pattern and --bus"},
      {Dump() + " --pattern A=2", "invalid pattern term 'A=2'"},
      {Dump() + " --pattern A=1,,B=0", "invalid pattern term ''"},
      {Dump() + " --pattern A=1,Z=0", "no trace named 'Z'"},
      {Dump() + " --pattern A=1 --min 5 --max 4", "--min is longer than --max"},
      {Dump() + " --pattern A=1 --min -5ns", "invalid time '-5ns' after --min"},
      {Dump() + " --pattern A=1 --from 5 parsecs", "too many arguments"},
      {Dump() + " --pattern A=1 --from 5xs", "invalid time '5xs' after --from"},
      {Dump() + " --edge any --trace A --min 5", "--min and --max go with --pattern"},
      {Dump() + " --bus A --value 1", "'A' is a signal, not a bus"},
      {Dump() + " --edge any --trace A --page 2", "one page"},
      {doc + " --bus Serial", "missing --value V or --text REGEX"},
      {doc + " --bus Serial --value 4F --text 4", "only one of --value and --text"},
      {doc + " --bus Serial --text '(4'", "invalid regular expression '(4'"},
      {doc + " --bus Nope --text 4", "no bus named 'Nope'"},
      {doc + " --edge rising --trace Serial", "'Serial' is a bus, not a signal"},
      {doc + " --bus Serial --text 4 --frm 0", "unknown option '--frm'"},
      {Dir.string() + "/x.txt --edge rising --trace A", "unknown file type '.txt'"},
  };
  // The message is searched for rather than compared, since the usage text follows it on stderr.
  for (const auto& c : cases) {
    const TOut r = Find(c.Args);
    EXPECT_EQ(r.Status, 2) << c.Args;
    EXPECT_NE(r.Err.find(c.Message), std::string::npos) << c.Args << ": " << r.Err;
    EXPECT_NE(r.Err.find("Usage: olm find"), std::string::npos) << c.Args;
  }
  // --help is not an error: the usage goes to stdout with status 0.
  const TOut help = Find("--help");
  EXPECT_EQ(help.Status, 0);
  EXPECT_EQ(help.Out.rfind("Usage: olm find", 0), 0u);
  // The top-level help must list the find command.
  EXPECT_NE(Olm("--help").Out.find("find FILE"), std::string::npos);
}

}  // namespace
