// The one choice of reader and writer by a file's extension.

#include <gtest/gtest.h>

#include "app/Document.h"
#include "file/FileTypes.h"

namespace {

TEST(FileTypes, ByExtension) {
  // Extensions match without regard to case, only the last dot counts, a dot in a directory name
  // does not, and a trailing dot gives no type.
  const std::pair<const char*, TFileType> cases[] = {
      {"page.olm", ftOlm},        {"/a/b/TRACE.LTF", ftLtf}, {"dump.tar.vcd", ftVcd}, {"C:\\caps\\x.Sr", ftSr},
      {"/a/dir.sr/file", ftUnknown}, {"noextension", ftUnknown}, {"notes.txt", ftUnknown}, {"trailing.", ftUnknown},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(FileTypeOf(path), type) << path;
  EXPECT_TRUE(IsCaptureFile("a.VCD"));
  EXPECT_FALSE(IsCaptureFile("a.olm"));
}

TEST(FileTypes, OtherFilesAreRefusedWithTheMessage) {
  TDocument doc;
  std::string warnings;
  // The paths do not exist, so getting UnsupportedFileType rather than an open failure shows the
  // type is checked before any file access.
  EXPECT_EQ(ReadCaptureFile("/nowhere/page.olm", doc, warnings), UnsupportedFileType);
  EXPECT_EQ(WriteCaptureFile(doc, "/nowhere/page.txt"), UnsupportedFileType);
  // A refused read adds no traces.
  EXPECT_EQ(doc.Traces.Count(), 0);
}

}  // namespace
