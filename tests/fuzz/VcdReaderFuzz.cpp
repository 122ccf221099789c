// libFuzzer target: the VCD reader on arbitrary bytes, then a write of what
// it read and a read of that again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "app/Document.h"
#include "file/VcdFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(Data), Size));
  TDocument doc;
  std::string warnings;
  if (!ReadVcd(in, doc, warnings).empty()) return 0;
  std::ostringstream out;
  if (!WriteVcd(doc, out).empty()) std::abort();
  // What we write we must read back.
  std::istringstream again(out.str());
  TDocument back;
  if (!ReadVcd(again, back, warnings).empty()) std::abort();
  return 0;
}
