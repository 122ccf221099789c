/*
 * Converts a library decoder's id and key/value settings into built-in bus settings (TBusSettings)
 * for i2c, spi, uart and parallel. Each key names either a channel, resolved to a line through
 * LineOf, or an option that overrides its default. An unknown id or key, a channel with no line,
 * or an option value the built-in decoder cannot reproduce makes the call return false. Settings
 * is assigned only on success.
 */
#include "protocols/NativeForLibrary.h"

#include <limits>
#include <map>
#include <set>

namespace {

// The library decoder's channel ids, and its options with their defaults.
struct TLibraryDecoder {
  std::set<std::string> Channels;
  // These keys are also the only options accepted; a key that is neither a channel nor here
  // rejects the whole conversion.
  std::map<std::string, std::string> Defaults;
};

const std::map<std::string, TLibraryDecoder>& LibraryDecoders() {
  // Built once, on the first call.
  static const std::map<std::string, TLibraryDecoder> decoders = {
      {"i2c", {{"scl", "sda"}, {{"address_format", "shifted"}}}},
      {"spi",
       {{"clk", "miso", "mosi", "cs"},
        {{"cs_polarity", "active-low"}, {"cpol", "0"}, {"cpha", "0"}, {"bitorder", "msb-first"}, {"wordsize", "8"}}}},
      {"uart",
       {{"rx", "tx"},
        {{"baudrate", "115200"},
         {"data_bits", "8"},
         {"parity", "none"},
         {"stop_bits", "1.0"},
         {"bit_order", "lsb-first"},
         {"format", "hex"},
         {"invert_rx", "no"},
         {"invert_tx", "no"},
         {"rx_packet_delim", "-1"},
         {"tx_packet_delim", "-1"},
         {"rx_packet_len", "-1"},
         {"tx_packet_len", "-1"}}}},
      {"parallel",
       {{"clk", "d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "d8", "d9", "d10", "d11", "d12", "d13", "d14",
         "d15"},
        {{"clock_edge", "rising"}, {"wordsize", "0"}, {"endianness", "little"}}}},
  };
  return decoders;
}

}  // namespace

bool NativeSettingsFor(const std::string& Id, const TKeyValues& Keys,
                       const std::function<TWaveForm*(const std::string&)>& LineOf, TBusSettings& Settings) {
  const auto known = LibraryDecoders().find(Id);
  if (known == LibraryDecoders().end()) return false;
  const TLibraryDecoder& decoder = known->second;

  // Lines by channel id; options with every default filled in, the last value
  // of a key winning as with the library.
  std::map<std::string, TWaveForm*> lines;
  std::map<std::string, std::string> options = decoder.Defaults;
  for (const auto& [key, value] : Keys) {
    if (decoder.Channels.count(key)) {
      TWaveForm* line = LineOf(value);
      // A channel whose value names no line fails the conversion.
      if (!line) return false;
      lines[key] = line;
    } else if (decoder.Defaults.count(key)) {
      options[key] = value;
    } else {
      return false;
    }
  }
  auto line = [&](const std::string& Channel) {
    const auto at = lines.find(Channel);
    return at == lines.end() ? nullptr : at->second;
  };
  // Every option at its default except those the built-in decoder takes.
  auto othersAtDefault = [&](const std::set<std::string>& Taken) {
    for (const auto& [key, value] : options)
      if (!Taken.count(key) && value != decoder.Defaults.at(key)) return false;
    return true;
  };

  if (Id == "i2c") {
    // i2c takes no options, so address_format must stay "shifted".
    if (!line("scl") || !line("sda") || !othersAtDefault({})) return false;
    Settings = {"i2cx_i2c", {}, {line("scl"), line("sda")}};
    return true;
  }
  if (Id == "spi") {
    // Both modes that sample on the rising clock edge.
    TWaveForm* in = line("mosi") ? line("mosi") : line("miso");
    // When only one of mosi and miso is given, that one line serves as both in and out.
    TWaveForm* out = line("miso") ? line("miso") : line("mosi");
    // cpol and cpha both "0" or both "1" pass; cpol "0" with cpha "1" fails.
    const bool risingEdge = options["cpol"] == options["cpha"] && (options["cpol"] == "0" || options["cpol"] == "1");
    if (!line("clk") || !in || !line("cs") || !risingEdge || !othersAtDefault({"cpol", "cpha"})) return false;
    Settings = {"spix_spi", {}, {line("clk"), in, out, line("cs")}};
    return true;
  }
  if (Id == "uart") {
    // One line; the built-in decoder reads either direction the same way.
    if ((line("rx") != nullptr) == (line("tx") != nullptr)) return false;
    static const std::map<std::string, std::string> parities = {
        {"none", "None"}, {"odd", "Odd"}, {"even", "Even"}, {"zero", "Space"}, {"one", "Mark"}, {"ignore", "Ignore"}};
    static const std::set<std::string> dataBits = {"5", "6", "7", "8", "9"};
    const auto parity = parities.find(options["parity"]);
    const std::string& order = options["bit_order"];
    int64_t baud = 0;
    // The baud rate must be a whole number from 1 to the int32 maximum, and only one stop bit is
    // accepted.
    if (!ParseInteger(options["baudrate"], 1, std::numeric_limits<int32_t>::max(), baud) ||
        !dataBits.count(options["data_bits"]) || parity == parities.end() ||
        (options["stop_bits"] != "1" && options["stop_bits"] != "1.0") ||
        (order != "lsb-first" && order != "msb-first") ||
        !othersAtDefault({"baudrate", "data_bits", "parity", "stop_bits", "bit_order"}))
      return false;
    // For example, parity "even" becomes "Even", and bit_order "msb-first" becomes lsbfirst "0".
    Settings = {"aser_1",
                {{"baudrate", std::to_string(baud)},
                 {"databits", options["data_bits"]},
                 {"parity", parity->second},
                 {"stopbits", "1"},
                 {"lsbfirst", order == "lsb-first" ? "1" : "0"}},
                {line("rx") ? line("rx") : line("tx")}};
    return true;
  }
  // parallel: the data lines from d0 on without a gap, and no clock.
  std::vector<TWaveForm*> data;
  while (TWaveForm* d = line("d" + std::to_string(data.size()))) data.push_back(d);
  // With d0, d1 and d3, the loop stops after d1, so 2 data lines face 3 given lines and the
  // conversion fails. A given clk fails the same way.
  if (data.empty() || data.size() != lines.size() || !othersAtDefault({})) return false;
  Settings = {"para_1", {}, data};
  return true;
}
