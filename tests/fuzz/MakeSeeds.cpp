// Writes the seed corpus of the document reader's fuzz target: the sample
// documents and a few small pages.

#include <iostream>

#include "app/Document.h"
#include "file/DocumentFile.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make-seeds DIR\n";
    return 2;
  }
  const std::string error = WriteSampleDocuments(argv[1]);
  if (!error.empty()) {
    std::cerr << error << "\n";
    return 1;
  }
  return 0;
}
