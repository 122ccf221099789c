// Cross-check of the asynchronous serial decoder against sigrok-cli's UART
// decoder: random lines with good characters, parity errors, frame errors and
// breaks are written as VCD for it and as a store for us, and both must find
// the same characters with the same faults.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "SigrokRunner.h"

#include "ASerWave.h"
#include "protocols/ASerProt.h"

namespace {

using TTokens = std::vector<std::string>;

std::string Hex2(unsigned V) {
  char b[8];
  std::snprintf(b, sizeof b, "%02X", V & 0xFF);
  return b;
}

// One token per character: D (good), P (parity error) or F (frame error, a
// break included) and the value in hexadecimal.
TTokens OurTokens(const TWaveForm* Bus) {
  TTokens out;
  for (uint32_t code : Bus->Data->BusValues) {
    if (code == 0xFFFFFFFF) continue;
    static const char* kinds[] = {"D", "P", "F", "F"};
    const uint32_t kind = (code >> 24) & 0x0F;
    out.push_back((kind < 4 ? kinds[kind] : "?") + Hex2(code & 0xFF));
  }
  return out;
}

// sigrok reports the value when the data bits are in, then the faults of the
// same frame; a parity error takes precedence, as it does for us.
TTokens SigrokTokens(const std::string& Output) {
  TTokens out;
  std::istringstream in(Output);
  for (std::string line; std::getline(in, line);) {
    const auto colon = line.find(": ");
    if (colon == std::string::npos) continue;
    const std::string text = line.substr(colon + 2);
    if (text == "Parity error") {
      if (!out.empty()) out.back()[0] = 'P';
    } else if (text == "Frame error") {
      if (!out.empty() && out.back()[0] == 'D') out.back()[0] = 'F';
    } else if (text.size() == 2 && std::isxdigit(static_cast<unsigned char>(text[0]))) {
      out.push_back("D" + text);
    }
  }
  return out;
}

TEST(SigrokCrossCheck, AsynchronousSerial) {
  if (!HaveSigrok()) GTEST_SKIP() << "sigrok-cli is not installed";
  // One store unit is one microsecond of the VCD; a bit is 100 of them. Our
  // decoder takes times in picoseconds, so its baud rate is scaled to match.
  constexpr int64_t P = 100;
  const char* parityNames[] = {"none", "odd", "even", "one", "zero", "ignore"};
  const TASerFormat formats[] = {
      {8, 0, true, 1}, {8, 1, true, 1}, {7, 2, false, 1}, {5, 3, true, 2}, {6, 4, false, 1}, {8, 5, true, 2},
  };
  std::mt19937 rng(4711);
  auto random = [&](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(rng); };

  for (const TASerFormat& f : formats) {
    SCOPED_TRACE(std::to_string(f.DataBits) + parityNames[f.Parity] + std::to_string(f.StopBits) +
                 (f.LSBFirst ? " lsb" : " msb"));
    TASerWave w(P);
    w.High(random(50, 500));
    TTokens expected;
    const bool parityCanFail = f.Parity >= 1 && f.Parity <= 4;
    for (int n = 0; n < 200; ++n) {
      const auto value = static_cast<uint32_t>(random(0, (1 << f.DataBits) - 1));
      const int kind = random(0, 99);
      // After a fault the line is high again before the next start bit; after
      // a good character the next one may follow at once.
      if (kind < 10 && parityCanFail) {
        w.Frame(value, f, 1 - ParityBitFor(value, f));
        expected.push_back("P" + Hex2(value));
        w.High(random(2, 400));
      } else if (kind < 20) {
        w.Frame(value, f, -1, true);
        expected.push_back("F" + Hex2(value));
        w.High(random(2, 400));
      } else if (kind < 25) {
        w.Low(random(2, 4) * P * (2 + f.DataBits + (f.Parity ? 1 : 0) + f.StopBits));
        const bool parityFails = f.Parity == 1 || f.Parity == 3;  // all zeros with a 0 parity bit
        expected.push_back(parityFails ? "P00" : "F00");
        w.High(random(2, 400));
      } else {
        w.Frame(value, f);
        expected.push_back("D" + Hex2(value));
        if (random(0, 3) > 0) w.High(random(1, 400));
      }
    }
    w.High(500);

    TWaveFormList list;
    TWaveForm* rx = w.AddTo(list, {"rx"})[0];
    TWaveForm* bus = list.AddBusTrace();
    bus->Decoder = ProtocolRegistry().FindByName("aser_1")->CreateForBus(bus);
    auto& d = dynamic_cast<TASerProt&>(*bus->Decoder);
    d.BaudRate = 1e12f / P;
    d.DataBits = static_cast<uint8_t>(f.DataBits);
    d.Parity = static_cast<uint8_t>(f.Parity);
    d.LSBFirst = f.LSBFirst;
    d.StopBits = static_cast<uint8_t>(f.StopBits);
    bus->Data->Sources = {rx};
    bus->Data->SourcesChanged = true;
    bus->DecodeIfChanged();
    EXPECT_EQ(OurTokens(bus), expected);

    const auto path = std::filesystem::temp_directory_path() / ("olm_uart_" + std::to_string(getpid()) + ".vcd");
    std::ofstream(path) << w.Vcd({"rx"});
    // sigrok checks the first stop bit only; a frame error here holds all of them low.
    const std::string out = RunCommand("sigrok-cli -I vcd -i '" + path.string() +
                                       "' -P uart:rx=rx:baudrate=10000:data_bits=" + std::to_string(f.DataBits) +
                                       ":parity=" + parityNames[f.Parity] + ":stop_bits=1.0:bit_order=" +
                                       (f.LSBFirst ? "lsb-first" : "msb-first") +
                                       " -A uart=rx-data:rx-parity-err:rx-warnings 2>&1");
    std::filesystem::remove(path);
    EXPECT_EQ(SigrokTokens(out), expected);
  }
}

}  // namespace
