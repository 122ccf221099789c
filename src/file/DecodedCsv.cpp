#include "file/DecodedCsv.h"

#include <charconv>
#include <vector>

#include "model/WaveForm.h"

namespace {

constexpr size_t kFlushSize = 1 << 20;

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

TDecodedWriter::TDecodedWriter(std::function<bool(const char*, size_t)> TheSink) : Sink(std::move(TheSink)) {
  Buffer.reserve(kFlushSize + 4096);
}

void TDecodedWriter::Reserve(size_t Size) {
  if (Buffer.size() + Size <= kFlushSize) return;
  if (!Failed && !Buffer.empty()) Failed = !Sink(Buffer.data(), Buffer.size());
  Buffer.clear();
}

void TDecodedWriter::Append(const std::string& Text) {
  Reserve(Text.size());
  Buffer += Text;
}

void TDecodedWriter::Number(int64_t Value) {
  char number[24];
  Buffer.append(number, std::to_chars(number, number + sizeof number, Value).ptr);
}

void TDecodedWriter::Hex8(uint32_t Value) {
  char hex[8];
  for (int i = 7; i >= 0; --i) hex[7 - i] = "0123456789ABCDEF"[(Value >> (4 * i)) & 0xF];
  Buffer.append(hex, 8);
}

// The texts of a bus's items depend on the item code alone while it is being
// written, and a capture repeats few codes many times: each is made once and
// kept in a table indexed by a hash of the code, a newer code replacing an
// older one in its slot.
class TItemTexts {
 public:
  TItemTexts(TWaveForm& ABus, bool ACsv) : Bus(ABus), Csv(ACsv), Slots(Bus.Decoder ? kSlots : 0) {}
  const std::string& Of(int32_t Run, uint32_t Code) {
    if (!Bus.Decoder) {
      static const std::string levels[2] = {"0", "1"};
      return levels[Run & 1];
    }
    TSlot& slot = Slots[((Code ^ (Code >> 15)) * 0x9E3779B1u) >> (32 - kSlotBits)];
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
  for (int32_t r = 0; r < data.RunCount(); ++r) {
    int64_t start = 0, end = 0;
    data.RunBounds(r, start, end);
    const uint32_t code = static_cast<size_t>(r) < data.BusValues.size() ? data.BusValues[r] : 0;
    const std::string& text = texts.Of(r, code);
    Reserve(64 + text.size());
    Number(start);
    Buffer += '\t';
    Number(end);
    Buffer += '\t';
    Hex8(code);
    Buffer += '\t';
    Buffer += text;
    Buffer += '\n';
  }
}

void TDecodedWriter::Csv(int Page, TWaveForm& Bus) {
  Bus.DecodeIfChanged();
  const TWaveFormData& data = *Bus.Data;
  const std::string prefix = std::to_string(Page) + "," + CsvField(data.Name) + ",";
  TItemTexts texts(Bus, true);
  for (int32_t r = 0; r < data.RunCount(); ++r) {
    const uint32_t code = static_cast<size_t>(r) < data.BusValues.size() ? data.BusValues[r] : 0;
    if (Bus.Decoder && code == 0xFFFFFFFFu) continue;  // idle, no item
    const std::string& text = texts.Of(r, code);
    int64_t start = 0, end = 0;
    data.RunBounds(r, start, end);
    Reserve(64 + prefix.size() + text.size());
    Buffer += prefix;
    Number(start);
    Buffer += ',';
    Number(end);
    Buffer += ',';
    Hex8(code);
    Buffer += ',';
    Buffer += text;
    Buffer += "\r\n";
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
    Reserve(prefix.size() + text.size() + 1);
    Buffer += prefix;
    Buffer += text;
    Buffer += '\n';
  }
}

bool TDecodedWriter::Finish() {
  if (!Failed && !Buffer.empty()) Failed = !Sink(Buffer.data(), Buffer.size());
  Buffer.clear();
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
