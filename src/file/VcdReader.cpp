// VCD import. The header is read first; the body (the value changes) is cut
// into pieces at time lines and the pieces are read side by side, each into
// the changes of the signals it sets. A piece is read before the ones ahead of
// it are, so it does not know the levels it starts from, nor whether it starts
// inside a comment: the join, in file order, settles the first instant of each
// signal and reads a piece again where the piece before it ended inside
// something.

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <limits>
#include <mutex>
#include <numeric>
#include <sstream>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "app/Document.h"
#include "base/LittleEndian.h"
#include "base/MappedFile.h"
#include "base/Parallel.h"
#include "base/UninitAllocator.h"
#include "file/VcdFile.h"

namespace {

// A token is a keyword, a value or a name; anything longer is not a VCD.
constexpr size_t kMaxToken = 1 << 20;
constexpr int kMaxWidth = 64;
// A few bytes of header may declare a 64-bit vector: without a cap a small
// file could ask for millions of traces.
constexpr int kMaxSignals = 10000;
constexpr int64_t kMaxTime = std::numeric_limits<int64_t>::max() / 2;

inline bool IsSpace(char C) { return static_cast<unsigned char>(C) <= ' '; }

// The whitespace-separated tokens of a stretch [Begin, End) of a text that
// goes on to Limit.
class TTokens {
public:
  TTokens(const char* Begin, const char* AEnd, const char* ALimit) : P(Begin), End(AEnd), Limit(ALimit) {}

  const char* At = nullptr;  // where the last token starts, or the end of the stretch
  bool TooLong = false;

  // False at the end or on a token of kMaxToken bytes or more (TooLong).
  bool Next(std::string_view& Token) {
    while (P < End && IsSpace(*P)) ++P;
    At = P;
    if (P == End) return false;
    // Eight bytes at a time while the text has them: the lowest byte below
    // '!' (no other) gets its top bit set.
    for (;;) {
      if (Limit - P < 8) {
        while (P < End && !IsSpace(*P)) ++P;
        break;
      }
      const uint64_t w = GetLE<uint64_t>(reinterpret_cast<const uint8_t*>(P));
      if (const uint64_t low = (w - 0x2121212121212121) & ~w & 0x8080808080808080) {
        P = std::min(P + (std::countr_zero(low) >> 3), End);
        break;
      }
      P += 8;
    }
    if (static_cast<size_t>(P - At) >= kMaxToken) {
      TooLong = true;
      return false;
    }
    Token = std::string_view(At, static_cast<size_t>(P - At));
    return true;
  }

  const char* Position() const { return P; }
  void Skip(size_t Bytes) { P += Bytes; }

private:
  const char* P;
  const char* End;
  const char* Limit;
};

std::string TooLongText() { return "a token longer than " + std::to_string(kMaxToken) + " bytes"; }

// One identifier code: its width and the signals of every variable declared
// with it (Width signals each, most significant bit first).
struct TCode {
  int Width = 1;
  bool Skip = false;  // real, string, event
  std::vector<int32_t> Bits;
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

// The number of 1 to 15 decimal digits at P, read eight bytes at a time: its
// value in Value and where its digits end. Null where P holds no digit or
// more than 15 of them. Reads 16 bytes from P.
const char* ShortNumber(const char* P, uint64_t& Value) {
  // The digits of W at its low end, as a number (N of 1 to 8 bytes, the first
  // the most significant): the bytes above are shifted out, and the pairs,
  // fours and eights of digits are joined by three multiplications.
  const auto value = [](uint64_t W, int N) {
    W = (W - 0x3030303030303030) << (64 - 8 * N);
    W = (W * 10 + (W >> 8)) & 0x00FF00FF00FF00FF;
    W = (W * 100 + (W >> 16)) & 0x0000FFFF0000FFFF;
    return (W * 10000 + (W >> 32)) & 0xFFFFFFFF;
  };
  // How many of W's bytes, from the low end, are digits: a byte is one where
  // its top four bits, and those of it plus 6, are 3.
  const auto digits = [](uint64_t W) {
    const uint64_t high = 0xF0F0F0F0F0F0F0F0;
    const uint64_t other =
        ((W & high) ^ 0x3030303030303030) | ((((W + 0x0606060606060606) & high) >> 4) ^ 0x0303030303030303);
    return std::countr_zero(other) >> 3;
  };
  static constexpr uint64_t kPowers[] = {1, 10, 100, 1000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000};
  uint64_t w = GetLE<uint64_t>(reinterpret_cast<const uint8_t*>(P));
  int n = digits(w);
  if (n == 0) return nullptr;
  Value = value(w, n);
  if (n == 8) {
    w = GetLE<uint64_t>(reinterpret_cast<const uint8_t*>(P + 8));
    const int more = digits(w);
    if (more == 8) return nullptr;
    if (more > 0) Value = Value * kPowers[more] + value(w, more);
    n += more;
  }
  return P + n;
}

// The N (0 to 8) low bytes of W, each '0' or '1', as bits, the first byte
// the highest: the multiplication gathers the low bits of the bytes into the
// top byte.
inline uint64_t BinaryDigits(uint64_t W, int N) {
  const uint64_t ones = W & 0x0101010101010101 & (N == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * N)) - 1);
  return (ones * 0x8040201008040201) >> 56 >> (8 - N);
}

// What a piece ends in the middle of.
struct TCarry {
  enum TKind : uint8_t { ckNone, ckComment, ckVectorId, ckValueId };
  TKind Kind = ckNone;
  uint64_t Value = 0, Unknown = 0;  // the vector that waits for its identifier
  int Count = 0;
};

constexpr uint8_t kUntouched = 2;

// One signal's changes in one piece. The level before the piece is not known
// while it is read: the part keeps the level its first instant leaves (Level
// flipped once per end), and the join decides whether that instant ends a
// run.
struct TPart {
  // Room[0] holds the first instant - 1; the runs that end after the first
  // instant follow it, up to Out. Room is kept as long as it can be, so an
  // end is written before it is known to be one. Out[-1] is always the last
  // end, or the first instant - 1 where there is none yet.
  int64_t* Out = nullptr;
  int64_t* Stop = nullptr;  // the end of Room
  uint8_t Level = kUntouched;  // after the last change
  TRunEnds::Vector Room;

  void Clear() {
    if (Room.size() < 64) Room.resize(64);
    Out = Room.data() + 1;
    Stop = Room.data() + Room.size();
    Level = kUntouched;
  }
  int64_t FirstTime() const { return Room[0] + 1; }
  size_t Count() const { return static_cast<size_t>(Out - Room.data() - 1); }
  uint8_t FirstLevel() const { return static_cast<uint8_t>(Level ^ (Count() & 1)); }
  const int64_t* begin() const { return Room.data() + 1; }
  const int64_t* end() const { return Out; }
};

// Room for one more end.
[[gnu::noinline]] void Grow(TPart& Part) {
  const size_t used = static_cast<size_t>(Part.Out - Part.Room.data());
  Part.Room.resize(Part.Room.size() * 2);
  Part.Out = Part.Room.data() + used;
  Part.Stop = Part.Room.data() + Part.Room.size();
}

// The change that is not the usual one: in the part's first instant, a second
// change in the instant of its last run end, or none of either.
[[gnu::noinline]] void SetAgain(TPart& Part, uint8_t Level, int64_t Now) {
  if (Part.Level == Level) return;
  if (Part.Level == kUntouched)
    Part.Room[0] = Now - 1;
  else if (Part.Count() > 0)
    --Part.Out;  // the change before is taken back
  // else still the first instant: its last value is the one that counts
  Part.Level = Level;
}

// A change at Now to Level: the run in progress ends at Now - 1. A second
// change at the same instant takes back the first. (Made part of the reading
// loop: a call costs that loop as much as the change itself.)
[[gnu::always_inline]] inline void Set(TPart& Part, uint8_t Level, int64_t Now) {
  if (Part.Level == Level) return;
  if (Part.Level > 1 || Part.Out[-1] + 1 == Now) [[unlikely]] {
    SetAgain(Part, Level, Now);
    return;
  }
  if (Part.Out == Part.Stop) [[unlikely]]
    Grow(Part);
  *Part.Out++ = Now - 1;
  Part.Level = Level;
}

// Set where the level is as likely to stay as to change: the end is written
// either way and counted only where it changes, so no branch depends on it.
[[gnu::always_inline]] inline void SetEither(TPart& Part, uint8_t Level, int64_t Now) {
  if (Part.Level > 1 || Part.Out[-1] + 1 == Now) [[unlikely]] {
    SetAgain(Part, Level, Now);
    return;
  }
  if (Part.Out == Part.Stop) [[unlikely]]
    Grow(Part);
  *Part.Out = Now - 1;
  Part.Out += Part.Level ^ Level;
  Part.Level = Level;
}

// A stretch of the body and what reading it found.
struct TPiece {
  const char* Begin = nullptr;
  const char* End = nullptr;
  TCarry Out;  // what it ends inside
  int64_t Now = 0;
  const char* FirstTimeAt = nullptr;  // its first time token
  int64_t FirstTime = 0;
  int64_t Held = 0, Skipped = 0;
  const char* ErrorAt = nullptr;
  std::string Error;
  std::vector<TPart> Parts;  // one per signal; Level is kUntouched where it sets none
};

class TVcdReader {
public:
  TVcdReader(std::string_view AText, TDocument& ADoc, const TVcdReadOptions& AOptions)
      : Text(AText), Doc(ADoc), Options(AOptions) {}

  std::string Run(std::string& Warnings) {
    TTokens tokens(Text.data(), Text.data() + Text.size(), Text.data() + Text.size());
    std::string error = Header(tokens);
    if (error.empty()) error = Body(tokens.Position());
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
  // The error at At, a token's start or the end of the text, with its line.
  std::string Fail(const char* At, const std::string& What) const {
    const auto line = 1 + std::count(Text.data(), At, '\n');
    return "VCD line " + std::to_string(line) + ": " + What;
  }
  std::string EndOfInput(const TTokens& Tokens, const char* Where) const {
    if (Tokens.TooLong) return Fail(Tokens.At, TooLongText());
    return Fail(Tokens.At, std::string("the file ends ") + Where);
  }

  // ---- the header

  // Skips the rest of a $section.
  std::string SkipToEnd(TTokens& Tokens) {
    std::string_view t;
    while (Tokens.Next(t))
      if (t == "$end") return {};
    return EndOfInput(Tokens, "before $end");
  }

  // The tokens up to $end (at most Max of them).
  std::string Collect(TTokens& Tokens, std::vector<std::string>& Out, size_t Max, const char* What) {
    std::string_view t;
    while (Tokens.Next(t)) {
      if (t == "$end") return {};
      if (Out.size() == Max) return Fail(Tokens.At, std::string("too many words in ") + What);
      Out.emplace_back(t);
    }
    return EndOfInput(Tokens, "before $end");
  }

  std::string Header(TTokens& Tokens) {
    std::string_view t;
    for (;;) {
      if (!Tokens.Next(t)) return EndOfInput(Tokens, "before $enddefinitions");
      std::string error;
      if (t == "$timescale")
        error = Timescale(Tokens);
      else if (t == "$scope") {
        std::vector<std::string> words;
        error = Collect(Tokens, words, 2, "$scope");
        if (error.empty()) Scopes.push_back(words.size() >= 2 ? words[1] : std::string());
      } else if (t == "$upscope") {
        if (!Scopes.empty()) Scopes.pop_back();
        error = SkipToEnd(Tokens);
      } else if (t == "$var")
        error = Var(Tokens);
      else if (t == "$enddefinitions")
        return SkipToEnd(Tokens);
      else if (!t.empty() && t[0] == '$')
        error = SkipToEnd(Tokens);  // $date, $version, $comment and the like
      else
        return Fail(Tokens.At, "unexpected '" + std::string(t) + "' in the header");
      if (!error.empty()) return error;
    }
  }

  std::string Timescale(TTokens& Tokens) {
    std::vector<std::string> words;
    std::string error = Collect(Tokens, words, 2, "$timescale");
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
      return Fail(Tokens.At, "unknown timescale '" + text + "'");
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
    return Fail(Tokens.At, "unknown timescale '" + unit + "'");
  }

  std::string Var(TTokens& Tokens) {
    std::vector<std::string> w;
    std::string error = Collect(Tokens, w, 6, "$var");
    if (!error.empty()) return error;
    if (w.size() < 4) return Fail(Tokens.At, "incomplete $var");
    const std::string& type = w[0];
    const bool skip = type == "real" || type == "realtime" || type == "string" || type == "event";
    uint64_t width = 1;
    if (!skip) {
      if (!ParseUnsigned(w[1], width) || width == 0)
        return Fail(Tokens.At, "bad width '" + w[1] + "' of '" + w[3] + "'");
      if (width > kMaxWidth)
        return Fail(Tokens.At, "'" + w[3] + "' is " + w[1] + " bits wide (at most " + std::to_string(kMaxWidth) + ")");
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
      return Fail(Tokens.At, "identifier '" + w[2] + "' declared again with another type or width");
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
    if (static_cast<int>(Signals.size()) + static_cast<int>(width) > kMaxSignals)
      return Fail(Tokens.At, "more than " + std::to_string(kMaxSignals) + " signals");
    for (uint64_t i = 0; i < width; ++i) {
      TWaveForm* trace = Doc.AddSignal();
      trace->Data->Name = width == 1 ? path : path + '[' + std::to_string(first + step * static_cast<int64_t>(i)) + ']';
      code->Bits.push_back(static_cast<int32_t>(Signals.size()));
      Signals.push_back(&trace->Data->RunEnds);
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
    return LongCodeIndex(Id);
  }
  int LongCodeIndex(std::string_view Id) const {
    if (LongCodes.empty()) return -1;
    auto it = LongCodes.find(std::string(Id));
    return it == LongCodes.end() ? -1 : it->second;
  }

  // ---- the body

  // Cuts the body, from Begin to the end of the text, into pieces and reads
  // them on all cores; a piece is joined once it and the ones before it are
  // read, by whichever reader finds the join free.
  std::string Body(const char* Begin) {
    BodyBegin = Begin;
    // The one-bit signal of each short code, where it has one.
    SignalOf.assign(94 + 94 * 94, -1);
    const auto single = [&](int Index) {
      if (Index < 0) return -1;
      const TCode& code = Codes[static_cast<size_t>(Index)];
      return !code.Skip && code.Bits.size() == 1 ? code.Bits[0] : -1;
    };
    for (size_t k = 0; k < 94; ++k) SignalOf[k] = single(Table1[k]);
    for (size_t k = 0; k < 94 * 94; ++k) SignalOf[94 + k] = single(Table2[k]);
    Pieces = Cut(Begin, Text.data() + Text.size(), std::max<size_t>(Options.PieceBytes, 1));
    std::vector<std::atomic<bool>> read(Pieces.size());
    auto joinReady = [&] {
      while (JoinError.empty() && Joined < Pieces.size() && read[Joined].load(std::memory_order_acquire)) {
        JoinError = Join(Pieces[Joined]);
        std::lock_guard spare(SpareLock);
        Spare.push_back(std::move(Pieces[Joined].Parts));
        Joined.fetch_add(1, std::memory_order_release);
      }
      if (!JoinError.empty()) Failed = true;
    };
    // Pieces read and not yet joined hold their changes: a reader that is
    // this far ahead of the join joins, or waits for it, before it reads on,
    // so that a slow join (the first writes to the runs cost most) cannot
    // let them pile up.
    const size_t ahead = 2 * size_t{Options.Threads ? Options.Threads : std::max(1u, std::thread::hardware_concurrency())};
    ParallelFor(Pieces.size(), Options.Threads, [&](size_t I) {
      while (!Failed && I >= Joined.load(std::memory_order_acquire) + ahead) {
        if (JoinLock.try_lock()) {
          joinReady();
          JoinLock.unlock();
        } else {
          std::this_thread::yield();
        }
      }
      if (Failed) return;
      TPiece& piece = Pieces[I];
      {
        std::lock_guard spare(SpareLock);
        if (!Spare.empty()) {
          piece.Parts = std::move(Spare.back());
          Spare.pop_back();
        }
      }
      // A piece after the first is read as if it started outside anything;
      // the join reads it again where the piece before ends inside something.
      ReadPiece(piece, TCarry{}, 0);
      read[I].store(true, std::memory_order_release);
      if (JoinLock.try_lock()) {
        joinReady();
        JoinLock.unlock();
      }
    });
    joinReady();  // what was read while the join was taken
    if (!JoinError.empty()) return JoinError;
    const char* end = Text.data() + Text.size();
    if (Carry.Kind == TCarry::ckComment) return Fail(end, "the file ends before $end");
    if (Carry.Kind == TCarry::ckVectorId) return Fail(end, "the file ends after a vector value");
    if (Carry.Kind == TCarry::ckValueId) return Fail(end, "the file ends after a value");
    return {};
  }

  // Pieces of about Bytes each, every one after the first starting at a line
  // that starts with '#' and a digit.
  static std::vector<TPiece> Cut(const char* Begin, const char* End, size_t Bytes) {
    std::vector<TPiece> pieces;
    const char* start = Begin;
    while (start < End) {
      const char* at = static_cast<size_t>(End - start) > Bytes ? start + Bytes : End;
      for (;;) {
        at = std::find(at - 1, End, '\n');
        if (End - at < 3) {
          at = End;
          break;
        }
        ++at;
        if (at[0] == '#' && at[1] >= '0' && at[1] <= '9') break;
        ++at;
      }
      pieces.emplace_back().Begin = start;
      pieces.back().End = at;
      start = at;
    }
    return pieces;
  }

  // Adds a piece, read, to the runs of the pieces before it; "" or the error.
  std::string Join(TPiece& Piece) {
    if (Carry.Kind != TCarry::ckNone) ReadPiece(Piece, Carry, Now);
    if (Piece.FirstTimeAt && Piece.FirstTime < Now) {
      std::string_view t;
      TTokens(Piece.FirstTimeAt, Piece.End, Piece.End).Next(t);
      return Fail(Piece.FirstTimeAt, "time '" + std::string(t) + "' goes back");
    }
    if (!Piece.Error.empty()) return Fail(Piece.ErrorAt, Piece.Error);
    for (size_t s = 0; s < Signals.size(); ++s) {
      const TPart& part = Piece.Parts[s];
      if (part.Level == kUntouched) continue;
      auto& runs = Signals[s]->Mutable();
      Reserve(runs, runs.size() + part.Count() + 2, Piece.End);
      // The piece's first instant, now that the level before it is known.
      const bool level = part.FirstLevel();
      if ((runs.size() & 1) != level) {
        if (!runs.empty() && runs.back() + 1 == part.FirstTime())
          runs.pop_back();
        else
          runs.push_back(part.FirstTime() - 1);
      }
      runs.insert(runs.end(), part.begin(), part.end());
    }
    Now = Piece.Now;
    HeldCount += Piece.Held;
    SkippedCount += Piece.Skipped;
    Carry = Piece.Out;
    return {};
  }

  // Room for Need run ends, and for as many more as the rest of the body is
  // likely to add at the rate seen up to Done, but never for more than it can
  // hold: so a signal's runs are mostly moved once.
  void Reserve(TRunEnds::Vector& Runs, size_t Need, const char* Done) const {
    if (Need <= Runs.capacity()) return;
    const size_t rest = static_cast<size_t>(Text.data() + Text.size() - Done);
    const double rate = static_cast<double>(Need) / static_cast<double>(Done - BodyBegin);
    const size_t likely = Need + static_cast<size_t>(rate * static_cast<double>(rest) * 1.05);
    Runs.reserve(std::min(std::max(likely, Runs.capacity() * 2), Need + rest / 2));
  }

  // A value of a code of several signals (a vector, or variables that share
  // the code). Value holds Count digits, the last in bit 0; Unknown marks x
  // and z. Every known bit is set, changed or not: which bits change is as
  // random as the value.
  static void Apply(std::vector<TPart>& Parts, const TCode& Code, uint64_t Value, uint64_t Unknown, int Count,
                    int64_t Now, int64_t& Held) {
    const int width = Code.Width;
    const uint64_t all = width == 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
    const uint64_t given = Count == 64 ? ~uint64_t{0} : (uint64_t{1} << Count) - 1;
    // Missing leading digits are 0, or x where the first digit given is x or z.
    const bool padUnknown = Count > 0 && ((Unknown >> (Count - 1)) & 1);
    Value &= given;
    Unknown = ((Unknown & given) | (padUnknown ? all & ~given : 0)) & all;
    const size_t names = Code.Bits.size() / static_cast<size_t>(width);
    const int32_t* bits = Code.Bits.data();
    if (Unknown) {
      Held += std::popcount(Unknown) * static_cast<int64_t>(names);
      for (size_t n = 0; n < names; ++n, bits += width)
        for (int i = 0; i < width; ++i)
          if (!((Unknown >> (width - 1 - i)) & 1))
            SetEither(Parts[static_cast<size_t>(bits[i])], (Value >> (width - 1 - i)) & 1, Now);
      return;
    }
    for (size_t n = 0; n < names; ++n, bits += width)
      for (int i = 0; i < width; ++i)
        SetEither(Parts[static_cast<size_t>(bits[i])], (Value >> (width - 1 - i)) & 1, Now);
  }

  // Units of a time line as picoseconds in Time; null, or what is wrong with
  // them when the time before is Now.
  const char* Picoseconds(uint64_t Units, int64_t Now, int64_t& Time) const {
    if (Den != 1) {
      if (Units % static_cast<uint64_t>(Den) != 0) return "is not a whole picosecond";
      Units /= static_cast<uint64_t>(Den);
    }
    if (Units > MaxUnits) return "is too large";
    Time = static_cast<int64_t>(Units) * Num;
    return Time < Now ? "goes back" : nullptr;
  }

  // The digits of a vector value, Count of them from Digits: Value holds the
  // ones, Unknown the x and z, the last digit in bit 0. False where one is no
  // digit or there are none or too many.
  static bool VectorValue(const char* Digits, int Count, uint64_t& Value, uint64_t& Unknown) {
    Value = Unknown = 0;
    bool bad = Count < 1 || Count > kMaxWidth;
    // Random digits would make every branch a guess: none is taken here.
    for (int i = 0; i < Count && !bad; ++i) {
      const char d = Digits[i];
      const bool one = d == '1', unknown = (d | 0x20) == 'x' || (d | 0x20) == 'z';
      Value = Value << 1 | one;
      Unknown = Unknown << 1 | unknown;
      bad |= !(one | unknown | (d == '0'));
    }
    return !bad;
  }

  // An identifier of one or two characters at Id, followed by a space: its
  // code's index in Index (-1 where none was declared), and where it ends.
  // Null where Id holds no such identifier.
  const char* ShortCode(const char* Id, int& Index) const {
    const unsigned a = static_cast<unsigned char>(Id[0]) - 33u, b = static_cast<unsigned char>(Id[1]) - 33u;
    if (a < 94 && IsSpace(Id[1])) {
      Index = Table1[a];
      return Id + 1;
    }
    if (a < 94 && b < 94 && IsSpace(Id[2])) {
      Index = Table2[a * 94 + b];
      return Id + 2;
    }
    return nullptr;
  }

  // Reads a piece that starts inside Carry at time Now, from a copy where the
  // options say how to make one.
  void ReadPiece(TPiece& Piece, TCarry Carry, int64_t Now) const {
    const char* const textEnd = Text.data() + Text.size();
    if (!Options.ReadAt) return ReadStretch(Piece, Piece.Begin, Piece.End, textEnd, Carry, Now);
    // The tokenizer looks a word past the piece where the text goes on.
    const size_t bytes = static_cast<size_t>(Piece.End - Piece.Begin);
    const size_t more = std::min<size_t>(static_cast<size_t>(textEnd - Piece.End), 8);
    TByteBuffer copy;
    {
      std::lock_guard spare(SpareLock);
      if (!SpareCopies.empty()) {
        copy = std::move(SpareCopies.back());
        SpareCopies.pop_back();
      }
    }
    copy.clear();  // what it held is not kept when it grows
    copy.resize(bytes + more);
    if (Options.ReadAt(static_cast<uint64_t>(Piece.Begin - Text.data()), copy.data(), bytes + more)) {
      const char* begin = reinterpret_cast<const char*>(copy.data());
      ReadStretch(Piece, begin, begin + bytes, begin + bytes + more, Carry, Now);
      // Places found in the copy, as places in the text.
      if (Piece.FirstTimeAt) Piece.FirstTimeAt = Piece.Begin + (Piece.FirstTimeAt - begin);
      if (Piece.ErrorAt) Piece.ErrorAt = Piece.Begin + (Piece.ErrorAt - begin);
    } else {
      ReadStretch(Piece, Piece.Begin, Piece.End, textEnd, Carry, Now);
    }
    std::lock_guard spare(SpareLock);
    SpareCopies.push_back(std::move(copy));
  }

  // Reads the piece's text, which lies at [Begin, End) and may be read on to
  // Limit: the piece itself, or a copy of it.
  void ReadStretch(TPiece& Piece, const char* Begin, const char* End, const char* Limit, TCarry Carry,
                   int64_t Now) const {
    std::vector<TPart>& parts = Piece.Parts;
    parts.resize(Signals.size());
    for (TPart& part : parts) part.Clear();
    Piece.FirstTimeAt = Piece.ErrorAt = nullptr;
    int64_t held = 0, skipped = 0;
    std::string error;
    TTokens tokens(Begin, End, Limit);
    std::string_view t;
    // A value of Count digits for the code at Index (not skipped).
    auto setCode = [&](int Index, uint64_t Value, uint64_t Unknown, int Count, int64_t At) {
      const TCode& code = Codes[static_cast<size_t>(Index)];
      if (code.Bits.size() == 1) {
        if (Unknown & 1)
          ++held;
        else
          Set(parts[static_cast<size_t>(code.Bits[0])], Value & 1, At);
      } else
        Apply(parts, code, Value, Unknown, std::min(Count, code.Width), At, held);
    };
    // The lines taken without the tokenizer read at most this far past their
    // start, all within the piece.
    constexpr ptrdiff_t kFastReach = kMaxWidth + 8;
    const char* const fastEnd = End - std::min(End - Begin, kFastReach);
    for (;;) {
      // The usual lines are taken without the tokenizer: a time, a one-bit
      // change and a vector followed on its line by its identifier, all with
      // identifiers of one or two characters. Anything else, and anything that
      // would be an error, goes the long way from the same token.
      if (Carry.Kind == TCarry::ckNone) {
        const char* p = tokens.Position();
        for (;;) {
          while (p < fastEnd && IsSpace(*p)) ++p;
          if (p >= fastEnd) break;
          const char* next = nullptr;
          if (p[0] == '0' || p[0] == '1') {
            // An identifier of one or two characters, then a space: its
            // signal is read from one table, whichever it is.
            const unsigned a = static_cast<unsigned char>(p[1]) - 33u, b = static_cast<unsigned char>(p[2]) - 33u;
            const bool one = IsSpace(p[2]);
            const bool valid = (a < 94) & (one | ((b < 94) & IsSpace(p[3])));
            const int32_t signal = valid ? SignalOf[one ? a : 94 + a * 94 + b] : -1;
            if (signal >= 0) {
              SetEither(parts[static_cast<size_t>(signal)], p[0] == '1', Now);
              next = p + 3 - one;
            }
          } else if (p[0] == '#') {
            uint64_t units;
            const char* q = ShortNumber(p + 1, units);
            int64_t time;
            if (q && IsSpace(*q) && !Picoseconds(units, Now, time)) {
              if (!Piece.FirstTimeAt) {
                Piece.FirstTimeAt = p;
                Piece.FirstTime = time;
              }
              Now = time;
              next = q;
            }
          } else if (p[0] == 'b' || p[0] == 'B') {
            // Eight digits at a time while they are 0 and 1; where an x, a z
            // or anything else comes, one at a time.
            const char* q = p + 1;
            uint64_t value = 0, unknownBits = 0;
            for (int n = 8; n == 8 && q - p <= kMaxWidth; q += n) {
              const uint64_t w = GetLE<uint64_t>(reinterpret_cast<const uint8_t*>(q));
              n = std::countr_zero((w & 0xFEFEFEFEFEFEFEFE) ^ 0x3030303030303030) >> 3;
              value = value << n | BinaryDigits(w, n);
            }
            bool valid = q > p + 1;
            if (*q != ' ') {
              while (q - p <= kMaxWidth && !IsSpace(*q)) ++q;
              valid = VectorValue(p + 1, static_cast<int>(q - p - 1), value, unknownBits);
            }
            int index;
            if (valid && *q == ' ' && (next = ShortCode(q + 1, index)) && index >= 0 &&
                !Codes[static_cast<size_t>(index)].Skip)
              setCode(index, value, unknownBits, static_cast<int>(q - p - 1), Now);
            else
              next = nullptr;
          }
          if (!next) break;
          p = next;
        }
        tokens.Skip(static_cast<size_t>(p - tokens.Position()));
      }
      if (!tokens.Next(t)) break;
      const char c = t[0];
      if (Carry.Kind != TCarry::ckNone) {
        // The identifier of the value before, or a word of a comment.
        if (Carry.Kind == TCarry::ckComment) {
          if (t == "$end") Carry.Kind = TCarry::ckNone;
          continue;
        }
        const int index = CodeIndex(t);
        if (index < 0) {
          error = "unknown identifier '" + std::string(t) + "'";
          break;
        }
        if (Carry.Kind == TCarry::ckValueId || Codes[static_cast<size_t>(index)].Skip)
          ++skipped;
        else
          setCode(index, Carry.Value, Carry.Unknown, Carry.Count, Now);
        Carry.Kind = TCarry::ckNone;
      } else if (c == '#') {
        uint64_t units;
        if (!ParseUnsigned(t.substr(1), units)) {
          error = "bad time '" + std::string(t) + "'";
          break;
        }
        int64_t time;
        if (const char* wrong = Picoseconds(units, Now, time)) {
          error = "time '" + std::string(t) + "' " + wrong;
          break;
        }
        if (!Piece.FirstTimeAt) {
          Piece.FirstTimeAt = tokens.At;
          Piece.FirstTime = time;
        }
        Now = time;
      } else if (c == '0' || c == '1' || c == 'x' || c == 'X' || c == 'z' || c == 'Z') {
        const bool unknown = c != '0' && c != '1';
        const std::string_view id = t.substr(1);
        const int index = CodeIndex(id);
        if (index < 0) {
          error = "unknown identifier '" + std::string(id) + "'";
          break;
        }
        const TCode& code = Codes[static_cast<size_t>(index)];
        if (code.Skip)
          ++skipped;
        else if (code.Bits.size() == 1) {
          if (unknown)
            ++held;
          else
            Set(parts[static_cast<size_t>(code.Bits[0])], c == '1', Now);
        } else
          Apply(parts, code, c == '1', unknown ? 1 : 0, 1, Now, held);
      } else if (c == 'b' || c == 'B') {
        uint64_t value, unknownBits;
        const int count = static_cast<int>(t.size()) - 1;
        if (!VectorValue(t.data() + 1, count, value, unknownBits)) {
          error = "bad vector value '" + std::string(t) + "'";
          break;
        }
        Carry = {TCarry::ckVectorId, value, unknownBits, count};
      } else if (c == 'r' || c == 'R' || c == 's' || c == 'S') {
        Carry.Kind = TCarry::ckValueId;
      } else if (c == '$') {
        // $dumpvars, $dumpall, $dumpon, $dumpoff and their $end only frame values.
        if (t == "$comment")
          Carry.Kind = TCarry::ckComment;
        else if (t != "$end" && t != "$dumpvars" && t != "$dumpall" && t != "$dumpon" && t != "$dumpoff") {
          error = "unexpected '" + std::string(t) + "'";
          break;
        }
      } else {
        error = "unexpected '" + std::string(t) + "'";
        break;
      }
    }
    if (tokens.TooLong) error = TooLongText();
    Piece.Error = std::move(error);
    if (!Piece.Error.empty()) Piece.ErrorAt = tokens.At;
    Piece.Out = Carry;
    Piece.Now = Now;
    Piece.Held = held;
    Piece.Skipped = skipped;
  }

  void Finish() {
    for (TRunEnds* ends : Signals) {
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

  std::string_view Text;
  TDocument& Doc;
  const TVcdReadOptions& Options;
  std::vector<std::string> Scopes;
  std::vector<TCode> Codes;
  std::vector<int> Table1 = std::vector<int>(94, -1);
  std::vector<int> Table2 = std::vector<int>(94 * 94, -1);
  std::unordered_map<std::string, int> LongCodes;
  std::vector<TRunEnds*> Signals;
  // Per identifier of one character (its first 94 entries) and of two: its
  // signal where it has one of one bit, else -1.
  std::vector<int32_t> SignalOf;
  // Without a $timescale, one unit is a picosecond.
  int64_t Num = 1, Den = 1;
  bool HasTimescale = false;
  uint64_t MaxUnits = static_cast<uint64_t>(kMaxTime);
  // What the pieces joined so far leave.
  int64_t Now = 0;
  int64_t HeldCount = 0, SkippedCount = 0;
  TCarry Carry;

  const char* BodyBegin = nullptr;
  std::vector<TPiece> Pieces;
  std::mutex JoinLock;  // for the join and the two fields below (Joined is read without it)
  std::atomic<size_t> Joined{0};
  std::string JoinError;
  std::atomic<bool> Failed{false};
  mutable std::mutex SpareLock;
  std::vector<std::vector<TPart>> Spare;  // the parts of joined pieces, for pieces still to read
  mutable std::vector<TByteBuffer> SpareCopies;  // copies of pieces read, for pieces still to read
};

}  // namespace

std::string ReadVcd(std::string_view Text, TDocument& Doc, std::string& Warnings, const TVcdReadOptions& Options) {
  Warnings.clear();
  TVcdReader reader(Text, Doc, Options);
  return reader.Run(Warnings);
}

std::string ReadVcdFile(const std::string& Path, TDocument& Doc, std::string& Warnings,
                        const TVcdReadOptions& Options) {
  if (const auto mapped = TMappedFile::Open(Path)) {
    TVcdReadOptions options = Options;
    if (!options.ReadAt)
      options.ReadAt = [&](uint64_t Offset, void* To, size_t Size) { return mapped->ReadAt(Offset, To, Size); };
    const std::string error =
        ReadVcd(std::string_view(reinterpret_cast<const char*>(mapped->Data()), mapped->Size()), Doc, Warnings, options);
    if (mapped->Damaged())
      return "The file \"" + Path + "\" was cut short by another program while it was read";
    return error;
  }
  // Empty, or not a file the system maps.
  std::ifstream in(Path, std::ios::binary);
  if (!in) return "Cannot open file \"" + Path + "\"";
  std::ostringstream text;
  text << in.rdbuf();
  return ReadVcd(text.view(), Doc, Warnings, Options);
}
