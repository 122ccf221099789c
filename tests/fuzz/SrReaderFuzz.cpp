// libFuzzer target: the sigrok session reader on arbitrary bytes (through a
// temporary file, as libzip reads files), then a write of what it made.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/Document.h"
#include "file/SrFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const std::string path = "/tmp/olm-sr-fuzz-" + std::to_string(getpid()) + ".sr";
  static const std::string out = path + ".out.sr";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(Data, 1, Size, f);
  std::fclose(f);
  // Deflate expands up to ~1000 times: smaller limits keep a run inside the fuzzer's memory.
  TSrLimits limits;
  limits.MaxUncompressed = 64 << 20;
  limits.MaxRuns = 4 << 20;
  TDocument doc;
  std::string warnings;
  if (ReadSrFile(path, doc, warnings, 0, limits).empty()) WriteSrFile(doc, out);
  return 0;
}
