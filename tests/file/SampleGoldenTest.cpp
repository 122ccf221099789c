// The sample documents written, read back, decoded and exported as state
// lists, pinned by hashes of their bytes: a change of layout or of how buses
// take their settings must leave every byte as it was.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "app/Document.h"
#include "file/DecodedCsv.h"
#include "file/DocumentFile.h"

namespace {

namespace fs = std::filesystem;

uint64_t Fnv1a(const std::string& Bytes) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : Bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

std::string Hex(uint64_t V) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(V));
  return text;
}

TEST(SampleDocuments, FilesDecodingAndStateListsKeepTheirBytes) {
  const fs::path dir = fs::temp_directory_path() / ("olm-golden-" + std::to_string(::getpid()));
  ASSERT_EQ(WriteSampleDocuments(dir.string()), "");
  // File, decoded items (CSV) and the state list's export of each sample.
  const std::map<std::string, std::string> expected = {
{"async_serial_sample.olm", "e0d3ea2ac580195d dc95fa1238223a76 29c12b61cc9d0d2f"},
      {"i2c_sample.olm", "e6b6b4db6423fb50 36e4ede1bcdc220f 79a82961d8281072"},
      {"mw_93c46_x16_sample.olm", "2506111977a295f0 362e2b3268c4dcc1 9307764124914282"},
      {"parallel_bus_sample.olm", "4d7c3c07f015dd6b 5e7f175e98681d33 776534cd0e2111cc"},
      {"spi_sample.olm", "8dba3a7d95d310d7 4fbf1eb33a187d7d e77227976b54875f"},
  };
  std::map<std::string, std::string> got;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string path = entry.path().string();
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    TDocumentCollection docs;
    ASSERT_EQ(LoadOLMFile(path, docs), "") << path;
    ASSERT_EQ(docs.Pages.size(), 1u);
    TDocument& doc = *docs.Pages[0];
    std::string decoded;
    for (int i = 0; i < doc.Traces.Count(); ++i)
      if (doc.Traces[i]->IsBus()) AppendDecodedCsv(decoded, 1, *doc.Traces[i]);
    got[entry.path().filename().string()] =
        Hex(Fnv1a(bytes)) + " " + Hex(Fnv1a(decoded)) + " " + Hex(Fnv1a(doc.StateList.ExportText()));
  }
  fs::remove_all(dir);
  EXPECT_EQ(got, expected);
}

}  // namespace
