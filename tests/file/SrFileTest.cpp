// sigrok session files: reading hand-made archives, the reader's errors, the
// sample documents through a write and a read, and agreement with sigrok-cli.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <vector>

#include "app/Document.h"
#include "app/SampleDocuments.h"
#include "file/SrFile.h"
#include "ZipArchive.h"
#include "protocols/SigrokRunner.h"

namespace {

namespace fs = std::filesystem;

using TMembers = TZipMembers;

class SrFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("olm-sr-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(Dir);
  }
  void TearDown() override { fs::remove_all(Dir); }

  // A session archive of the given members, in that order; stored, not
  // compressed, when Store (so a test can patch the bytes).
  std::string MakeZip(const std::string& Name, const TMembers& Members, bool Store = false) {
    const std::string path = (Dir / Name).string();
    EXPECT_TRUE(WriteZipArchive(path, Members, Store)) << path;
    return path;
  }

  fs::path Dir;
};

std::string Metadata(const std::string& Device) {
  return "[global]\nsigrok version=0.5.2\n\n[device 1]\ncapturefile=logic-1\n" + Device;
}

std::string Bytes(std::initializer_list<int> Values) {
  std::string s;
  for (int v : Values) s.push_back(static_cast<char>(v));
  return s;
}

std::vector<int64_t> Runs(const TDocument& Doc, int Index) { return Doc.Traces[Index]->Data->RunEnds.ToVector(); }

// The level of each of Count samples of Period, taken at each sample's last instant.
std::string Levels(const TWaveFormData& Data, int64_t Period, int64_t Count) {
  std::string levels;
  int32_t run = 0;
  for (int64_t i = 0; i < Count; ++i) {
    run = Data.FindRun(run, i * Period + Period - 1);
    levels.push_back(run < Data.RunCount() && (run & 1) ? '1' : '0');
  }
  return levels;
}

// sigrok-cli's "bits" output of a session: each channel's levels, one character per sample.
std::map<std::string, std::string> SigrokBits(const std::string& Path) {
  std::map<std::string, std::string> bits;
  std::istringstream in(RunCommand("sigrok-cli -i '" + Path + "' -O bits 2>/dev/null"));
  std::string line;
  while (std::getline(in, line)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos || line.rfind("libsigrok", 0) == 0 || line.rfind("Acquisition", 0) == 0) continue;
    std::string& levels = bits[line.substr(0, colon)];
    for (char c : line.substr(colon + 1))
      if (c == '0' || c == '1') levels.push_back(c);
  }
  return bits;
}

constexpr int64_t kUs = 1'000'000;

TEST_F(SrFileTest, ReadsProbesRunsAndSkipsAnalog) {
  // Probe 3 is not listed: its bit must not make runs. Samples span two members.
  const std::string path = MakeZip(
      "a.sr", {{"version", "2"},
               {"metadata", Metadata("total probes=4\nsamplerate=1 MHz\ntotal analog=1\nprobe1=A\nprobe2=B\n"
                                     "probe4=D\nanalog5=V\nunitsize=1\n")},
               {"logic-1-1", Bytes({0b0001, 0b0011, 0b1111, 0b1010})},
               {"logic-1-2", Bytes({0b1110, 0b0000})},
               {"analog-1-5-1", std::string(24, '\x7f')}});
  TDocument doc;
  std::string warnings;
  ASSERT_EQ(ReadSrFile(path, doc, warnings), "");
  ASSERT_EQ(doc.Traces.Count(), 3);
  EXPECT_EQ(doc.Traces[0]->Data->Name, "A");
  EXPECT_EQ(doc.Traces[1]->Data->Name, "B");
  EXPECT_EQ(doc.Traces[2]->Data->Name, "D");
  // A is high from the start: the model's leading low run ends at 0.
  EXPECT_EQ(Runs(doc, 0), (std::vector<int64_t>{0, 3 * kUs - 1, 6 * kUs - 1}));
  EXPECT_EQ(Runs(doc, 1), (std::vector<int64_t>{1 * kUs - 1, 5 * kUs - 1, 6 * kUs - 1}));
  EXPECT_EQ(Runs(doc, 2), (std::vector<int64_t>{2 * kUs - 1, 5 * kUs - 1, 6 * kUs - 1}));
  EXPECT_EQ(doc.Traces.EndTime, 6 * kUs - 1);
  EXPECT_NE(warnings.find("analog"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("V"), std::string::npos) << warnings;
}

TEST_F(SrFileTest, ReadsWideWordsAndRoundsUnevenPeriods) {
  // 3 Hz has no whole period in ps: sample starts are rounded down, without drift.
  const std::string path =
      MakeZip("b.sr", {{"version", "2\n"},
                       {"metadata", Metadata("total probes=16\nsamplerate=3 Hz\nprobe12=Hi\nunitsize=2\n")},
                       {"logic-1-1", Bytes({0x00, 0x08, 0x00, 0x00, 0xff, 0xf8})}});
  TDocument doc;
  std::string warnings;
  ASSERT_EQ(ReadSrFile(path, doc, warnings), "");
  ASSERT_EQ(doc.Traces.Count(), 1);
  EXPECT_EQ(Runs(doc, 0), (std::vector<int64_t>{0, 333'333'333'333 - 1, 666'666'666'666 - 1, 1'000'000'000'000 - 1}));
  EXPECT_NE(warnings.find("rounded"), std::string::npos) << warnings;
}

TEST(SampleRate, TextAndParseAgree) {
  const std::pair<uint64_t, const char*> rates[] = {
      {17, "17 Hz"},           {1'500, "1.5 kHz"},        {2'400'000, "2.4 MHz"},          {24'000'000, "24 MHz"},
      {300'000'000, "300 MHz"}, {1'234'567, "1.234567 MHz"}, {1'000'000'000'000, "1000 GHz"}, {1'000'000'001, "1.000000001 GHz"},
  };
  for (const auto& [hz, text] : rates) {
    EXPECT_EQ(SampleRateText(hz), text);
    uint64_t parsed = 0;
    EXPECT_TRUE(ParseSampleRate(text, parsed)) << text;
    EXPECT_EQ(parsed, hz) << text;
  }
  uint64_t hz = 0;
  EXPECT_TRUE(ParseSampleRate(" 24MHz ", hz));
  EXPECT_EQ(hz, 24'000'000u);
  for (const char* bad : {"", "fast", "0", "0 Hz", "1.5 Hz", "2 THz", "2000 GHz", "-5 MHz", "5 MHz!"})
    EXPECT_FALSE(ParseSampleRate(bad, hz)) << bad;
}

TEST_F(SrFileTest, ReadErrors) {
  const std::string good = "total probes=2\nsamplerate=1 kHz\nprobe1=A\nprobe2=B\nunitsize=1\n";
  struct TCase {
    const char* What;
    TMembers Members;
    std::string Error;
  };
  const std::vector<TCase> cases = {
      {"no version", {{"metadata", Metadata(good)}}, "version: missing"},
      {"version 3", {{"version", "3"}, {"metadata", Metadata(good)}}, "version: unsupported version \"3\""},
      {"no metadata", {{"version", "2"}}, "metadata: missing"},
      {"no device", {{"version", "2"}, {"metadata", "[global]\nsigrok version=0.5.2\n"}}, "metadata: no [device 1] section"},
      {"no rate",
       {{"version", "2"}, {"metadata", Metadata("probe1=A\nunitsize=1\n")}},
       "metadata: no samplerate: the session does not say how fast it was sampled; give the rate to read it"},
      {"bad rate", {{"version", "2"}, {"metadata", Metadata("samplerate=fast\nprobe1=A\nunitsize=1\n")}},
       "metadata: bad samplerate \"fast\""},
      {"zero rate", {{"version", "2"}, {"metadata", Metadata("samplerate=0 Hz\nprobe1=A\nunitsize=1\n")}},
       "metadata: bad samplerate \"0 Hz\""},
      {"rate above 1 THz", {{"version", "2"}, {"metadata", Metadata("samplerate=2000 GHz\nprobe1=A\nunitsize=1\n")}},
       "metadata: bad samplerate \"2000 GHz\""},
      {"no unitsize", {{"version", "2"}, {"metadata", Metadata("samplerate=1 Hz\nprobe1=A\n")}}, "metadata: no unitsize"},
      {"unitsize 0", {{"version", "2"}, {"metadata", Metadata("samplerate=1 Hz\nprobe1=A\nunitsize=0\n")}},
       "metadata: unitsize \"0\" not in 1..8"},
      {"unitsize 9", {{"version", "2"}, {"metadata", Metadata("samplerate=1 Hz\nprobe1=A\nunitsize=9\n")}},
       "metadata: unitsize \"9\" not in 1..8"},
      {"absurd probes",
       {{"version", "2"}, {"metadata", Metadata("total probes=4000000000\nsamplerate=1 Hz\nprobe1=A\nunitsize=1\n")}},
       "metadata: total probes \"4000000000\" not in 0..64"},
      {"only probes past the word",
       {{"version", "2"}, {"metadata", Metadata("samplerate=1 Hz\nprobe9=A\nunitsize=1\n")}, {"logic-1-1", "\1"}},
       "metadata: every probe lies beyond unitsize 1"},
      {"probe 0", {{"version", "2"}, {"metadata", Metadata("samplerate=1 Hz\nprobe0=A\nunitsize=1\n")}},
       "metadata: probe0 is no probe number"},
      {"analog only",
       {{"version", "2"}, {"metadata", Metadata("samplerate=1 Hz\ntotal analog=2\nanalog1=V1\nanalog2=I\n")}},
       "The session has no logic channels: its 2 analog channels (V1, I) cannot be shown as logic traces"},
      {"odd member",
       {{"version", "2"},
        {"metadata", Metadata("samplerate=1 Hz\nprobe1=A\nunitsize=2\n")},
        {"logic-1-1", Bytes({1, 0, 1, 0})},
        {"logic-1-2", Bytes({1, 0, 1})}},
       "logic-1-2: size not a multiple of unitsize 2"},
      {"no probes", {{"version", "2"}, {"metadata", Metadata("samplerate=1 Hz\nunitsize=1\n")}, {"logic-1-1", "\1"}},
       "metadata: no logic probes"},
  };
  for (const TCase& c : cases) {
    TDocument doc;
    std::string warnings;
    EXPECT_EQ(ReadSrFile(MakeZip("e.sr", c.Members), doc, warnings), c.Error) << c.What;
  }
}

TEST_F(SrFileTest, ReadRejectsDamagedAndOversizedArchives) {
  const std::string metadata = Metadata("samplerate=1 MHz\nprobe1=A\nunitsize=1\n");
  TDocument doc;
  std::string warnings;

  // Not a zip at all.
  const std::string text = (Dir / "text.sr").string();
  std::ofstream(text) << "hello";
  EXPECT_NE(ReadSrFile(text, doc, warnings).find("Cannot open"), std::string::npos);

  // A sample byte changed after the CRC was taken.
  const std::string samples(1000, '\x01');
  std::string path = MakeZip("crc.sr", {{"version", "2"}, {"metadata", metadata}, {"logic-1-1", samples}}, true);
  {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), {});
    const size_t at = bytes.find(samples);
    ASSERT_NE(at, std::string::npos);
    f.seekp(static_cast<std::streamoff>(at + 500));
    f.put('\x02');
  }
  TDocument crcDoc;
  EXPECT_EQ(ReadSrFile(path, crcDoc, warnings).rfind("logic-1-1: damaged", 0), 0u);

  // A member whose headers claim more bytes than the archive holds.
  path = MakeZip("claim.sr", {{"version", "2"}, {"metadata", metadata}, {"logic-1-1", samples}}, true);
  {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), {});
    // The uncompressed and compressed sizes, in the local header (offset 18)
    // and the central one (offset 20), become 1 GiB.
    for (const auto& [signature, offset] : {std::pair{std::string("PK\3\4"), 18}, {std::string("PK\1\2"), 20}}) {
      size_t at = 0;
      while ((at = bytes.find(signature, at)) != std::string::npos) {
        const size_t nameAt = at + (signature[2] == 3 ? 30 : 46);
        if (bytes.compare(nameAt, 9, "logic-1-1") == 0) {
          f.seekp(static_cast<std::streamoff>(at + offset));
          f.write("\0\0\0\x40\0\0\0\x40", 8);
        }
        ++at;
      }
    }
  }
  TDocument claimDoc;
  const std::string claimError = ReadSrFile(path, claimDoc, warnings);
  EXPECT_FALSE(claimError.empty());
  EXPECT_TRUE(claimError.rfind("logic-1-1:", 0) == 0 || claimError.rfind("Cannot open", 0) == 0) << claimError;

  // Limits are checked against the stated sizes before reading, and on the runs made.
  path = MakeZip("big.sr", {{"version", "2"}, {"metadata", metadata}, {"logic-1-1", samples}, {"logic-1-2", samples}});
  TDocument bigDoc;
  EXPECT_EQ(ReadSrFile(path, bigDoc, warnings, 0, TSrLimits{1500, 1 << 20}),
            "logic-1-2: the samples pass the limit of 1500 bytes");
  std::string toggling;
  for (int i = 0; i < 100; ++i) toggling.push_back(static_cast<char>(i & 1));
  path = MakeZip("runs.sr", {{"version", "2"}, {"metadata", metadata}, {"logic-1-1", toggling}});
  TDocument runsDoc;
  EXPECT_EQ(ReadSrFile(path, runsDoc, warnings, 0, TSrLimits{1 << 20, 10}), "logic-1-1: more than 10 level changes");
}

// Many members are read side by side: their samples make the runs one member
// of them all makes, and of several damaged members the first in order is
// told, whichever thread met its damage first.
TEST_F(SrFileTest, MembersReadSideBySideJoinInOrder) {
  const std::string metadata = Metadata("samplerate=1 MHz\nprobe1=A\nprobe2=B\nprobe3=C\nunitsize=1\n");
  std::string all;
  TMembers split = {{"version", "2"}, {"metadata", metadata}};
  for (int m = 1; m <= 12; ++m) {
    std::string samples;
    // Members 1 and 6 are empty: the change into the next one is made all the same.
    const int count = m == 1 || m == 6 ? 0 : 300 + 150 * (m % 3);
    for (int i = 0; i < count; ++i) samples.push_back(static_cast<char>((i / m + (i * m) / 7) & 7));
    all += samples;
    split.push_back({"logic-1-" + std::to_string(m), samples});
  }
  TDocument whole;
  std::string warnings;
  ASSERT_EQ(ReadSrFile(MakeZip("whole.sr", {{"version", "2"}, {"metadata", metadata}, {"logic-1-1", all}}), whole,
                       warnings),
            "");
  TDocument doc;
  ASSERT_EQ(ReadSrFile(MakeZip("split.sr", split), doc, warnings), "");
  ASSERT_EQ(doc.Traces.Count(), 3);
  for (int t = 0; t < 3; ++t) EXPECT_EQ(Runs(doc, t), Runs(whole, t)) << t;
  EXPECT_EQ(doc.Traces.EndTime, whole.Traces.EndTime);

  // Member m holds 500 samples of byte m << 3, no change of A, B or C, but
  // member 3 toggles A; a damaged member has one byte changed after its CRC.
  auto damaged = [&](std::initializer_list<int> Damaged) {
    TMembers members = {{"version", "2"}, {"metadata", metadata}};
    for (int m = 1; m <= 12; ++m) {
      std::string samples(500, static_cast<char>(m << 3));
      if (m == 3)
        for (size_t i = 0; i < samples.size(); i += 2) samples[i] |= 1;
      members.push_back({"logic-1-" + std::to_string(m), samples});
    }
    const std::string file = MakeZip("damaged.sr", members, true);
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), {});
    for (int m : Damaged) {
      const size_t at = bytes.find(members[static_cast<size_t>(m) + 1].second);
      EXPECT_NE(at, std::string::npos);
      f.seekp(static_cast<std::streamoff>(at + 250));
      f.put(static_cast<char>(m << 3 | 4));
    }
    return file;
  };
  const struct {
    std::initializer_list<int> Damaged;
    uint64_t MaxRuns;
    std::string Error;
  } cases[] = {
      {{9}, 1 << 20, "logic-1-9: damaged"},
      {{11, 5, 9}, 1 << 20, "logic-1-5: damaged"},
      {{9}, 10, "logic-1-3: more than 10 level changes"},
      {{2}, 10, "logic-1-2: damaged"},
  };
  for (const auto& c : cases) {
    TDocument damagedDoc;
    const std::string error = ReadSrFile(damaged(c.Damaged), damagedDoc, warnings, 0, TSrLimits{1 << 20, c.MaxRuns});
    EXPECT_EQ(error.substr(0, c.Error.size()), c.Error) << error;
  }
}

// Writing then reading keeps every run; a line that ends early is held at its
// last level to the common end, the one change a session file makes.
void ExpectSameRuns(const TDocument& Written, const TDocument& Read, const std::string& What) {
  std::vector<const TWaveFormData*> signals;
  for (int i = 0; i < Written.Traces.Count(); ++i)
    if (Written.Traces[i]->Data->Kind == wkSignal) signals.push_back(Written.Traces[i]->Data);
  ASSERT_EQ(static_cast<size_t>(Read.Traces.Count()), signals.size()) << What;
  int64_t end = -1;
  for (const TWaveFormData* s : signals)
    if (s->RunCount()) end = std::max(end, s->RunEnds.back());
  for (size_t i = 0; i < signals.size(); ++i) {
    std::vector<int64_t> expected = signals[i]->RunEnds.ToVector();
    if (expected.empty()) expected.push_back(end);
    else expected.back() = end;
    EXPECT_EQ(Read.Traces[static_cast<int>(i)]->Data->Name, signals[i]->Name) << What;
    EXPECT_EQ(Read.Traces[static_cast<int>(i)]->Data->RunEnds, expected) << What << " " << signals[i]->Name;
  }
}

TEST_F(SrFileTest, SampleDocumentsRoundTrip) {
  for (auto& sample : MakeSampleDocuments()) {
    const std::string path = (Dir / (sample.FileName + ".sr")).string();
    const std::string error = WriteSrFile(*sample.Document, path);
    if (error.rfind("The signals need", 0) == 0) {
      // 9600 baud is 104,167 ns a bit and its stop bits last 1.5 bits, so its
      // edges share no grid coarser than 1 ps: 10.5 ms would take 1.05e10
      // samples. Refused, and no file made.
      std::cout << sample.FileName << ": " << error << "\n";
      EXPECT_EQ(sample.FileName, "async_serial_sample.olm");
      EXPECT_FALSE(fs::exists(path));
      continue;
    }
    ASSERT_EQ(error, "") << sample.FileName;
    std::cout << sample.FileName << ": " << fs::file_size(path) << " bytes\n";
    TDocument read;
    std::string warnings;
    ASSERT_EQ(ReadSrFile(path, read, warnings), "") << sample.FileName;
    EXPECT_EQ(warnings, "") << sample.FileName;
    ExpectSameRuns(*sample.Document, read, sample.FileName);
  }
}

TEST_F(SrFileTest, WriteEdgesReadBackAndBySigrok) {
  // Nine lines (two-byte words): one high from the start, one empty, one that
  // ends early, one with a run of a single 250 ns period among longer ones.
  TDocument doc;
  for (int i = 0; i < 9; ++i) {
    TWaveForm* trace = doc.AddSignal();
    trace->Data->Name = "L" + std::to_string(i);
    if (i == 1) continue;  // empty
    if (i == 0) trace->Data->RunEnds = {0, 999'999, 2'999'999};
    else if (i == 2) trace->Data->RunEnds = {499'999};
    else if (i == 3) trace->Data->RunEnds = {1'249'999, 1'499'999, 2'999'999};
    else trace->Data->RunEnds = {static_cast<int64_t>(i) * 250'000 - 1, 2'999'999};
  }
  doc.Traces.AddBusTrace();  // buses are not written
  const std::string path = (Dir / "edges.sr").string();
  ASSERT_EQ(WriteSrFile(doc, path), "");
  TDocument read;
  std::string warnings;
  ASSERT_EQ(ReadSrFile(path, read, warnings), "");
  ExpectSameRuns(doc, read, "edges");

  // sigrok itself reads the same levels: 12 samples at 4 MHz.
  if (!HaveSigrok()) GTEST_SKIP() << "sigrok-cli missing";
  const auto bits = SigrokBits(path);
  ASSERT_EQ(bits.size(), 9u);
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(bits.at("L" + std::to_string(i)), Levels(*read.Traces[i]->Data, 250'000, 12)) << i;
}

TEST_F(SrFileTest, WriteRefusals) {
  const std::string path = (Dir / "refused.sr").string();
  TDocument busOnly;
  busOnly.Traces.AddBusTrace();
  EXPECT_EQ(WriteSrFile(busOnly, path), "No signals to write");

  // A 1 ps run at the end of 4 ms needs 4e9 one-picosecond samples.
  TDocument tiny;
  tiny.AddSignal()->Data->RunEnds = {1, 4'000'000'000};
  EXPECT_EQ(WriteSrFile(tiny, path).rfind("The signals need 4000000001 samples (one per 1 ps", 0), 0u);
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(SrFileTest, AgreesWithSigrokDemoCapture) {
  if (!HaveSigrok()) GTEST_SKIP() << "sigrok-cli missing";
  const std::string path = (Dir / "demo.sr").string();
  RunCommand("sigrok-cli -d demo --channels D0,D1,D2,D3 --samples 20000 -o '" + path + "' 2>&1");
  ASSERT_TRUE(fs::exists(path));
  TDocument doc;
  std::string warnings;
  ASSERT_EQ(ReadSrFile(path, doc, warnings), "");
  const auto bits = SigrokBits(path);
  ASSERT_EQ(doc.Traces.Count(), 4);
  for (int i = 0; i < 4; ++i) {
    const TWaveFormData& data = *doc.Traces[i]->Data;
    ASSERT_TRUE(bits.count(data.Name)) << data.Name;
    EXPECT_EQ(bits.at(data.Name).size(), 20000u);
    // 200 kHz: one sample per 5 us.
    EXPECT_EQ(Levels(data, 5 * kUs, 20000), bits.at(data.Name)) << data.Name;
    EXPECT_EQ(data.RunEnds.back(), 20000 * 5 * kUs - 1);
  }
}

}  // namespace
