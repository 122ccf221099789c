/*
 * Runs the command-line tool as a child process through the shell and checks its exit status and
 * output text, then loads the documents it writes with LoadOLMFile to compare them with the
 * in-process model. Every test starts in a fresh directory in which the tool's samples command has
 * first written its sample documents under help. The cache environment variable points into that
 * directory, so run marks written by a convert land there and go with it. The commands covered are
 * samples, decode, export, info, bus, protocols, capture and convert.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ZipArchive.h"
#include "app/Document.h"
#include "file/DocumentFile.h"
#include "file/RunMarksCache.h"

namespace {

namespace fs = std::filesystem;

// Status is the exit code from WEXITSTATUS; Out is standard output followed by standard error, so
// a message can be found in either stream, though the two are not interleaved in the order they
// were written.
struct TRun {
  int Status;
  std::string Out;
};

// Runs the tool with Args; standard error goes to a file next to the output.
TRun Olm(const std::string& Args, const fs::path& Dir) {
  // Both files are overwritten by each call, so a TRun only ever holds the output of its own
  // command.
  const fs::path out = Dir / "stdout.txt", err = Dir / "stderr.txt";
  // Paths are joined into the command unquoted. An empty Args leaves just the tool and the
  // redirections, which is how the usage case is run.
  const std::string cmd = std::string(OLM_TOOL) + " " + Args + " >" + out.string() + " 2>" + err.string();
  // std::system returns a wait status, not the exit code; WEXITSTATUS takes the code out of it.
  const int raw = std::system(cmd.c_str());
  auto read = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  return {WEXITSTATUS(raw), read(out) + read(err)};
}

class OlmTool : public ::testing::Test {
protected:
  void SetUp() override {
    // The random seed is the same for every test in one run, so all tests reuse one directory
    // name; removing it first clears what an earlier test or run left.
    Dir = fs::temp_directory_path() / ("olm-tool-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    // The tool keeps run-end marks in the user's cache: here, a folder of the test's own.
    setenv("XDG_CACHE_HOME", (Dir / "cache").c_str(), 1);
    // A fatal failure here skips the test body, so no test runs without the sample documents in
    // Dir/help.
    ASSERT_EQ(Olm("samples " + (Dir / "help").string(), Dir).Status, 0);
  }
  void TearDown() override {
    // Clears the run-marks folder that a test may set in this process, so later loads do not look
    // in a folder under the directory about to be removed.
    SetRunMarksFolder("");
    fs::remove_all(Dir);
  }
  fs::path Dir;
};

// For each sample: its last trace must be a decoded bus with content, the first line of decode
// must name page, bus and decoder, and export must equal the in-process state list text.
TEST_F(OlmTool, SamplesOpenAndDecode) {
  for (const char* name : {"i2c_sample.olm", "spi_sample.olm", "mw_93c46_x16_sample.olm", "async_serial_sample.olm",
                           "parallel_bus_sample.olm"}) {
    const fs::path file = Dir / "help" / name;
    TDocumentCollection docs;
    ASSERT_EQ(LoadOLMFile(file.string(), docs), "") << name;
    TDocument& doc = *docs.Pages[0];
    // The bus is taken to be the last trace of the first page.
    TWaveForm* bus = doc.Traces[doc.Traces.Count() - 1];
    ASSERT_TRUE(bus->IsBus()) << name;
    ASSERT_TRUE(bus->Decoder) << name;
    EXPECT_GT(bus->Data->RunCount(), 3) << name;
    EXPECT_GE(doc.Cursors.Count(), 2) << name;
    EXPECT_EQ(doc.Comments.Count(), 1) << name;
    EXPECT_GE(doc.Measurements.Count(), 1) << name;
    EXPECT_GT(doc.StateList.Columns.size(), 2u) << name;

    const TRun decode = Olm("decode " + file.string(), Dir);
    EXPECT_EQ(decode.Status, 0) << name;
    // rfind with position 0 can only match at the start, so comparing with 0 is a starts-with
    // test.
    EXPECT_EQ(decode.Out.rfind("# page 1 bus " + bus->Data->Name + " decoder " + bus->Decoder->Name + "\n", 0), 0u)
        << decode.Out.substr(0, 200);

    // Export is the state list's text, byte for byte.
    const TRun exported = Olm("export " + file.string() + " -o " + (Dir / "out.txt").string(), Dir);
    EXPECT_EQ(exported.Status, 0);
    std::ifstream in(Dir / "out.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), doc.StateList.ExportText()) << name;
    EXPECT_EQ(text.str().rfind("Sample#\tTime\t", 0), 0u);
  }
  const TRun info = Olm("info " + (Dir / "help" / "i2c_sample.olm").string(), Dir);
  EXPECT_EQ(info.Status, 0);
  // info prints one tab-separated row per trace; the row for trace 2, the I2C bus, must be there,
  // and so must the decoder's name.
  EXPECT_NE(info.Out.find("2\tI2C\tbus\t16\t"), std::string::npos) << info.Out;
  EXPECT_NE(info.Out.find("i2cx_i2c"), std::string::npos);
}

TEST_F(OlmTool, ErrorsAndUsage) {
  // Bytes that are not an OLM document, for the refusal with exit status 1.
  std::ofstream(Dir / "bad.olm", std::ios::binary) << "xyzxyzxyz";
  // Exit 1 is for input, output or devices that fail, 2 for usage errors, 0 for help. Expected
  // messages from libsigrok depend on whether the tool was built with it.
  struct {
    std::string Args;
    int Status;
    std::string Says;
  } cases[] = {
      {"info " + (Dir / "bad.olm").string(), 1, "Invalid OLM File"},
      {"info " + (Dir / "missing.olm").string(), 1, "Cannot open file"},
      {"", 2, "Usage: olm"},
      {"frobnicate", 2, "unknown command"},
      {"info", 2, "missing file name"},
      {"decode x.olm --page 0", 2, "invalid page number"},
      {"decode " + (Dir / "help" / "i2c_sample.olm").string() + " --bus Nope", 2, "no bus named"},
      {"export " + (Dir / "help" / "i2c_sample.olm").string() + " --page 2", 2, "no page 2"},
      {"--help", 0, "samples DIR"},
      {"decode --help", 0, "Idle runs are included"},
      {"capture", 2, "missing -o FILE"},
      {"capture --mode C8 -o x.olm", 2, "unknown mode 'C8'"},
      {"capture --mode B8 --samples 16000001 -o x.olm", 2, "Max buffer size for MODE B x 8 is 16000000"},
      {"capture --clock 7MHz -o x.olm", 2, "offers no clock of 7000000 Hz"},
      {"capture --channels 3-17 -o x.olm", 2, "invalid channel list"},
      {"capture --device demo --mode A8 -o x.olm", 2, "olm-sim device only"},
      {"capture --device nosuchdriver -o x.olm", 1,
       OLM_WITH_SIGROK ? "Unknown device driver 'nosuchdriver'" : "built without libsigrok"},
      {"capture --device fx2lafw:conn=99.99 -o x.olm", 1,
       OLM_WITH_SIGROK ? "No 'fx2lafw' device found" : "built without libsigrok"},
      {"capture --stream -o x.vcd", 2, "--stream records to a document (.olm) only, not to 'x.vcd'"},
      {"capture --stream --samples 12k -o x.olm", 2, "invalid sample count '12k'"},
      {"capture --stream -o " + (Dir / "gone" / "x.olm").string(), 1,
       "olm: Cannot create the file \"" + (Dir / "gone" / "x.olm.ch00.part").string() +
           "\" for the capture: No such file or directory\n"},
  };
  // Each message is looked up as a substring anywhere in the combined output.
  for (const auto& c : cases) {
    const TRun r = Olm(c.Args, Dir);
    EXPECT_EQ(r.Status, c.Status) << c.Args;
    EXPECT_NE(r.Out.find(c.Says), std::string::npos) << c.Args << ": " << r.Out;
  }
}

// A capture from each kind of device becomes a document of its channels.
// A bus set up from the command line: added, changed with the values and
// lines not given kept, refused with the message of what it cannot take.
TEST_F(OlmTool, BusFromPlainSettings) {
  // The first call adds a bus named Slow on line RxD at 4800 baud and writes it to a new file; the
  // second, without -o, writes back to that file and sets only parity, so the checks below show
  // that the name, decoder and line from the first call stayed.
  const std::string sample = (Dir / "help" / "async_serial_sample.olm").string();
  const std::string out = (Dir / "bus.olm").string();
  EXPECT_EQ(Olm("bus " + sample + " --protocol aser_1 --name Slow --line RxD=RxD --set baudrate=4800 -o " + out, Dir)
                .Status,
            0);
  EXPECT_EQ(Olm("bus " + out + " --protocol aser_1 --name Slow --set parity=Even", Dir).Status, 0);
  TDocumentCollection docs;
  ASSERT_EQ(LoadOLMFile(out, docs), "");
  TWaveFormList& traces = docs.Pages[0]->Traces;
  ASSERT_EQ(traces.Count(), 3);
  TWaveForm* bus = traces[2];
  ASSERT_NE(bus->Decoder, nullptr);
  EXPECT_EQ(bus->Data->Name, "Slow");
  EXPECT_EQ(bus->Decoder->Name, "aser_1");
  // The bus's only source is the first trace, the one --line RxD=RxD named.
  EXPECT_EQ(bus->Data->Sources, std::vector<TWaveForm*>{traces[0]});
  // The protocols listing gives each option as an indented, tab-separated row; this is the row of
  // the parity option.
  const TRun listed = Olm("protocols", Dir);
  EXPECT_EQ(listed.Status, 0);
  EXPECT_NE(listed.Out.find("  parity\tchoice\tNone\tNone|Odd|Even|Mark|Space|Ignore\tParity\n"), std::string::npos);

  // Every refused bus command exits with 2; the reload after the loop shows the file still holds
  // three traces.
  const struct {
    std::string Args;
    int Status;
    const char* Message;
  } errors[] = {
      {"--protocol aser_1 --set databits=x", 2, "olm: 'x' is not a valid integer value"},
      {"--protocol aser_1 --set speed=1", 2, "olm: aser_1 has no value 'speed'"},
      {"--protocol i2cx_i2c --line SCL=nope", 2, "olm: the page has no trace named 'nope'"},
      {"--protocol gproall", 2, "olm: unknown protocol 'gproall'"},
      {"--protocol para_1 --name RxD", 2, "olm: 'RxD' is a signal, not a bus"},
      {"--protocol para_1 --line Signals", 2, "olm: expected PARAM=SIGNAL after --line"},
  };
  for (const auto& e : errors) {
    SCOPED_TRACE(e.Args);
    const TRun r = Olm("bus " + out + " " + e.Args, Dir);
    EXPECT_EQ(r.Status, e.Status);
    EXPECT_NE(r.Out.find(e.Message), std::string::npos) << r.Out;
  }
  TDocumentCollection again;
  ASSERT_EQ(LoadOLMFile(out, again), "");
  EXPECT_EQ(again.Pages[0]->Traces.Count(), 3);  // no refusal wrote anything
}

// The default device is used where none is given. Mode A8 still gives eight traces although
// --channels names only 0 to 3. The demo device is only tried with libsigrok.
TEST_F(OlmTool, CaptureWritesADocument) {
  struct {
    std::string Args;
    int Signals;
  } cases[] = {
      {"--device olm-sim --mode B16 --clock 48MHz --samples 200000", 16},
      {"--mode A8 --samples 1000 --channels 0-3 --trigger fall", 8},
      {"--device demo --clock 1MHz --samples 100000", 8},
  };
  for (const auto& c : cases) {
    // OLM_WITH_SIGROK is a build-time flag usable in a plain if, so the case is skipped at run
    // time.
    if (!OLM_WITH_SIGROK && c.Args.find("demo") != std::string::npos) continue;  // needs libsigrok
    const fs::path file = Dir / "capture.olm";
    const TRun r = Olm("capture " + c.Args + " -o " + file.string(), Dir);
    ASSERT_EQ(r.Status, 0) << c.Args << ": " << r.Out;
    TDocumentCollection docs;
    ASSERT_EQ(LoadOLMFile(file.string(), docs), "") << c.Args;
    const TDocument& doc = *docs.Pages[0];
    ASSERT_EQ(doc.Traces.Count(), c.Signals) << c.Args;
    EXPECT_GT(doc.Traces.EndTime, 0) << c.Args;
    int changing = 0;
    // The comparison adds 1 for each trace with more than two runs; at least three such traces
    // show the capture has changing signals and not just flat lines.
    for (int i = 0; i < doc.Traces.Count(); ++i) changing += doc.Traces[i]->Data->RunCount() > 2;
    EXPECT_GE(changing, 3) << c.Args;
  }
}

// A converted document keeps the marks of its long signals in the user's
// cache, where an open finds them.
TEST_F(OlmTool, ConvertKeepsTheMarksOfLongSignals) {
  // The dump has two wires: fast changes level at every nanosecond for 3 × FromRuns steps, and
  // slow never gets a value.
  const fs::path vcd = Dir / "long.vcd", olm = Dir / "long.olm";
  {
    std::ofstream out(vcd);
    out << "$timescale 1ns $end\n$var wire 1 ! fast $end\n$var wire 1 \" slow $end\n$enddefinitions $end\n";
    // Only the wire '!' (fast) is written, alternating 0 and 1.
    for (uint64_t t = 0; t < 3 * TRunMarks::FromRuns; ++t) out << '#' << t << '\n' << (t % 2) << "!\n";
  }
  const TRun r = Olm("convert " + vcd.string() + " " + olm.string(), Dir);
  ASSERT_EQ(r.Status, 0) << r.Out;
  // The in-process loader has no marks folder until one is set; the default follows XDG_CACHE_HOME
  // from SetUp, as the next line checks.
  SetRunMarksFolder(DefaultRunMarksFolder());
  EXPECT_EQ(RunMarksFolder(), (Dir / "cache" / "olm" / "run-marks").string());
  TDocumentCollection docs;
  ASSERT_EQ(LoadOLMFile(olm.string(), docs), "");
  const TRunEnds& fast = docs.Pages[0]->Traces[0]->Data->RunEnds;
  ASSERT_GE(fast.size(), TRunMarks::FromRuns);
  ASSERT_NE(fast.Marks(), nullptr);
  // The second mark must equal the run end at index Stride.
  EXPECT_EQ(fast.Marks()->Ends[1], fast[TRunMarks::Stride]);
  // The slow wire has too few runs to get marks.
  EXPECT_EQ(docs.Pages[0]->Traces[1]->Data->RunEnds.Marks(), nullptr);
}

// Streamed, a capture may be longer than the device's buffer (16,000,000
// samples in mode B x 8); it becomes a document that info reads, and nothing
// else is left beside it.
TEST_F(OlmTool, StreamedCaptureWritesADocument) {
  // A folder of its own, so the listing at the end sees only the files of this test's two
  // captures.
  fs::create_directories(Dir / "stream");
  const fs::path file = Dir / "stream" / "long.olm";
  // 20,000,000 samples is more than the 16,000,000 that a buffered capture in mode B × 8 accepts.
  const TRun r = Olm("capture --stream --mode B8 --clock 48MHz --samples 20000000 -o " + file.string(), Dir);
  ASSERT_EQ(r.Status, 0) << r.Out;
  EXPECT_NE(r.Out.find("20000000 samples at 48000000 Hz"), std::string::npos) << r.Out;
  const TRun info = Olm("info " + file.string(), Dir);
  ASSERT_EQ(info.Status, 0) << info.Out;
  // The end time is that of the last sample: (20,000,000 − 1) / 48,000,000 Hz = 416.666645833 ms.
  EXPECT_NE(info.Out.find("page 1: long\nend time: 416.666645833ms\nsample rate: 48 MHz\n"), std::string::npos)
      << info.Out;
  // Mode B8 gives eight signals; the last one, at index 7, is named Signal8.
  EXPECT_NE(info.Out.find("7\tSignal8\tsignal\t7\t"), std::string::npos) << info.Out;

  // Without --samples it records until Ctrl+C, and keeps what arrived.
  const fs::path open = Dir / "stream" / "open.olm";
  // Only standard error is kept here, where the tool reports that it stopped early.
  const fs::path said = Dir / "interrupted.txt";
  // Ctrl+C once the capture runs, that is once its first spool file is there.
  const std::string shell = std::string(OLM_TOOL) + " capture --stream -o " + open.string() + " 2>" + said.string() +
                            " & p=$!; for i in $(seq 100); do [ -e " + open.string() +
                            ".ch00.part ] && break; sleep 0.1; done; sleep 0.5; kill -INT $p; wait $p";
  // The shell starts the capture in the background, polls up to 100 times at 0.1 s for the spool
  // file x.ch00.part, waits 0.5 s more, sends SIGINT, and wait returns the tool's exit status,
  // which must be 0.
  EXPECT_EQ(WEXITSTATUS(std::system(shell.c_str())), 0);
  std::ifstream in(said);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("(stopped early)"), std::string::npos) << text;
  TDocumentCollection docs;
  ASSERT_EQ(LoadOLMFile(open.string(), docs), "");
  EXPECT_GT(docs.Pages[0]->Traces.EndTime, 0);

  // Only the two documents may remain: the spool files of both captures are gone.
  std::vector<fs::path> left;
  for (auto& e : fs::directory_iterator(Dir / "stream")) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<fs::path>{"long.olm", "open.olm"}));
}

}  // namespace

// Converts each source out and back. Every signal trace of the source, with bus traces skipped,
// must come back in the same order with its name and run ends unchanged, and the result must have
// no other traces.
TEST_F(OlmTool, ConvertKeepsEveryRunAndDecodeWritesCsv) {
  const fs::path i2c = Dir / "help" / "i2c_sample.olm";
  // Through a dump and through a session, back to a document. (The session
  // takes the parallel sample: the I2C one needs a billion samples.)
  for (const char* via : {"via.vcd", "via.sr"}) {
    const fs::path source = std::string(via) == "via.sr" ? Dir / "help" / "parallel_bus_sample.olm" : i2c;
    const fs::path middle = Dir / via, back = Dir / (std::string(via) + ".olm");
    ASSERT_EQ(Olm("convert " + source.string() + " " + middle.string(), Dir).Status, 0) << via;
    ASSERT_EQ(Olm("convert " + middle.string() + " " + back.string(), Dir).Status, 0) << via;
    TDocumentCollection before, after;
    ASSERT_EQ(LoadOLMFile(source.string(), before), "");
    ASSERT_EQ(LoadOLMFile(back.string(), after), "");
    const TWaveFormList& a = before.Pages[0]->Traces;
    const TWaveFormList& b = after.Pages[0]->Traces;
    int signals = 0;
    // Bus traces have no counterpart after the round trip, so only the signal index into b
    // advances.
    for (int i = 0; i < a.Count(); ++i) {
      if (a[i]->IsBus()) continue;
      ASSERT_LT(signals, b.Count()) << via;
      EXPECT_EQ(b[signals]->Data->Name, a[i]->Data->Name) << via;
      EXPECT_EQ(b[signals]->Data->RunEnds, a[i]->Data->RunEnds) << via;
      ++signals;
    }
    EXPECT_EQ(signals, b.Count()) << via;
  }

  const TRun csv = Olm("decode " + i2c.string() + " --format csv", Dir);
  ASSERT_EQ(csv.Status, 0);
  // The CSV starts with this header and ends each line with CR LF; a data row begins with page 1
  // and the bus name.
  EXPECT_EQ(csv.Out.rfind("page,bus,start_ps,end_ps,code,text\r\n", 0), 0u);
  EXPECT_NE(csv.Out.find("\r\n1,I2C,"), std::string::npos);

  // Bad input: exit status 1 and a message; an unknown type is a usage error.
  std::ofstream(Dir / "broken.vcd") << "$timescale 1 furlong $end\n";
  const TRun bad = Olm("convert " + (Dir / "broken.vcd").string() + " " + (Dir / "x.olm").string(), Dir);
  EXPECT_EQ(bad.Status, 1);
  EXPECT_NE(bad.Out.find("furlong"), std::string::npos);
  std::ofstream(Dir / "notzip.sr") << "plain text";
  EXPECT_EQ(Olm("convert " + (Dir / "notzip.sr").string() + " " + (Dir / "x.olm").string(), Dir).Status, 1);
  // An output name whose extension names no known type is a usage error, status 2.
  EXPECT_EQ(Olm("convert " + i2c.string() + " " + (Dir / "x.txt").string(), Dir).Status, 2);
  // None of the three failed converts leaves the target file behind.
  EXPECT_FALSE(fs::exists(Dir / "x.olm")) << "nothing half-written";
}

// A session that states no rate is read at the one --rate gives, and the
// document tells it.
TEST_F(OlmTool, ConvertTakesTheRateOfASessionWithoutOne) {
  // A minimal session: its metadata names a capture file of one byte per sample and one probe, but
  // no samplerate.
  const fs::path session = Dir / "norate.sr", doc = Dir / "norate.olm";
  // The explicit length of 4 keeps the embedded zero bytes in the sample data.
  ASSERT_TRUE(WriteZipArchive(session.string(), {{"version", "1"},
                                                 {"metadata", "[device 1]\ncapturefile = logic-1\nunitsize = 1\nprobe1 = A\n"},
                                                 {"logic-1", std::string("\0\1\1\0", 4)}}));
  const TRun refused = Olm("convert " + session.string() + " " + doc.string(), Dir);
  // Without a rate the convert fails with status 1, names --rate FREQ as the way out and writes no
  // document.
  EXPECT_EQ(refused.Status, 1);
  EXPECT_NE(refused.Out.find("no samplerate"), std::string::npos) << refused.Out;
  EXPECT_NE(refused.Out.find("--rate FREQ"), std::string::npos) << refused.Out;
  EXPECT_FALSE(fs::exists(doc));

  const TRun bad = Olm("convert " + session.string() + " " + doc.string() + " --rate fast", Dir);
  EXPECT_EQ(bad.Status, 2);
  EXPECT_NE(bad.Out.find("invalid sample rate 'fast'"), std::string::npos) << bad.Out;

  // With --rate the convert succeeds and says it read the session at the given rate, which info
  // then reports.
  const TRun read = Olm("convert " + session.string() + " " + doc.string() + " --rate 2.4MHz", Dir);
  ASSERT_EQ(read.Status, 0) << read.Out;
  EXPECT_NE(read.Out.find("olm: no samplerate in the session: read at the given 2.4 MHz"), std::string::npos) << read.Out;
  const TRun info = Olm("info " + doc.string(), Dir);
  EXPECT_NE(info.Out.find("sample rate: 2.4 MHz\n"), std::string::npos) << info.Out;
}
