// Buses set up from plain settings, with no dialog: values are checked,
// reach the decoder, decide what it decodes and what its record stores, and
// come back the same from the record.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "ASerWave.h"
#include "I2CWave.h"
#include "MWWave.h"
#include "SPIWave.h"
#include "base/OLMContainer.h"
#include "protocols/Protocol.h"
#include "protocols/ProtocolRecord.h"
#include "protocols/WaveFormBus.h"

namespace {

using TTexts = std::vector<std::string>;

std::string Hex(const std::string& Bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : Bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// The texts of the items a bus decoded, idle stretches left out.
TTexts DecodedItems(TWaveForm* Bus) {
  TTexts out;
  for (const std::string& t : ItemTexts(Bus))
    if (!t.empty()) out.push_back(t);
  return out;
}

TEST(BusSettings, FromValuesToItemsAndRecordBytes) {
  struct {
    const char* Name;
    const char* Protocol;
    TParamValues Values;
    std::function<TLines()> Wave;
    TTexts Lines;  // the wave's lines as the settings list them
    TTexts Items;
    const char* Block;  // the record's settings block, in hex
  } cases[] = {
      {"I2C", "i2cx_i2c", {},
       [] {
         TI2CWave w;
         w.Idle();
         w.Start();
         w.Byte(0xA0);
         w.Byte(0x3C);
         w.Stop();
         w.Idle();
         return w;
       },
       {"SCL", "SDA"}, {"S", "C: A0h", "A", "W: 3Ch", "A", "P"}, ""},
      {"SPI", "spix_spi", {},
       [] {
         TSPIWave w;
         w.Idle();
         w.Select();
         w.Byte(0x5A, 0xA5);
         w.Deselect();
         w.Idle();
         return w;
       },
       {"CLK", "DI", "DO", "CS"}, {"S", "RW 5Ah/A5h", "P"}, ""},
      {"Microwire", "miwi_93c46", {},
       [] {
         TMWWave w;
         w.Idle();
         w.Command(0b11'0010010, 2 + 7);
         w.Idle();
         return w;
       },
       {"CLK", "DI", "DO", "CS"}, {"ERASE: 3h", "A: 12h"}, ""},
      {"serial, 8N1 by default", "aser_1", {},
       [] {
         TASerWave w(1'000'000'000'000 / 9600);
         w.High(1'000'000);
         w.Text("Hi", {8, 0, true, 1});
         w.High(1'000'000);
         return w;
       },
       {"RxD"}, {"48h", "69h"}, "00001646" "08000101" "000000000000000000000000"},
      {"serial, 19200 7E2 MSB first", "aser_1",
       {{"baudrate", "19200"}, {"databits", "7"}, {"parity", "Even"}, {"stopbits", "2"}, {"lsbfirst", "0"}},
       [] {
         TASerWave w(1'000'000'000'000 / 19200);
         w.High(1'000'000);
         w.Text("Hi", {7, 2, false, 2});
         w.High(1'000'000);
         return w;
       },
       {"RxD"}, {"48h", "69h"}, "00009646" "07020002" "000000000000000000000000"},
      {"parallel: the first line is bit 0", "para_1", {},
       [] {
         TLines w(2);
         w.Hold(0b00, 10);
         w.Hold(0b01, 10);
         w.Hold(0b10, 10);
         return w;
       },
       {"B", "A"}, {"0h", "1h", "2h"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TWaveFormList list;
    const std::vector<TWaveForm*> lines = c.Wave().AddTo(list, c.Lines);
    const TBusSettings settings{c.Protocol, c.Values, lines};
    ASSERT_EQ(CheckSettings(settings), "");
    TWaveForm* bus = list.AddBusTrace();
    SetBusProtocol(*bus, settings);
    ASSERT_NE(bus->Decoder, nullptr);
    EXPECT_EQ(bus->Data->Sources, lines);
    bus->DecodeIfChanged();
    EXPECT_EQ(DecodedItems(bus), c.Items);

    // The record: the settings block after the labels, and back.
    std::ostringstream out;
    TStreamWriter writer(out);
    ASSERT_TRUE(bus->Decoder->SaveToStream(writer));
    const std::string bytes = out.str();
    const auto labels = GetLE<uint32_t>(reinterpret_cast<const uint8_t*>(bytes.data()) + 16 + 96);
    EXPECT_EQ(Hex(bytes.substr(16 + 112 + labels)), c.Block);

    std::istringstream in(bytes);
    TStreamReader reader(in);
    TOLMFileCompID header;
    std::string error;
    ASSERT_TRUE(ReadFromStreamOLMFileCompID(reader, header, error));
    TWaveForm* copy = list.AddBusTrace();
    ReadProtocolRecord(reader, error, header, copy);
    ASSERT_EQ(error, "");
    const TBusSettings back = BusSetupOf(*copy).Settings;
    EXPECT_EQ(back.Protocol, c.Protocol);
    EXPECT_EQ(back.Values, BusSetupOf(*bus).Settings.Values);
    for (const auto& [name, value] : c.Values) EXPECT_EQ(back.Values.at(name), value) << name;
  }
}

// What a user may type is checked before anything is built: an unknown
// protocol, a number out of range or a name not on a list.
TEST(BusSettings, CheckMessages) {
  struct {
    TBusSettings Settings;
    const char* Error;
  } cases[] = {
      {{"", {}, {}}, ""},
      {{"gproi2c", {}, {}}, ""},  // a group entry: a bus without decoder
      {{"i2cx_i2c", {{"unknown", "x"}}, {}}, ""},
      {{"spi", {}, {}}, "Unknown protocol 'spi'"},
      {{"aser_1", {{"databits", "256"}}, {}}, "'256' is not a valid integer value"},
      {{"aser_1", {{"stopbits", "-1"}}, {}}, "'-1' is not a valid integer value"},
      {{"aser_1", {{"parity", "even"}}, {}}, "Parity: 'even' is not one of None, Odd, Even, Mark, Space, Ignore"},
      {{"aser_1", {{"lsbfirst", "yes"}}, {}}, "LSB First: 'yes' is neither 1 nor 0"},
      {{"aser_1", {{"baudrate", "2147483648"}}, {}}, "'2147483648' is not a valid integer value"},
      {{"aser_1", {{"baudrate", "-2147483648"}}, {}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Settings.Protocol);
    EXPECT_EQ(CheckSettings(c.Settings), c.Error);
  }
}

// A group entry or no protocol leaves the bus without decoder and without the
// runs a former decoder wrote.
TEST(BusSettings, GroupEntryClearsTheBus) {
  TI2CWave w;
  w.Idle();
  w.Start();
  w.Byte(0xA0);
  w.Stop();
  TWaveFormList list;
  const auto lines = w.AddTo(list, {"SCL", "SDA"});
  for (const char* protocol : {"gproall", ""}) {
    SCOPED_TRACE(protocol);
    TWaveForm* bus = list.AddBusTrace();
    SetBusProtocol(*bus, {"i2cx_i2c", {}, lines});
    bus->DecodeIfChanged();
    ASSERT_GT(bus->Data->RunCount(), 0);
    SetBusProtocol(*bus, {protocol, {}, lines});
    EXPECT_EQ(bus->Decoder, nullptr);
    EXPECT_EQ(bus->Data->RunCount(), 0);
    EXPECT_EQ(BusSetupOf(*bus).Settings.Protocol, "");
  }
}

}  // namespace
