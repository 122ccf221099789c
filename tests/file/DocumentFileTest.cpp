/*
 * Tests the page file format: saving to a stream or file, loading back, and how damaged or old
 * records are rejected or read. Bytes writes the file header and one page, and Load reads such
 * bytes under a given file name into a fresh collection and keeps the loader's error. Round trips
 * compare the loaded fields and the re-saved bytes. TBuilder, with SignalBody and BusBody, writes
 * records one at a time so that sizes, header copies and versions can be damaged. Later tests
 * cover saves that fail halfway, buffered writing, LTF import and large run arrays read from a
 * named file.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "app/Document.h"
#include "FileSizeLimit.h"
#include "file/DocumentFile.h"
#include "file/PageRecords.h"
#include "file/ReplaceFile.h"
#include "file/TraceRecords.h"
#include "protocols/ProtocolList.h"

namespace {

namespace fs = std::filesystem;

// Returns what a one-page file holds: the file header followed by the saved page.
std::string Bytes(TDocument& doc) {
  std::ostringstream out;
  TStreamWriter w(out);
  WriteOLMFileHeader(w);
  EXPECT_TRUE(SaveToStream(doc, w));
  return out.str();
}

// Docs keeps the loaded pages alive next to the error text.
struct TLoaded {
  TDocumentCollection Docs;
  std::string Error;
};

// The name given becomes the page's FileName and sets its Caption. Page.olm gives the caption
// Page.
std::unique_ptr<TLoaded> Load(const std::string& bytes, const std::string& name = "/tmp/some/Page.olm") {
  auto r = std::make_unique<TLoaded>();
  std::istringstream in(bytes);
  TStreamReader s(in);
  r->Error = LoadOLMStream(s, name, r->Docs);
  return r;
}

// A page with a little of everything.
std::unique_ptr<TDocument> RichDocument() {
  // Covers signals, a hidden unnamed trace, a decoded bus, cursors with an origin, a comment with
  // a font, three kinds of measurement and a state list with fixed and trace columns.
  auto doc = std::make_unique<TDocument>();
  doc->FileName = "/x/rich.olm";
  TWaveForm* a = doc->Traces.AddSignal();
  a->Data->Name = "CLK";
  a->Data->RunEnds = {10, 20, 30, 40};
  a->LineColor = 0x00112233;
  a->BackColor = 0x00FFEEDD;
  a->Height = 25;
  TWaveForm* empty = doc->Traces.AddSignal();
  empty->Data->Name = std::string(70, 'n');  // cut to 64 characters
  empty->Visible = false;
  empty->Data->Channel = 9;
  TWaveForm* b = doc->Traces.AddSignal();
  b->Data->Name = "DATA";
  b->Data->RunEnds = {15, 35};
  TWaveForm* bus = doc->Traces.AddBusTrace();
  bus->Data->Name = "Bus";
  // The file stores sources by place, so after loading they point to rows 0 and 2.
  bus->Data->Sources = {a, b};
  bus->BusDisplay = 2;
  TProtocol* proto = nullptr;
  EXPECT_TRUE(ProtocolRegistry().FindByName("para_1", proto));
  // FindByName must find the protocol for proto to be usable.
  bus->Decoder = proto->CreateForBus(bus);

  TCursor* c1 = doc->AddCursor("Start", 0x000000FF, 0x0000FF00, 12);
  doc->AddCursor("Middle", 0, 0x00FF0000, 22);
  TCursor* c3 = doc->AddCursor("End", 0x00808080, 0x000000FF, 33);
  // When loaded, the origin cursor's time 33 becomes the time base origin.
  c3->SetIsOrigin(true);
  TFontSpec font;
  font.Name = "Courier";
  font.Size = 12;
  font.Style = 3;  // bold italic
  font.Color = 0x00123456;
  doc->Comments.Add("hello", &font, 17, 44);
  doc->Measurements.AddMeasurement(c1, c3, nullptr, mkTimeInterval);
  // Listed in reverse row order to check that the stored order survives.
  std::vector<TWaveForm*> signals{b, a};
  doc->Measurements.AddMeasurement(c1, c1, &signals, mkValueBin);
  doc->Measurements.AddMeasurement(&doc->MarkerCursor, &doc->MarkerCursor, nullptr, mkCursorTime);
  doc->StateList.AddFixedColumn(ckSampleNumber);
  doc->StateList.AddFixedColumn(ckTime);
  doc->StateList.AddTraceColumn(b, 5);
  doc->StateList.AddTraceColumn(bus, 5);
  doc->StateList.TimeColumnVisible = false;
  doc->StateList.RangeMode = rmCursors;
  // From and To are swapped against creation order, so each must be restored by its own place.
  doc->StateList.FromCursor = c3;
  doc->StateList.ToCursor = c1;
  return doc;
}

TEST(DocumentFile, SaveThenOpenGivesTheSameDocument) {
  auto doc = RichDocument();
  doc->StateList.BuildRows();  // the range as the list last computed it
  const std::string bytes = Bytes(*doc);
  auto r = Load(bytes);
  ASSERT_EQ(r->Error, "");
  ASSERT_EQ(r->Docs.Pages.size(), 1u);
  TDocument& d = *r->Docs.Pages[0];
  EXPECT_EQ(d.FileName, "/tmp/some/Page.olm");  // the file read, not the stored name
  EXPECT_EQ(d.Caption, "Page");
  EXPECT_FALSE(d.Modified);
  EXPECT_FALSE(d.IsNew);
  ASSERT_EQ(d.Traces.Count(), 4);
  EXPECT_EQ(d.Traces[0]->Data->RunEnds, (std::vector<int64_t>{10, 20, 30, 40}));
  EXPECT_EQ(d.Traces[0]->LineColor, 0x00112233u);
  EXPECT_EQ(d.Traces[0]->Height, 25);
  EXPECT_EQ(d.Traces[1]->Data->Name, std::string(64, 'n'));
  EXPECT_FALSE(d.Traces[1]->Visible);
  EXPECT_EQ(d.Traces[1]->Data->Channel, 9);
  EXPECT_EQ(d.Traces[1]->Data->RunCount(), 0);
  TWaveForm* bus = d.Traces[3];
  ASSERT_TRUE(bus->IsBus());
  EXPECT_EQ(bus->Data->Sources, (std::vector<TWaveForm*>{d.Traces[0], d.Traces[2]}));
  ASSERT_TRUE(bus->Decoder);
  EXPECT_EQ(bus->Decoder->Name, "para_1");
  EXPECT_EQ(bus->BusDisplay, 2);
  EXPECT_GT(bus->Data->RunCount(), 0);  // decoded when the page end was read
  // EndTime is the largest run end, 40, and the view span follows it.
  EXPECT_EQ(d.Traces.EndTime, 40);
  EXPECT_EQ(d.TimeBase.ViewSpan, 40);

  ASSERT_EQ(d.Cursors.Count(), 3);
  EXPECT_EQ(d.Cursors[0]->Name, "Start");
  EXPECT_EQ(d.Cursors[0]->Color, 0x0000FF00u);
  EXPECT_EQ(d.Cursors[0]->TextColor, 0x000000FFu);
  EXPECT_TRUE(d.Cursors[2]->IsOrigin);
  EXPECT_EQ(d.TimeBase.TimeOrigin, 33);
  ASSERT_EQ(d.Comments.Count(), 1);
  EXPECT_EQ(d.Comments[0]->Text, "hello");
  EXPECT_EQ(d.Comments[0]->Font.Name, "Courier");
  EXPECT_EQ(d.Comments[0]->Font.Style, 3);
  EXPECT_EQ(d.Comments[0]->Y, 44);
  EXPECT_GT(d.Comments[0]->Width, 0);
  ASSERT_EQ(d.Measurements.Count(), 3);
  const TMeasurement& m0 = *d.Measurements.Items[0].Measurement;
  EXPECT_EQ(m0.FirstCursor, d.Cursors[0]);
  EXPECT_EQ(m0.SecondCursor, d.Cursors[2]);
  const TMeasurement& m1 = *d.Measurements.Items[1].Measurement;
  // Measurement signals come back as the ids of the traces at the stored places, still in the
  // order b then a.
  EXPECT_EQ(m1.Signals, (std::vector<uint32_t>{d.Traces[2]->Id, d.Traces[0]->Id}));
  EXPECT_EQ(d.Measurements.Items[2].Measurement->FirstCursor, &d.MarkerCursor);
  ASSERT_EQ(d.StateList.Columns.size(), 4u);
  EXPECT_EQ(d.StateList.Columns[2]->TraceId, d.Traces[2]->Id);
  EXPECT_EQ(d.StateList.Columns[3]->TraceId, bus->Id);
  EXPECT_EQ(d.StateList.RangeMode, rmCursors);
  EXPECT_EQ(d.StateList.FromCursor, d.Cursors[2]);
  EXPECT_EQ(d.StateList.ToCursor, d.Cursors[0]);

  // Open then save gives the same bytes.
  d.FileName = doc->FileName;
  EXPECT_EQ(Bytes(d), bytes);
}

TEST(DocumentFile, MeasurementOfADeletedCursorStaysWithoutCursor) {
  TDocument doc;
  TCursor* a = doc.AddCursor("A", 0, 0, 5);
  TCursor* b = doc.AddCursor("B", 0, 0, 9);
  doc.Measurements.AddMeasurement(a, b, nullptr, mkTimeInterval);
  // The measurement keeps referring to a cursor that is no longer in the list.
  doc.Cursors.Delete(a);
  auto r = Load(Bytes(doc));
  ASSERT_EQ(r->Error, "");
  const TMeasurement& m = *r->Docs.Pages[0]->Measurements.Items[0].Measurement;
  // On loading only the second cursor resolves, and it resolves to the one cursor left.
  EXPECT_EQ(m.FirstCursor, nullptr);
  EXPECT_EQ(m.SecondCursor, r->Docs.Pages[0]->Cursors[0]);
}

TEST(DocumentFile, TracesAreStoredByTheirPlaceNotTheirId) {
  // After a deletion ids and places part: A and B have ids 2 and 3 at places 0 and 1.
  TDocument doc;
  // Adding and deleting a trace uses up the first id, so A and B get later ids while sitting at
  // places 0 and 1.
  doc.Traces.Delete(doc.Traces.IndexOf(doc.Traces.AddSignal()));
  TWaveForm* a = doc.Traces.AddSignal();
  TWaveForm* b = doc.Traces.AddSignal();
  a->Data->Name = "A";
  b->Data->Name = "B";
  a->Data->RunEnds = b->Data->RunEnds = {5, 9};
  ASSERT_NE(a->Id, 1u);
  TCursor* c = doc.AddCursor("C", 0, 0, 5);
  std::vector<TWaveForm*> signals{b, a};
  doc.Measurements.AddMeasurement(c, c, &signals, mkValueBin);
  doc.StateList.AddTraceColumn(b, 0);
  auto r = Load(Bytes(doc));
  ASSERT_EQ(r->Error, "");
  TDocument& d = *r->Docs.Pages[0];
  ASSERT_EQ(d.Traces.Count(), 2);
  // Stored by place, the signals reload as the ids of rows 1 and 0 in the new document.
  EXPECT_EQ(d.Measurements.Items[0].Measurement->Signals, (std::vector<uint32_t>{d.Traces[1]->Id, d.Traces[0]->Id}));
  ASSERT_EQ(d.StateList.Columns.size(), 1u);
  EXPECT_EQ(d.StateList.ColumnTrace(*d.StateList.Columns[0]), d.Traces[1]);
}

TEST(DocumentFile, EmptyPageIsStartHeaderTracesEnd) {
  TDocument doc;
  doc.Traces.AddSignal()->Data->RunEnds = {5};
  const std::string bytes = Bytes(doc);
  // An 8-byte file header, a 16-byte page start, the page header record of 16 + 84, one signal of
  // 16 + 132 plus one 8-byte run end, and a 16-byte page end. No other record is written for this
  // page.
  EXPECT_EQ(bytes.size(), 8u + 16 + (16 + 84) + (16 + 132 + 8) + 16);
}

TEST(DocumentFile, TwoPagesOpenAsTwo) {
  auto a = RichDocument();
  TDocument b;
  b.Traces.AddSignal()->Data->RunEnds = {1, 2};
  std::ostringstream out;
  TStreamWriter w(out);
  WriteOLMFileHeader(w);
  // Two pages written one after the other, after a single file header.
  SaveToStream(*a, w);
  SaveToStream(b, w);
  auto r = Load(out.str());
  EXPECT_EQ(r->Error, "");
  ASSERT_EQ(r->Docs.Pages.size(), 2u);
  EXPECT_EQ(r->Docs.Pages[1]->Traces.Count(), 1);
  // The second page loads without the first page's cursors.
  EXPECT_EQ(r->Docs.Pages[1]->Cursors.Count(), 0);
}

// Builds a file component by component, so damaged records can be made.
struct TBuilder {
  std::ostringstream Out;
  TStreamWriter W{Out};
  TBuilder() {
    WriteOLMFileHeader(W);
    // Every built file begins with the file header and one page start. End must be called to add a
    // page end.
    WriteToStreamOLMFileCompID(W, ccPageStart, 0, 0, OLMRecordVersion);
  }
  // A record whose copy is right, with Body after the copy.
  TBuilder& Record(uint8_t kind, uint32_t size, std::vector<uint8_t> body, uint32_t version = OLMRecordVersion,
                   bool goodCopy = true) {
    // Size counts the 16-byte copy plus the body, not the header written here. A current signal
    // body is 116 bytes before its run ends, so an empty signal is 132.
    const auto h = WriteToStreamOLMFileCompID(W, ccPageContent, kind, size, version);
    auto copy = EncodeOLMFileCompID(h);
    // With goodCopy false the raw header bytes are used as the copy instead of their encoded form,
    // which the loader must reject.
    if (!goodCopy) copy = h.Bytes;
    W.PutBytes(copy.data(), copy.size());
    W.PutBytes(body.data(), body.size());
    return *this;
  }
  TBuilder& End() {
    WriteToStreamOLMFileCompID(W, ccPageContent, ckPageEnd, 16, OLMRecordVersion);
    return *this;
  }
  std::string Str() const { return Out.str(); }
};

// Writes a signal body of 116 bytes of fields, or 100 in the older layout, followed by the run
// ends. dataSize is written as given, not derived from runs, so tests can make it disagree with
// the data.
std::vector<uint8_t> SignalBody(uint32_t dataSize, std::vector<int64_t> runs, bool v2001 = true) {
  TByteWriter w;
  w.Put<uint32_t>(0xFF);
  w.Put<uint32_t>(0xFFFFFF);
  w.Put<int32_t>(30);
  w.Put<uint32_t>(0);
  w.PutString("S", 65);
  w.PutZeros(3);
  if (v2001) {
    w.Put<int32_t>(4);
    w.Put<uint8_t>(1);
    w.PutZeros(11);
    w.Put<uint32_t>(dataSize);
    w.Put<uint32_t>(132);
    w.Put<uint32_t>(0);
    w.Put<uint32_t>(132 + dataSize);
  } else {
    w.Put<uint32_t>(dataSize);
    w.PutZeros(12);
  }
  for (int64_t r : runs) w.Put<int64_t>(r);
  return w.Bytes;
}

// Writes 120 bytes of fields and then the source indexes. With sourcesSize larger than 4 per
// index, the record claims bytes that are not there.
std::vector<uint8_t> BusBody(std::vector<int32_t> sources, int32_t display = 0, uint32_t sourcesSize = ~0u) {
  TByteWriter w;
  w.Put<uint32_t>(0);
  w.Put<uint32_t>(0);
  w.Put<int32_t>(30);
  w.Put<int32_t>(display);
  w.PutString("B", 65);
  w.Put<uint8_t>(1);
  w.PutZeros(14);
  const uint32_t size = sourcesSize == ~0u ? static_cast<uint32_t>(4 * sources.size()) : sourcesSize;
  w.Put<uint32_t>(size);
  w.Put<uint32_t>(136);
  w.Put<uint32_t>(0);
  w.Put<uint32_t>(136 + size);
  w.Put<uint32_t>(0);
  w.Put<uint32_t>(136 + size);
  for (int32_t s : sources) w.Put<int32_t>(s);
  return w.Bytes;
}

TEST(DocumentFile, TraceRecordCases) {
  struct Case {
    const char* Name;
    std::string Bytes;
    const char* Error;
    int Traces;
  } cases[] = {
      {"old signal version keeps the free channel",
       TBuilder().Record(ckSignal, 116 + 16, SignalBody(16, {3, 9}, false), 0x2000).End().Str(), "", 1},
      {"short run data", TBuilder().Record(ckSignal, 132 + 24, SignalBody(24, {3, 9}), OLMSignalRecordVersion).Str(),
       "OLM File Incorrect WaveForm Data Size", 1},
      {"data size not a multiple of 8", TBuilder().Record(ckSignal, 132 + 12, SignalBody(12, {3, 9}), OLMSignalRecordVersion).End().Str(),
       "OLM File Incorrect WaveForm Data Size", 1},
      {"huge data size", TBuilder().Record(ckSignal, 132, SignalBody(0xFFFFFFF8, {3}), OLMSignalRecordVersion).Str(),
       "OLM File Incorrect WaveForm Data Size", 1},
      {"signal copy matches nowhere",
       TBuilder().Record(ckSignal, 132, SignalBody(0, {}), OLMSignalRecordVersion, false).End().Str(),
       "OLM File Incorrect WaveForm Header", 1},
      {"unknown signal version", TBuilder().Record(ckSignal, 132, SignalBody(0, {}), 0x3000).End().Str(),
       "OLM File Invalid Format", 1},
      {"bus with missing source bytes", TBuilder().Record(ckBus, 140, BusBody({0}, 0, 8)).Str(),
       "OLM File Incorrect WaveForm Data Size", 1},
      {"settings before any trace",
       TBuilder().Record(ckBusProtocol, 112, std::vector<uint8_t>(96, 0)).End().Str(), "OLM File Invalid Format", 0},
      {"settings after a signal",
       TBuilder().Record(ckSignal, 132, SignalBody(0, {}), OLMSignalRecordVersion).Record(ckBusProtocol, 112, std::vector<uint8_t>(96, 0)).Str(),
       "Invalid protocol data position", 1},
  };
  // Each load, failing or not, gives one page, holding the trace count the case lists.
  for (const auto& c : cases) {
    auto r = Load(c.Bytes);
    EXPECT_EQ(r->Error, c.Error) << c.Name;
    ASSERT_EQ(r->Docs.Pages.size(), 1u) << c.Name;
    EXPECT_EQ(r->Docs.Pages[0]->Traces.Count(), c.Traces) << c.Name;
  }
  // Loads the old-layout case again to check that its trace gets channel 0 and both run ends.
  auto r = Load(TBuilder().Record(ckSignal, 116 + 16, SignalBody(16, {3, 9}, false), 0x2000).End().Str());
  EXPECT_EQ(r->Docs.Pages[0]->Traces[0]->Data->Channel, 0);
  EXPECT_EQ(r->Docs.Pages[0]->Traces[0]->Data->RunEnds, (std::vector<int64_t>{3, 9}));
}

TEST(DocumentFile, BusSourcesAndDisplay) {
  TBuilder b;
  b.Record(ckSignal, 132, SignalBody(0, {}), OLMSignalRecordVersion).Record(ckSignal, 132, SignalBody(0, {}), OLMSignalRecordVersion);
  // Indexes 1 and 0 name the two signals, while -1 and 7 name no trace and become null. The order
  // of the indexes is kept.
  b.Record(ckBus, 136 + 16, BusBody({1, -1, 7, 0}, 0)).End();
  auto r = Load(b.Str());
  ASSERT_EQ(r->Error, "");
  TDocument& d = *r->Docs.Pages[0];
  TWaveForm* bus = d.Traces[2];
  EXPECT_EQ(bus->BusDisplay, 1);  // 0 reads as literal
  EXPECT_EQ(bus->Data->Channel, 16);
  EXPECT_EQ(bus->Data->Sources, (std::vector<TWaveForm*>{d.Traces[1], nullptr, nullptr, d.Traces[0]}));
}

TEST(DocumentFile, PageRecordMessages) {
  std::vector<uint8_t> cursor(96, 0), comment(168, 0), view(48, 0), column(32, 0);
  // A measurement body of 28 bytes whose 8 bytes of index data name trace 5 and trace 0. Record
  // size 44 is the 16-byte copy plus this body.
  TByteWriter meas;
  meas.Put<int32_t>(0);
  meas.Put<int32_t>(0);
  meas.Put<int32_t>(mkValueHex);
  meas.Put<uint32_t>(8);
  meas.Put<uint32_t>(36);
  meas.Put<int32_t>(5);
  meas.Put<int32_t>(0);
  struct Case {
    const char* Name;
    std::string Bytes;
    const char* Error;
  } cases[] = {
      {"page header copy", TBuilder().Record(ckPageHeader, 84, std::vector<uint8_t>(68, 0), OLMRecordVersion, false).Str(),
       "OLM File Invalid Analyzer Header"},
      {"short page header", TBuilder().Record(ckPageHeader, 84, std::vector<uint8_t>(10, 0)).Str(),
       "OLM File Invalid Analyzer Header"},
      {"cursor copy", TBuilder().Record(ckCursor, 112, cursor, OLMRecordVersion, false).End().Str(),
       "OLM File Incorrect Cursor Header"},
      {"short cursor", TBuilder().Record(ckCursor, 112, std::vector<uint8_t>(20, 0)).Str(),
       "OLM File Incorrect Cursor Header"},
      {"comment copy", TBuilder().Record(ckComment, 184, comment, OLMRecordVersion, false).End().Str(),
       "OLM File Incorrect Comment Header"},
      {"state list view copy", TBuilder().Record(ckStateList, 64, view, OLMRecordVersion, false).End().Str(),
       "OLM File Incorrect State List View Header"},
      {"state list column copy", TBuilder().Record(ckStateListColumn, 48, column, OLMRecordVersion, false).End().Str(),
       "OLM File Incorrect State List Column Header"},
      {"sample rate copy", TBuilder().Record(ckSampleRate, 24, std::vector<uint8_t>(8, 0), OLMRecordVersion, false).End().Str(),
       "OLM File Incorrect Sample Rate Header"},
      {"measurement copy", TBuilder().Record(ckMeasurement, 36, std::vector<uint8_t>(20, 0), OLMRecordVersion, false).End().Str(),
       "OLM File Incorrect Measurement Header"},
      {"measurement trace index outside",
       TBuilder().Record(ckSignal, 132, SignalBody(0, {}), OLMSignalRecordVersion).Record(ckCursor, 112, cursor)
           .Record(ckMeasurement, 44, meas.Bytes).End().Str(),
       "OLM File Incorrect Measurement Data"},
      {"measurement indices cut short",
       TBuilder().Record(ckMeasurement, 44, std::vector<uint8_t>(meas.Bytes.begin(), meas.Bytes.end() - 6)).Str(),
       "OLM File Incorrect Measurement Data Size"},
  };
  for (const auto& c : cases) {
    auto r = Load(c.Bytes);
    // Each damaged copy or short record yields the message for its record kind.
    EXPECT_EQ(r->Error, c.Error) << c.Name;
  }
  // The measurement keeps the signal that exists.
  auto r = Load(cases[9].Bytes);
  TDocument& d = *r->Docs.Pages[0];
  ASSERT_EQ(d.Measurements.Count(), 1);
  EXPECT_EQ(d.Measurements.Items[0].Measurement->Signals, std::vector<uint32_t>{d.Traces[0]->Id});
}

// The rate the samples came at is one record after the page header, only
// when known; a record of another size is a later layout and skipped.
TEST(DocumentFile, SampleRateKeptWhenKnown) {
  TDocument doc;
  doc.Traces.AddSignal()->Data->RunEnds = {5};
  doc.Traces.SampleRate = 24'000'000;
  const std::string bytes = Bytes(doc);
  // A known rate adds one record of 16 + 24 bytes to the empty-page total above.
  EXPECT_EQ(bytes.size(), 8u + 16 + (16 + 84) + (16 + 24) + (16 + 132 + 8) + 16);
  auto r = Load(bytes);
  ASSERT_EQ(r->Error, "");
  EXPECT_EQ(r->Docs.Pages[0]->Traces.SampleRate, 24'000'000u);
  EXPECT_EQ(r->Docs.Pages[0]->Traces.Count(), 1);

  std::vector<uint8_t> later(16, 0);
  later[0] = 1;
  // The 32-sized rate record is passed over: the rate stays 0 and the signal after it still loads.
  r = Load(TBuilder().Record(ckSampleRate, 32, later).Record(ckSignal, 132 + 8, SignalBody(8, {5}), OLMSignalRecordVersion).End().Str());
  ASSERT_EQ(r->Error, "");
  EXPECT_EQ(r->Docs.Pages[0]->Traces.SampleRate, 0u);
  EXPECT_EQ(r->Docs.Pages[0]->Traces.Count(), 1);
}

TEST(DocumentFile, DamagedHeightsAndFontSizesStayHarmless) {
  auto body = SignalBody(0, {});
  PutLE<int32_t>(body.data() + 8, INT32_MIN);  // trace height
  TByteWriter comment;
  comment.PutString("note", 65);
  comment.PutZeros(7);
  // Extreme values fill the comment's fields before the font, and the 1 << 28 below fills its font
  // size.
  comment.Put<int64_t>(INT64_MAX - 5);
  comment.Put<int32_t>(INT32_MAX);
  comment.PutString("Font", 65);
  comment.PutZeros(3);
  comment.Put<int32_t>(1 << 28);  // font size
  comment.PutZeros(12);
  auto r = Load(TBuilder().Record(ckSignal, 132, body, OLMSignalRecordVersion).Record(ckComment, 184, comment.Bytes).End().Str());
  ASSERT_EQ(r->Error, "");
  TDocument& d = *r->Docs.Pages[0];
  // The height of INT32_MIN loads as 1.
  EXPECT_EQ(d.Traces[0]->Height, 1);
  ASSERT_EQ(d.Comments.Count(), 1);
  // A width is still computed from the huge font size.
  EXPECT_GT(d.Comments[0]->Width, 0);
  TTimeBase tb;
  tb.ClientWidth = 100;
  tb.ViewSpan = INT64_MAX / 2;
  // Hit testing this comment over a view span of half INT64_MAX must simply miss.
  EXPECT_FALSE(d.Comments[0]->Hit(tb, 100, 50, 0));
}

TEST(DocumentFile, MissingPageEndLeavesBusesUnresolved) {
  TBuilder b;
  // No End() is written, so the file stops after the bus record.
  b.Record(ckSignal, 132 + 8, SignalBody(8, {4}), OLMSignalRecordVersion).Record(ckBus, 136 + 4, BusBody({0}));
  auto r = Load(b.Str());
  EXPECT_EQ(r->Error, "");
  TDocument& d = *r->Docs.Pages[0];
  // Without a page end the sources stay stored and unresolved, and EndTime is never computed.
  EXPECT_TRUE(d.Traces[1]->Data->Sources.empty());
  EXPECT_TRUE(d.Traces[1]->Data->HasStoredSources);
  EXPECT_EQ(d.Traces.EndTime, 0);
}

TEST(DocumentFile, OldFormatDocument) {
  std::ostringstream out;
  TStreamWriter w(out);
  // An old file starts with the magic, a zero word and the old version, 8 bytes in all.
  w.Put<uint16_t>(OLMFileMagic);
  w.Put<uint16_t>(0);
  w.Put<uint32_t>(OLMFileVersionOld);
  // Each old component is an 8-byte header. A non-empty record begins with the bitwise complement
  // of that header as its copy, followed by the body.
  auto component = [&](uint8_t kind, std::vector<uint8_t> record) {
    uint8_t header[8] = {0, kind, 1, 2, 3, 4, 5, 6};
    w.PutBytes(header, 8);
    if (!record.empty()) {
      for (int i = 0; i < 8; ++i) record[i] = header[i] ^ 0xFF;
      w.PutBytes(record.data(), record.size());
    }
  };
  std::vector<uint8_t> page(80, 0), trace(112, 0), cursor(96, 0);
  // As the expectations read it, the old trace record holds the height at 20, a length-prefixed
  // name at 28 and the run data size at 96, with the run ends appended after it.
  PutLE<int32_t>(trace.data() + 20, 33);
  trace[28] = 3;
  std::memcpy(trace.data() + 29, "Old", 3);
  PutLE<uint32_t>(trace.data() + 96, 16);
  TByteWriter runs;
  runs.Put<int64_t>(7);
  runs.Put<int64_t>(70);
  trace.insert(trace.end(), runs.Bytes.begin(), runs.Bytes.end());
  // The cursor name is length-prefixed at 12, and its time is at 80.
  cursor[12] = 1;
  cursor[13] = 'C';
  PutLE<int64_t>(cursor.data() + 80, 50);
  component(0, page);
  component(2, trace);
  component(3, cursor);
  // A bare kind-1 header follows the records, with no record of its own.
  component(1, {});
  auto r = Load(out.str(), "/d/old.OLM");
  EXPECT_EQ(r->Error, "");
  ASSERT_EQ(r->Docs.Pages.size(), 1u);
  TDocument& d = *r->Docs.Pages[0];
  // The caption is the file name without its extension, even in upper case.
  EXPECT_EQ(d.Caption, "old");
  ASSERT_EQ(d.Traces.Count(), 1);
  EXPECT_EQ(d.Traces[0]->Data->Name, "Old");
  EXPECT_EQ(d.Traces[0]->Height, 33);
  EXPECT_EQ(d.Traces[0]->Data->RunEnds, (std::vector<int64_t>{7, 70}));
  ASSERT_EQ(d.Cursors.Count(), 1);
  EXPECT_EQ(d.Cursors[0]->Name, "C");
  EXPECT_EQ(d.Cursors[0]->Time, 50);
  EXPECT_EQ(d.Traces.EndTime, 70);
  EXPECT_FALSE(d.Modified);
}

TEST(DocumentFile, SaveReplacesOnlyWhenComplete) {
  const fs::path dir = fs::temp_directory_path() / "olm-save-test";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string target = (dir / "doc.olm").string();
  auto doc = RichDocument();
  std::string error;
  ASSERT_TRUE(SaveDocumentToFile(*doc, target, error)) << error;
  EXPECT_EQ(doc->FileName, target);
  EXPECT_EQ(doc->Caption, "doc");
  EXPECT_FALSE(doc->Modified);
  TDocumentCollection docs;
  EXPECT_EQ(LoadOLMFile(target, docs), "");
  // A folder in the way of the temporary file's rename: the save fails and the old file stays.
  const auto before = fs::file_size(target);
  const std::string blocked = (dir / "sub.olm").string();
  fs::create_directories(blocked);
  doc->Modified = true;
  // A directory at the target name makes the final rename fail.
  EXPECT_FALSE(SaveDocumentToFile(*doc, blocked, error));
  EXPECT_FALSE(error.empty());
  // A failed save keeps Modified set and leaves the document's own name.
  EXPECT_TRUE(doc->Modified);
  EXPECT_EQ(doc->FileName, target);
  EXPECT_EQ(fs::file_size(target), before);
  // No temporary file containing .saving- may be left in the directory.
  for (auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().string().find(".saving-"), std::string::npos);
  fs::remove_all(dir);
}


std::string FileBytes(const fs::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// However the writing of a replacement fails half-way, the old file stays as
// it was, no temporary file is left and the failure is reported.
TEST(DocumentFile, SaveThatFailsHalfWayLeavesTheOldFile) {
  const fs::path dir = fs::temp_directory_path() / "olm-save-fail-test";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path target = dir / "doc.olm";
  auto doc = RichDocument();
  std::string error;
  ASSERT_TRUE(SaveDocumentToFile(*doc, target.string(), error)) << error;
  const std::string old = FileBytes(target);
  auto expectUntouched = [&](const std::string& Case) {
    EXPECT_EQ(FileBytes(target), old) << Case;
    EXPECT_EQ(error, "Cannot write file \"" + target.string() + "\"") << Case;
    for (auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path(), target) << Case << ": left behind";
  };
  // A longer document, so that every limit below cuts its replacement short.
  doc->Traces[0]->Data->RunEnds = std::vector<int64_t>(5000, 0);
  // Each run end becomes its own index, 0 to 4999.
  for (int64_t& t : doc->Traces[0]->Data->RunEnds.Mutable()) t = &t - doc->Traces[0]->Data->RunEnds.Mutable().data();
  doc->Modified = true;

#ifndef _WIN32
  // Limits of 0, 100, half the old size and one byte over it, all below the new file's size.
  for (const rlim_t limit : {rlim_t{0}, rlim_t{100}, rlim_t(old.size() / 2), rlim_t(old.size() + 1)}) {
    {
      // The inner scope ends the limit before the old file is read back.
      TFileSizeLimit full(limit);
      EXPECT_FALSE(SaveDocumentToFile(*doc, target.string(), error)) << limit;
    }
    expectUntouched("a disk full after " + std::to_string(limit) + " bytes");
    EXPECT_TRUE(doc->Modified);
    EXPECT_EQ(doc->FileName, target.string()) << "the document keeps its own name";
  }
#endif

  // Writers that give up after some bytes, each in its own way.
  struct {
    const char* Name;
    std::function<bool(std::ostream&)> Write;
  } writers[] = {
      {"returns false", [](std::ostream& Out) { return !Out.write("12345", 5).fail() && false; }},
      {"breaks its stream",
       [](std::ostream& Out) {
         Out.write("12345", 5);
         Out.setstate(std::ios::badbit);
         return true;
       }},
      {"throws",
       [](std::ostream& Out) -> bool {
         Out.write("12345", 5);
         throw std::bad_alloc();
       }},
  };
  for (const auto& w : writers) {
    // Each writer fails in a different way, yet all must leave the target, the directory and the
    // error text the same.
    EXPECT_FALSE(ReplaceFile(target.string(), w.Write, error)) << w.Name;
    expectUntouched(w.Name);
  }
  fs::remove_all(dir);
}

// The file's bytes are buffered into large blocks: writes of every size, some
// across a block's end, arrive whole and in order, and the place the stream
// reports is the place in the file.
TEST(DocumentFile, ReplaceFileWritesEveryByteInOrder) {
  const fs::path target = fs::temp_directory_path() / "olm-test-blocks.bin";
  std::string expected;
  std::vector<std::streamoff> places, reported;
  std::string error;
  const bool ok = ReplaceFile(
      target.string(),
      [&](std::ostream& Out) {
        uint32_t seed = 7;
        // A mix of tiny and multi-megabyte writes, each followed by one '#' byte, so most writes
        // start at uneven places.
        for (const size_t size : {size_t{1}, size_t{3}, size_t{1} << 20, size_t{5} << 20, size_t{17}, size_t{4} << 20,
                                  size_t{999}, size_t{3} << 20, size_t{2}}) {
          std::string piece(size, '\0');
          // Seeded pseudo-random bytes, so the content is repeatable and different in every piece.
          for (char& c : piece) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
          places.push_back(static_cast<std::streamoff>(expected.size()));
          // Before each write tellp must equal the bytes written so far.
          reported.push_back(Out.tellp());
          Out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
          expected += piece;
          Out.put('#');
          expected += '#';
          if (size == 17) Out.flush();  // a hand-over in the middle of a block
        }
        return Out.good();
      },
      error);
  ASSERT_TRUE(ok);
  EXPECT_EQ(reported, places);
  std::ifstream in(target, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written.size(), expected.size());
  // Compared without printing, since the content runs to megabytes.
  EXPECT_TRUE(written == expected);
  fs::remove(target);
}

TEST(DocumentFile, LtfImport) {
  const fs::path file = fs::temp_directory_path() / "olm-test.ltf";
  std::vector<uint8_t> bytes(264, 0);
  bytes[60] = 40;  // first data record at byte 320
  PutLE<int32_t>(bytes.data() + 64, 5);
  PutLE<uint32_t>(bytes.data() + 88, 300);  // above 256: 8 channels
  bytes.resize(320, 0);
  for (uint32_t stamp : {1u, 4u, 9u}) {
    uint8_t rec[8] = {};
    PutLE<uint32_t>(rec, stamp);
    bytes.insert(bytes.end(), rec, rec + 8);
  }
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  TWaveFormList traces;
  std::string error;
  ImportLtf(traces, file.string(), error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(traces.Count(), 8);
  // The last stamp 9, times the 5 at offset 64, times 1000 gives EndTime 45000.
  EXPECT_EQ(traces.EndTime, 9 * 5 * 1000);
  // The records carry only stamps, so trace 0 has no level changes.
  EXPECT_EQ(traces[0]->Data->RunCount(), 0);

  bytes.insert(bytes.end(), {2, 0, 0, 0, 0, 0, 0, 0});  // a stamp going back
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  TWaveFormList again;
  ImportLtf(again, file.string(), error);
  // A stamp of 2 after 9 makes the import fail with this message.
  EXPECT_EQ(error, "Conversion ERROR1");
  fs::remove(file);
}

}  // namespace

// A run array of more than 32 MB is read from a named file in two halves side
// by side: whole or cut short, the document holds what one plain read of the
// same bytes gives.
TEST(DocumentFile, LargeRunArraysReadInHalvesAsInOne) {
  namespace fs = std::filesystem;
  TDocument doc;
  TWaveForm* big = doc.Traces.AddSignal();
  big->Data->RunEnds.resize(4'500'000);  // 36 MB
  for (size_t i = 0; i < big->Data->RunEnds.size(); ++i) big->Data->RunEnds.Mutable()[i] = static_cast<int64_t>(3 * i + 1);
  doc.Traces.AddSignal()->Data->RunEnds = {5, 10};
  const fs::path file = fs::temp_directory_path() / "olm-large-runs.olm";
  std::string error;
  ASSERT_TRUE(SaveDocumentToFile(doc, file.string(), error)) << error;
  const auto size = fs::file_size(file);
  // The whole file and two truncated lengths, each cut at a different place.
  for (const uint64_t keep : {size, size / 2 + 12'345, size / 5}) {
    SCOPED_TRACE(keep);
    const fs::path cut = fs::temp_directory_path() / "olm-large-runs-cut.olm";
    fs::copy_file(file, cut, fs::copy_options::overwrite_existing);
    fs::resize_file(cut, keep);
    TDocumentCollection fromFile;
    // The named-file reader is compared with a stream reader over the same bytes.
    const std::string fileError = LoadOLMFile(cut.string(), fromFile);
    std::ifstream in(cut, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    TStreamReader plain(bytes);
    TDocumentCollection fromStream;
    const std::string streamError = LoadOLMStream(plain, cut.string(), fromStream);
    // The two must agree on the error, the page count, the trace counts and every run end,
    // wherever the file is cut.
    EXPECT_EQ(fileError, streamError);
    ASSERT_EQ(fromFile.Pages.size(), fromStream.Pages.size());
    // Only the whole file is sure to yield its page.
    if (keep == size) {
      ASSERT_EQ(fromFile.Pages.size(), 1u);
    }
    for (size_t p = 0; p < fromFile.Pages.size(); ++p) {
      ASSERT_EQ(fromFile.Pages[p]->Traces.Count(), fromStream.Pages[p]->Traces.Count());
      for (int i = 0; i < fromFile.Pages[p]->Traces.Count(); ++i)
        EXPECT_TRUE(fromFile.Pages[p]->Traces[i]->Data->RunEnds == fromStream.Pages[p]->Traces[i]->Data->RunEnds)
            << "trace " << i;
    }
    if (keep == size) {
      // The whole file must also give back the original 4,500,000 run ends.
      EXPECT_TRUE(fromFile.Pages[0]->Traces[0]->Data->RunEnds == big->Data->RunEnds);
    }
    fs::remove(cut);
  }
  fs::remove(file);
}
