#pragma once
// The sample documents shipped beside the program: realistic captures made by
// our own generator, each with a decoded bus, cursors, a comment, a
// measurement and state-list columns.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TDocument;

struct TSampleDocument {
  std::string FileName;  // "i2c_sample.olm", ...
  std::unique_ptr<TDocument> Document;
};

std::vector<TSampleDocument> MakeSampleDocuments();

class TWaveForm;

// Builds one signal's runs from level changes given in time order.
class TLineWriter {
public:
  TLineWriter(TDocument& Doc, const std::string& Name, int Channel, bool Initial);
  // The line takes Value from time At on.
  void Set(int64_t At, bool Value);
  void Finish(int64_t End);

  TWaveForm* Trace;
  bool Level;
};
