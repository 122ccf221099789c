// The marks of long signals: written beside a save into the cache folder,
// found again when the document is opened by mapping, and never used when
// they do not fit the file as it is now.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/Document.h"
#include "base/LittleEndian.h"
#include "file/DocumentFile.h"
#include "file/RunMarksCache.h"
#include "file/RunMarksJob.h"
#include "file/TraceRecords.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder with the cache inside it, set for the test and unset after.
struct TCacheFolder {
  fs::path Path = fs::temp_directory_path() / ("olm-marks-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::path Cache = Path / "cache";
  TCacheFolder() {
    fs::remove_all(Path);
    fs::create_directories(Path);
    SetRunMarksFolder(Cache.string());
  }
  ~TCacheFolder() {
    SetRunMarksFolder("");
    fs::remove_all(Path);
  }
  std::vector<fs::path> Entries() const {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(Cache, ec), end; !ec && it != end; it.increment(ec)) out.push_back(it->path());
    return out;
  }
};

std::vector<int64_t> Ends(size_t Count, int64_t Step) {
  std::vector<int64_t> ends(Count);
  for (size_t i = 0; i < Count; ++i) ends[i] = static_cast<int64_t>(i) * Step + static_cast<int64_t>(i % 3);
  return ends;
}

std::vector<int64_t> Expected(const std::vector<int64_t>& Ends) {
  std::vector<int64_t> marks;
  for (size_t i = 0; i < Ends.size(); i += TRunMarks::Stride) marks.push_back(Ends[i]);
  return marks;
}

// Two long signals and a short one; the second takes its runs from a run file
// as a streamed capture does.
struct TSaved {
  TCacheFolder Dir;
  fs::path File = Dir.Path / "long.olm";
  std::vector<std::vector<int64_t>> Lines{Ends(5 * TRunMarks::Stride + 3, 5), Ends(4 * TRunMarks::Stride, 2), Ends(100, 9)};
  std::string Error;
  TSaved() {
    TDocument doc;
    TRunFiles files;
    const fs::path runFile = Dir.Path / "runs.part";
    for (size_t i = 0; i < Lines.size(); ++i) {
      TWaveForm* signal = doc.Traces.AddSignal();
      if (i != 1) {
        signal->Data->RunEnds = Lines[i];
        continue;
      }
      std::ofstream out(runFile, std::ios::binary);
      for (int64_t t : Lines[i]) {
        uint8_t b[8];
        PutLE<int64_t>(b, t);
        out.write(reinterpret_cast<const char*>(b), 8);
      }
      files.ByData[signal->Data] = {runFile.string(), Lines[i].size()};
    }
    doc.Traces.EndTime = Lines[0].back();
    SaveDocumentToFile(doc, File.string(), Error, &files);
  }
  std::unique_ptr<TDocument> Open() {
    TDocumentCollection docs;
    Error = LoadOLMFile(File.string(), docs);
    return docs.Pages.empty() ? nullptr : std::move(docs.Pages[0]);
  }
};

}  // namespace

TEST(RunMarksCache, ASavedDocumentOpensWithTheMarksOfItsLongSignals) {
  TSaved s;
  ASSERT_EQ(s.Error, "");
  ASSERT_EQ(s.Dir.Entries().size(), 1u);
  auto doc = s.Open();
  ASSERT_EQ(s.Error, "");
  ASSERT_TRUE(doc);
  for (int i = 0; i < 3; ++i) {
    const TRunEnds& ends = doc->Traces[i]->Data->RunEnds;
    EXPECT_EQ(ends, s.Lines[size_t(i)]) << i;
    if (i == 2) {
      EXPECT_EQ(ends.Marks(), nullptr);
      continue;
    }
    ASSERT_NE(ends.Marks(), nullptr) << i;
    EXPECT_EQ(ends.Marks()->Ends, Expected(s.Lines[size_t(i)])) << i;
  }
  // An edit drops the marks of the trace it copies, and of that one only.
  doc->Traces[0]->Data->RunEnds.Mutable()[1] = 1;
  EXPECT_EQ(doc->Traces[0]->Data->RunEnds.Marks(), nullptr);
  EXPECT_NE(doc->Traces[1]->Data->RunEnds.Marks(), nullptr);
  // Saving again keeps the marks of the file as it is then.
  std::string error;
  ASSERT_TRUE(SaveDocumentToFile(*doc, s.File.string(), error)) << error;
  doc = s.Open();
  ASSERT_NE(doc->Traces[0]->Data->RunEnds.Marks(), nullptr);
  EXPECT_EQ(doc->Traces[0]->Data->RunEnds.Marks()->Ends[0], s.Lines[0][0]);
  EXPECT_EQ(doc->Traces[0]->Data->RunEnds[1], 1);
}

TEST(RunMarksCache, MarksThatDoNotFitTheFileAreNotUsed) {
  struct Case {
    const char* Name;
    void (*Change)(const fs::path& Document, const fs::path& Entry);
  } cases[] = {
      {"the document changed since",
       [](const fs::path& d, const fs::path&) { fs::last_write_time(d, fs::last_write_time(d) + std::chrono::seconds(2)); }},
      {"the entry is cut short", [](const fs::path&, const fs::path& e) { fs::resize_file(e, fs::file_size(e) - 8); }},
      {"the entry is cut in its header", [](const fs::path&, const fs::path& e) { fs::resize_file(e, 20); }},
      {"the marks are out of order",
       [](const fs::path&, const fs::path& e) {
         std::fstream f(e, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(static_cast<std::streamoff>(fs::file_size(e) - 8));
         f.write("\0\0\0\0\0\0\0\0", 8);
       }},
      {"a count beyond the file",
       [](const fs::path&, const fs::path& e) {
         std::fstream f(e, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(60);  // the first entry's count
         f.write("\xff\xff\xff\xff\xff\x00\x00\x00", 8);
       }},
      {"an identity that is another file's",
       [](const fs::path&, const fs::path& e) {
         std::fstream f(e, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(24);  // the file number
         f.write("\x01", 1);
       }},
  };
  for (const auto& c : cases) {
    TSaved s;
    ASSERT_EQ(s.Error, "") << c.Name;
    ASSERT_EQ(s.Dir.Entries().size(), 1u) << c.Name;
    c.Change(s.File, s.Dir.Entries()[0]);
    auto doc = s.Open();
    ASSERT_EQ(s.Error, "") << c.Name;
    ASSERT_TRUE(doc) << c.Name;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(doc->Traces[i]->Data->RunEnds, s.Lines[size_t(i)]) << c.Name << " " << i;
      EXPECT_EQ(doc->Traces[i]->Data->RunEnds.Marks(), nullptr) << c.Name << " " << i;
    }
  }
}

// Marks whose first or last disagrees with the runs are left aside, and with
// no cache folder nothing is written.
TEST(RunMarksCache, MarksAreCheckedAgainstTheRunsAndKeptOnlyWhereAsked) {
  {
    TSaved s;
    const fs::path entry = s.Dir.Entries().at(0);
    // The first signal's first mark, right after the entry's offset and count.
    std::fstream f(entry, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(68);
    f.write("\xff\xff\xff\xff\xff\xff\xff\xff", 8);  // -1: still in order
    f.close();
    auto doc = s.Open();
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->Traces[0]->Data->RunEnds.Marks(), nullptr);
    EXPECT_NE(doc->Traces[1]->Data->RunEnds.Marks(), nullptr);
  }
  TCacheFolder dir;
  SetRunMarksFolder("");
  TDocument doc;
  doc.Traces.AddSignal()->Data->RunEnds = Ends(5 * TRunMarks::Stride, 3);
  std::string error;
  ASSERT_TRUE(SaveDocumentToFile(doc, (dir.Path / "none.olm").string(), error)) << error;
  EXPECT_FALSE(fs::exists(dir.Cache));
}

// A file opened without marks gets them from a job beside the view: the
// signals that still show the same runs take them, and the cache keeps them
// for the next open, unless the file changed meanwhile.
TEST(RunMarksJob, MakesTheMissingMarksAndKeepsThem) {
  auto finish = [](TRunMarksJob& Job, TWaveFormList& Traces) {
    for (int i = 0; i < 2000 && !Job.Done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return Job.Poll(Traces);
  };
  for (bool replaced : {false, true}) {
    TSaved s;
    for (const auto& entry : s.Dir.Entries()) fs::remove(entry);
    auto doc = s.Open();
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->Traces[0]->Data->RunEnds.Marks(), nullptr);
    auto job = TRunMarksJob::Start(s.File.string(), doc->SourceFile, doc->Traces);
    ASSERT_TRUE(job);
    doc->Traces[1]->Data->RunEnds.Mutable()[0] = 0;  // edited meanwhile
    if (replaced) fs::last_write_time(s.File, fs::last_write_time(s.File) + std::chrono::seconds(2));
    ASSERT_TRUE(finish(*job, doc->Traces));
    ASSERT_NE(doc->Traces[0]->Data->RunEnds.Marks(), nullptr);
    EXPECT_EQ(doc->Traces[0]->Data->RunEnds.Marks()->Ends, Expected(s.Lines[0]));
    EXPECT_EQ(doc->Traces[1]->Data->RunEnds.Marks(), nullptr);
    EXPECT_EQ(s.Dir.Entries().size(), replaced ? 0u : 1u);
    if (replaced) continue;
    auto again = s.Open();
    for (int i = 0; i < 2; ++i) {
      ASSERT_NE(again->Traces[i]->Data->RunEnds.Marks(), nullptr) << i;
      EXPECT_EQ(again->Traces[i]->Data->RunEnds.Marks()->Ends, Expected(s.Lines[size_t(i)])) << i;
    }
    // With every mark known there is nothing to do; a job that is dropped
    // at once stops.
    EXPECT_FALSE(TRunMarksJob::Start(s.File.string(), again->SourceFile, again->Traces));
    again->Traces[0]->Data->RunEnds.SetMarks(nullptr);
    auto dropped = TRunMarksJob::Start(s.File.string(), again->SourceFile, again->Traces);
    EXPECT_TRUE(dropped);
  }
}
