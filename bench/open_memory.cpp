// The memory an open document takes: opens FILE (decoding its buses) and
// prints its run data (eight bytes a run end, four a bus value), the resident
// set once it is open and the peak while it was opened, in MB.
//
//   open_memory FILE

#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "app/Document.h"
#include "file/DocumentFile.h"

namespace {

double ResidentMB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * 4096 / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: open_memory FILE\n";
    return 2;
  }
  const double before = ResidentMB();
  TDocumentCollection docs;
  const std::string error = LoadOLMFile(argv[1], docs);
  if (!error.empty()) {
    std::cerr << error << "\n";
    return 1;
  }
  double runData = 0;
  for (const auto& page : docs.Pages)
    for (int i = 0; i < page->Traces.Count(); ++i) {
      const TWaveFormData& d = *page->Traces[i]->Data;
      runData += 8.0 * static_cast<double>(d.RunEnds.size()) + 4.0 * static_cast<double>(d.BusValues.size());
    }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double open = ResidentMB() - before;
  std::printf("run data %.1f MB, open %.1f MB (%.2fx), peak %.1f MB (%.2fx)\n", runData / 1e6, open,
              open / (runData / 1e6), static_cast<double>(usage.ru_maxrss) * 1024 / 1e6 - before,
              (static_cast<double>(usage.ru_maxrss) * 1024 / 1e6 - before) / (runData / 1e6));
  return 0;
}
