#pragma once
// Decoded bus runs as text, the way `olm decode` prints them:
// - text: a line "# page N bus NAME decoder NAME", then one tab-separated line
//   per run (idle runs too): start ps, end ps, the item code as eight hex
//   digits, the item's text;
// - annotations: one line "BUS: TEXT" per item, as the decoder library's
//   annotations are printed;
// - CSV (RFC 4180): one line per item, idle stretches left out, fields with
//   commas, quotes or line breaks quoted.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/UninitAllocator.h"

class TWaveForm;

inline constexpr const char* DecodedCsvHeader = "page,bus,start_ps,end_ps,code,text\r\n";

// The field as CSV writes it.
std::string CsvField(const std::string& Text);

// Formats runs into large buffers and hands them to Sink in order, so a long
// capture is written at the speed of the disk, not of the formatting. Text and
// CSV lines are formatted on two threads, a window of runs at a time. Each
// line is written straight into a buffer through a pointer: one check for
// room per line, none per field.
class TDecodedWriter {
 public:
  // Sink returns false when it cannot take the text; writing stops then.
  explicit TDecodedWriter(std::function<bool(const char* Text, size_t Size)> Sink);
  // The bus is decoded first when it asks for it; Page is counted from 1.
  void Text(int Page, TWaveForm& Bus);
  void Csv(int Page, TWaveForm& Bus);
  // One line "BUS: TEXT" per item, idle stretches left out.
  void Annotations(TWaveForm& Bus);
  void Append(const std::string& Text);
  // Hands over what is left; false when the sink failed at any point.
  bool Finish();

 private:
  // Where the next Size bytes go; the buffer is handed over first when they
  // would not fit. The caller writes them and moves Used on.
  char* Room(size_t Size);
  void Flush();
  // Hands Size bytes at Text on in order: through the buffer, or straight to
  // the sink when they are many.
  void Put(const char* Text, size_t Size);
  std::function<bool(const char*, size_t)> Sink;
  std::vector<char, TUninitAllocator<char>> Buffer;  // not cleared: every byte is written before use
  size_t Used = 0;
  bool Failed = false;
};

// Appends the items of Bus as CSV lines.
void AppendDecodedCsv(std::string& Out, int Page, TWaveForm& Bus);
