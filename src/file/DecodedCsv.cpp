#include "file/DecodedCsv.h"

#include <charconv>

#include "model/WaveForm.h"

std::string CsvField(const std::string& Text) {
  if (Text.find_first_of(",\"\r\n") == std::string::npos) return Text;
  std::string quoted = "\"";
  for (char c : Text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

void AppendDecodedCsv(std::string& Out, int Page, TWaveForm& Bus) {
  Bus.DecodeIfChanged();
  const TWaveFormData& data = *Bus.Data;
  const std::string prefix = std::to_string(Page) + "," + CsvField(data.Name) + ",";
  char number[32];
  for (int32_t r = 0; r < data.RunCount(); ++r) {
    const uint32_t code = static_cast<size_t>(r) < data.BusValues.size() ? data.BusValues[r] : 0;
    if (Bus.Decoder && code == 0xFFFFFFFFu) continue;  // idle, no item
    int64_t start = 0, end = 0;
    data.RunBounds(r, start, end);
    Out += prefix;
    Out.append(number, std::to_chars(number, number + sizeof number, start).ptr);
    Out += ',';
    Out.append(number, std::to_chars(number, number + sizeof number, end).ptr);
    Out += ',';
    char hex[9];
    for (int i = 7; i >= 0; --i) hex[7 - i] = "0123456789ABCDEF"[(code >> (4 * i)) & 0xF];
    Out.append(hex, 8);
    Out += ',';
    Out += CsvField(Bus.RunText(r));
    Out += "\r\n";
  }
}
