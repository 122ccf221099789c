/*
 * Parses the plain-text update files with string searches only. ProductEntry cuts a product's
 * block out by its bracket tags, ReadEntry pulls the version, date and address from the tags
 * inside it, and FindProductEntry runs the two in that order. Tags found only past MaxTagPosition
 * count as missing.
 */
#include "app/UpdateInfo.h"

#include <cctype>

namespace {

size_t FindTag(const std::string& Text, const std::string& Tag) {
  const size_t pos = Text.find(Tag);
  // npos is larger than MaxTagPosition, so a missing tag stays npos.
  return pos < MaxTagPosition ? pos : std::string::npos;
}

bool ToNumber(const std::string& Part, uint32_t& Value) {
  if (Part.empty()) return false;
  uint64_t v = 0;
  for (char c : Part) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
    // Checked after each digit: v is at most UINT32_MAX before the step, so v * 10 + 9 cannot
    // overflow 64 bits.
    if (v > UINT32_MAX) return false;
  }
  Value = static_cast<uint32_t>(v);
  return true;
}

std::string Lower(std::string Text) {
  // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values.
  for (char& c : Text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return Text;
}

}  // namespace

std::string TagText(const std::string& Text, const std::string& Open, const std::string& Close) {
  const size_t open = FindTag(Text, Open);
  // Both tags are searched from the start independently, so a Close before the first Open yields
  // empty. Example: "<a>x</a>" with <a> and </a> gives start 3 and close 4, so the text is "x".
  const size_t close = FindTag(Text, Close);
  if (open == std::string::npos || close == std::string::npos) return {};
  const size_t start = open + Open.size();
  if (close < start) return {};
  return Text.substr(start, close - start);
}

bool ParseVersion(const std::string& Text, std::array<uint32_t, 4>& Version) {
  if (Text.empty()) return true;
  std::array<uint32_t, 4> parsed{};
  size_t from = 0;
  for (size_t i = 0; i < 4; ++i) {
    size_t to = i < 3 ? Text.find('.', from) : Text.size();
    if (to == std::string::npos) return false;
    if (!ToNumber(Text.substr(from, to - from), parsed[i])) return false;
    from = to + 1;
  }
  // Copied only once all four parts have parsed, so a failure leaves Version as it was.
  Version = parsed;
  return true;
}

bool IsOlderVersion(const std::array<uint32_t, 4>& A, const std::array<uint32_t, 4>& B) {
  return A < B;  // std::array compares element by element, first difference deciding
}

std::string VersionText(const std::array<uint32_t, 4>& Version) {
  return std::to_string(Version[0]) + "." + std::to_string(Version[1]) + "." + std::to_string(Version[2]) +
         "." + std::to_string(Version[3]);
}

std::string VersionLine(const TFileInfo& Info) {
  return "v" + VersionText(Info.Version) + ", Release Date: " + Info.Date;
}

std::string ProductEntry(const std::string& Text, const std::string& ProductKey) {
  const std::string key = Lower(ProductKey);
  return TagText(Text, "[" + key + "]", "[/" + key + "]");
}

bool ReadEntry(const std::string& Entry, TFileInfo& Info) {
  // An entry without <ver> passes an empty text, which keeps Info.Version as it was. Date and Url
  // are set only after the version has parsed, and are emptied when their tags are missing.
  if (!ParseVersion(TagText(Entry, "<ver>", "</ver>"), Info.Version)) return false;
  Info.Date = TagText(Entry, "<date>", "</date>");
  Info.Url = TagText(Entry, "<url>", "</url>");
  return true;
}

bool FindProductEntry(const std::string& Text, const std::string& ProductKey, TFileInfo& Info) {
  const std::string entry = ProductEntry(Text, ProductKey);
  // An empty block between the tags counts as no entry.
  if (entry.empty()) return false;
  // Name is set before ReadEntry, so it changes even when the version then turns out malformed.
  Info.Name = Lower(ProductKey);
  return ReadEntry(entry, Info);
}
