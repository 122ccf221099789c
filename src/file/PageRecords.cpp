/*
 * Reads and writes the page-level records: page header, sample rate, cursors, comments,
 * measurements, and the state list with its columns. Every record begins with a copy of its
 * component header, which StartRecord writes and CopyMatches checks on reading, so the field
 * offsets count that copy (16 bytes in the current format). Text fields are fixed at kNameField
 * bytes and padded with zeros to keep later fields aligned. Cursors and traces are stored by their
 * place in their lists, so cursor records are written before the measurements and the state list
 * that refer to them.
 */
#include "file/PageRecords.h"

#include "app/Document.h"

namespace {

constexpr size_t kNameField = 65;

// The record's Size includes the header copy placed in the writer here: the page header's 84 is 16
// for the copy, 65 for the name and 3 of padding.
TByteWriter StartRecord(TStreamWriter& Stream, uint8_t Kind, uint32_t Size) {
  const auto header = WriteToStreamOLMFileCompID(Stream, ccPageContent, Kind, Size, OLMRecordVersion);
  const auto copy = EncodeOLMFileCompID(header);
  TByteWriter w;
  w.PutBytes(copy.data(), copy.size());
  return w;
}

// Header holds the raw bytes of the component header (8 in the old format, 16 in the current one);
// the record's start must match them.
bool CopyMatches(const uint8_t* Header, const uint8_t* Record, bool Old) {
  if (Old) {
    TOLMFileCompID1 h;
    std::copy(Header, Header + 8, h.Bytes.begin());
    return CheckOLMFileCompID1(h, Record);
  }
  TOLMFileCompID h;
  std::copy(Header, Header + 16, h.Bytes.begin());
  return CheckOLMFileCompID(h, Record);
}

// Reads a whole record and checks its copy of the header.
bool ReadRecord(TStreamReader& Stream, std::vector<uint8_t>& Record, size_t Size, const uint8_t* Header, bool Old) {
  return Stream.ReadBlock(Record, Size) && CopyMatches(Header, Record.data(), Old);
}

// Files name traces by their place in the list; the page names them by id.
// -1 when no trace of the list has the id.
int32_t TraceIndexOfId(const TWaveFormList& Traces, uint32_t Id) {
  // Id 0 stands for no trace, so it never matches.
  if (!Id) return -1;
  for (int i = 0; i < Traces.Count(); ++i)
    if (Traces[i]->Id == Id) return i;
  return -1;
}

std::string FileNameWithoutFolder(const std::string& Name) {
  const size_t slash = Name.find_last_of("/\\");
  return slash == std::string::npos ? Name : Name.substr(slash + 1);
}

}  // namespace

void WritePageHeader(TStreamWriter& Stream, const TDocument& Doc) {
  TByteWriter w = StartRecord(Stream, ckPageHeader, 84);
  // Only the bare file name is stored, without its folder.
  w.PutString(FileNameWithoutFolder(Doc.FileName), kNameField);
  w.PutZeros(3);
  Stream.PutBlock(w);
}

bool ReadPageHeader(TStreamReader& Stream, const uint8_t* Header, bool Old) {
  std::vector<uint8_t> record;
  // The record is only checked, not used: the old format's page header is 80 bytes, the current
  // one 84.
  return ReadRecord(Stream, record, Old ? 80 : 84, Header, Old);
}

constexpr uint32_t kSampleRateRecord = 24;
constexpr uint64_t kMaxSampleRate = 1'000'000'000'000;  // one sample a picosecond

void WriteSampleRate(TStreamWriter& Stream, const TDocument& Doc) {
  // No record is written for a rate of 0 or one above the maximum, and reading a page without the
  // record leaves SampleRate as it was.
  if (Doc.Traces.SampleRate == 0 || Doc.Traces.SampleRate > kMaxSampleRate) return;
  TByteWriter w = StartRecord(Stream, ckSampleRate, kSampleRateRecord);
  w.Put<uint64_t>(Doc.Traces.SampleRate);
  Stream.PutBlock(w);
}

void ReadSampleRate(TDocument& Doc, TStreamReader& Stream, std::string& Error, const TOLMFileCompID& Header) {
  // A record of another size is skipped without an error.
  if (Header.Size() != kSampleRateRecord) {
    SkipOLMComponent(Stream, Header.Size(), Error);
    return;
  }
  std::vector<uint8_t> r;
  if (!ReadRecord(Stream, r, kSampleRateRecord, Header.Bytes.data(), false)) {
    Error = OLMMessages::IncorrectSampleRateHeader;
    return;
  }
  const uint64_t rate = GetLE<uint64_t>(r.data() + 16);
  // A stored rate above the maximum reads back as 0.
  Doc.Traces.SampleRate = rate <= kMaxSampleRate ? rate : 0;
}

// Written in list order; that order gives the indices the measurement and state list records use.
void WriteCursors(TStreamWriter& Stream, const TDocument& Doc) {
  for (int i = 0; i < Doc.Cursors.Count(); ++i) {
    const TCursor& c = *Doc.Cursors[i];
    TByteWriter w = StartRecord(Stream, ckCursor, 112);
    w.PutString(c.Name, kNameField);
    w.PutZeros(7);
    w.Put<int64_t>(c.Time);
    w.Put<uint32_t>(c.Color);
    w.Put<uint32_t>(c.TextColor);
    w.Put<uint8_t>(c.IsOrigin ? 1 : 0);
    w.PutZeros(7);
    Stream.PutBlock(w);
  }
}

void ReadCursor(TDocument& Doc, TStreamReader& Stream, std::string& Error, const uint8_t* Header, bool Old) {
  // Added before the record is read, so a damaged record still leaves a blank cursor, and later
  // cursors keep their place in the file's order.
  TCursor* cursor = Doc.AddCursor("", 0, 0, 0);
  // Stays set unless every field below has been read.
  Error = OLMMessages::IncorrectCursorHeader;
  std::vector<uint8_t> r;
  if (!ReadRecord(Stream, r, Old ? 96 : 112, Header, Old)) return;
  const uint8_t* p = r.data();
  cursor->Color = GetLE<uint32_t>(p + (Old ? 88 : 96));
  cursor->TextColor = GetLE<uint32_t>(p + (Old ? 92 : 100));
  cursor->Name = GetFieldString(p + (Old ? 12 : 16), kNameField);
  cursor->SetTime(GetLE<int64_t>(p + (Old ? 80 : 88)));
  // Old records have no origin flag.
  if (!Old) cursor->SetIsOrigin(p[104] != 0);
  Error.clear();
}

// Stops at the first comment the stream fails to take.
bool WriteComments(TStreamWriter& Stream, const TDocument& Doc) {
  for (int i = 0; i < Doc.Comments.Count(); ++i) {
    const TComment& c = *Doc.Comments[i];
    TByteWriter w = StartRecord(Stream, ckComment, 184);
    w.PutString(c.Text, kNameField);
    w.PutZeros(7);
    w.Put<int64_t>(c.Time);
    w.Put<int32_t>(c.Y);
    w.PutString(c.Font.Name, kNameField);
    w.PutZeros(3);
    w.Put<int32_t>(c.Font.Size);
    w.Put<uint8_t>(c.Font.Charset);
    w.PutZeros(3);
    w.Put<uint32_t>(c.Font.Color);
    w.Put<uint8_t>(c.Font.Style);
    w.PutZeros(3);
    Stream.PutBlock(w);
    if (!Stream.Good()) return false;
  }
  return true;
}

void ReadComment(TDocument& Doc, TStreamReader& Stream, std::string& Error, const uint8_t* Header, bool Old) {
  // As with cursors, the comment is added before reading, so a damaged record leaves a blank one.
  TComment* comment = Doc.Comments.Add("", nullptr, 0, 0);
  Error = OLMMessages::IncorrectCommentHeader;
  std::vector<uint8_t> r;
  if (!ReadRecord(Stream, r, Old ? 176 : 184, Header, Old)) return;
  const uint8_t* p = r.data();
  comment->Text = GetFieldString(p + (Old ? 12 : 16), kNameField);
  comment->Time = GetLE<int64_t>(p + (Old ? 80 : 88));
  comment->Y = GetLE<int32_t>(p + (Old ? 88 : 96));
  Error.clear();
  comment->Font.Name = GetFieldString(p + (Old ? 92 : 100), kNameField);
  comment->Font.Size = GetLE<int32_t>(p + (Old ? 160 : 168));
  comment->Font.Charset = p[Old ? 164 : 172];
  comment->Font.Color = GetLE<uint32_t>(p + (Old ? 168 : 176));
  comment->Font.Style = p[Old ? 172 : 180];
  // Measured only after the font is set, because the font fields are read after the text.
  comment->Measure(Doc.Comments.TextMeasurer());
}

// Each record is 36 bytes followed by 4 per signal, given as trace indices: 3 signals give 48, and
// a signal whose id no trace has is written as -1.
bool WriteMeasurements(TStreamWriter& Stream, const TDocument& Doc) {
  // -1 names the marker cursor; a measurement whose cursor was deleted keeps
  // no cursor, which any other number outside the list gives back.
  auto cursorIndex = [&Doc](const TCursor* c) { return c ? Doc.Cursors.IndexOf(c) : -2; };
  for (const auto& item : Doc.Measurements.Items) {
    const TMeasurement& m = *item.Measurement;
    const uint32_t signalsSize = static_cast<uint32_t>(4 * m.Signals.size());
    TByteWriter w = StartRecord(Stream, ckMeasurement, 36 + signalsSize);
    w.Put<int32_t>(cursorIndex(m.FirstCursor));
    w.Put<int32_t>(cursorIndex(m.SecondCursor));
    w.Put<int32_t>(m.MeasureKind);
    w.Put<uint32_t>(signalsSize);
    // Equals the size of the fixed part written before the signal list.
    w.Put<uint32_t>(36);
    for (const uint32_t id : m.Signals) w.Put<int32_t>(TraceIndexOfId(Doc.Traces, id));
    Stream.PutBlock(w);
  }
  return true;
}

void ReadMeasurement(TDocument& Doc, TStreamReader& Stream, std::string& Error, const uint8_t* Header, bool Old) {
  std::vector<uint8_t> head;
  if (!Stream.ReadBlock(head, Old ? 32 : 36)) return;
  if (!CopyMatches(Header, head.data(), Old)) {
    Error = OLMMessages::IncorrectMeasurementHeader;
    return;
  }
  const uint8_t* p = head.data() + (Old ? 12 : 16);
  auto cursorAt = [&Doc](int32_t index) -> TCursor* {
    // -1 is the marker cursor; any other value is looked up by position in the cursor list.
    if (index == -1) return &Doc.MarkerCursor;
    return Doc.Cursors.At(index);
  };
  TCursor* first = cursorAt(GetLE<int32_t>(p));
  TCursor* second = cursorAt(GetLE<int32_t>(p + 4));
  // Only the low byte of the stored kind is kept.
  const auto kind = static_cast<uint8_t>(GetLE<int32_t>(p + 8));
  const uint32_t signalsSize = GetLE<uint32_t>(p + 12);

  std::vector<uint8_t> bytes;
  // The list is read rounded down to whole indices: a size of 10 reads 8 bytes, then fails the
  // size check below.
  const bool complete = Stream.ReadBlock(bytes, signalsSize / 4 * 4);
  std::vector<TWaveForm*> signals;
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    const int32_t index = GetLE<int32_t>(bytes.data() + i);
    // An index outside the trace list is dropped with an error; the others are still kept.
    if (index >= 0 && index < Doc.Traces.Count())
      signals.push_back(Doc.Traces[index]);
    else
      Error = OLMMessages::IncorrectMeasurementData;
  }
  if (!complete || bytes.size() != signalsSize) Error = OLMMessages::IncorrectMeasurementDataSize;
  // The measurement is added even when Error was set, with whatever cursors and signals were
  // found.
  Doc.Measurements.AddMeasurement(first, second, &signals, kind);
}

void WriteStateList(TStreamWriter& Stream, TDocument& Doc) {
  TStateList& list = Doc.StateList;
  // Columns are validated before saving; with none left the page gets no state list records at
  // all.
  list.ValidateColumns();
  if (list.Columns.empty()) return;
  TByteWriter w = StartRecord(Stream, ckStateList, 64);
  w.Put<uint32_t>(list.RangeMode);
  w.PutZeros(4);
  w.Put<int64_t>(list.RangeBegin);
  w.Put<int64_t>(list.RangeEnd);
  w.Put<int32_t>(Doc.Cursors.IndexOf(list.FromCursor));
  w.Put<int32_t>(Doc.Cursors.IndexOf(list.ToCursor));
  w.PutZeros(16);
  Stream.PutBlock(w);
  for (const auto& column : list.Columns) {
    const TStateListColumn& c = *column;
    // A hidden sample number or time column, and a trace column without a trace, are written with
    // a width of 50 instead of their own.
    bool hasSection = false;
    switch (c.ColumnKind) {
      case ckSampleNumber: hasSection = list.SampleNumberColumnVisible; break;
      case ckTime: hasSection = list.TimeColumnVisible; break;
      case ckTrace: hasSection = c.TraceId != 0; break;
      default: break;
    }
    TByteWriter cw = StartRecord(Stream, ckStateListColumn, 48);
    // Trace columns store the trace's index (-1 when no trace has the id); every other column
    // stores 0.
    cw.Put<int32_t>(c.ColumnKind == ckTrace && c.TraceId ? TraceIndexOfId(Doc.Traces, c.TraceId) : 0);
    cw.Put<int32_t>(hasSection ? c.Width : 50);
    // Written as 32 bits, but reading keeps only the low byte of base and kind.
    cw.Put<uint32_t>(c.Base);
    cw.Put<uint32_t>(c.ColumnKind);
    cw.Put<uint32_t>(c.Color);
    cw.PutZeros(12);
    Stream.PutBlock(cw);
  }
}

void ReadStateListView(TDocument& Doc, TStreamReader& Stream, std::string& Error, const TOLMFileCompID& Header) {
  // Stays set unless the whole record was read and checked.
  Error = OLMMessages::IncorrectStateListViewHeader;
  std::vector<uint8_t> r;
  if (!ReadRecord(Stream, r, 64, Header.Bytes.data(), false)) return;
  TStateList& list = Doc.StateList;
  // The columns that follow are the whole list: the defaults a new page's
  // list starts with give way to them.
  list.Columns.clear();
  list.Sections.clear();
  list.RangeMode = static_cast<uint8_t>(GetLE<uint32_t>(r.data() + 16));
  list.RangeBegin = GetLE<int64_t>(r.data() + 24);
  list.RangeEnd = GetLE<int64_t>(r.data() + 32);
  // The range cursors are kept as stored indices, not looked up here.
  list.StoredFromIndex = GetLE<int32_t>(r.data() + 40);
  list.StoredToIndex = GetLE<int32_t>(r.data() + 44);
  Error.clear();
}

void ReadStateListColumn(TDocument& Doc, TStreamReader& Stream, std::string& Error, const TOLMFileCompID& Header) {
  auto column = std::make_unique<TStateListColumn>();
  TStateListColumn* c = column.get();
  // The column is added as removed before reading, so a damaged record leaves a removed column in
  // the list.
  c->ColumnKind = ckRemoved;
  Doc.StateList.Columns.push_back(std::move(column));
  Error = OLMMessages::IncorrectStateListColumnHeader;
  std::vector<uint8_t> r;
  if (!ReadRecord(Stream, r, 48, Header.Bytes.data(), false)) return;
  c->StoredTraceIndex = GetLE<int32_t>(r.data() + 16);
  c->Width = GetLE<int32_t>(r.data() + 20);
  c->Base = r[24];
  // A kind above ckRemoved is read as ckRemoved.
  c->ColumnKind = r[28] <= ckRemoved ? r[28] : static_cast<uint8_t>(ckRemoved);
  c->Color = GetLE<uint32_t>(r.data() + 32);
  Error.clear();
}
