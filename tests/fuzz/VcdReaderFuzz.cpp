// libFuzzer target: the VCD reader on arbitrary bytes, whole on one thread
// and cut into small pieces on three (the first byte sets their size), read
// from copies as a file's are: both must give the same document or the same
// error. Then a write of what it read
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
  TVcdReadOptions whole;
  whole.PieceBytes = SIZE_MAX;
  whole.Threads = 1;
  const std::string error = ReadVcd(text, doc, warnings, whole);
  // The pieces are read from copies, as a file's are, but for every third.
  TVcdReadOptions cut;
  cut.PieceBytes = Size > 0 ? 1 + Data[0] % 64 : 1;
  cut.Threads = 3;
  cut.ReadAt = [&](uint64_t Offset, void* To, size_t Bytes) {
    if (Offset % 3 == 0) return false;
    text.copy(static_cast<char*>(To), Bytes, Offset);
    return true;
  };
  const std::string pieceError = ReadVcd(text, pieces, pieceWarnings, cut);
  if (Outcome(error, doc) != Outcome(pieceError, pieces) || (error.empty() && warnings != pieceWarnings)) std::abort();
  if (!error.empty()) return 0;
  std::ostringstream out;
  if (!WriteVcd(doc, out).empty()) std::abort();
  // What we write we must read back.
  TDocument back;
  if (!ReadVcd(out.str(), back, warnings).empty()) std::abort();
  return 0;
}
