#include "file/DecodedCsv.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

#include "base/Digits.h"
#include "base/UninitAllocator.h"
#include "model/WaveForm.h"

namespace {

constexpr size_t kFlushSize = 1 << 20;
// The room a number or a code takes, with what its writer may scribble past it.
constexpr size_t kNumberSize = kDigitsRoom;
constexpr size_t kCodeSize = kDigitsRoom;

char* PutText(char* At, const std::string& Text) {
  std::memcpy(At, Text.data(), Text.size());
  return At + Text.size();
}

// An item's text as a line takes it. A short one lies in a block of kPadded
// bytes that is copied whole, one fixed move instead of a call per line; the
// line's room has kPadded bytes to spare for it.
constexpr size_t kPadded = 25;
struct TText {
  const char* Data;
  size_t Size;
  bool Padded;
};

char* PutText(char* At, TText Text) {
  if (Text.Padded)
    std::memcpy(At, Text.Data, kPadded);
  else
    std::memcpy(At, Text.Data, Text.Size);
  return At + Text.Size;
}

// Start and end of run Index of Ends, as TWaveFormData::RunBounds gives them.
void Bounds(const TRunEndsSpan& Ends, int32_t Index, int64_t& Start, int64_t& End) {
  End = Ends[static_cast<size_t>(Index)];
  Start = Index == 0 ? 0 : Ends[static_cast<size_t>(Index) - 1] + 1;
  if (End < Start) Start = End;
}

}  // namespace

std::string CsvField(const std::string& Text) {
  if (Text.find_first_of(",\"\r\n") == std::string::npos) return Text;
  std::string quoted = "\"";
  for (char c : Text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

TDecodedWriter::TDecodedWriter(std::function<bool(const char*, size_t)> TheSink)
    : Sink(std::move(TheSink)), Buffer(kFlushSize) {}

char* TDecodedWriter::Room(size_t Size) {
  if (Used + Size > Buffer.size()) {
    Flush();
    if (Size > Buffer.size()) Buffer.resize(Size);
  }
  return Buffer.data() + Used;
}

void TDecodedWriter::Flush() {
  if (!Failed && Used > 0) Failed = !Sink(Buffer.data(), Used);
  Used = 0;
}

void TDecodedWriter::Append(const std::string& Text) {
  char* at = Room(Text.size());
  std::memcpy(at, Text.data(), Text.size());
  Used += Text.size();
}

// The texts of a bus's items depend on the item code alone while it is being
// written, and a capture repeats few codes many times: each is made once and
// kept in a table indexed by the code. A code holds its value in the low 16
// bits and its kind above: folding the upper half onto the lower gives every
// value of one kind a slot of its own, even where all 65536 occur (an SPI
// byte pair).
//
// The threads that format share the table. The first of them to meet a code
// whose slot is free claims the slot, puts the text there and marks it ready
// last; a ready slot never changes, so the others read it without a lock. A
// code whose slot another code holds has its text made where it is used.
class TItemTexts {
 public:
  TItemTexts(TWaveForm& ABus, bool ACsv)
      : Bus(ABus), Csv(ACsv), Slots(Bus.Decoder ? static_cast<TSlot*>(AllocateZeroed(kTableBytes)) : nullptr) {}
  // The slot of the run kAhead runs after Run, to be asked for ahead of its
  // use: the codes of a byte-pair bus spread over a table larger than the
  // caches, and each lookup would wait for memory. (The prefetch is left to
  // the caller: GCC takes a function that only prefetches for one without
  // effect, and drops its calls.)
  const void* Ahead(int32_t Run) const { return Slots ? &Slots[Fold(CodeOf(Run + kAhead))] : nullptr; }
  uint32_t CodeOf(int32_t Run) const {
    const auto& values = Bus.Data->BusValues;
    return static_cast<size_t>(Run) < values.size() ? values[static_cast<size_t>(Run)] : 0;
  }
  // A text a thread made itself, for a code whose slot another code holds.
  struct TOwn {
    bool Used = false;
    uint32_t Code = 0;
    std::string Text;
  };
  // The text of run Run with code Code: from its slot, made there first when
  // the slot is free, else from Own, made there when it holds another.
  TText Of(int32_t Run, uint32_t Code, TOwn& Own) const {
    if (!Bus.Decoder) {
      static const char levels[2][kPadded] = {"0", "1"};
      return {levels[Run & 1], 1, true};
    }
    const TSlot& slot = Slots[Fold(Code)];
    if (slot.State.load(std::memory_order_acquire) == kReady && slot.Code == Code) return Text(slot);
    return Missed(Run, Code, Own);
  }

 private:
  static constexpr int32_t kAhead = 16;
  static constexpr int kSlotBits = 16;
  static constexpr size_t kSlots = size_t{1} << kSlotBits;
  // 32 bytes, one to a half cache line: the table of all 65536 slots takes 2 MB.
  // A longer text lies in Long, and Text holds where.
  enum : uint8_t { kFree, kWriting, kReady };
  struct alignas(32) TSlot {
    uint32_t Code;
    std::atomic<uint8_t> State;  // kFree, then kWriting while one thread fills it, then kReady
    bool Short;
    uint8_t Size;
    char Text[kPadded];
  };
  static_assert(sizeof(TSlot) == 32 && sizeof(const std::string*) <= kPadded);
  static constexpr size_t kTableBytes = kSlots * sizeof(TSlot);
  // The table starts as zeros: no slot used.
  struct TFreeTable {
    void operator()(TSlot* Table) const { FreeZeroed(Table, kTableBytes); }
  };
  static size_t Fold(uint32_t Code) { return (Code ^ (Code >> 16)) & (kSlots - 1); }
  std::string Make(int32_t Run) const { return Csv ? CsvField(Bus.RunText(Run)) : Bus.RunText(Run); }
  static TText Text(const TSlot& Slot) {
    if (Slot.Short) return {Slot.Text, Slot.Size, true};
    const std::string* text = nullptr;
    std::memcpy(&text, Slot.Text, sizeof text);
    return {text->data(), text->size(), false};
  }
  // The text of a code that its slot does not hold (yet): made there when the
  // slot is free, else in Own. Texts are made from the decoder's settings
  // alone, so threads make them side by side; a slot is claimed by one.
  [[gnu::noinline]] TText Missed(int32_t Run, uint32_t Code, TOwn& Own) const {
    if (Own.Used && Own.Code == Code) return {Own.Text.data(), Own.Text.size(), false};
    TSlot& slot = Slots[Fold(Code)];
    std::string text = Make(Run);
    uint8_t state = kFree;
    if (slot.State.compare_exchange_strong(state, kWriting, std::memory_order_acquire)) {
      slot.Code = Code;
      slot.Short = text.size() <= kPadded;
      if (slot.Short) {
        std::memcpy(slot.Text, text.data(), text.size());
        slot.Size = static_cast<uint8_t>(text.size());
      } else {
        std::lock_guard hold(Lock);
        const std::string* kept = &Long.emplace_back(std::move(text));
        std::memcpy(slot.Text, &kept, sizeof kept);
      }
      slot.State.store(kReady, std::memory_order_release);
      return Text(slot);
    }
    if (state == kReady && slot.Code == Code) return Text(slot);  // another thread made it meanwhile
    Own.Used = true;
    Own.Code = Code;
    Own.Text = std::move(text);
    return {Own.Text.data(), Own.Text.size(), false};
  }

  TWaveForm& Bus;
  bool Csv;
  mutable std::mutex Lock;  // adding to Long
  std::unique_ptr<TSlot[], TFreeTable> Slots;
  mutable std::deque<std::string> Long;  // the longer texts; they stay in place as more come
};

// Text formatted by one thread into memory of its own.
class TPiece {
 public:
  explicit TPiece(size_t Reserve) : Bytes(Reserve) {}
  // Where the next Size bytes go; Take(End) says where they ended.
  char* Room(size_t Size) {
    if (Used + Size > Bytes.size()) Bytes.resize(std::max(Bytes.size() * 2, Used + Size));
    return Bytes.data() + Used;
  }
  void Take(const char* End) { Used = static_cast<size_t>(End - Bytes.data()); }
  void Clear() { Used = 0; }
  const char* Data() const { return Bytes.data(); }
  size_t Size() const { return Used; }
  TItemTexts::TOwn Own;  // a text the table did not hold

 private:
  std::vector<char, TUninitAllocator<char>> Bytes;
  size_t Used = 0;
};

// Writes runs' starts and ends. Runs follow one another, so a start is
// mostly one past the end written last: that end's text counted up by one,
// rather than formatted again.
class TRunTimes {
 public:
  char* Put(const TPiece& Out, char* At, int64_t Start, char Separator, int64_t End) {
    char* const next = Start == LastEnd + 1 && LastEnd >= 0 ? PutNext(At, Out.Data() + LastAt, LastSize) : nullptr;
    At = next ? next : PutDecimal(At, Start);
    *At++ = Separator;
    char* const end = PutDecimal(At, End);
    LastAt = static_cast<size_t>(At - Out.Data());  // a place, not a pointer: the piece may grow
    LastSize = static_cast<size_t>(end - At);
    LastEnd = End;
    return end;
  }

 private:
  int64_t LastEnd = -1;
  size_t LastAt = 0, LastSize = 0;
};

// Runs 0..Count of a bus, formatted by Format(Texts, From, To, Piece) in
// windows of kWindow runs. Each window is shared between this thread and a
// helper that lives as long as the call, and the pieces are handed to Put in
// order: the formatting takes both cores, and the memory stays the same
// whatever the length.
template <class F, class P>
void FormatInParallel(TWaveForm& Bus, bool Csv, F&& Format, P&& Put) {
  constexpr int32_t kWindow = 1 << 16;
  const int32_t count = Bus.Data->RunCount();
  TItemTexts texts(Bus, Csv);
  // Room for a window's lines of usual length, so that the pieces grow
  // seldom and stay in place from one window to the next.
  TPiece pieces[2] = {TPiece(size_t{48} * kWindow / 2), TPiece(size_t{48} * kWindow / 2)};
  std::binary_semaphore go(0), done(0);
  int32_t helperFrom = 0, helperTo = 0;  // the helper's share; -1 tells it to end
  std::thread helper;
  if (count > kWindow && std::thread::hardware_concurrency() > 1)
    helper = std::thread([&] {
      for (go.acquire(); helperFrom >= 0; go.acquire()) {
        Format(texts, helperFrom, helperTo, pieces[1]);
        done.release();
      }
    });
  for (int32_t from = 0; from < count; from += kWindow) {
    const int32_t to = count - from > kWindow ? from + kWindow : count;
    const int32_t middle = from + (to - from) / 2;
    pieces[0].Clear();
    pieces[1].Clear();
    if (helper.joinable()) {
      helperFrom = middle;
      helperTo = to;
      go.release();
      Format(texts, from, middle, pieces[0]);
      done.acquire();
    } else {
      Format(texts, from, middle, pieces[0]);
      Format(texts, middle, to, pieces[1]);
    }
    Put(pieces[0]);
    Put(pieces[1]);
  }
  if (helper.joinable()) {
    helperFrom = -1;
    go.release();
    helper.join();
  }
}

void TDecodedWriter::Put(const char* Text, size_t Size) {
  if (Size >= Buffer.size() / 2) {
    Flush();
    if (!Failed && Size > 0) Failed = !Sink(Text, Size);
    return;
  }
  std::memcpy(Room(Size), Text, Size);
  Used += Size;
}

void TDecodedWriter::Text(int Page, TWaveForm& Bus) {
  Bus.DecodeIfChanged();
  const TWaveFormData& data = *Bus.Data;
  Append("# page " + std::to_string(Page) + " bus " + data.Name + " decoder " +
         (Bus.Decoder ? Bus.Decoder->Name : std::string("(none)")) + "\n");
  const TRunEndsSpan ends = data.RunEnds.Span();
  auto format = [&](const TItemTexts& Texts, int32_t From, int32_t To, TPiece& Out) {
    TRunTimes times;
    for (int32_t r = From; r < To; ++r) {
      __builtin_prefetch(Texts.Ahead(r));
      int64_t start = 0, end = 0;
      Bounds(ends, r, start, end);
      const uint32_t code = Texts.CodeOf(r);
      const TText text = Texts.Of(r, code, Out.Own);
      char* at = Out.Room(2 * kNumberSize + kCodeSize + text.Size + 4 + kPadded);
      at = times.Put(Out, at, start, '\t', end);
      *at++ = '\t';
      at = PutHex8(at, code);
      *at++ = '\t';
      at = PutText(at, text);
      *at++ = '\n';
      Out.Take(at);
    }
  };
  FormatInParallel(Bus, false, format, [this](const TPiece& P) { Put(P.Data(), P.Size()); });
}

void TDecodedWriter::Csv(int Page, TWaveForm& Bus) {
  Bus.DecodeIfChanged();
  const TWaveFormData& data = *Bus.Data;
  const std::string prefix = std::to_string(Page) + "," + CsvField(data.Name) + ",";
  const TRunEndsSpan ends = data.RunEnds.Span();
  auto format = [&](const TItemTexts& Texts, int32_t From, int32_t To, TPiece& Out) {
    TRunTimes times;
    for (int32_t r = From; r < To; ++r) {
      __builtin_prefetch(Texts.Ahead(r));
      const uint32_t code = Texts.CodeOf(r);
      if (Bus.Decoder && code == 0xFFFFFFFFu) continue;  // idle, no item
      const TText text = Texts.Of(r, code, Out.Own);
      int64_t start = 0, end = 0;
      Bounds(ends, r, start, end);
      char* at = Out.Room(prefix.size() + 2 * kNumberSize + kCodeSize + text.Size + 5 + kPadded);
      at = PutText(at, prefix);
      at = times.Put(Out, at, start, ',', end);
      *at++ = ',';
      at = PutHex8(at, code);
      *at++ = ',';
      at = PutText(at, text);
      *at++ = '\r';
      *at++ = '\n';
      Out.Take(at);
    }
  };
  FormatInParallel(Bus, true, format, [this](const TPiece& P) { Put(P.Data(), P.Size()); });
}

void TDecodedWriter::Annotations(TWaveForm& Bus) {
  Bus.DecodeIfChanged();
  const std::string prefix = Bus.Data->Name + ": ";
  auto format = [&](const TItemTexts& Texts, int32_t From, int32_t To, TPiece& Out) {
    for (int32_t r = From; r < To; ++r) {
      __builtin_prefetch(Texts.Ahead(r));
      const uint32_t code = Texts.CodeOf(r);
      if (Bus.Decoder && code == 0xFFFFFFFFu) continue;
      const TText text = Texts.Of(r, code, Out.Own);
      char* at = Out.Room(prefix.size() + text.Size + 1 + kPadded);
      at = PutText(at, prefix);
      at = PutText(at, text);
      *at++ = '\n';
      Out.Take(at);
    }
  };
  FormatInParallel(Bus, false, format, [this](const TPiece& P) { Put(P.Data(), P.Size()); });
}

bool TDecodedWriter::Finish() {
  Flush();
  return !Failed;
}

void AppendDecodedCsv(std::string& Out, int Page, TWaveForm& Bus) {
  TDecodedWriter writer([&Out](const char* Text, size_t Size) {
    Out.append(Text, Size);
    return true;
  });
  writer.Csv(Page, Bus);
  writer.Finish();
}
