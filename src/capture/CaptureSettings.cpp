/*
 * Holds the tables the capture setup draws from (the four modes, the sample clocks and the trigger
 * texts) and the functions that check and parse setting texts. Each check returns an empty text
 * when its input passes and the message to show otherwise. The parsers return -1 or false on
 * unknown input, and ClockRateText turns a frequency back into a clock text.
 */
#include "capture/CaptureSettings.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "view/TimeText.h"

const std::array<TCaptureModeInfo, 4> kCaptureModes{{
    {"Mode A x 8 ", "MODE A x 8", 5, 3200000, 8, true},
    {"Mode A x16", "MODE A x16", 6, 2666666, 16, true},
    {"Mode B x 8 ", "MODE B x 8", 1, 16000000, 8, false},
    {"Mode B x16", "MODE B x16", 2, 8000000, 16, false},
}};

const std::array<const char*, 5> kTriggerTexts{"Disable", "Rise edge", "Fall edge", "High State",
                                               "Low State"};

const std::vector<std::string>& SampleClockTexts() {
  static const std::vector<std::string> texts{
      "48MHz", "30MHz",  "24MHz",  "16MHz",  "15MHz",  "12MHz",  "10MHz",
      "8MHz",  "6MHz",   "5MHz",   "4MHz",   "3MHz",   "2MHz",   "1MHz",
      "800kHz", "600kHz", "500kHz", "400kHz", "300kHz", "200kHz"};
  return texts;
}

int DeviceModeCodeOf(int ModeIndex) {
  // Any index outside 0 to 3 gets 5 rather than reading past the table.
  if (ModeIndex < 0 || ModeIndex > 3) return 5;
  return kCaptureModes[ModeIndex].DeviceCode;
}

bool SamplePeriodOf(const std::string& ClockText, float& Period) {
  int64_t hz = 0;
  // Zero and negative frequencies are refused, so the division never divides by zero.
  if (!StrToFrequency(ClockText, hz) || hz <= 0) return false;
  Period = static_cast<float>(0.9999984 / static_cast<double>(hz));
  return true;
}

namespace {

// A decimal 32-bit integer with an optional sign; surrounding blanks allowed.
bool ParseInt32(const std::string& Text, int32_t& Value) {
  size_t i = 0;
  while (i < Text.size() && Text[i] == ' ') ++i;
  size_t end = Text.size();
  while (end > i && Text[end - 1] == ' ') --end;
  if (i == end) return false;
  bool negative = false;
  if (Text[i] == '+' || Text[i] == '-') negative = Text[i++] == '-';
  if (i == end) return false;
  int64_t v = 0;
  for (; i < end; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(Text[i]))) return false;
    v = v * 10 + (Text[i] - '0');
    // The bound is the magnitude of INT32_MIN, so the 64-bit accumulator cannot overflow.
    // "-2147483648" is accepted, while "2147483648" still fails the range check below.
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  Value = static_cast<int32_t>(v);
  return true;
}

}  // namespace

std::string CheckBufferText(const std::string& Text, int ModeIndex, uint32_t& Samples) {
  if (ModeIndex < 0 || ModeIndex > 3) return CheckBufferText(Text, {}, UINT32_MAX, Samples);
  const TCaptureModeInfo& mode = kCaptureModes[ModeIndex];
  return CheckBufferText(Text, mode.LimitName, mode.Limit, Samples);
}

std::string CheckBufferText(const std::string& Text, const std::string& DeviceName, uint64_t Limit,
                            uint32_t& Samples) {
  int32_t value = 0;
  if (!ParseInt32(Text, value)) return "Incorrect value";
  Samples = static_cast<uint32_t>(value);  // a negative count is a huge one
  if (Samples > Limit) return "Max buffer size for " + DeviceName + " is " + std::to_string(Limit);
  return {};
}

std::string CheckStreamSamplesText(const std::string& Text, uint64_t& Samples) {
  size_t i = Text.find_first_not_of(' ');
  // For a blank text both searches give npos, and npos + 1 wraps to 0. The loop is then skipped
  // and the count becomes UINT64_MAX.
  const size_t end = Text.find_last_not_of(' ') + 1;
  uint64_t value = 0;
  for (; i != std::string::npos && i < end; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(Text[i]))) return "Incorrect value";
    const uint64_t digit = static_cast<uint64_t>(Text[i] - '0');
    // Rejects a value whose next digit would carry it past UINT64_MAX, before the multiplication
    // can wrap.
    if (value > (UINT64_MAX - digit) / 10) return "Incorrect value";
    value = value * 10 + digit;
  }
  Samples = value == 0 ? UINT64_MAX : value;
  return {};
}

std::string CheckRecordFile(const std::string& File) {
  if (File.empty()) return "Choose the file the capture is recorded to";
  const std::filesystem::path path(File);
  std::string extension = path.extension().string();
  // The extension is lowercased, so ".OLM" passes as well.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension != ".olm") return "A capture is recorded to a document (.olm): \"" + File + "\" is none";
  // A bare file name is checked against the current folder.
  const std::filesystem::path folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  // The error_code form keeps is_directory from throwing; an error counts as a missing folder.
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return "The folder \"" + folder.string() + "\" does not exist";
  return {};
}

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

int ParseModeName(const std::string& Text) {
  const std::string t = Lower(Text);
  if (t == "a8") return cfModeA8;
  if (t == "a16") return cfModeA16;
  if (t == "b8") return cfModeB8;
  if (t == "b16") return cfModeB16;
  return -1;
}

bool ParseChannelList(const std::string& Text, uint16_t& Mask) {
  uint32_t mask = 0;
  size_t i = 0;
  auto number = [&](int& v) {
    const size_t start = i;
    v = 0;
    // At most three digits are read and the value must be at most 15, so both "16" and "0001"
    // fail.
    while (i < Text.size() && std::isdigit(static_cast<unsigned char>(Text[i])) && i - start < 3)
      v = v * 10 + (Text[i++] - '0');
    return i > start && v <= 15;
  };
  while (true) {
    int from = 0, to = 0;
    if (!number(from)) return false;
    to = from;
    if (i < Text.size() && Text[i] == '-') {
      ++i;
      // A range must not run backwards: "7-4" fails.
      if (!number(to) || to < from) return false;
    }
    for (int c = from; c <= to; ++c) mask |= 1u << c;
    if (i == Text.size()) break;
    // Blanks are not allowed, and a trailing comma fails because the next number then has no
    // digits.
    if (Text[i++] != ',') return false;
  }
  // Example: "0,1,4-7" sets bits 0, 1 and 4 to 7, giving 0xF3; Mask is written only when the whole
  // list parses.
  Mask = static_cast<uint16_t>(mask);
  return true;
}

int ParseTriggerName(const std::string& Text) {
  const std::string t = Lower(Text);
  if (t == "disable" || t == "none") return trDisable;
  if (t == "rise") return trRiseEdge;
  if (t == "fall") return trFallEdge;
  if (t == "high") return trHighState;
  if (t == "low") return trLowState;
  return -1;
}

bool ClockHzOf(const std::string& ClockText, uint64_t& Hz) {
  int64_t hz = 0;
  if (!StrToFrequency(ClockText, hz) || hz <= 0) return false;
  Hz = static_cast<uint64_t>(hz);
  return true;
}

std::string ClockRateText(uint64_t Hz) {
  static const struct {
    uint64_t Factor;
    const char* Unit;
  } units[] = {{1000000000, "GHz"}, {1000000, "MHz"}, {1000, "kHz"}};
  for (const auto& u : units) {
    // Three decimals at most: the rest below a thousandth of the unit is zero.
    if (Hz < u.Factor || Hz % (u.Factor / 1000) != 0) continue;
    // Example: 1500000 Hz skips GHz; in MHz it gives "1" with 500 thousandths, trimmed to "5", so
    // "1.5MHz". 1234567 Hz is not whole in thousandths of a MHz and becomes "1234.567kHz".
    std::string text = std::to_string(Hz / u.Factor);
    uint64_t thousandths = Hz % u.Factor / (u.Factor / 1000);
    if (thousandths != 0) {
      std::string decimals = std::to_string(thousandths);
      // Leading zeros keep the place value: 5 thousandths become "005", so 1005000 Hz reads
      // "1.005MHz".
      decimals.insert(0, 3 - decimals.size(), '0');
      while (decimals.back() == '0') decimals.pop_back();
      text += "." + decimals;
    }
    return text + u.Unit;
  }
  return std::to_string(Hz) + "Hz";
}

