// `olm decode -P`: the decoder library's stacks over real captures print what
// sigrok-cli prints for them, line for line; sigrok-cli is the reference.

#include <gtest/gtest.h>

#include "ShellRun.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Tests of `decode -P`, comparing olm's decoding of the library stacks with sigrok-cli and with
// olm's own documents.
class LibraryDecode : public ::testing::Test {
protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp before Dir is set. TearDown then sees an empty path and
    // removes nothing.
    if (!OLM_WITH_SIGROK) GTEST_SKIP() << "built without the decoder library";
    Dir = fs::temp_directory_path() / ("olm-srd-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::create_directories(Dir);
  }
  void TearDown() override {
    if (!Dir.empty()) fs::remove_all(Dir);
  }
  // Captures are read in place from OLM_CAPTURES_DIR. Only converted documents are written to Dir.
  static std::string Capture(const char* Name) { return std::string(OLM_CAPTURES_DIR) + "/" + Name; }
  TOut Olm(const std::string& Args) { return Shell(std::string(OLM_TOOL) + " " + Args, Dir); }
  fs::path Dir;
};

TEST_F(LibraryDecode, SameAnnotationsAsSigrokCli) {
  // std::system returns non-zero when sigrok-cli cannot be run, and the comparison is then
  // skipped.
  if (std::system("sigrok-cli --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no sigrok-cli";
  const struct {
    const char* Capture;
    const char* Stack;
    const char* Shown;  // -A, "" for none
  } cases[] = {
      {"rtc_ds1307_200khz.sr", "i2c:scl=SCL:sda=SDA", ""},
      {"lcsoft-mini-board-fx2-init.sr", "i2c:scl=SCL:sda=SDA,eeprom24xx", ""},
      {"lcsoft-mini-board-fx2-init.sr", "i2c:scl=SCL:sda=SDA,eeprom24xx", "eeprom24xx"},
      {"mx25l1605d_probe.sr", "spi:cs=CS#:miso=MISO:clk=SCLK:mosi=MOSI,spiflash:chip=macronix_mx25l1605d", "spiflash"},
      {"mcp2515dm-bm-125kbits_msg_222_5bytes.sr", "can:can_rx=CAN_RX:nominal_bitrate=125000", ""},
      {"ds28ea00.sr", "onewire_link:owr=0,onewire_network", "onewire_network"},
      {"tv_matsui_0001_button_av_hold.sr", "ir_nec:ir=IR Toy IRRX", ""},
      {"12mhz_all_255.sr", "dmx512:dmx=DMX", "dmx512=name:data"},
      {"12mhz_all_255.sr", "uart:rx=DMX:baudrate=250000", "uart=rx-data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Capture) + " " + c.Stack + " " + c.Shown);
    // An empty Shown adds no -A. Otherwise both tools get the same quoted -A.
    const std::string shown = *c.Shown ? std::string(" -A '") + c.Shown + "'" : "";
    const TOut reference =
        Shell("sigrok-cli -i '" + Capture(c.Capture) + "' -P '" + c.Stack + "'" + shown, Dir);
    ASSERT_EQ(reference.Status, 0) << reference.Err;
    const TOut ours = Olm("decode '" + Capture(c.Capture) + "' -P '" + c.Stack + "'" + shown + " --library");
    ASSERT_EQ(ours.Status, 0) << ours.Err;
    // This guards against two empty outputs comparing equal.
    EXPECT_GT(Lines(ours.Out).size(), 0u);
    EXPECT_EQ(Lines(ours.Out), Lines(reference.Out));
  }
}

// The same from a document: the session converted keeps its rate, and the
// CSV's text column holds the annotation texts in the same order.
TEST_F(LibraryDecode, DocumentAndCsv) {
  const std::string doc = (Dir / "i2c.olm").string();
  // The capture is converted into a document, so the decoding below runs from the document rather
  // than the .sr file.
  ASSERT_EQ(Olm("convert '" + Capture("rtc_ds1307_200khz.sr") + "' " + doc).Status, 0);
  const TOut text = Olm("decode " + doc + " -P i2c:scl=SCL:sda=SDA -A i2c=addr-data");
  ASSERT_EQ(text.Status, 0) << text.Err;
  // Here the lines are picked by index, 0 and 1, rather than by name. The equal texts show both
  // forms select the same lines.
  const TOut csv = Olm("decode " + doc + " -P i2c:scl=0:sda=1 -A i2c=addr-data --format csv");
  ASSERT_EQ(csv.Status, 0) << csv.Err;
  const std::vector<std::string> lines = Lines(text.Out), rows = Lines(csv.Out);
  ASSERT_GT(lines.size(), 10u);
  // The CSV has one header row plus one row per text line.
  ASSERT_EQ(rows.size(), lines.size() + 1);
  EXPECT_EQ(rows[0], "page,bus,start_ps,end_ps,code,text");
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& row = rows[i + 1];
    // Every row belongs to page 1 and the bus i2c-1.
    EXPECT_EQ(row.rfind("1,i2c-1,", 0), 0u) << row;
    size_t text = 0;
    // Moves past five commas (page, bus, start_ps, end_ps, code), so the rest of the row is the
    // text, even if it contains commas. The loop stops early if a comma is missing.
    for (int comma = 0; comma < 5 && text != std::string::npos; ++comma) text = row.find(',', text) + 1;
    EXPECT_EQ(lines[i], "i2c-1: " + row.substr(text)) << row;
  }
  // 200 kHz: every annotation starts on a 5 us sample.
  EXPECT_EQ(std::stoll(rows[1].substr(8)) % 5'000'000, 0) << rows[1];
}

// Where a built-in decoder answers for the library's, -P gives what a bus of it
// set up in a document gives, named as the library's instance.
TEST_F(LibraryDecode, BuiltInDecoderAnswers) {
  const std::string capture = Capture("12mhz_all_255.sr"), doc = (Dir / "uart.olm").string();
  ASSERT_EQ(Olm("convert " + capture + " " + doc).Status, 0);
  // Builds, in the document, a bus of the built-in protocol named uart-1 on line DMX at 250000 Bd.
  // Its CSV decode is the reference.
  ASSERT_EQ(Olm("bus " + doc + " --protocol aser_1 --name uart-1 --line RxD=DMX --set baudrate=250000").Status, 0);
  const TOut expected = Olm("decode " + doc + " --format csv");
  ASSERT_EQ(expected.Status, 0) << expected.Err;
  ASSERT_GT(Lines(expected.Out).size(), 100u);

  // With no -A, the -P uart stack must give exactly the document bus's CSV, byte for byte.
  const TOut csv = Olm("decode " + capture + " -P uart:rx=DMX:baudrate=250000 --format csv");
  EXPECT_EQ(csv.Out, expected.Out);
  const TOut text = Olm("decode " + capture + " -P uart:rx=DMX:baudrate=250000 -A uart");
  ASSERT_EQ(text.Status, 0) << text.Err;
  const std::vector<std::string> lines = Lines(text.Out), rows = Lines(expected.Out);
  ASSERT_EQ(lines.size() + 1, rows.size());
  // rfind(',') takes the last CSV field. The first text line must equal "uart-1: " plus that
  // field.
  EXPECT_EQ(lines[0], "uart-1: " + rows[1].substr(rows[1].rfind(',') + 1));
  // Forced, or with a row chosen, the library's decoder answers.
  for (const char* args : {" --library", " -A uart=rx-data"}) {
    const TOut library = Olm("decode " + capture + " -P uart:rx=DMX:baudrate=250000" + args);
    ASSERT_EQ(library.Status, 0) << library.Err;
    // The library's decoder must print something different from the built-in text above.
    EXPECT_NE(library.Out, text.Out) << args;
  }
}

// Each case gives a status and a stderr fragment. Option and stacking refusals expect 1; the other
// cases expect 2 and an "olm:" prefix.
TEST_F(LibraryDecode, Refusals) {
  const std::string capture = Capture("rtc_ds1307_200khz.sr");
  const struct {
    std::string Args;
    int Status;
    const char* Message;
  } cases[] = {
      {"-P nosuch:x=SCL", 2, "olm: unknown decoder 'nosuch'"},
      {"-P i2c:scl=SCL:sda=nope", 2, "olm: no signal named 'nope' for sda"},
      {"-P i2c:scl=SCL:sda=SDA -A uart", 2, "olm: -A names 'uart', which is not in the stack"},
      {"-P i2c:scl=SCL:sda=SDA -A i2c=nothing", 2, "olm: i2c has no annotation row or class 'nothing'"},
      {"-P i2c:scl=SCL:sda=SDA:speed=9", 1, "i2c has no option 'speed'"},
      {"-P i2c:scl", 2, "olm: expected key=value, not 'scl'"},
      // The library's dmx512 takes lines, not a UART's output.
      {"-P uart:rx=SCL,dmx512", 1, "dmx512 cannot be stacked on uart"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args);
    // Every refusal runs against the same I2C capture. Only the -P and -A arguments vary.
    const TOut r = Olm("decode " + capture + " " + c.Args);
    EXPECT_EQ(r.Status, c.Status);
    EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
  }
}

}  // namespace
