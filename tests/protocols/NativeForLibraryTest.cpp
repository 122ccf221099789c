// Which of the decoder library's decoders a built-in one answers for, and with
// what settings: every key must map, or the library decodes.

#include <gtest/gtest.h>

#include "model/WaveFormList.h"
#include "protocols/NativeForLibrary.h"
#include "protocols/WaveFormBus.h"

namespace {

// Each case passes a library decoder id and its key/value options to NativeSettingsFor. The call
// must either refuse, or fill protocol, values and lines exactly as expected in a form that
// CheckSettings accepts.
TEST(NativeForLibrary, SettingsOrNone) {
  TWaveFormList list;
  std::map<std::string, TWaveForm*> named;
  for (const char* name : {"A", "B", "C", "D", "E"}) {
    named[name] = list.AddSignal();
    named[name]->Data->Name = name;
  }
  // Names not in the list, such as "nope", resolve to null, and the i2c case using it is refused.
  auto lineOf = [&](const std::string& Name) { return named.count(Name) ? named[Name] : nullptr; };
  TWaveForm *a = named["A"], *b = named["B"], *c = named["C"], *d = named["D"];

  // Refused cases include unknown keys such as speed and wordsize, and unsupported values:
  // unshifted addresses, cpha 1 without cpol 1, active-high cs, fractional baud, 1.5 stop bits,
  // inverted rx and ascii. Also refused are both uart lines together, a gap or clock in a parallel
  // bus, and ids with no built-in match.
  const struct {
    const char* Id;
    TKeyValues Keys;
    bool Answers;
    // For uart, parity zero becomes Space, bit_order msb-first becomes lsbfirst 0, and format hex
    // is accepted without adding a setting.
    TBusSettings Expected;
  } cases[] = {
      {"i2c", {{"scl", "A"}, {"sda", "B"}}, true, {"i2cx_i2c", {}, {a, b}}},
      {"i2c", {{"scl", "A"}, {"sda", "B"}, {"address_format", "shifted"}}, true, {"i2cx_i2c", {}, {a, b}}},
      {"i2c", {{"scl", "A"}, {"sda", "B"}, {"address_format", "unshifted"}}, false, {}},
      {"i2c", {{"scl", "A"}}, false, {}},
      {"i2c", {{"scl", "A"}, {"sda", "nope"}}, false, {}},
      {"i2c", {{"scl", "A"}, {"sda", "B"}, {"speed", "9"}}, false, {}},
      // spi: DI is MOSI, DO is MISO; one data line serves as both.
      {"spi", {{"clk", "A"}, {"mosi", "B"}, {"miso", "C"}, {"cs", "D"}}, true, {"spix_spi", {}, {a, b, c, d}}},
      {"spi", {{"clk", "A"}, {"miso", "C"}, {"cs", "D"}}, true, {"spix_spi", {}, {a, c, c, d}}},
      {"spi", {{"clk", "A"}, {"mosi", "B"}, {"cs", "D"}, {"cpol", "1"}, {"cpha", "1"}}, true,
       {"spix_spi", {}, {a, b, b, d}}},
      {"spi", {{"clk", "A"}, {"mosi", "B"}, {"cs", "D"}, {"cpha", "1"}}, false, {}},
      {"spi", {{"clk", "A"}, {"mosi", "B"}}, false, {}},
      {"spi", {{"clk", "A"}, {"mosi", "B"}, {"cs", "D"}, {"cs_polarity", "active-high"}}, false, {}},
      {"spi", {{"clk", "A"}, {"mosi", "B"}, {"cs", "D"}, {"wordsize", "16"}}, false, {}},
      // uart: the library's default rate is 115200.
      {"uart", {{"rx", "A"}}, true,
       {"aser_1", {{"baudrate", "115200"}, {"databits", "8"}, {"parity", "None"}, {"stopbits", "1"}, {"lsbfirst", "1"}},
        {a}}},
      {"uart",
       {{"tx", "B"}, {"baudrate", "250000"}, {"data_bits", "7"}, {"parity", "zero"}, {"bit_order", "msb-first"},
        {"format", "hex"}},
       true,
       {"aser_1", {{"baudrate", "250000"}, {"databits", "7"}, {"parity", "Space"}, {"stopbits", "1"}, {"lsbfirst", "0"}},
        {b}}},
      {"uart", {{"rx", "A"}, {"tx", "B"}}, false, {}},
      {"uart", {{"rx", "A"}, {"baudrate", "9600.5"}}, false, {}},
      {"uart", {{"rx", "A"}, {"stop_bits", "1.5"}}, false, {}},
      {"uart", {{"rx", "A"}, {"invert_rx", "yes"}}, false, {}},
      {"uart", {{"rx", "A"}, {"format", "ascii"}}, false, {}},
      // parallel: d0 upwards without a gap, no clock.
      {"parallel", {{"d0", "A"}, {"d1", "B"}, {"d2", "C"}}, true, {"para_1", {}, {a, b, c}}},
      {"parallel", {{"d0", "A"}, {"d2", "C"}}, false, {}},
      {"parallel", {{"clk", "D"}, {"d0", "A"}}, false, {}},
      {"microwire", {{"cs", "A"}, {"sk", "B"}, {"si", "C"}, {"so", "D"}}, false, {}},
      {"can", {{"can_rx", "A"}}, false, {}},
  };
  for (const auto& test : cases) {
    std::string keys;
    // The trace label lists every key and value, so a failing case can be told apart from others
    // with the same id.
    for (const auto& [key, value] : test.Keys) keys += ":" + key + "=" + value;
    SCOPED_TRACE(test.Id + keys);
    TBusSettings settings;
    // Settings are compared only when the case answers; after a refusal their content is not
    // checked.
    ASSERT_EQ(NativeSettingsFor(test.Id, test.Keys, lineOf, settings), test.Answers);
    if (test.Answers) {
      EXPECT_EQ(settings.Protocol, test.Expected.Protocol);
      EXPECT_EQ(settings.Values, test.Expected.Values);
      EXPECT_EQ(settings.Lines, test.Expected.Lines);
      // An empty text from CheckSettings means the filled settings are accepted.
      EXPECT_EQ(CheckSettings(settings), "");
    }
  }
}

}  // namespace
