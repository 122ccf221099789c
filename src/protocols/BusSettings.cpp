/*
 * Works with a protocol's parameter values as name-to-text maps. It looks up a value, falling back
 * to the declared default, and builds the default map. It checks the given texts against their
 * declarations and reports the first failure as a message. ParseInteger, which the checks use,
 * accepts only a signed decimal inside a range.
 */
#include "protocols/BusSettings.h"

#include <algorithm>
#include <charconv>

namespace {

// The first declaration with a matching name wins; nullptr when none has it.
const TParamDecl* Find(const TParamList& Params, const std::string& Name) {
  for (const TParamDecl& p : Params)
    if (p.Name == Name) return &p;
  return nullptr;
}

std::string Listed(const std::vector<std::string>& Texts) {
  std::string out;
  for (const std::string& t : Texts) out += (out.empty() ? "" : ", ") + t;
  return out;
}

}  // namespace

// A given value wins even when it is empty; a name that is neither given nor declared yields "".
std::string ParamValue(const TParamList& Params, const TParamValues& Values, const std::string& Name) {
  if (auto it = Values.find(Name); it != Values.end()) return it->second;
  const TParamDecl* p = Find(Params, Name);
  return p ? p->Default : std::string();
}

TParamValues DefaultValues(const TParamList& Params) {
  TParamValues values;
  for (const TParamDecl& p : Params)
    if (p.Kind != pkLine && p.Kind != pkLineList) values[p.Name] = p.Default;
  return values;
}

// Only names present in Values are checked, in declaration order; undeclared names are ignored.
// The result is "" when every check passes.
std::string CheckParams(const TParamList& Params, const TParamValues& Values) {
  for (const TParamDecl& p : Params) {
    const auto it = Values.find(p.Name);
    if (it == Values.end()) continue;
    const std::string& text = it->second;
    int64_t number = 0;
    switch (p.Kind) {
      case pkNumber:
        if (!ParseInteger(text, p.Min, p.Max, number)) return NotAnInteger(text);
        break;
      case pkChoice:
        if (std::find(p.Choices.begin(), p.Choices.end(), text) == p.Choices.end())
          return p.Caption + ": '" + text + "' is not one of " + Listed(p.Choices);
        break;
      case pkFlag:
        if (text != "0" && text != "1") return p.Caption + ": '" + text + "' is neither 1 nor 0";
        break;
      case pkLine:
      case pkLineList:
      case pkText:
        break;
    }
  }
  return {};
}

bool ParseInteger(const std::string& Text, int64_t Lo, int64_t Hi, int64_t& Value) {
  const char* first = Text.data();
  const char* last = first + Text.size();
  bool negative = false;
  // At most one sign. "-5" sets negative; "--5" fails, because from_chars on an unsigned type
  // rejects the second sign.
  if (first != last && (*first == '+' || *first == '-')) negative = *first++ == '-';
  uint64_t magnitude = 0;
  const auto [ptr, ec] = std::from_chars(first, last, magnitude);  // digits only: no second sign
  // A lone sign or empty text fails. Capping the magnitude at 2^62 keeps the negation and cast
  // inside int64_t. On any failure Value is left untouched; for example, "+9600" with an int32
  // range gives 9600.
  if (first == last || ec != std::errc() || ptr != last || magnitude > (uint64_t{1} << 62)) return false;
  const int64_t v = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  if (v < Lo || v > Hi) return false;
  Value = v;
  return true;
}

std::string NotAnInteger(const std::string& Text) { return "'" + Text + "' is not a valid integer value"; }
