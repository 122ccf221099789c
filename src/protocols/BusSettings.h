#pragma once
// A bus's protocol settings as plain data. Each protocol declares its
// parameters (TParamDecl); a bus's settings are the protocol's Name, the values
// by parameter name and the source lines. Any editor (the dialog, the file
// reader, the command line, a test) builds a TBusSettings, checks it with
// CheckSettings and hands it to SetBusProtocol (protocols/WaveFormBus.h).
//
//   TBusSettings s{"aser_1", {{"baudrate", "19200"}, {"parity", "Even"}}, {rxd}};
//   if (std::string error = CheckSettings(s); error.empty()) SetBusProtocol(*bus, s);

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/Color.h"

class TWaveForm;

enum TParamKind : uint8_t {
  pkNumber,    // a whole number within [Min, Max], in Unit
  pkChoice,    // one of Choices
  pkLine,      // one source line
  pkLineList,  // the remaining source lines, in order; only as the last line parameter
  pkFlag,      // "1" or "0"
  pkText,      // free text
};

struct TParamDecl {
  std::string Name;     // key of the value; a line's name preselects the signal called so
  std::string Caption;  // label in a settings frame
  TParamKind Kind = pkText;
  std::string Default;  // the value a new bus starts with, as text
  std::string Help;
  int64_t Min = 0, Max = 0;          // numbers
  std::string Unit;                  // numbers
  std::vector<std::string> Choices;  // the allowed texts of a choice; suggested values of a number
};

// Declarations of each kind, for a protocol's parameter table.
inline TParamDecl LineParam(std::string Name, std::string Caption, std::string Help, bool List = false) {
  return {std::move(Name), std::move(Caption), List ? pkLineList : pkLine, "", std::move(Help), 0, 0, "", {}};
}
inline TParamDecl NumberParam(std::string Name, std::string Caption, std::string Default, std::string Help,
                              int64_t Min, int64_t Max, std::string Unit = "",
                              std::vector<std::string> Suggestions = {}) {
  return {std::move(Name), std::move(Caption), pkNumber, std::move(Default), std::move(Help),
          Min, Max, std::move(Unit), std::move(Suggestions)};
}
inline TParamDecl ChoiceParam(std::string Name, std::string Caption, std::string Default, std::string Help,
                              std::vector<std::string> Choices) {
  return {std::move(Name), std::move(Caption), pkChoice, std::move(Default), std::move(Help), 0, 0, "",
          std::move(Choices)};
}
inline TParamDecl FlagParam(std::string Name, std::string Caption, bool Default, std::string Help) {
  return {std::move(Name), std::move(Caption), pkFlag, Default ? "1" : "0", std::move(Help), 0, 0, "", {}};
}
inline TParamDecl TextParam(std::string Name, std::string Caption, std::string Default, std::string Help) {
  return {std::move(Name), std::move(Caption), pkText, std::move(Default), std::move(Help), 0, 0, "", {}};
}

using TParamList = std::vector<TParamDecl>;
using TParamValues = std::map<std::string, std::string>;

struct TBusSettings {
  std::string Protocol;  // registry Name; a group entry or none: a bus without decoder
  TParamValues Values;   // by parameter name; a missing value takes its default
  // The line parameters in declaration order, then the line list; none for a
  // line not chosen.
  std::vector<TWaveForm*> Lines;

  bool operator==(const TBusSettings&) const = default;
};

// A bus's look and settings: what the Bus Properties dialog edits.
struct TBusSetup {
  std::string Name;
  TColor Color = 0x00FF0000;
  uint8_t Radix = 0;    // 0 hexadecimal, 1 decimal, 2 binary
  uint8_t Display = 1;  // 1 literal, 2 analog
  TBusSettings Settings;

  bool operator==(const TBusSetup&) const = default;
};

// The value of parameter Name: the given one, else its default ("" for an
// undeclared name).
std::string ParamValue(const TParamList& Params, const TParamValues& Values, const std::string& Name);
// Every declared parameter's default.
TParamValues DefaultValues(const TParamList& Params);
// The message for the first value, in declaration order, that its parameter
// does not take; empty when all are taken. Values of undeclared names are
// ignored.
std::string CheckParams(const TParamList& Params, const TParamValues& Values);

// A whole decimal number as an entry field takes it: an optional sign, digits,
// nothing else, within [Lo, Hi].
bool ParseInteger(const std::string& Text, int64_t Lo, int64_t Hi, int64_t& Value);
std::string NotAnInteger(const std::string& Text);
