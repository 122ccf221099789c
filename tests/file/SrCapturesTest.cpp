// Real captures from the field (tests/data/captures): the levels we read
// against a small reader of the raw samples written here, the messages of what
// cannot be read, and round trips through .sr and .vcd that sigrok-cli reads
// with the same levels.

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>
#include <vector>

#include "app/Document.h"
#include "file/DocumentFile.h"
#include "file/SrFile.h"
#include "file/VcdFile.h"
#include "ZipArchive.h"
#include "protocols/SigrokRunner.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFolder = OLM_CAPTURES_DIR;
constexpr uint64_t kPsPerSecond = 1'000'000'000'000;

// What a session's members say, read without the program's reader: the rate,
// the word size, the listed probes and every sample word's bytes.
struct TRawSession {
  uint64_t Rate = 0;
  unsigned UnitSize = 0;
  std::map<unsigned, std::string> Probes;  // probe number (from 1) -> name
  std::string Samples;

  uint64_t Count() const { return Samples.size() / UnitSize; }
  bool Bit(uint64_t Sample, unsigned Probe) const {
    const unsigned bit = Probe - 1;
    return (static_cast<uint8_t>(Samples[Sample * UnitSize + bit / 8]) >> (bit % 8)) & 1;
  }
  int64_t TimeOf(uint64_t Sample) const {
    return static_cast<int64_t>(static_cast<unsigned __int128>(Sample) * kPsPerSecond / Rate);
  }
};

std::string Member(zip_t* Zip, const std::string& Name) {
  zip_stat_t st;
  if (zip_stat(Zip, Name.c_str(), 0, &st) != 0) return {};
  std::string bytes(st.size, '\0');
  zip_file_t* f = zip_fopen(Zip, Name.c_str(), 0);
  EXPECT_NE(f, nullptr) << Name;
  EXPECT_EQ(zip_fread(f, bytes.data(), bytes.size()), static_cast<zip_int64_t>(bytes.size())) << Name;
  zip_fclose(f);
  return bytes;
}

TRawSession ReadRaw(const fs::path& Path) {
  TRawSession s;
  int code = 0;
  zip_t* zip = zip_open(Path.c_str(), ZIP_RDONLY, &code);
  EXPECT_NE(zip, nullptr) << Path;
  if (!zip) return s;
  std::istringstream metadata(Member(zip, "metadata"));
  for (std::string line; std::getline(metadata, line);) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    auto trim = [](std::string t) {
      t.erase(0, t.find_first_not_of(" \t\r"));
      t.erase(t.find_last_not_of(" \t\r") + 1);
      return t;
    };
    const std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
    if (key == "unitsize") s.UnitSize = static_cast<unsigned>(std::stoul(value));
    if (key.rfind("probe", 0) == 0) s.Probes[static_cast<unsigned>(std::stoul(key.substr(5)))] = value;
    if (key == "samplerate") {
      size_t used = 0;
      const double number = std::stod(value, &used);
      const std::string unit = trim(value.substr(used));
      const double scale = unit == "GHz" ? 1e9 : unit == "MHz" ? 1e6 : unit == "kHz" ? 1e3 : 1;
      s.Rate = static_cast<uint64_t>(number * scale + 0.5);
    }
  }
  s.Samples = Member(zip, "logic-1");  // version 1: one member
  for (int n = 1;; ++n) {
    const std::string part = Member(zip, "logic-1-" + std::to_string(n));
    if (part.empty()) break;
    s.Samples += part;
  }
  zip_close(zip);
  return s;
}

// The run ends the samples of one probe make: a line high from the start has
// a leading low run ending at 0; sample i starts at i * 1e12 / rate ps, rounded down.
std::vector<int64_t> ExpectedRuns(const TRawSession& S, unsigned Probe) {
  std::vector<int64_t> ends;
  bool level = S.Bit(0, Probe);
  if (level) ends.push_back(0);
  for (uint64_t i = 1; i < S.Count(); ++i)
    if (S.Bit(i, Probe) != level) {
      level = !level;
      ends.push_back(S.TimeOf(i) - 1);
    }
  ends.push_back(S.TimeOf(S.Count()) - 1);
  return ends;
}

// sigrok-cli's "bits" output: each channel's levels in its order, one character a sample.
std::vector<std::pair<std::string, std::string>> SigrokBits(const fs::path& Path) {
  std::vector<std::pair<std::string, std::string>> channels;
  const std::string out = RunCommand("sigrok-cli -i '" + Path.string() + "' -O bits:width=0 2>/dev/null");
  for (size_t at = 0; at < out.size();) {
    size_t eol = out.find('\n', at);
    if (eol == std::string::npos) eol = out.size();
    const std::string_view line(out.data() + at, eol - at);
    at = eol + 1;
    const size_t colon = line.find(':');
    if (colon == std::string::npos || line.starts_with("libsigrok") || line.starts_with("Acquisition") ||
        line.starts_with("META"))
      continue;
    // Groups of eight separated by spaces: the levels without them.
    std::string levels(line.substr(colon + 1));
    levels.erase(std::remove(levels.begin(), levels.end(), ' '), levels.end());
    channels.emplace_back(std::string(line.substr(0, colon)), std::move(levels));
  }
  return channels;
}

// Picoseconds of a written dump's $timescale.
int64_t VcdUnit(const fs::path& Path) {
  std::ifstream in(Path);
  for (std::string word; in >> word;)
    if (word == "$timescale") {
      in >> word;
      const size_t digits = word.find_first_not_of("0123456789");
      const std::string unit = word.substr(digits);
      int64_t ps = unit == "s" ? kPsPerSecond : unit == "ms" ? 1'000'000'000 : unit == "us" ? 1'000'000 : unit == "ns" ? 1'000 : 1;
      return ps * std::stoll(word.substr(0, digits));
    }
  return 0;
}

struct TCapture {
  const char* File;
  size_t Traces;           // logic traces read
  const char* Warning;     // a part of the warnings, or ""
  bool CheckVcd;           // the dump's unit divides the sample period and sigrok-cli reads it in a few seconds
};

const TCapture kCaptures[] = {
    {"rtc_ds1307_200khz.sr", 2, "", true},
    {"lcsoft-mini-board-fx2-init.sr", 8, "", false},
    {"mx25l1605d_probe.sr", 6, "", false},
    {"mcp2515dm-bm-125kbits_msg_222_5bytes.sr", 7, "", false},
    {"ds28ea00.sr", 8, "", true},
    {"tv_matsui_0001_button_av_hold.sr", 8, "", false},
    {"12mhz_all_255.sr", 2, "samplerate 12 MHz is no whole number of picoseconds", false},
    {"cbm_1571_read_status.sr", 8, "skipped 8 probes beyond the 8 bits of unitsize 1 (8, 9, 10, 11, 12, 13, 14, 15)", true},
    {"mystery_message.sr", 7, "samplerate 17 Hz is no whole number of picoseconds", false},
};

class SrCapturesTest : public ::testing::Test {
protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("olm-captures-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(Dir);
  }
  void TearDown() override { fs::remove_all(Dir); }
  fs::path Dir;
};

TEST_F(SrCapturesTest, LevelsAreTheRawSamples) {
  for (const TCapture& c : kCaptures) {
    SCOPED_TRACE(c.File);
    const TRawSession raw = ReadRaw(kFolder / c.File);
    TDocument doc;
    std::string warnings;
    ASSERT_EQ(ReadSrFile((kFolder / c.File).string(), doc, warnings), "");
    EXPECT_NE(warnings.find(c.Warning), std::string::npos) << warnings;
    if (!*c.Warning) {
      EXPECT_EQ(warnings, "");
    }
    EXPECT_EQ(doc.Traces.SampleRate, raw.Rate);
    ASSERT_EQ(static_cast<size_t>(doc.Traces.Count()), c.Traces);
    int index = 0;
    for (const auto& [probe, name] : raw.Probes) {
      if (probe > raw.UnitSize * 8) continue;  // no bit of its own
      const TWaveFormData& data = *doc.Traces[index++]->Data;
      EXPECT_EQ(data.Name, name);
      EXPECT_EQ(data.RunEnds.ToVector(), ExpectedRuns(raw, probe)) << name;
    }
  }
}

TEST_F(SrCapturesTest, WhatCannotBeReadIsSaid) {
  TDocument doc;
  std::string warnings;
  EXPECT_EQ(ReadSrFile((kFolder / "read-pio-registers.sr").string(), doc, warnings),
            "The session has no logic channels: its 1 analog channel (CH1) cannot be shown as logic traces");
  EXPECT_EQ(doc.Traces.Count(), 0);
}

// Written back as a session and as a dump, every capture reads in sigrok-cli
// with the levels of the original.
TEST_F(SrCapturesTest, RoundTripsReadBySigrok) {
  if (!HaveSigrok()) GTEST_SKIP() << "sigrok-cli missing";
  for (const TCapture& c : kCaptures) {
    SCOPED_TRACE(c.File);
    TDocument doc;
    std::string warnings;
    ASSERT_EQ(ReadSrFile((kFolder / c.File).string(), doc, warnings), "");
    const auto original = SigrokBits(kFolder / c.File);
    ASSERT_GE(original.size(), c.Traces);

    // Through our own document format first: the rate goes with it.
    const fs::path olm = Dir / "capture.olm";
    std::string error;
    ASSERT_TRUE(SaveDocumentToFile(doc, olm.string(), error)) << error;
    TDocumentCollection pages;
    ASSERT_EQ(LoadOLMFile(olm.string(), pages), "");
    ASSERT_EQ(pages.Pages.size(), 1u);
    EXPECT_EQ(pages.Pages[0]->Traces.SampleRate, doc.Traces.SampleRate);

    const fs::path session = Dir / "capture.sr";
    ASSERT_EQ(WriteSrFile(*pages.Pages[0], session.string()), "");
    const auto written = SigrokBits(session);
    ASSERT_EQ(written.size(), c.Traces);
    for (size_t k = 0; k < c.Traces; ++k) {
      EXPECT_EQ(written[k].first, original[k].first);
      EXPECT_TRUE(written[k].second == original[k].second) << original[k].first;
    }

    if (!c.CheckVcd) continue;
    const fs::path dump = Dir / "capture.vcd";
    ASSERT_EQ(WriteVcdFile(doc, dump.string()), "");
    const int64_t unit = VcdUnit(dump);
    const int64_t period = static_cast<int64_t>(kPsPerSecond / doc.Traces.SampleRate);
    ASSERT_GT(unit, 0);
    ASSERT_EQ(period % unit, 0) << "a dump of " << unit << " ps for samples of " << period << " ps";
    const size_t step = static_cast<size_t>(period / unit);
    const auto dumped = SigrokBits(dump);
    ASSERT_EQ(dumped.size(), c.Traces);
    for (size_t k = 0; k < c.Traces; ++k) {
      const std::string& want = original[k].second;
      const std::string& got = dumped[k].second;
      ASSERT_EQ(got.size(), want.size() * step) << original[k].first;
      size_t wrong = 0;
      for (size_t i = 0; i < want.size(); ++i) wrong += got[i * step] != want[i];
      EXPECT_EQ(wrong, 0u) << original[k].first;
    }
  }
}

// A session that states no rate is read at the one the user gives; the
// document keeps it, and the session written back states it.
TEST_F(SrCapturesTest, RateGivenForASessionWithoutOne) {
  const fs::path path = Dir / "norate.sr";
  ASSERT_TRUE(WriteZipArchive(path.string(), {{"version", "1"},
                                              {"metadata", "[device 1]\ncapturefile = logic-1\nunitsize = 1\nprobe1 = A\n"},
                                              {"logic-1", std::string("\0\1\1\0\0\0", 6)}}));

  TDocument refused;
  std::string warnings;
  EXPECT_EQ(ReadSrFile(path.string(), refused, warnings).rfind("metadata: no samplerate", 0), 0u);
  EXPECT_EQ(refused.Traces.Count(), 0);

  TDocument doc;
  ASSERT_EQ(ReadSrFile(path.string(), doc, warnings, 3'000'000), "");
  EXPECT_NE(warnings.find("read at the given 3 MHz"), std::string::npos) << warnings;
  EXPECT_EQ(doc.Traces.SampleRate, 3'000'000u);
  // 3 MHz: samples 333,333.3 ps apart, rounded down.
  EXPECT_EQ(doc.Traces[0]->Data->RunEnds.ToVector(), (std::vector<int64_t>{333'332, 999'999, 1'999'999}));
  const fs::path back = Dir / "back.sr";
  ASSERT_EQ(WriteSrFile(doc, back.string()), "");
  TDocument read;
  ASSERT_EQ(ReadSrFile(back.string(), read, warnings), "");
  EXPECT_EQ(read.Traces.SampleRate, 3'000'000u);
  EXPECT_EQ(read.Traces[0]->Data->RunEnds, doc.Traces[0]->Data->RunEnds);
}

// A capture's rate goes with its document: at 24 MHz, which has no whole
// period in ps, the session is written at that rate with the capture's samples.
TEST_F(SrCapturesTest, CaptureWrittenAtItsRate) {
  std::vector<uint8_t> samples(3000);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>((i / 3) ^ (i / 7));
  TDocument doc;
  ASSERT_EQ(doc.HandOverCapture(samples.data(), samples.size(), 24.0, 2), "");  // one byte per sample
  EXPECT_EQ(doc.Traces.SampleRate, 24'000'000u);
  const fs::path path = Dir / "capture.sr";
  ASSERT_EQ(WriteSrFile(doc, path.string()), "");
  TDocument read;
  std::string warnings;
  ASSERT_EQ(ReadSrFile(path.string(), read, warnings), "");
  EXPECT_EQ(read.Traces.SampleRate, 24'000'000u);
  ASSERT_EQ(read.Traces.Count(), doc.Traces.Count());
  for (int t = 0; t < doc.Traces.Count(); ++t) {
    const std::vector<int64_t> want = doc.Traces[t]->Data->RunEnds.ToVector(), got = read.Traces[t]->Data->RunEnds.ToVector();
    ASSERT_EQ(got.size(), want.size()) << t;
    // A capture's run ends at the start of the sample that changes, rounded to
    // the nearest ps; a session's a picosecond before it, rounded down.
    for (size_t k = 0; k < want.size(); ++k) EXPECT_LE(std::abs(got[k] + 1 - want[k]), 1) << t << " run " << k;
  }
  // sigrok-cli reads each record's levels; the capture shows all but the last.
  if (!HaveSigrok()) GTEST_SKIP() << "sigrok-cli missing";
  const auto bits = SigrokBits(path);
  ASSERT_EQ(bits.size(), 8u);
  for (int c = 0; c < 8; ++c) {
    std::string want;
    for (size_t i = 0; i + 1 < samples.size(); ++i) want.push_back((samples[i] >> c) & 1 ? '1' : '0');
    EXPECT_TRUE(bits[static_cast<size_t>(c)].second == want) << c;
  }
}

}  // namespace
