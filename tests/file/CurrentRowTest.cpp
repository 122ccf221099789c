// However a page comes to be (made new, opened, imported, captured), its
// first row is current, so the trace commands act before any name is clicked.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "app/Document.h"
#include "base/OLMContainer.h"
#include "file/DocumentFile.h"
#include "file/FileTypes.h"

namespace {

TEST(CurrentRow, RowZeroOnEveryNewPage) {
  const struct {
    const char* Name;
    std::function<void(TDocumentCollection&, TDocument*&)> Make;
  } ways[] = {
      // A new page starts with one signal.
      {"new", [](TDocumentCollection& Docs, TDocument*& Doc) {
         Doc = Docs.CreatePage();
         Doc->AddSignal();
       }},
      {"opened", [](TDocumentCollection& Docs, TDocument*& Doc) {
         TDocument saved;
         saved.AddSignal();
         saved.AddSignal();
         saved.SetCurrentRow(-1);
         std::ostringstream out;
         TStreamWriter w(out);
         WriteOLMFileHeader(w);
         ASSERT_TRUE(SaveToStream(saved, w));
         std::istringstream in(out.str());
         TStreamReader r(in);
         ASSERT_EQ(LoadOLMStream(r, "/tmp/rows.olm", Docs), "");
         Doc = Docs.Pages[0].get();
       }},
      {"imported", [](TDocumentCollection& Docs, TDocument*& Doc) {
         Doc = Docs.CreatePage();
         std::string warnings;
         ASSERT_EQ(ReadCaptureFile(std::string(OLM_CAPTURES_DIR) + "/rtc_ds1307_200khz.sr", *Doc, warnings), "");
       }},
      {"captured", [](TDocumentCollection& Docs, TDocument*& Doc) {
         Doc = Docs.CreatePage();
         const std::vector<uint8_t> samples = {0, 1, 3, 2, 0, 1};
         ASSERT_EQ(Doc->HandOverCapture(samples.data(), samples.size(), 1.0, 2), "");
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.Name);
    TDocumentCollection docs;
    TDocument* doc = nullptr;
    way.Make(docs, doc);
    ASSERT_NE(doc, nullptr);
    ASSERT_GT(doc->Traces.Count(), 0);
    EXPECT_EQ(doc->CurrentRow(), 0);
  }

  // Deleting the current row leaves another one current; the last one, none.
  TDocument doc;
  doc.AddSignal();
  doc.AddSignal();
  doc.SetCurrentRow(1);
  doc.DeleteTrace(1);
  EXPECT_EQ(doc.CurrentRow(), 0);
  doc.DeleteTrace(0);
  EXPECT_EQ(doc.CurrentRow(), -1);
}

}  // namespace
