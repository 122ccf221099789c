// `olm decode -P --library` over captures made here, one protocol each: every
// stack prints what sigrok-cli prints for the same session, line for line.
// The waveforms are clean and on the sample grid, so both read the same
// samples at the session's rate, and any difference lies in the decoding.

#include <gtest/gtest.h>

#include "ShellRun.h"
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ZipArchive.h"

namespace {

namespace fs = std::filesystem;

// Up to eight named lines sampled at Rate, written forwards in time: set
// levels, then hold them for a while. Each hold ends on the sample nearest
// to the exact time, so fractional bit times do not drift.
class TWave {
public:
  TWave(uint64_t RateHz, std::vector<std::string> Names, unsigned Levels)
      : Rate(RateHz), Names(std::move(Names)), Levels(static_cast<uint8_t>(Levels)) {}

  void Set(int Line, bool High) {
    const auto bit = static_cast<uint8_t>(1u << Line);
    Levels = High ? Levels | bit : Levels & ~bit;
  }
  void Hold(double Us) {
    Now += Us;
    const auto end = static_cast<size_t>(std::llround(Now * static_cast<double>(Rate) / 1e6));
    Samples.resize(std::max(Samples.size(), end), Levels);
  }
  double Time() const { return Now; }

  // A sigrok session of one logic unit per sample.
  bool WriteSession(const fs::path& Path) const {
    std::string metadata = "[global]\nsigrok version=0.5.2\n\n[device 1]\ncapturefile=logic-1\n";
    metadata += "total probes=" + std::to_string(Names.size()) + "\nsamplerate=" + std::to_string(Rate) +
                " Hz\ntotal analog=0\n";
    for (size_t i = 0; i < Names.size(); ++i) metadata += "probe" + std::to_string(i + 1) + "=" + Names[i] + "\n";
    metadata += "unitsize=1\n";
    return WriteZipArchive(Path.string(), {{"version", "2"},
                                           {"metadata", metadata},
                                           {"logic-1-1", std::string(Samples.begin(), Samples.end())}});
  }

  // The same as a value change dump in nanoseconds; the dump ends at the end
  // of the last sample, off the grid of its changes.
  bool WriteDump(const fs::path& Path) const {
    const uint64_t ns = 1'000'000'000 / Rate;
    std::string text = "$timescale 1 ns $end\n";
    for (size_t i = 0; i < Names.size(); ++i)
      text += "$var wire 1 " + std::string(1, static_cast<char>('!' + i)) + " " + Names[i] + " $end\n";
    text += "$enddefinitions $end\n";
    for (size_t s = 0; s < Samples.size(); ++s) {
      if (s > 0 && Samples[s] == Samples[s - 1]) continue;
      text += "#" + std::to_string(s * ns) + "\n";
      for (size_t i = 0; i < Names.size(); ++i)
        if (s == 0 || ((Samples[s] ^ Samples[s - 1]) >> i & 1))
          text += std::string(1, static_cast<char>('0' + (Samples[s] >> i & 1))) + static_cast<char>('!' + i) + "\n";
    }
    text += "#" + std::to_string(Samples.size() * ns) + "\n";
    std::ofstream out(Path, std::ios::binary);
    return static_cast<bool>(out << text);
  }

private:
  uint64_t Rate;
  std::vector<std::string> Names;
  uint8_t Levels;
  double Now = 0;  // us
  std::vector<uint8_t> Samples;
};

bool OddOnes(unsigned Byte) { return std::popcount(Byte) % 2 != 0; }

// An asynchronous frame on an idle-high line: a low start bit, the eight data
// bits LSB first, then Tail (parity, stop bits) as given.
void SerialFrame(TWave& W, int Line, double BitUs, unsigned Byte, std::initializer_list<bool> Tail) {
  W.Set(Line, false);
  W.Hold(BitUs);
  for (int i = 0; i < 8; ++i) {
    W.Set(Line, (Byte >> i) & 1);
    W.Hold(BitUs);
  }
  for (bool b : Tail) {
    W.Set(Line, b);
    W.Hold(BitUs);
  }
  W.Set(Line, true);
}

// 115200 Bd, 8E1; of the last two bytes one carries the wrong parity bit,
// the other a low stop bit.
TWave Uart() {
  TWave w(2'000'000, {"RX"}, 1);
  const double bit = 1e6 / 115200;
  w.Hold(40);
  for (unsigned char c : std::string("OLM\r\n")) SerialFrame(w, 0, bit, c, {OddOnes(c), true});
  w.Hold(3 * bit);
  SerialFrame(w, 0, bit, 0xA5, {!OddOnes(0xA5), true});
  w.Hold(3 * bit);
  SerialFrame(w, 0, bit, 0x5A, {OddOnes(0x5A), false});
  w.Hold(40);
  return w;
}

// 100 kHz: SDA moves a quarter period into SCL low.
struct TI2c {
  enum { Scl, Sda };
  static constexpr double Q = 2.5;
  TWave& W;

  void Start() {  // also the repeated start, from SCL low
    W.Set(Sda, true);
    W.Hold(Q);
    W.Set(Scl, true);
    W.Hold(2 * Q);
    W.Set(Sda, false);
    W.Hold(2 * Q);
    W.Set(Scl, false);
    W.Hold(Q);
  }
  void Bit(bool B) {
    W.Set(Sda, B);
    W.Hold(Q);
    W.Set(Scl, true);
    W.Hold(2 * Q);
    W.Set(Scl, false);
    W.Hold(Q);
  }
  void Byte(unsigned B, bool Ack = true) {
    for (int i = 7; i >= 0; --i) Bit((B >> i) & 1);
    Bit(!Ack);
  }
  void Stop() {
    W.Set(Sda, false);
    W.Hold(Q);
    W.Set(Scl, true);
    W.Hold(2 * Q);
    W.Set(Sda, true);
    W.Hold(8 * Q);
  }
};

// A page write of three bytes at word address 0x10 of a 24xx at 0x50, then a
// random read of them back, the last one not acknowledged.
TWave Eeprom() {
  TWave w(2'000'000, {"SCL", "SDA"}, 0b11);
  TI2c bus{w};
  w.Hold(20);
  bus.Start();
  for (unsigned b : {0xA0, 0x10, 0x4F, 0x4C, 0x4D}) bus.Byte(b);
  bus.Stop();
  w.Hold(50);
  bus.Start();
  bus.Byte(0xA0);
  bus.Byte(0x10);
  bus.Start();
  bus.Byte(0xA1);
  bus.Byte(0x4F);
  bus.Byte(0x4C);
  bus.Byte(0x4D, false);
  bus.Stop();
  return w;
}

// Mode 0 at 100 kHz, CS# low around each command; MISO holds the flash's
// answer byte for byte.
struct TSpi {
  enum { Cs, Clk, Mosi, Miso };
  static constexpr double Half = 5;
  TWave& W;

  void Transfer(const std::vector<unsigned>& Out, const std::vector<unsigned>& In) {
    W.Set(Cs, false);
    W.Hold(Half);
    for (size_t k = 0; k < Out.size(); ++k)
      for (int i = 7; i >= 0; --i) {
        W.Set(Mosi, (Out[k] >> i) & 1);
        W.Set(Miso, (In[k] >> i) & 1);
        W.Hold(Half);
        W.Set(Clk, true);
        W.Hold(Half);
        W.Set(Clk, false);
      }
    W.Hold(Half);
    W.Set(Cs, true);
    W.Hold(4 * Half);
  }
};

// WREN, RDSR (write enabled), RDID of an MX25L1605D, READ of 4 bytes at 0x000100.
TWave SpiFlash() {
  TWave w(1'000'000, {"CS", "CLK", "MOSI", "MISO"}, 0b0001);
  TSpi bus{w};
  w.Hold(20);
  bus.Transfer({0x06}, {0xFF});
  bus.Transfer({0x05, 0x00}, {0xFF, 0x02});
  bus.Transfer({0x9F, 0, 0, 0}, {0xFF, 0xC2, 0x20, 0x14});
  bus.Transfer({0x03, 0x00, 0x01, 0x00, 0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF, 0x4F, 0x4C, 0x4D, 0x21});
  return w;
}

uint16_t CanCrc(const std::vector<bool>& Bits) {
  uint16_t crc = 0;
  for (bool b : Bits) {
    const bool next = b != ((crc >> 14) & 1);
    crc = static_cast<uint16_t>((crc << 1) & 0x7FFF);
    if (next) crc ^= 0x4599;
  }
  return crc;
}

// The bits of a data frame as they appear on the bus: stuffed from SOF to the
// end of the CRC, acknowledged, then EOF and intermission.
std::vector<bool> CanFrame(uint32_t Id, bool Extended, const std::vector<unsigned>& Data) {
  std::vector<bool> f;
  auto put = [&f](uint32_t Value, int Count) {
    for (int i = Count - 1; i >= 0; --i) f.push_back((Value >> i) & 1);
  };
  put(0, 1);  // SOF
  if (Extended) {
    put(Id >> 18, 11);
    put(0b11, 2);  // SRR, IDE
    put(Id & 0x3FFFF, 18);
    put(0, 3);  // RTR, r1, r0
  } else {
    put(Id, 11);
    put(0, 3);  // RTR, IDE, r0
  }
  put(static_cast<uint32_t>(Data.size()), 4);
  for (unsigned d : Data) put(d, 8);
  put(CanCrc(f), 15);
  std::vector<bool> bus;
  int run = 0;
  for (bool b : f) {
    run = !bus.empty() && bus.back() == b ? run + 1 : 1;
    bus.push_back(b);
    if (run == 5) {
      bus.push_back(!b);
      run = 1;
    }
  }
  for (bool b : {true, false, true}) bus.push_back(b);  // CRC delimiter, ACK, ACK delimiter
  bus.insert(bus.end(), 10, true);                      // EOF, intermission
  return bus;
}

// 125 kbit/s: a standard frame whose zero and all-ones bytes need stuff bits,
// then an extended one.
TWave Can() {
  TWave w(1'000'000, {"CAN_RX"}, 1);
  const double bit = 8;
  w.Hold(10 * bit);
  for (const auto& frame : {CanFrame(0x123, false, {0x00, 0xFF, 0x42}), CanFrame(0x1ABCDE0, true, {0x01})}) {
    for (bool b : frame) {
      w.Set(0, b);
      w.Hold(bit);
    }
    w.Hold(5 * bit);
  }
  return w;
}

uint8_t Crc8Maxim(const std::vector<unsigned>& Bytes) {
  uint8_t crc = 0;
  for (unsigned byte : Bytes)
    for (int i = 0; i < 8; ++i, byte >>= 1) {
      const bool mix = (crc ^ byte) & 1;
      crc >>= 1;
      if (mix) crc ^= 0x8C;
    }
  return crc;
}

// Standard speed: 500 us resets, 70 us slots. A 0 is held low 60 us by the
// master writing it, 30 us by a device answering a read.
struct TOneWire {
  TWave& W;

  void Reset(bool Present) {
    W.Set(0, false);
    W.Hold(500);
    W.Set(0, true);
    W.Hold(30);
    if (Present) {
      W.Set(0, false);
      W.Hold(120);
      W.Set(0, true);
    }
    W.Hold(Present ? 350 : 470);
  }
  void Slot(bool Bit, double ZeroLow) {
    const double low = Bit ? 6 : ZeroLow;
    W.Set(0, false);
    W.Hold(low);
    W.Set(0, true);
    W.Hold(70 - low);
  }
  void Write(unsigned Byte) {
    for (int i = 0; i < 8; ++i) Slot((Byte >> i) & 1, 60);
  }
  void Read(unsigned Byte) {
    for (int i = 0; i < 8; ++i) Slot((Byte >> i) & 1, 30);
  }
};

// READ ROM of a DS18B20-like device, SKIP ROM + CONVERT T, then a reset that
// nobody answers.
TWave OneWire() {
  TWave w(1'000'000, {"OWR"}, 1);
  TOneWire bus{w};
  std::vector<unsigned> rom = {0x28, 0x6B, 0x3C, 0x15, 0x07, 0x00, 0x00};
  rom.push_back(Crc8Maxim(rom));
  w.Hold(100);
  bus.Reset(true);
  bus.Write(0x33);
  for (unsigned b : rom) bus.Read(b);
  w.Hold(200);
  bus.Reset(true);
  bus.Write(0xCC);
  bus.Write(0x44);
  w.Hold(200);
  bus.Reset(false);
  return w;
}

// 250 kBd: break, mark after break, start code 0 and four slots with short
// gaps between them. The idle before the break stays too short to pass for one.
TWave Dmx() {
  TWave w(4'000'000, {"DMX"}, 1);
  w.Hold(20);
  w.Set(0, false);
  w.Hold(100);
  w.Set(0, true);
  w.Hold(12);
  for (unsigned slot : {0x00, 0x10, 0x80, 0xFF, 0x5A}) {
    SerialFrame(w, 0, 4, slot, {true, true});
    w.Hold(8);
  }
  w.Hold(40);
  return w;
}

// The demodulated, active-low output of a receiver: a full frame (address
// 0x40, command 0x10 and their inverses, LSB first) and one repeat code.
TWave IrNec() {
  TWave w(100'000, {"IR"}, 1);
  auto mark = [&w](double Low, double High) {
    w.Set(0, false);
    w.Hold(Low);
    w.Set(0, true);
    w.Hold(High);
  };
  w.Hold(5000);
  const double start = w.Time();
  mark(9000, 4500);
  for (unsigned byte : {0x40, 0xBF, 0x10, 0xEF})
    for (int i = 0; i < 8; ++i) mark(562.5, (byte >> i) & 1 ? 1687.5 : 562.5);
  mark(562.5, 0);
  w.Hold(start + 108'000 - w.Time());
  mark(9000, 2250);
  mark(562.5, 20'000);
  return w;
}

class GeneratedCaptures : public ::testing::Test {
protected:
  void SetUp() override {
    if (!OLM_WITH_SIGROK) GTEST_SKIP() << "built without the decoder library";
    if (std::system("sigrok-cli --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no sigrok-cli";
    Dir = fs::temp_directory_path() / ("olm-gen-" + std::to_string(::getpid()));
    fs::create_directories(Dir);
  }
  void TearDown() override {
    if (!Dir.empty()) fs::remove_all(Dir);
  }
  fs::path Dir;
};

// Each case also names one line the decoding must hold, so that a waveform
// both sides misread alike does not pass for a match.
TEST_F(GeneratedCaptures, SameAnnotationsAsSigrokCli) {
  const struct {
    const char* Name;
    std::function<TWave()> Make;
    const char* Stack;
    const char* Shown;
    const char* Holds;
  } cases[] = {
      {"uart", Uart, "uart:rx=RX:baudrate=115200:parity=even", "uart=rx-data:rx-parity-err:rx-warnings",
       "uart-1: Parity error"},
      {"eeprom", Eeprom, "i2c:scl=SCL:sda=SDA,eeprom24xx", "eeprom24xx",
       "eeprom24xx-1: Sequential random read (addr=10, 3 bytes): 4F 4C 4D"},
      {"spiflash", SpiFlash, "spi:cs=CS:clk=CLK:mosi=MOSI:miso=MISO,spiflash:chip=macronix_mx25l1605d", "spiflash",
       "spiflash-1: Read data (addr 0x000100, 4 bytes): 4f 4c 4d 21"},
      {"can", Can, "can:can_rx=CAN_RX:nominal_bitrate=125000", "can=fields:warnings",
       "can-1: Full Identifier: 28036576 (0x1abcde0)"},
      {"onewire", OneWire, "onewire_link:owr=OWR,onewire_network", "onewire_network",
       "onewire_network-1: ROM: 0x43000007153c6b28"},
      {"dmx", Dmx, "dmx512:dmx=DMX", "dmx512=name:data:errors", "dmx512-1: 90 / 0x5a"},
      {"ir", IrNec, "ir_nec:ir=IR", "ir_nec", "ir_nec-1: Matsui TV: Mute"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + ": -P " + c.Stack + " -A " + c.Shown);
    const fs::path session = Dir / (std::string(c.Name) + ".sr");
    ASSERT_TRUE(c.Make().WriteSession(session));
    const std::string args = " '" + session.string() + "' -P '" + c.Stack + "' -A '" + c.Shown + "'";
    const TOut reference = Shell("sigrok-cli -i" + args, Dir);
    ASSERT_EQ(reference.Status, 0) << reference.Err;
    const std::vector<std::string> expected = Lines(reference.Out);
    EXPECT_NE(std::find(expected.begin(), expected.end(), c.Holds), expected.end()) << reference.Out;
    const TOut ours = Shell(std::string(OLM_TOOL) + " decode" + args + " --library", Dir);
    ASSERT_EQ(ours.Status, 0) << ours.Err;
    EXPECT_FALSE(Lines(ours.Out).empty());
    EXPECT_EQ(Lines(ours.Out), expected);
    // The same signals as a dump, sampled at a rate of olm's choosing.
    const fs::path dump = Dir / (std::string(c.Name) + ".vcd");
    ASSERT_TRUE(c.Make().WriteDump(dump));
    const TOut fromDump = Shell(std::string(OLM_TOOL) + " decode '" + dump.string() + "' -P '" + c.Stack + "' -A '" +
                                    c.Shown + "' --library",
                                Dir);
    ASSERT_EQ(fromDump.Status, 0) << fromDump.Err;
    EXPECT_EQ(Lines(fromDump.Out), expected);
  }
}

}  // namespace
