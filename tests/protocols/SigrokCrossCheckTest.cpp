// Cross-check of the I2C and SPI decoders against sigrok-cli, an independent
// decoder: random transactions are written as VCD for it and as stores for us,
// and both must find the same bytes, acknowledges and start/stop conditions.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "SigrokRunner.h"

#include "I2CWave.h"
#include "SPIWave.h"

namespace {

using TTokens = std::vector<std::string>;

// A VCD file in the temporary folder, removed again.
class TTempVcd {
public:
  // The process id in the name keeps parallel test runs from writing to the same file.
  TTempVcd(const std::string& Tag, const std::string& Text)
      : Path(std::filesystem::temp_directory_path() /
             ("olm_" + Tag + "_" + std::to_string(getpid()) + ".vcd")) {
    // The temporary stream is flushed and closed at the end of this statement, before sigrok-cli
    // opens the file.
    std::ofstream(Path) << Text;
  }
  ~TTempVcd() { std::filesystem::remove(Path); }
  std::filesystem::path Path;
};

// Keeps only the low byte, as two uppercase hex digits: 0x1A5 gives "A5".
std::string Hex2(unsigned V) {
  char b[8];
  std::snprintf(b, sizeof b, "%02X", V & 0xFF);
  return b;
}

// Our item texts in hexadecimal as tokens; idle items are left out.
TTokens OurTokens(const TWaveForm* Bus) {
  TTokens out;
  for (const std::string& t : ItemTexts(Bus)) {
    if (t.empty()) continue;
    if (t.size() > 3 && t.back() == 'h') {
      // "C: A0h" -> "C:A0", "RW 03h/C4h" -> "03/C4", "9Fh" -> "9F", "Err ..." -> "E"
      if (t.rfind("Err", 0) == 0) {
        out.push_back("E");
      } else if (t.rfind("RW ", 0) == 0) {
        // "RW 03h/C4h": the characters at offsets 3-4 and 7-8 give "03/C4".
        out.push_back(t.substr(3, 2) + "/" + t.substr(7, 2));
      } else if (t[1] == ':') {
        // "C: A0h" drops the space after the prefix, giving "C:A0".
        out.push_back(t.substr(0, 2) + t.substr(3, 2));
      } else {
        out.push_back(t.substr(0, 2));
      }
    } else {
      // Short marker texts such as "S", "P", "A" and "N" pass through unchanged.
      out.push_back(t);
    }
  }
  return out;
}

TEST(SigrokCrossCheck, I2C) {
  if (!HaveSigrok()) GTEST_SKIP() << "sigrok-cli is not installed";
  // A fixed seed makes the transactions, and so any mismatch, reproducible.
  std::mt19937 rng(20240601);
  auto random = [&](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(rng); };

  TI2CWave w(2);
  TTokens expected;
  bool chained = false;
  for (int tx = 0; tx < 300; ++tx) {
    if (!chained) {
      w.Idle(random(4, 40));
      w.Start();
    } else {
      w.RepeatedStart();
    }
    expected.push_back("S");
    const auto address = static_cast<uint8_t>(random(0, 255));
    // The address is acknowledged nine times in ten, so NACK paths are exercised as well.
    const bool addressAck = random(0, 9) > 0;
    w.Byte(address, addressAck);
    expected.push_back("C:" + Hex2(address));
    expected.push_back(addressAck ? "A" : "N");
    // Bit 0 of the address byte chooses the prefix for the data bytes that follow.
    const char* direction = (address & 1) ? "R:" : "W:";
    for (int n = random(0, 4); n > 0; --n) {
      const auto data = static_cast<uint8_t>(random(0, 255));
      const bool ack = random(0, 4) > 0;
      w.Byte(data, ack);
      expected.push_back(direction + Hex2(data));
      expected.push_back(ack ? "A" : "N");
    }
    // The last transaction is never chained, so the recording always ends with a Stop.
    chained = random(0, 3) == 0 && tx < 299;
    if (!chained) {
      w.Stop();
      expected.push_back("P");
    }
  }
  w.Idle(20);

  TWaveFormList list;
  auto lines = w.AddTo(list, {"scl", "sda"});
  TWaveForm* bus = AddDecodedBus(list, "i2cx_i2c", lines);
  EXPECT_EQ(OurTokens(bus), expected);

  TTempVcd vcd("i2c", w.Vcd({"scl", "sda"}));
  std::istringstream out(RunCommand("sigrok-cli -I vcd -i '" + vcd.Path.string() +
                                    "' -P i2c:scl=scl:sda=sda -A i2c=addr-data 2>&1"));
  TTokens theirs;
  for (std::string line; std::getline(out, line);) {
    // sigrok-cli lines carry the annotation after ": "; any other output line is ignored.
    const auto colon = line.find(": ");
    if (colon == std::string::npos) continue;
    const std::string text = line.substr(colon + 2);
    auto value = [&](const std::string& Prefix) { return std::stoul(text.substr(Prefix.size()), nullptr, 16); };
    if (text == "Start" || text == "Start repeat")
      theirs.push_back("S");
    else if (text == "Stop")
      theirs.push_back("P");
    else if (text == "ACK")
      theirs.push_back("A");
    else if (text == "NACK")
      theirs.push_back("N");
    else if (text.rfind("Address write: ", 0) == 0)
      theirs.push_back("C:" + Hex2(static_cast<unsigned>(value("Address write: ") << 1)));
    else if (text.rfind("Address read: ", 0) == 0)
      theirs.push_back("C:" + Hex2(static_cast<unsigned>(value("Address read: ") << 1 | 1)));
    else if (text.rfind("Data write: ", 0) == 0)
      theirs.push_back("W:" + Hex2(static_cast<unsigned>(value("Data write: "))));
    else if (text.rfind("Data read: ", 0) == 0)
      theirs.push_back("R:" + Hex2(static_cast<unsigned>(value("Data read: "))));
  }
  EXPECT_EQ(theirs, expected);
}

TEST(SigrokCrossCheck, SPI) {
  if (!HaveSigrok()) GTEST_SKIP() << "sigrok-cli is not installed";
  std::mt19937 rng(977);
  auto random = [&](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(rng); };

  TSPIWave w(2);
  TTokens expected;  // ours: S, bytes, P or E
  // Only complete bytes are compared with sigrok-cli; starts, stops and cut-off bytes are checked
  // against our decoder alone.
  TTokens bytes;     // what both must find: complete bytes
  for (int tx = 0; tx < 300; ++tx) {
    w.Idle(random(4, 40));
    w.Select();
    expected.push_back("S");
    for (int n = random(1, 4); n > 0; --n) {
      const auto in = static_cast<uint8_t>(random(0, 255));
      const auto out = static_cast<uint8_t>(random(0, 255));
      w.Byte(in, out);
      expected.push_back(Hex2(in) + "/" + Hex2(out));
      bytes.push_back(expected.back());
    }
    // One transfer in ten ends after 1 to 7 bits, which our decoder reports as an error item.
    if (random(0, 9) == 0) {  // CS released inside a byte
      w.Bits(static_cast<uint32_t>(random(0, 127)), 0, random(1, 7));
      expected.push_back("E");
    } else {
      expected.push_back("P");
    }
    w.Deselect();
  }
  w.Idle(20);

  TWaveFormList list;
  auto lines = w.AddTo(list, {"clk", "mosi", "miso", "cs"});
  TWaveForm* bus = AddDecodedBus(list, "spix_spi", lines);
  EXPECT_EQ(OurTokens(bus), expected);

  TTempVcd vcd("spi", w.Vcd({"clk", "mosi", "miso", "cs"}));
  std::istringstream out(RunCommand("sigrok-cli -I vcd -i '" + vcd.Path.string() +
                                    "' -P spi:clk=clk:mosi=mosi:miso=miso:cs=cs -A spi=mosi-data:miso-data "
                                    "--protocol-decoder-jsontrace 2>&1"));
  // Begin events of both rows; the two halves of a word share their start time.
  TTokens theirs;
  std::string pendingTs, mosi, miso;
  // Skips the quote, key, quote, colon and space (the key's length plus 4), then an opening quote
  // if the value is a string, and reads up to the next quote, comma or brace.
  auto field = [](const std::string& Line, const std::string& Key) {
    const auto at = Line.find("\"" + Key + "\": ");
    if (at == std::string::npos) return std::string();
    auto from = at + Key.size() + 4;
    if (Line[from] == '"') ++from;
    const auto to = Line.find_first_of("\",}", from);
    return Line.substr(from, to - from);
  };
  for (std::string line; std::getline(out, line);) {
    // Only begin events are used; each word is reported once per row.
    if (field(line, "ph") != "B") continue;
    const std::string ts = field(line, "ts");
    // A new timestamp starts a new word, so a half left unpaired from an earlier word is
    // discarded.
    if (ts != pendingTs) {
      mosi.clear();
      miso.clear();
      pendingTs = ts;
    }
    (field(line, "tid") == "MOSI data" ? mosi : miso) = field(line, "name");
    // A word is recorded once both its MOSI and MISO halves have arrived for the same timestamp.
    if (!mosi.empty() && !miso.empty()) {
      theirs.push_back(mosi + "/" + miso);
      mosi.clear();
      miso.clear();
    }
  }
  EXPECT_EQ(theirs, bytes);
}

}  // namespace
