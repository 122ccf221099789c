/*
 * Reads and writes .olm documents and imports the header of .ltf trace files. Loading opens the
 * file, maps it, loads its stored run marks and reads the file header, whose version picks the
 * current or the old component reader. Both readers call back into a TReaderSink, which makes
 * pages through the host and sends each component to the current page: current-format components
 * to LoadFromStream, old ones to LoadOldComponent. Saving writes the file header and one page's
 * components in a fixed order through ReplaceFile, then stores the run marks under the target and
 * gives the document the target's name.
 */
#include "file/DocumentFile.h"

#include <filesystem>
#include <fstream>

#include "app/Document.h"
#include "app/SampleDocuments.h"
#include "base/MappedFile.h"
#include "file/PageRecords.h"
#include "file/ReplaceFile.h"
#include "file/RunMarksCache.h"
#include "file/TraceRecords.h"

// The new page goes to the back, so CurrentPage, which returns the last one, returns it.
TDocument* TDocumentCollection::CreatePage() {
  Pages.push_back(std::make_unique<TDocument>());
  return Pages.back().get();
}

// An empty collection gives nullptr, which HasCurrentPage reports to the component readers.
TDocument* TDocumentCollection::CurrentPage() { return Pages.empty() ? nullptr : Pages.back().get(); }

namespace {

// A page whose header was read counts as opened from a file, not as new.
void TakeFileName(TDocument& Doc, const std::string& FileName) {
  Doc.SetFileName(FileName);
  Doc.IsNew = false;
}

// Finishing an old-format page: it has no buses, state list or origin.
void FinishOldPage(TDocument& Doc) {
  // The end time is derived from the traces just read; then the view is reset and every observer
  // is told that everything changed.
  Doc.Traces.EndTime = Doc.Traces.ComputeEndTime();
  Doc.ResetView();
  Doc.Modified = false;  // what was read is the document as it is on disk
  Doc.Notify(dcAll);
}

// Connects the component readers to the host: it makes pages there and passes each component to
// the host's current page.
class TReaderSink : public TOLMPageSink {
public:
  TReaderSink(TDocumentHost& AHost, const std::string& AFileName, std::shared_ptr<const TMappedFile> ASource)
      : Host(AHost), FileName(AFileName), Source(std::move(ASource)) {}

  // Each page made holds a share of the mapped file, so the mapping lives as long as any page that
  // got it.
  void CreatePage() override {
    Host.CreatePage();
    if (TDocument* page = Host.CurrentPage()) {
      page->SourceFile = Source;
      page->SourceFileName = FileName;
    }
  }
  bool HasCurrentPage() const override { return Host.CurrentPage() != nullptr; }

  // The free LoadFromStream's bool result is dropped here; failure reaches the reader only through
  // Error.
  void LoadFromStream(TStreamReader& Stream, std::string& Error, const TOLMFileCompID& Header) override {
    ::LoadFromStream(*Host.CurrentPage(), Stream, Error, Header, FileName);
  }

  // The raw header bytes go on with Old set to true, so the record readers use the old record
  // sizes and field offsets.
  void LoadOldComponent(TStreamReader& Stream, std::string& Error, const TOLMFileCompID1& Header) override {
    TDocument& doc = *Host.CurrentPage();
    const uint8_t* header = Header.Bytes.data();
    switch (Header.Kind()) {
      case ckPageHeader:
        // Unlike the current format, this leaves IsNew alone; LoadOLMStream clears it once the
        // whole old file has been read.
        if (ReadPageHeader(Stream, header, true))
          doc.SetFileName(FileName);
        else
          Error = OLMMessages::InvalidAnalyzerHeader;
        break;
      case ckPageEnd:
        FinishOldPage(doc);
        break;
      case ckSignal:
        LoadOldTrace(doc.Traces, Stream, Error, Header);
        break;
      case ckCursor:
        ReadCursor(doc, Stream, Error, header, true);
        break;
      case ckComment:
        ReadComment(doc, Stream, Error, header, true);
        break;
      case ckMeasurement:
        ReadMeasurement(doc, Stream, Error, header, true);
        break;
      // In the old format an unknown component is an error, while the current format skips it by
      // its size.
      default:
        Error = OLMMessages::UnknownComponent;
        break;
    }
  }

private:
  TDocumentHost& Host;
  std::string FileName;
  std::shared_ptr<const TMappedFile> Source;  // the mapped file, given to each page
};

}  // namespace

bool LoadFromStream(TDocument& Doc, TStreamReader& Stream, std::string& Error, const TOLMFileCompID& Header,
                    const std::string& FileName) {
  // Cleared first, so the result reflects only this component; the record readers below report
  // failure only by setting Error.
  Error.clear();
  const uint8_t* header = Header.Bytes.data();
  switch (Header.Kind()) {
    case ckPageHeader:
      if (!ReadPageHeader(Stream, header, false)) {
        Error = OLMMessages::InvalidAnalyzerHeader;
        return false;
      }
      TakeFileName(Doc, FileName);
      return true;
    case ckMeasurement:
      ReadMeasurement(Doc, Stream, Error, header, false);
      break;
    case ckStateList:
      ReadStateListView(Doc, Stream, Error, Header);
      break;
    case ckStateListColumn:
      ReadStateListColumn(Doc, Stream, Error, Header);
      break;
    case ckSampleRate:
      ReadSampleRate(Doc, Stream, Error, Header);
      break;
    // The current format finishes a page in the document itself, not as FinishOldPage does.
    case ckPageEnd:
      Doc.FinishLoading();
      break;
    // All four kinds belong to the trace list and are read there.
    case ckSignal:
    case ckBus:
    case ckBusProtocol:
    case ckLibraryBus:
      LoadComponent(Doc.Traces, Stream, Error, Header);
      break;
    case ckCursor:
      ReadCursor(Doc, Stream, Error, header, false);
      break;
    case ckComment:
      ReadComment(Doc, Stream, Error, header, false);
      break;
    default:
      // Unknown kinds are skipped by their stated size, so the components after them can still be
      // read.
      SkipOLMComponent(Stream, Header.Size(), Error);
      break;
  }
  return Error.empty();
}

std::string LoadOLMStream(TStreamReader& Stream, const std::string& FileName, TDocumentHost& Host) {
  std::string error;
  // The sink hands Stream.Mapping to every page it makes; it is null when the file could not be
  // mapped.
  TReaderSink sink(Host, FileName, Stream.Mapping);
  const uint32_t version = ReadOLMFileHeader(Stream, error);
  if (version == OLMFileVersion) {
    ReadOLMComponents(Stream, sink, error);
  } else if (version == OLMFileVersionOld) {
    ReadOLMComponentsOld(Stream, sink, error);
    // Only the last page made is marked as read and unmodified.
    if (TDocument* doc = Host.CurrentPage()) {
      doc->IsNew = false;
      doc->Modified = false;
    }
  }
  return error;
}

std::string LoadOLMFile(const std::string& FileName, TDocumentHost& Host) {
  std::ifstream in(FileName, std::ios::binary);
  if (!in) return "Cannot open file \"" + FileName + "\"";
  TStreamReader stream(in);
  stream.FilePath = FileName;
  stream.Mapping = TMappedFile::Open(FileName);
  // Run marks are loaded only when the file could be mapped.
  if (stream.Mapping) stream.Marks = LoadRunMarks(FileName);
  return LoadOLMStream(stream, FileName, Host);
}

// The order of components here is the order the readers meet them; a failed comment write stops
// the page before its measurements and state list.
bool SaveToStream(TDocument& Doc, TStreamWriter& Stream, const TRunFiles* RunFiles) {
  WriteToStreamOLMFileCompID(Stream, ccPageStart, 0, 0, OLMRecordVersion);
  WritePageHeader(Stream, Doc);
  WriteSampleRate(Stream, Doc);
  SaveToStream(Stream, Doc.Traces, RunFiles);
  WriteCursors(Stream, Doc);
  if (!WriteComments(Stream, Doc)) return false;
  WriteMeasurements(Stream, Doc);
  WriteStateList(Stream, Doc);
  // The page end's size of 16 is its header alone, so it carries no body.
  WriteToStreamOLMFileCompID(Stream, ccPageContent, ckPageEnd, 16, OLMRecordVersion);
  // The other writers return nothing, so a failure in any of them shows up only in the stream's
  // state.
  if (!Stream.Good()) return false;
  // Modified is left alone here; SaveDocumentToFile clears it after the file has been replaced.
  Doc.IsNew = false;
  return true;
}

bool SaveDocumentToFile(TDocument& Doc, const std::string& FileName, std::string& Error, const TRunFiles* RunFiles) {
  const std::string target = FileName.empty() ? Doc.FileName : FileName;
  if (target.empty()) {
    Error = "No file name to save to";
    return false;
  }
  // Filled while writing only when a run marks folder is set, and stored under the target's name
  // only after the replacement succeeded.
  TFileRunMarks marks;
  const bool saved = ReplaceFile(
      target,
      [&](std::ostream& Out) {
        TStreamWriter w(Out);
        if (!RunMarksFolder().empty()) w.Marks = &marks;
        WriteOLMFileHeader(w);
        // The page header names the target, not the temporary file; the
        // document's own name comes back however the writing ends.
        struct TNameBack {
          TDocument& Doc;
          std::string Previous;
          ~TNameBack() { Doc.FileName = Previous; }
        } back{Doc, Doc.FileName};
        Doc.FileName = target;
        return SaveToStream(Doc, w, RunFiles);
      },
      Error);
  // On failure the document keeps its old name and modified state; Error holds ReplaceFile's
  // message.
  if (!saved) return false;
  StoreRunMarks(target, marks);
  Doc.SetFileName(target);
  Doc.SetModified(false);
  return true;
}

// A file that cannot be opened, or is shorter than the 264-byte header, leaves Traces and Error
// untouched.
void ImportLtf(TWaveFormList& Traces, const std::string& FileName, std::string& Error) {
  std::ifstream in(FileName, std::ios::binary);
  if (!in) return;
  TStreamReader stream(in);
  uint8_t header[264];
  if (stream.Read(header, sizeof header) != sizeof header) return;
  const uint8_t firstRecord = header[60];
  const int32_t timeUnit = GetLE<int32_t>(header + 64);
  uint32_t channels = GetLE<uint32_t>(header + 88);
  // A channel count of 0 or above 256 falls back to 8 signals.
  if (channels == 0 || channels > 256) channels = 8;
  for (uint32_t i = 0; i < channels; ++i) Traces.AddSignal();
  // The first record's position is counted in 8-byte records; for example 33 gives byte 264, right
  // after the header.
  if (!stream.Seek(static_cast<int64_t>(firstRecord) * 8)) return;
  uint32_t previous = 0;
  uint8_t record[8];
  // Each 8-byte record starts with a 32-bit stamp, and the last one read sets the end time: stamp
  // 500 with a time unit of 2 gives 500 × 2 × 1000 = 1,000,000.
  while (stream.Read(record, 8) == 8) {
    const uint32_t stamp = GetLE<uint32_t>(record);
    // Equal stamps pass; only a stamp below the one before stops the import, keeping the signals
    // already added.
    if (stamp < previous) {
      Error = "Conversion ERROR1";
      return;
    }
    previous = stamp;
    // Wraps like the 64-bit arithmetic it is; a damaged unit gives a wrong
    // extent, never a fault.
    Traces.EndTime = static_cast<int64_t>(static_cast<uint64_t>(stamp) * static_cast<uint64_t>(static_cast<int64_t>(timeUnit)) * 1000u);
  }
}

std::string WriteSampleDocuments(const std::string& Folder) {
  std::error_code ec;
  // A folder that cannot be made is not reported here; the first save into it fails and returns
  // its error.
  std::filesystem::create_directories(Folder, ec);
  for (auto& sample : MakeSampleDocuments()) {
    std::string error;
    const std::string path = (std::filesystem::path(Folder) / sample.FileName).string();
    // Stops at the first sample that fails; those saved before it stay on disk.
    if (!SaveDocumentToFile(*sample.Document, path, error)) return error;
  }
  return {};
}
