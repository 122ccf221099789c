#pragma once
// The built-in decoder that answers for one of the decoder library's, spelled
// as sigrok-cli spells it (`uart:rx=RX:baudrate=19200`): the settings of a
// built-in bus that decodes the same lines the same way. There is one only
// where every key maps onto the built-in decoder's settings; an option at the
// library's default counts as not given.
//
//   library   built-in             lines                     options that map
//   i2c       I2C                  scl, sda                  -
//   spi       SPI 0,0              clk, mosi/miso, cs        cpol = cpha
//   uart      Asynchronous Serial  rx or tx                  baudrate, data_bits,
//                                                            parity, stop_bits, bit_order
//   parallel  Parallel             d0, d1, ... (no clk)      -
//
// The library's microwire decodes bits, the built-in Microwire decoders the
// commands of one EEPROM each: none answers for it.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "protocols/BusSettings.h"

using TKeyValues = std::vector<std::pair<std::string, std::string>>;

// Settings for the library decoder Id with its keys (channel ids and option
// ids) and values; LineOf gives the trace a channel's value names, or null.
// False when no built-in decoder answers: the library's decoder is needed.
bool NativeSettingsFor(const std::string& Id, const TKeyValues& Keys,
                       const std::function<TWaveForm*(const std::string&)>& LineOf, TBusSettings& Settings);
