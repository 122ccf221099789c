// olm: the analyzer's command-line tool.

#include <cstring>
#include <iostream>

#include "Version.h"

namespace {

void PrintUsage(std::ostream& out) {
  out << "Usage: olm COMMAND [ARGS]\n"
         "\n"
         "The command-line tool of the OLM-USB logic analyzer (version " OLM_VERSION_TEXT ").\n"
         "\n"
         "Options:\n"
         "  --help     show this help\n"
         "  --version  show the version\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(std::cerr);
    return 2;
  }
  if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
    PrintUsage(std::cout);
    return 0;
  }
  if (!std::strcmp(argv[1], "--version")) {
    std::cout << "olm " OLM_VERSION_TEXT "\n";
    return 0;
  }
  std::cerr << "olm: unknown command '" << argv[1] << "'\n";
  PrintUsage(std::cerr);
  return 2;
}
