// libFuzzer target: the document reader on arbitrary bytes, then a save of
// whatever pages it made and a state-list export of each.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "app/Document.h"
#include "file/DocumentFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(Data), Size));
  TStreamReader stream(in);
  TDocumentCollection docs;
  LoadOLMStream(stream, "fuzz.olm", docs);
  for (auto& doc : docs.Pages) {
    std::ostringstream out;
    TStreamWriter w(out);
    SaveToStream(*doc, w);
    doc->StateList.ExportText();
  }
  return 0;
}
