#include "file/DecodedCsv.h"

#include <charconv>
#include <cstring>
#include <vector>

#include "model/WaveForm.h"

namespace {

constexpr size_t kFlushSize = 1 << 20;
// The most a number or a code takes: a sign and 19 digits, 8 hex digits.
constexpr size_t kNumberSize = 20;
constexpr size_t kCodeSize = 8;

// Decimal digits two at a time, from the last: a capture's times have a dozen
// or more, and std::to_chars first counts them in a loop of its own.
char* PutNumber(char* At, int64_t Value) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  if (Value < 0) return std::to_chars(At, At + kNumberSize, Value).ptr;
  char digits[kNumberSize];
  char* first = digits + kNumberSize;
  auto v = static_cast<uint64_t>(Value);
  while (v >= 100) {
    first -= 2;
    std::memcpy(first, kPairs + 2 * (v % 100), 2);
    v /= 100;
  }
  if (v >= 10) {
    first -= 2;
    std::memcpy(first, kPairs + 2 * v, 2);
  } else {
    *--first = static_cast<char>('0' + v);
  }
  const auto size = static_cast<size_t>(digits + kNumberSize - first);
  std::memcpy(At, first, size);
  return At + size;
}

char* PutCode(char* At, uint32_t Value) {
  for (int i = 7; i >= 0; --i) *At++ = "0123456789ABCDEF"[(Value >> (4 * i)) & 0xF];
  return At;
}

char* PutText(char* At, const std::string& Text) {
  std::memcpy(At, Text.data(), Text.size());
  return At + Text.size();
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
// kept in a table indexed by the code, a newer code replacing an older one in
// its slot. A code holds its value in the low 16 bits and its kind above:
// folding the upper half onto the lower gives every value of one kind a slot
// of its own, even where all 65536 occur (an SPI byte pair).
class TItemTexts {
 public:
  TItemTexts(TWaveForm& ABus, bool ACsv) : Bus(ABus), Csv(ACsv), Slots(Bus.Decoder ? kSlots : 0) {}
  const std::string& Of(int32_t Run, uint32_t Code) {
    if (!Bus.Decoder) {
      static const std::string levels[2] = {"0", "1"};
      return levels[Run & 1];
    }
    TSlot& slot = Slots[(Code ^ (Code >> 16)) & (kSlots - 1)];
    if (!slot.Used || slot.Code != Code) {
      slot.Used = true;
      slot.Code = Code;
      slot.Text = Csv ? CsvField(Bus.RunText(Run)) : Bus.RunText(Run);
    }
    return slot.Text;
  }

 private:
  static constexpr int kSlotBits = 16;
  static constexpr size_t kSlots = size_t{1} << kSlotBits;
  struct TSlot {
    uint32_t Code = 0;
    bool Used = false;
    std::string Text;
  };
  TWaveForm& Bus;
  bool Csv;
  std::vector<TSlot> Slots;
};

void TDecodedWriter::Text(int Page, TWaveForm& Bus) {
  Bus.DecodeIfChanged();
  const TWaveFormData& data = *Bus.Data;
  Append("# page " + std::to_string(Page) + " bus " + data.Name + " decoder " +
         (Bus.Decoder ? Bus.Decoder->Name : std::string("(none)")) + "\n");
  TItemTexts texts(Bus, false);
  const TRunEndsSpan ends = data.RunEnds.Span();
  for (int32_t r = 0; r < data.RunCount(); ++r) {
    int64_t start = 0, end = 0;
    Bounds(ends, r, start, end);
    const uint32_t code = static_cast<size_t>(r) < data.BusValues.size() ? data.BusValues[r] : 0;
    const std::string& text = texts.Of(r, code);
    char* at = Room(2 * kNumberSize + kCodeSize + text.size() + 4);
    char* const begin = at;
    at = PutNumber(at, start);
    *at++ = '\t';
    at = PutNumber(at, end);
    *at++ = '\t';
    at = PutCode(at, code);
    *at++ = '\t';
    at = PutText(at, text);
    *at++ = '\n';
    Used += static_cast<size_t>(at - begin);
  }
}

void TDecodedWriter::Csv(int Page, TWaveForm& Bus) {
  Bus.DecodeIfChanged();
  const TWaveFormData& data = *Bus.Data;
  const std::string prefix = std::to_string(Page) + "," + CsvField(data.Name) + ",";
  TItemTexts texts(Bus, true);
  const TRunEndsSpan ends = data.RunEnds.Span();
  for (int32_t r = 0; r < data.RunCount(); ++r) {
    const uint32_t code = static_cast<size_t>(r) < data.BusValues.size() ? data.BusValues[r] : 0;
    if (Bus.Decoder && code == 0xFFFFFFFFu) continue;  // idle, no item
    const std::string& text = texts.Of(r, code);
    int64_t start = 0, end = 0;
    Bounds(ends, r, start, end);
    char* at = Room(prefix.size() + 2 * kNumberSize + kCodeSize + text.size() + 5);
    char* const begin = at;
    at = PutText(at, prefix);
    at = PutNumber(at, start);
    *at++ = ',';
    at = PutNumber(at, end);
    *at++ = ',';
    at = PutCode(at, code);
    *at++ = ',';
    at = PutText(at, text);
    *at++ = '\r';
    *at++ = '\n';
    Used += static_cast<size_t>(at - begin);
  }
}

void TDecodedWriter::Annotations(TWaveForm& Bus) {
  Bus.DecodeIfChanged();
  const TWaveFormData& data = *Bus.Data;
  const std::string prefix = data.Name + ": ";
  TItemTexts texts(Bus, false);
  for (int32_t r = 0; r < data.RunCount(); ++r) {
    const uint32_t code = static_cast<size_t>(r) < data.BusValues.size() ? data.BusValues[r] : 0;
    if (Bus.Decoder && code == 0xFFFFFFFFu) continue;
    const std::string& text = texts.Of(r, code);
    char* at = Room(prefix.size() + text.size() + 1);
    char* const begin = at;
    at = PutText(at, prefix);
    at = PutText(at, text);
    *at++ = '\n';
    Used += static_cast<size_t>(at - begin);
  }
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
