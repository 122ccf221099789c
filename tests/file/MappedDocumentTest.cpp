// Documents opened by mapping: long run arrays are used where they lie in the
// file, read the same as when they are read, are copied only when edited, and
// a file shortened under the program reads as zeros rather than stopping it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numeric>

#include "app/Document.h"
#include "base/MappedFile.h"
#include "file/DocumentFile.h"

namespace fs = std::filesystem;

namespace {

struct TTempFolder {
  fs::path Path = fs::temp_directory_path() / ("olm-mapped-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  TTempFolder() {
    fs::remove_all(Path);
    fs::create_directories(Path);
  }
  ~TTempFolder() { fs::remove_all(Path); }
};

// Three signals: two long enough to be used in place (at 4 mod 8 and 0 mod 8
// in the file, as records fall), one short one that is read.
std::vector<std::vector<int64_t>> SaveLines(const fs::path& File) {
  TDocument doc;
  std::vector<std::vector<int64_t>> lines;
  for (size_t n : {20000u, 30001u, 10u}) {
    std::vector<int64_t> ends(n);
    for (size_t i = 0; i < n; ++i) ends[i] = static_cast<int64_t>(7 * i + (i * i) % 5 + 3);
    TWaveForm* signal = doc.Traces.AddSignal();
    signal->Data->Name = "L" + std::to_string(n);
    signal->Data->RunEnds = ends;
    lines.push_back(ends);
  }
  doc.Traces.EndTime = lines[1].back();
  std::string error;
  EXPECT_TRUE(SaveDocumentToFile(doc, File.string(), error)) << error;
  return lines;
}

// The three lines saved in a fresh folder and opened from there.
struct TOpened {
  TTempFolder Dir;
  fs::path File = Dir.Path / "lines.olm";
  std::vector<std::vector<int64_t>> Lines = SaveLines(File);
  TDocumentCollection Docs;
  std::string Error = LoadOLMFile(File.string(), Docs);
};

}  // namespace

TEST(MappedDocument, LongRunsAreUsedInPlaceAndReadTheSame) {
  TOpened o;
  ASSERT_EQ(o.Error, "");
  const fs::path& file = o.File;
  const auto& lines = o.Lines;
  TDocumentCollection& mapped = o.Docs;
  // The same file through a plain stream: nothing is mapped.
  std::ifstream in(file, std::ios::binary);
  TStreamReader stream(in);
  TDocumentCollection read;
  ASSERT_EQ(LoadOLMStream(stream, file.string(), read), "");
  const TDocument& m = *mapped.Pages[0];
  for (int i = 0; i < 3; ++i) {
    const TRunEnds& ends = m.Traces[i]->Data->RunEnds;
    EXPECT_EQ(ends.IsView(), i < 2) << i;
    EXPECT_EQ(ends, lines[size_t(i)]) << i;
    EXPECT_EQ(ends, read.Pages[0]->Traces[i]->Data->RunEnds) << i;
    EXPECT_EQ(std::accumulate(ends.begin(), ends.end(), int64_t{0}),
              std::accumulate(lines[size_t(i)].begin(), lines[size_t(i)].end(), int64_t{0}));
  }
}

// An edit copies the trace it changes, and only that one; the file is never
// written, and saving over it replaces it as for any document.
TEST(MappedDocument, EditingCopiesOnlyTheEditedTrace) {
  TOpened o;
  ASSERT_EQ(o.Error, "");
  const fs::path& file = o.File;
  const auto& lines = o.Lines;
  const auto before = fs::file_size(file);
  TDocument& doc = *o.Docs.Pages[0];
  TWaveForm* edited = doc.Traces[0];
  edited->SetLevel(true, true, 0, 100);
  EXPECT_FALSE(edited->Data->RunEnds.IsView());
  EXPECT_TRUE(doc.Traces[1]->Data->RunEnds.IsView());
  EXPECT_EQ(fs::file_size(file), before);
  const std::vector<int64_t> changed = edited->Data->RunEnds.ToVector();
  EXPECT_NE(changed, lines[0]);

  std::string error;
  ASSERT_TRUE(SaveDocumentToFile(doc, file.string(), error)) << error;
  // The old mapping still shows the old file's bytes; the untouched trace is unchanged either way.
  EXPECT_EQ(doc.Traces[1]->Data->RunEnds, lines[1]);
  TDocumentCollection again;
  ASSERT_EQ(LoadOLMFile(file.string(), again), "");
  EXPECT_EQ(again.Pages[0]->Traces[0]->Data->RunEnds, changed);
  EXPECT_EQ(again.Pages[0]->Traces[1]->Data->RunEnds, lines[1]);
}

#ifndef _WIN32
// Another program cuts the file short while it is open: the pages it lost
// read as zeros, the mapping says it was damaged, and the process goes on.
TEST(MappedDocument, AFileShortenedWhileOpenReadsAsZeros) {
  TOpened o;
  ASSERT_EQ(o.Error, "");
  const fs::path& file = o.File;
  const auto& lines = o.Lines;
  TDocument& doc = *o.Docs.Pages[0];
  const TRunEnds& ends = doc.Traces[1]->Data->RunEnds;
  ASSERT_TRUE(ends.IsView());
  std::vector<std::string> said;
  doc.SetMessageSink([&](const std::string& Text) { said.push_back(Text); });
  doc.CheckSourceFile();
  EXPECT_TRUE(said.empty()) << "nothing to say while the file is whole";
  fs::resize_file(file, 4096);
  int64_t sum = 0;
  for (int64_t t : ends) sum += t;
  EXPECT_EQ(ends.back(), 0);
  EXPECT_LT(sum, std::accumulate(lines[1].begin(), lines[1].end(), int64_t{0}));
  // Said once, at the first look after the cut.
  doc.CheckSourceFile();
  doc.CheckSourceFile();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("was cut short by another program"), std::string::npos) << said[0];

  // The mapping itself, as the program's other parts see it.
  const fs::path plain = o.Dir.Path / "plain.bin";
  std::ofstream(plain, std::ios::binary) << std::string(3 * 4096, 'x');
  auto mapping = TMappedFile::Open(plain.string());
  ASSERT_TRUE(mapping);
  EXPECT_EQ(mapping->Size(), 3u * 4096);
  EXPECT_EQ(mapping->Data()[2 * 4096], 'x');
  EXPECT_FALSE(mapping->Damaged());
  // Read, not mapped: as far as the file goes, and no further.
  std::string read(4096, '\0');
  EXPECT_TRUE(mapping->ReadAt(4096 + 100, read.data(), read.size()));
  EXPECT_EQ(read, std::string(4096, 'x'));
  EXPECT_FALSE(mapping->ReadAt(2 * 4096 + 1, read.data(), read.size()));
  fs::resize_file(plain, 100);
  EXPECT_FALSE(mapping->ReadAt(50, read.data(), 100));  // the file no longer holds them
  EXPECT_TRUE(mapping->ReadAt(50, read.data(), 50));
  EXPECT_EQ(mapping->Data()[0], 'x');          // still in the file
  EXPECT_EQ(mapping->Data()[2 * 4096 + 1], 0);  // gone with the cut
  EXPECT_TRUE(mapping->Damaged());
}
#endif
