// libFuzzer target: the document reader on arbitrary bytes, then a save of
// whatever pages it made and a state-list export of each. Every input is read
// twice: from memory, and as a mapped file whose run arrays, however short,
// are used where they lie.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "app/Document.h"
#include "base/MappedFile.h"
#include "file/DocumentFile.h"

namespace {

void LoadAndUse(TStreamReader& Stream) {
  TDocumentCollection docs;
  LoadOLMStream(Stream, "fuzz.olm", docs);
  for (auto& doc : docs.Pages) {
    std::ostringstream out;
    TStreamWriter w(out);
    SaveToStream(*doc, w);
    doc->StateList.ExportText();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string bytes(reinterpret_cast<const char*>(Data), Size);
  {
    std::istringstream in(bytes);
    TStreamReader stream(in);
    LoadAndUse(stream);
  }
  static const std::string file = "/dev/shm/olm-fuzz-" + std::to_string(getpid()) + ".olm";
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  std::ifstream in(file, std::ios::binary);
  TStreamReader stream(in);
  stream.Mapping = TMappedFile::Open(file);
  stream.ViewFrom = 8;
  LoadAndUse(stream);
  return 0;
}
