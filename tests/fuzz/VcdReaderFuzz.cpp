// libFuzzer target: the VCD reader on arbitrary bytes, whole on one thread
// and cut into small pieces on three (the first byte sets their size): both
// must give the same document or the same error. Then a write of what it read
// and a read of that again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "app/Document.h"
#include "file/VcdFile.h"

namespace {

// The error, or the end time and every signal's name and runs.
std::string Outcome(const std::string& Error, const TDocument& Doc) {
  std::string text = Error + "\n" + std::to_string(Doc.Traces.EndTime) + "\n";
  if (!Error.empty()) return text;
  for (int i = 0; i < Doc.Traces.Count(); ++i) {
    text += Doc.Traces[i]->Data->Name + ":";
    for (int64_t end : Doc.Traces[i]->Data->RunEnds) text += " " + std::to_string(end);
    text += "\n";
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  TDocument doc, pieces;
  std::string warnings, pieceWarnings;
  const std::string error = ReadVcd(text, doc, warnings, {SIZE_MAX, 1});
  const size_t pieceBytes = Size > 0 ? 1 + Data[0] % 64 : 1;
  const std::string pieceError = ReadVcd(text, pieces, pieceWarnings, {pieceBytes, 3});
  if (Outcome(error, doc) != Outcome(pieceError, pieces) || (error.empty() && warnings != pieceWarnings)) std::abort();
  if (!error.empty()) return 0;
  std::ostringstream out;
  if (!WriteVcd(doc, out).empty()) std::abort();
  // What we write we must read back.
  TDocument back;
  if (!ReadVcd(out.str(), back, warnings).empty()) std::abort();
  return 0;
}
