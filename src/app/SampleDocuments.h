#pragma once
// The sample documents shipped beside the program: realistic captures made by
// our own generator, each with a decoded bus, cursors, a comment, a
// measurement and state-list columns.

#include <memory>
#include <string>
#include <vector>

class TDocument;

struct TSampleDocument {
  std::string FileName;  // "i2c_sample.olm", ...
  std::unique_ptr<TDocument> Document;
};

std::vector<TSampleDocument> MakeSampleDocuments();
