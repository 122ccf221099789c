/*
 * Converts picosecond times and hertz frequencies between numbers and text. Formatting picks the
 * largest unit whose factor the magnitude reaches and prints the quotient exactly in integer
 * arithmetic, with thousands grouped. FormatGeneral gives printf-like general output with 15
 * significant digits. Parsing takes a trailing run of non-digits as the unit and checks the number
 * against its own grammar before strtold reads it. The value is then scaled by the unit's factor,
 * and any result outside the 64-bit range is refused.
 */
#include "view/TimeText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

struct TUnit {
  int64_t Factor;
  int Decimals;
  const char* Text;
};

constexpr TUnit kUnits[] = {
    {1, 0, "ps"},
    {1'000, 3, "ns"},
    {1'000'000, 6, "us"},
    {1'000'000'000, 9, "ms"},
    {1'000'000'000'000, 12, "s"},
};

// Example: 1,500 picoseconds reaches 1,000 but not 1,000,000, so it is shown in ns; 999 falls
// through to ps.
const TUnit& UnitOf(int64_t Time) {
  // The magnitude as unsigned, so the most negative time has one too.
  const uint64_t m = Time < 0 ? 0 - static_cast<uint64_t>(Time) : static_cast<uint64_t>(Time);
  for (int i = 4; i > 0; --i)
    if (m >= static_cast<uint64_t>(kUnits[i].Factor)) return kUnits[i];
  return kUnits[0];
}

std::string GroupThousands(uint64_t Value) {
  std::string digits = std::to_string(Value);
  std::string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    // A comma goes before each digit that has a multiple of three digits from itself to the end:
    // 1234567 gives "1,234,567".
    if (i && (n - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Time / Factor with exactly the unit's decimals. The factors are powers of
// ten with as many decimals as zeros, so the quotient is printed exactly.
std::string FixedText(int64_t Time, const TUnit& Unit) {
  const uint64_t m = Time < 0 ? 0 - static_cast<uint64_t>(Time) : static_cast<uint64_t>(Time);
  const uint64_t factor = static_cast<uint64_t>(Unit.Factor);
  std::string s = Time < 0 ? "-" : "";
  s += GroupThousands(m / factor);
  if (Unit.Decimals) {
    std::string fraction = std::to_string(m % factor);
    s += '.';
    // The remainder is left-padded to the unit's decimals: 1,005 ps in ns has remainder 5, printed
    // ".005".
    s += std::string(static_cast<size_t>(Unit.Decimals) - fraction.size(), '0') + fraction;
  }
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Optional blanks and sign, digits with an optional "." and fraction, an
// optional exponent; nothing else.
bool ParseNumber(const std::string& Text, long double& Value) {
  size_t i = 0;
  while (i < Text.size() && Text[i] == ' ') ++i;
  const size_t start = i;
  if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < Text.size() && IsDigit(Text[i])) ++i, ++digits;
  if (i < Text.size() && Text[i] == '.') {
    ++i;
    while (i < Text.size() && IsDigit(Text[i])) ++i, ++digits;
  }
  // At least one digit is needed in the integer or fraction part, so ".", "-" or "" fail.
  if (!digits) return false;
  if (i < Text.size() && (Text[i] == 'e' || Text[i] == 'E')) {
    ++i;
    if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) ++i;
    size_t exp = 0;
    while (i < Text.size() && IsDigit(Text[i])) ++i, ++exp;
    // An exponent letter needs digits after it: "1e" fails.
    if (!exp) return false;
  }
  if (i != Text.size()) return false;
  // Reads from the sign, past the leading blanks; the grammar above has already accepted the whole
  // text.
  Value = std::strtold(Text.c_str() + start, nullptr);
  // Rejects values too large for long double, such as "1e5000", which strtold gives as infinity.
  return std::isfinite(Value);
}

struct TFactor {
  const char* Text;
  int64_t Factor;
};

bool ParseWithUnits(const std::string& Text, size_t UnitChars, const TFactor* Factors, size_t Count,
                    int64_t& Out) {
  std::string s = Text;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t last = s.size();
  while (last > 0 && !IsDigit(s[last - 1])) --last;
  long double number = 0;
  if (!ParseNumber(s.substr(0, last), number)) return false;
  std::string unit = s.substr(last);
  unit.erase(0, unit.find_first_not_of(' ') == std::string::npos ? unit.size() : unit.find_first_not_of(' '));
  // Only the first UnitChars characters are compared, so with two "msec" matches "ms". The match
  // is case-sensitive, and the first equal entry in table order wins.
  unit = unit.substr(0, UnitChars);
  for (size_t i = 0; i < Count; ++i) {
    if (unit != Factors[i].Text) continue;
    // Rounds to the nearest integer in the current rounding mode, by default ties to even.
    const long double value = std::nearbyint(static_cast<long double>(Factors[i].Factor) * number);
    // Out of range of a 64-bit time: not a time at all.
    if (!(value >= -9223372036854775808.0L && value < 9223372036854775808.0L)) return false;
    Out = static_cast<int64_t>(value);
    return true;
  }
  return false;
}

}  // namespace

std::string Norm(int64_t Time) {
  const TUnit& unit = UnitOf(Time);
  return FixedText(Time, unit) + unit.Text;
}

std::string FormatGeneral(double Value) {
  // Zero is handled apart because the digit count below takes log10 of the magnitude.
  if (Value == 0) return "0";
  const double m = std::fabs(Value);
  char buf[64];
  if (m >= 0.00001 && m < 1e15) {
    // Fixed notation with 15 significant digits, trailing zeros removed.
    const int intDigits = m >= 1 ? static_cast<int>(std::floor(std::log10(m))) + 1 : 0;
    int decimals = 15 - intDigits;
    // Below 1 the decimals also cover the leading zeros: 0.0025 has floor(log10) = -3, so 17
    // decimals, 15 of them significant.
    if (m < 1) decimals = 15 - static_cast<int>(std::floor(std::log10(m))) - 1;
    std::snprintf(buf, sizeof buf, "%.*f", decimals < 0 ? 0 : decimals, Value);
    std::string s = buf;
    if (s.find('.') != std::string::npos) {
      while (s.back() == '0') s.pop_back();
      if (s.back() == '.') s.pop_back();
    }
    return s;
  }
  // Outside the fixed range it prints a scientific mantissa of 15 significant digits. Zeros are
  // trimmed and the exponent loses its padding: 1e20 becomes "1E+20".
  std::snprintf(buf, sizeof buf, "%.14E", Value);
  std::string s = buf;
  const size_t e = s.find('E');
  std::string mantissa = s.substr(0, e);
  while (mantissa.back() == '0') mantissa.pop_back();
  if (mantissa.back() == '.') mantissa.pop_back();
  const int exponent = std::atoi(s.c_str() + e + 1);
  return mantissa + "E" + (exponent < 0 ? "-" : "+") + std::to_string(std::abs(exponent));
}

void NormEx(int64_t& Divisor, std::string& Unit, std::string& Result, int64_t Time) {
  // A divisor of 0 asks for a unit to be chosen; the ruler then passes the chosen divisor back so
  // that all labels share it.
  if (Divisor == 0) {
    const TUnit& unit = UnitOf(Time);
    Divisor = unit.Factor;
    Unit = unit.Text;
    Result = FixedText(Time, unit);
    return;
  }
  Result = FormatGeneral(static_cast<double>(Time) / static_cast<double>(Divisor));
}

bool StrToTime(const std::string& Text, int64_t& Time) {
  // The empty unit takes a bare number as picoseconds; "m", "u", "n" and "p" alias ms, us, ns and
  // ps.
  static const TFactor factors[] = {{"s", 1'000'000'000'000}, {"ms", 1'000'000'000}, {"m", 1'000'000'000},
                                    {"us", 1'000'000},          {"u", 1'000'000},       {"ns", 1'000},
                                    {"n", 1'000},               {"ps", 1},              {"p", 1},
                                    {"", 1}};
  return ParseWithUnits(Text, 2, factors, std::size(factors), Time);
}

bool StrToFrequency(const std::string& Text, int64_t& Frequency) {
  static const TFactor factors[] = {{"GHz", 1'000'000'000}, {"G", 1'000'000'000}, {"MHz", 1'000'000},
                                    {"M", 1'000'000},       {"kHz", 1'000},        {"k", 1'000},
                                    {"Hz", 1},              {"", 1}};
  return ParseWithUnits(Text, 3, factors, std::size(factors), Frequency);
}

int64_t RoundUpStep(int64_t Count) {
  // Example: 3 gives 5, 11 gives 20; zero or negative counts give 1.
  if (Count > 1000) return Count;
  for (int64_t step : {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000})
    if (step >= Count) return step;
  return 1000;
}
