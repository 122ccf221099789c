#include "file/VcdFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <numeric>
#include <queue>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/Document.h"
#include "file/ReplaceFile.h"

namespace {

constexpr size_t kChunk = 1 << 20;
// A token is a keyword, a value or a name; anything longer is not a VCD.
constexpr size_t kMaxToken = 1 << 20;
constexpr int kMaxWidth = 64;
// A few bytes of header may declare a 64-bit vector: without a cap a small
// file could ask for millions of traces.
constexpr int kMaxSignals = 10000;
constexpr int64_t kMaxTime = std::numeric_limits<int64_t>::max() / 2;

inline bool IsSpace(char C) { return static_cast<unsigned char>(C) <= ' '; }

// Whitespace-separated tokens read in chunks, with the line they start on.
class TVcdTokens {
public:
  explicit TVcdTokens(std::istream& AIn) : In(AIn), Buf(kChunk) {}

  int64_t Line = 1;
  bool TooLong = false;

  // The token stays valid until the next call. False at the end or on a token
  // longer than kMaxToken (TooLong).
  bool Next(std::string_view& Token) {
    for (;;) {
      while (Pos < Len) {
        const char c = Buf[Pos];
        if (!IsSpace(c)) goto found;
        if (c == '\n') ++Line;
        ++Pos;
      }
      if (!Refill()) return false;
    }
  found:
    size_t start = Pos;
    for (;;) {
      const char* p = Buf.data() + Pos;
      const char* end = Buf.data() + Len;
      while (p < end && !IsSpace(*p)) ++p;
      Pos = static_cast<size_t>(p - Buf.data());
      if (Pos < Len || Eof) break;
      // The token runs on past the chunk: keep its start and read on.
      if (start > 0) {
        std::memmove(Buf.data(), Buf.data() + start, Len - start);
        Len -= start;
        Pos -= start;
        start = 0;
      }
      if (Len == Buf.size()) {
        if (Buf.size() >= kMaxToken) {
          TooLong = true;
          return false;
        }
        Buf.resize(Buf.size() * 2);
      }
      Read();
    }
    Token = std::string_view(Buf.data() + start, Pos - start);
    return true;
  }

private:
  bool Refill() {
    if (Eof) return false;
    Pos = Len = 0;
    Read();
    return Len > 0;
  }
  void Read() {
    In.read(Buf.data() + Len, static_cast<std::streamsize>(Buf.size() - Len));
    const auto n = In.gcount();
    if (n <= 0) Eof = true;
    Len += static_cast<size_t>(n > 0 ? n : 0);
  }

  std::istream& In;
  std::vector<char> Buf;
  size_t Pos = 0, Len = 0;
  bool Eof = false;
};

// One identifier code: its width and the signals of every variable declared
// with it (Width signals each, most significant bit first).
struct TCode {
  int Width = 1;
  bool Skip = false;  // real, string, event
  std::vector<TRunEnds*> Bits;
};

bool ParseUnsigned(std::string_view S, uint64_t& Value) {
  if (S.empty()) return false;
  Value = 0;
  // Up to 19 digits cannot overflow; only longer numbers pay for the check.
  const bool checked = S.size() > 19;
  for (char c : S) {
    if (c < '0' || c > '9') return false;
    const uint64_t d = static_cast<uint64_t>(c - '0');
    if (checked && Value > (std::numeric_limits<uint64_t>::max() - d) / 10) return false;
    Value = Value * 10 + d;
  }
  return true;
}

bool ParseIndex(std::string_view S, int64_t& Value) {
  bool negative = !S.empty() && S[0] == '-';
  if (negative) S.remove_prefix(1);
  uint64_t v;
  if (!ParseUnsigned(S, v) || v > 1'000'000'000) return false;
  Value = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  return true;
}

class TVcdReader {
public:
  TVcdReader(std::istream& In, TDocument& ADoc) : Tokens(In), Doc(ADoc) {}

  std::string Run(std::string& Warnings) {
    std::string error = Header();
    if (error.empty()) error = Body();
    if (!error.empty()) return error;
    Finish();
    Warnings.clear();
    if (HeldCount > 0) Warnings += std::to_string(HeldCount) + " x/z values held at the previous level";
    if (SkippedCount > 0) {
      if (!Warnings.empty()) Warnings += '\n';
      Warnings += std::to_string(SkippedCount) + " real/string values skipped";
    }
    if (!HasTimescale) {
      if (!Warnings.empty()) Warnings += '\n';
      Warnings += "no $timescale: one unit read as a picosecond";
    }
    return {};
  }

private:
  std::string Fail(const std::string& Text) const { return "VCD line " + std::to_string(Tokens.Line) + ": " + Text; }
  std::string EndOfInput(const char* Where) const {
    if (Tokens.TooLong) return Fail("a token longer than " + std::to_string(kMaxToken) + " bytes");
    return Fail(std::string("the file ends ") + Where);
  }

  // Skips the rest of a $section.
  std::string SkipToEnd() {
    std::string_view t;
    while (Tokens.Next(t))
      if (t == "$end") return {};
    return EndOfInput("before $end");
  }

  // The tokens up to $end (at most Max of them).
  std::string Collect(std::vector<std::string>& Out, size_t Max, const char* What) {
    std::string_view t;
    while (Tokens.Next(t)) {
      if (t == "$end") return {};
      if (Out.size() == Max) return Fail(std::string("too many words in ") + What);
      Out.emplace_back(t);
    }
    return EndOfInput("before $end");
  }

  std::string Header() {
    std::string_view t;
    for (;;) {
      if (!Tokens.Next(t)) return EndOfInput("before $enddefinitions");
      std::string error;
      if (t == "$timescale")
        error = Timescale();
      else if (t == "$scope") {
        std::vector<std::string> words;
        error = Collect(words, 2, "$scope");
        if (error.empty()) Scopes.push_back(words.size() >= 2 ? words[1] : std::string());
      } else if (t == "$upscope") {
        if (!Scopes.empty()) Scopes.pop_back();
        error = SkipToEnd();
      } else if (t == "$var")
        error = Var();
      else if (t == "$enddefinitions")
        return SkipToEnd();
      else if (!t.empty() && t[0] == '$')
        error = SkipToEnd();  // $date, $version, $comment and the like
      else
        return Fail("unexpected '" + std::string(t) + "' in the header");
      if (!error.empty()) return error;
    }
  }

  std::string Timescale() {
    std::vector<std::string> words;
    std::string error = Collect(words, 2, "$timescale");
    if (!error.empty()) return error;
    std::string text;
    for (const auto& w : words) text += w;
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    const std::string number = text.substr(0, digits), unit = text.substr(digits);
    int64_t factor;
    if (number == "1")
      factor = 1;
    else if (number == "10")
      factor = 10;
    else if (number == "100")
      factor = 100;
    else
      return Fail("unknown timescale '" + text + "'");
    // Picoseconds per unit as Num / Den.
    static const struct {
      const char* Name;
      int64_t Num, Den;
    } units[] = {{"s", 1'000'000'000'000, 1}, {"ms", 1'000'000'000, 1}, {"us", 1'000'000, 1},
                 {"ns", 1'000, 1},            {"ps", 1, 1},             {"fs", 1, 1000}};
    for (const auto& u : units)
      if (unit == u.Name) {
        Num = u.Num * factor;
        Den = u.Den;
        const int64_t g = std::gcd(Num, Den);
        Num /= g;
        Den /= g;
        MaxUnits = static_cast<uint64_t>(kMaxTime / Num);
        HasTimescale = true;
        return {};
      }
    return Fail("unknown timescale '" + unit + "'");
  }

  std::string Var() {
    std::vector<std::string> w;
    std::string error = Collect(w, 6, "$var");
    if (!error.empty()) return error;
    if (w.size() < 4) return Fail("incomplete $var");
    const std::string& type = w[0];
    const bool skip = type == "real" || type == "realtime" || type == "string" || type == "event";
    uint64_t width = 1;
    if (!skip) {
      if (!ParseUnsigned(w[1], width) || width == 0) return Fail("bad width '" + w[1] + "' of '" + w[3] + "'");
      if (width > kMaxWidth)
        return Fail("'" + w[3] + "' is " + w[1] + " bits wide (at most " + std::to_string(kMaxWidth) + ")");
    }
    // The name and its optional bit range, joined or apart ("d[7:0]", "d [7:0]").
    std::string name = w[3], range;
    for (size_t i = 4; i < w.size(); ++i) name += w[i];
    if (const size_t bracket = name.find('['); bracket != std::string::npos && name.back() == ']') {
      range = name.substr(bracket);
      name.erase(bracket);
    }
    std::string path;
    for (const auto& s : Scopes)
      if (!s.empty()) path += s + '.';
    path += name;

    TCode* code = FindOrAddCode(w[2]);
    const bool fresh = code->Bits.empty() && !code->Skip;
    if (!fresh && (code->Skip != skip || (!skip && code->Width != static_cast<int>(width))))
      return Fail("identifier '" + w[2] + "' declared again with another type or width");
    code->Skip = skip;
    code->Width = static_cast<int>(width);
    if (skip) return {};

    // Bit names follow the declared range when it fits the width.
    int64_t first = static_cast<int64_t>(width) - 1, step = -1;
    if (!range.empty()) {
      const std::string inner = range.substr(1, range.size() - 2);
      const size_t colon = inner.find(':');
      int64_t a, b;
      if (colon != std::string::npos && ParseIndex(inner.substr(0, colon), a) &&
          ParseIndex(inner.substr(colon + 1), b) && (a > b ? a - b : b - a) + 1 == static_cast<int64_t>(width)) {
        first = a;
        step = a >= b ? -1 : 1;
      } else if (colon == std::string::npos && width == 1) {
        path += range;  // a single bit of something larger keeps its select
      }
    }
    if (SignalCount + static_cast<int>(width) > kMaxSignals)
      return Fail("more than " + std::to_string(kMaxSignals) + " signals");
    for (uint64_t i = 0; i < width; ++i) {
      TWaveForm* trace = Doc.AddSignal();
      trace->Data->Name = width == 1 ? path : path + '[' + std::to_string(first + step * static_cast<int64_t>(i)) + ']';
      code->Bits.push_back(&trace->Data->RunEnds);
      AllRuns.push_back(&trace->Data->RunEnds);
      ++SignalCount;
    }
    return {};
  }

  TCode* FindOrAddCode(const std::string& Id) {
    if (int index = CodeIndex(Id); index >= 0) return &Codes[static_cast<size_t>(index)];
    const int index = static_cast<int>(Codes.size());
    Codes.emplace_back();
    if (Id.size() == 1 && Short(Id[0]))
      Table1[Id[0] - 33] = index;
    else if (Id.size() == 2 && Short(Id[0]) && Short(Id[1]))
      Table2[(Id[0] - 33) * 94 + (Id[1] - 33)] = index;
    else
      LongCodes.emplace(Id, index);
    return &Codes.back();
  }

  static bool Short(char C) { return C >= 33 && C <= 126; }

  // Most dumps use one- and two-character codes: those are a table lookup.
  int CodeIndex(std::string_view Id) const {
    if (Id.size() == 1 && Short(Id[0])) return Table1[Id[0] - 33];
    if (Id.size() == 2 && Short(Id[0]) && Short(Id[1])) return Table2[(Id[0] - 33) * 94 + (Id[1] - 33)];
    if (LongCodes.empty()) return -1;
    auto it = LongCodes.find(std::string(Id));
    return it == LongCodes.end() ? -1 : it->second;
  }

  // A change at Now to Level: the run in progress ends at Now - 1. A second
  // change at the same instant takes back the first.
  void Set(TRunEnds& Ends, bool Level) {
    if (static_cast<bool>(Ends.size() & 1) == Level) return;
    auto& Runs = Ends.Mutable();
    if (!Runs.empty() && Runs.back() + 1 == Now)
      Runs.pop_back();
    else
      Runs.push_back(Now - 1);
  }

  // Value holds Count digits, the last in bit 0; Unknown marks x and z.
  void Apply(const TCode& Code, uint64_t Value, uint64_t Unknown, int Count) {
    const int width = Code.Width;
    const bool padUnknown = Count > 0 && ((Unknown >> (Count - 1)) & 1);
    const size_t n = Code.Bits.size();
    for (size_t k = 0, bit = static_cast<size_t>(width) - 1; k < n; ++k, bit = bit == 0 ? width - 1 : bit - 1) {
      bool unknown, level;
      if (bit < static_cast<size_t>(Count)) {
        unknown = (Unknown >> bit) & 1;
        level = (Value >> bit) & 1;
      } else {
        unknown = padUnknown;
        level = false;
      }
      if (unknown)
        ++HeldCount;
      else
        Set(*Code.Bits[k], level);
    }
  }

  std::string Body() {
    std::string_view t;
    while (Tokens.Next(t)) {
      const char c = t[0];
      if (c == '#') {
        uint64_t units;
        if (!ParseUnsigned(t.substr(1), units)) return Fail("bad time '" + std::string(t) + "'");
        if (Den != 1) {
          if (units % static_cast<uint64_t>(Den) != 0)
            return Fail("time '" + std::string(t) + "' is not a whole picosecond");
          units /= static_cast<uint64_t>(Den);
        }
        if (units > MaxUnits) return Fail("time '" + std::string(t) + "' is too large");
        const int64_t time = static_cast<int64_t>(units) * Num;
        if (time < Now) return Fail("time '" + std::string(t) + "' goes back");
        Now = time;
      } else if (c == '0' || c == '1' || c == 'x' || c == 'X' || c == 'z' || c == 'Z') {
        const bool unknown = c != '0' && c != '1';
        std::string_view id = t.substr(1);
        const uint64_t value = c == '1';
        const int index = CodeIndex(id);
        if (index < 0) return Fail("unknown identifier '" + std::string(id) + "'");
        const TCode& code = Codes[static_cast<size_t>(index)];
        if (code.Skip)
          ++SkippedCount;
        else if (code.Bits.size() == 1) {
          if (unknown)
            ++HeldCount;
          else
            Set(*code.Bits[0], value);
        } else
          Apply(code, value, unknown ? 1 : 0, 1);
      } else if (c == 'b' || c == 'B') {
        uint64_t value = 0, unknownBits = 0;
        const int count = static_cast<int>(t.size()) - 1;
        if (count < 1 || count > kMaxWidth) return Fail("bad vector value '" + std::string(t) + "'");
        for (int i = 1; i <= count; ++i) {
          const char d = t[static_cast<size_t>(i)];
          value <<= 1;
          unknownBits <<= 1;
          if (d == '1')
            value |= 1;
          else if (d == 'x' || d == 'X' || d == 'z' || d == 'Z')
            unknownBits |= 1;
          else if (d != '0')
            return Fail("bad vector value '" + std::string(t) + "'");
        }
        if (!Tokens.Next(t)) return EndOfInput("after a vector value");
        const int index = CodeIndex(t);
        if (index < 0) return Fail("unknown identifier '" + std::string(t) + "'");
        const TCode& code = Codes[static_cast<size_t>(index)];
        if (code.Skip)
          ++SkippedCount;
        else
          Apply(code, value, unknownBits, std::min(count, code.Width));
      } else if (c == 'r' || c == 'R' || c == 's' || c == 'S') {
        if (!Tokens.Next(t)) return EndOfInput("after a value");
        if (CodeIndex(t) < 0) return Fail("unknown identifier '" + std::string(t) + "'");
        ++SkippedCount;
      } else if (c == '$') {
        // $dumpvars, $dumpall, $dumpon, $dumpoff and their $end only frame values.
        if (t == "$comment") {
          if (std::string error = SkipToEnd(); !error.empty()) return error;
        } else if (t != "$end" && t != "$dumpvars" && t != "$dumpall" && t != "$dumpon" && t != "$dumpoff") {
          return Fail("unexpected '" + std::string(t) + "'");
        }
      } else {
        return Fail("unexpected '" + std::string(t) + "'");
      }
    }
    if (Tokens.TooLong) return EndOfInput("");
    return {};
  }

  void Finish() {
    for (auto* ends : AllRuns) {
      auto* runs = &ends->Mutable();
      runs->push_back(Now);
      // A line high from the start keeps a leading low run of one
      // picosecond, as the captures have it.
      if ((*runs)[0] < 0) {
        if (runs->size() > 2 && (*runs)[1] == 0)
          runs->erase(runs->begin(), runs->begin() + 2);
        else
          (*runs)[0] = 0;
      }
    }
    Doc.FinishLoading();
    Doc.Traces.EndTime = Now;
  }

  TVcdTokens Tokens;
  TDocument& Doc;
  std::vector<std::string> Scopes;
  std::vector<TCode> Codes;
  std::vector<int> Table1 = std::vector<int>(94, -1);
  std::vector<int> Table2 = std::vector<int>(94 * 94, -1);
  std::unordered_map<std::string, int> LongCodes;
  std::vector<TRunEnds*> AllRuns;
  int SignalCount = 0;
  // Without a $timescale, one unit is a picosecond.
  int64_t Num = 1, Den = 1;
  bool HasTimescale = false;
  uint64_t MaxUnits = static_cast<uint64_t>(kMaxTime);
  int64_t Now = 0;
  int64_t HeldCount = 0, SkippedCount = 0;
};

// ---- writing

// Walks a signal's level changes in time order. A signal with a leading low
// run of at most one picosecond starts high, as the captures make it.
class TChangeWalk {
public:
  explicit TChangeWalk(const TRunEnds& ARuns) : Runs(ARuns) {
    Initial = Runs.size() >= 2 && Runs[0] <= 0;
    Run = Initial ? 1 : 0;
    Level = Initial;
  }

  bool Initial;

  // The next instant the level changes, and the new level; false when none.
  bool Next(int64_t& Time, bool& NewLevel) {
    while (Run + 1 < Runs.size()) {
      const int64_t at = Runs[Run] + 1;
      // Runs that end where this one ends are empty: skip through them.
      size_t next = Run + 1;
      while (next + 1 < Runs.size() && Runs[next] < at) ++next;
      if (Runs[next] < at) return false;  // only empty runs were left
      Run = next;
      const bool level = Run & 1;
      if (level != Level) {
        Level = level;
        Time = at;
        NewLevel = level;
        return true;
      }
    }
    return false;
  }

private:
  const TRunEnds& Runs;
  size_t Run = 0;
  bool Level = false;
};

std::string Code(size_t Index) {
  std::string id;
  do {
    id += static_cast<char>(33 + Index % 94);
    Index /= 94;
  } while (Index > 0);
  return id;
}

std::string VcdName(const TWaveFormData& Data, size_t Index) {
  std::string name = Data.Name.empty() ? "signal" + std::to_string(Index + 1) : Data.Name;
  for (char& c : name)
    if (IsSpace(c) || c == '$') c = '_';
  return name;
}

}  // namespace

std::string ReadVcd(std::istream& In, TDocument& Doc, std::string& Warnings) {
  Warnings.clear();
  TVcdReader reader(In, Doc);
  return reader.Run(Warnings);
}

std::string ReadVcdFile(const std::string& Path, TDocument& Doc, std::string& Warnings) {
  std::ifstream in(Path, std::ios::binary);
  if (!in) return "Cannot open file \"" + Path + "\"";
  return ReadVcd(in, Doc, Warnings);
}

std::string WriteVcd(const TDocument& Doc, std::ostream& Out) {
  std::vector<const TWaveFormData*> signals;
  for (int i = 0; i < Doc.Traces.Count(); ++i)
    if (!Doc.Traces[i]->IsBus()) signals.push_back(Doc.Traces[i]->Data);

  // The end is the last run end of any signal; the unit the coarsest power of
  // ten that divides it and every change.
  int64_t end = 0;
  for (const auto* s : signals)
    if (!s->RunEnds.empty()) end = std::max(end, s->RunEnds.back());
  // The coarsest power of ten up to Unit that divides Time.
  auto fit = [](int64_t Unit, int64_t Time) {
    while (Unit > 1 && Time % Unit != 0) Unit /= 10;
    return Unit;
  };
  int64_t unit = 1'000'000'000'000;
  // A document whose samples last a power-of-ten unit starts from that unit,
  // so a dump read back has the document's own samples.
  const uint64_t rate = Doc.Traces.SampleRate;
  if (rate > 0 && 1'000'000'000'000 % rate == 0) {
    const int64_t period = static_cast<int64_t>(1'000'000'000'000 / rate);
    if (fit(1'000'000'000'000, period) == period) unit = period;
  }
  for (const auto* s : signals) {
    TChangeWalk walk(s->RunEnds);
    int64_t t;
    bool level;
    while (unit > 1 && walk.Next(t, level)) unit = fit(unit, t);
  }
  // A sampled document ends a picosecond before its next sample would start:
  // the dump then ends at that start, so a reader finds the document's samples.
  if (end < INT64_MAX && fit(unit, end + 1) > fit(unit, end)) ++end;
  unit = fit(unit, end);
  static const char* const unitNames[] = {"1ps",  "10ps",  "100ps", "1ns", "10ns", "100ns", "1us",
                                          "10us", "100us", "1ms",   "10ms", "100ms", "1s"};
  int exponent = 0;
  for (int64_t u = unit; u > 1; u /= 10) ++exponent;

  std::string text;
  text.reserve(kChunk + 256);
  text += "$version OLM-USB Logic Analyzer $end\n$timescale ";
  text += unitNames[exponent];
  text += " $end\n";
  std::vector<std::string> codes(signals.size());
  for (size_t i = 0; i < signals.size(); ++i) {
    codes[i] = Code(i);
    text += "$var wire 1 " + codes[i] + ' ' + VcdName(*signals[i], i) + " $end\n";
  }
  text += "$enddefinitions $end\n#0\n$dumpvars\n";

  // The signals' changes merged in time order.
  std::vector<TChangeWalk> walks;
  walks.reserve(signals.size());
  using TNext = std::pair<int64_t, size_t>;
  std::priority_queue<TNext, std::vector<TNext>, std::greater<>> queue;
  std::vector<bool> levels(signals.size());
  for (size_t i = 0; i < signals.size(); ++i) {
    walks.emplace_back(signals[i]->RunEnds);
    text += walks[i].Initial ? '1' : '0';
    text += codes[i] + '\n';
    int64_t t;
    bool level;
    if (walks[i].Next(t, level)) {
      levels[i] = level;
      queue.emplace(t, i);
    }
  }
  text += "$end\n";
  int64_t written = 0;
  while (!queue.empty()) {
    const auto [time, i] = queue.top();
    queue.pop();
    if (time != written) {
      text += '#';
      text += std::to_string(time / unit);
      text += '\n';
      written = time;
    }
    text += levels[i] ? '1' : '0';
    text += codes[i];
    text += '\n';
    int64_t t;
    bool level;
    if (walks[i].Next(t, level)) {
      levels[i] = level;
      queue.emplace(t, i);
    }
    if (text.size() >= kChunk) {
      Out.write(text.data(), static_cast<std::streamsize>(text.size()));
      text.clear();
    }
  }
  if (end != written) text += '#' + std::to_string(end / unit) + '\n';
  Out.write(text.data(), static_cast<std::streamsize>(text.size()));
  Out.flush();
  if (!Out) return "Cannot write the VCD";
  return {};
}

std::string WriteVcdFile(const TDocument& Doc, const std::string& Path) {
  std::string error, inner;
  ReplaceFile(
      Path,
      [&](std::ostream& Out) {
        inner = WriteVcd(Doc, Out);
        return inner.empty();
      },
      error);
  return error.empty() ? inner : error;
}
