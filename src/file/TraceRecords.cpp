/*
 * Writes each trace of a page as a component and reads such components back. A signal record is a
 * fixed head followed by 8-byte little-endian run ends. A bus record is a fixed head followed by
 * 4-byte positions of its source traces in the list. Every head starts with a copy of its
 * component header, which the readers check before taking any field. When writing, run ends come
 * from the signal's store or, where TRunFiles lists the signal, from its run file; every Stride-th
 * end can be noted as marks keyed by stream offset, which ReadRuns finds again by the same offset
 * when it views run ends in a mapped file.
 */
#include "file/TraceRecords.h"

#include <algorithm>
#include <bit>
#include <fstream>
#include <vector>

#include "base/MappedFile.h"
#include "base/RunMarks.h"
#include "model/WaveFormList.h"
#include "protocols/ProtocolRecord.h"
#include "protocols/SrdProtocol.h"

namespace {

// Head sizes in bytes for the current signal record, the earlier signal version (no channel or
// visibility), the old format's trace and the bus record; the reads and writes below lay out
// fields to exactly these sizes.
constexpr uint32_t kSignalHead = 132;
constexpr uint32_t kSignalHeadV2000 = 116;
constexpr uint32_t kOldSignalHead = 112;
constexpr uint32_t kBusHead = 136;
constexpr size_t kNameField = 65;

// The reader finds the colors at byte 16 of a head, right after this copy, and checks the copy
// against the header it was handed.
void PutCopy(TByteWriter& W, const TOLMFileCompID& Header) {
  const auto copy = EncodeOLMFileCompID(Header);
  W.PutBytes(copy.data(), copy.size());
}

// Marks kept for a file are used only where the first and the last agree
// with the run ends themselves.
void TakeMarks(TRunEnds& Ends, std::shared_ptr<const TRunMarks> Marks) {
  // A null or empty set of marks, or one counted for another number of ends, is dropped and the
  // ends stay unmarked.
  if (!Marks || Marks->Ends.empty() || Marks->Ends.size() != TRunMarks::CountFor(Ends.size())) return;
  const size_t last = Marks->Ends.size() - 1;
  if (Marks->Ends[0] == Ends[0] && Marks->Ends[last] == Ends[last * TRunMarks::Stride]) Ends.SetMarks(std::move(Marks));
}

// Reads DataSize / 8 run ends straight into the store, or with a mapped file
// shows them where they lie; the array never grows beyond what the stream
// still holds. False when fewer than DataSize bytes arrived (a short file, or
// a size that is not a multiple of 8).
bool ReadRuns(TStreamReader& Stream, TWaveFormData& Data, uint32_t DataSize) {
  const int64_t at = Stream.Position();
  // A view needs a little-endian host, a size of at least ViewFrom made of whole run ends, and
  // bytes the mapping really holds; if the seek fails, the ends are read instead.
  if (std::endian::native == std::endian::little && Stream.Mapping && DataSize >= Stream.ViewFrom && DataSize % 8 == 0 &&
      at >= 0 && static_cast<uint64_t>(at) + DataSize <= Stream.Mapping->Size() && Stream.Seek(at + DataSize)) {
    Data.RunEnds.SetView(Stream.Mapping, Stream.Mapping->Data() + at, DataSize / 8);
    // Marks are looked up by the byte offset and run count that KeepMarks stored them under.
    if (Stream.Marks) TakeMarks(Data.RunEnds, Stream.Marks->Find(static_cast<uint64_t>(at), DataSize / 8));
    return true;
  }
  const uint64_t wanted = DataSize / 8;
  const uint64_t available = static_cast<uint64_t>(std::max<int64_t>(Stream.Remaining(), 0)) / 8;
  auto& runs = Data.RunEnds.Mutable();
  // Example: DataSize 800 with 100 bytes left reads 12 ends (96 bytes) and returns false, since 96
  // is not 800.
  runs.resize(std::min(wanted, available));
  const size_t bytes = runs.size() * 8;
  const size_t got = bytes ? Stream.ReadLarge(runs.data(), bytes) : 0;
  runs.resize(got / 8);
  // The stream holds little-endian ends, so a big-endian host swaps each one in place.
  if constexpr (std::endian::native != std::endian::little)
    for (int64_t& t : runs) t = GetLE<int64_t>(reinterpret_cast<const uint8_t*>(&t));
  return got == DataSize;
}

void TakeLook(TWaveForm& Trace, const uint8_t* Colors) {
  Trace.LineColor = GetLE<uint32_t>(Colors);
  Trace.BackColor = GetLE<uint32_t>(Colors + 4);
  // The view lays traces out from its own row height; a damaged height only
  // has to stay a height.
  Trace.Height = std::clamp(GetLE<int32_t>(Colors + 8), 1, 32767);
}

void ReadSignal(TWaveForm& Trace, TStreamReader& Stream, std::string& Error, const TOLMFileCompID& Header) {
  // Any other version uses the 116-byte head, which has its data size at byte 100 and no channel
  // or visibility.
  const bool current = Header.Version() == OLMSignalRecordVersion;
  const uint32_t headSize = current ? kSignalHead : kSignalHeadV2000;
  std::vector<uint8_t> head;
  if (!Stream.ReadBlock(head, headSize)) return;  // the end of the file ends reading
  if (!CheckOLMFileCompID(Header, head.data())) {
    Error = OLMMessages::IncorrectWaveFormHeader;
    return;
  }
  TakeLook(Trace, head.data() + 16);
  // Only the low byte of the 32-bit display field is kept.
  Trace.BusDisplay = head[28];
  Trace.Data->Name = GetFieldString(head.data() + 32, kNameField);
  uint32_t dataSize;
  if (current) {
    Trace.Data->Channel = GetLE<int32_t>(head.data() + 100);
    Trace.Visible = head[104] != 0;
    dataSize = GetLE<uint32_t>(head.data() + 116);
  } else {
    dataSize = GetLE<uint32_t>(head.data() + 100);
  }
  if (!ReadRuns(Stream, *Trace.Data, dataSize)) Error = OLMMessages::IncorrectWaveFormDataSize;
}

void ReadBus(TWaveForm& Trace, TStreamReader& Stream, std::string& Error, const TOLMFileCompID& Header) {
  std::vector<uint8_t> head;
  if (!Stream.ReadBlock(head, kBusHead)) return;
  if (!CheckOLMFileCompID(Header, head.data())) {
    Error = OLMMessages::IncorrectWaveFormHeader;
    return;
  }
  TakeLook(Trace, head.data() + 16);
  const int32_t display = GetLE<int32_t>(head.data() + 28);
  // Zero, one and negative values all become 1.
  Trace.BusDisplay = display < 2 ? 1 : static_cast<uint8_t>(display);
  Trace.Data->Name = GetFieldString(head.data() + 32, kNameField);
  Trace.Visible = head[97] != 0;
  Trace.Data->RunEnds.clear();
  Trace.Data->BusValues.clear();
  const uint32_t sourcesSize = GetLE<uint32_t>(head.data() + 112);
  std::vector<uint8_t> bytes;
  // Only whole indices are read. A size of 10 reads 8 bytes and keeps two indices, then sets the
  // size error because 8 is not 10.
  const bool complete = Stream.ReadBlock(bytes, sourcesSize / 4 * 4);
  Trace.Data->StoredSourceIndices.clear();
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
    Trace.Data->StoredSourceIndices.push_back(GetLE<int32_t>(bytes.data() + i));
  // The positions count as stored even after a short read, and the trace becomes a bus on channel
  // 16 whatever the error.
  Trace.Data->HasStoredSources = true;
  if (!complete || bytes.size() != sourcesSize) Error = OLMMessages::IncorrectWaveFormDataSize;
  Trace.Data->Kind = wkBus;
  Trace.Data->Channel = 16;
}

// Copies the run ends of a file a block at a time, so memory holds one block
// whatever the file's length.
void CopyRuns(TStreamWriter& Stream, const TRunFile& File, std::vector<int64_t>* Marks) {
  std::ifstream in(File.Path, std::ios::binary);
  std::vector<char> block(size_t{1} << 20);  // a whole number of marks' strides
  uint64_t left = 8 * File.Count;
  // Stops when the run file ends early or the stream fails; any bytes still owed then set failbit
  // below.
  while (left > 0 && in && Stream.Good()) {
    in.read(block.data(), static_cast<std::streamsize>(std::min<uint64_t>(left, block.size())));
    const auto got = static_cast<uint64_t>(in.gcount());
    Stream.PutBytes(block.data(), got);
    // Each block starts at a multiple of the stride, so offsets 0, 8·Stride and so on within a
    // block are every Stride-th end of the whole file.
    if (Marks)
      for (uint64_t at = 0; at + 8 <= got; at += 8 * TRunMarks::Stride)
        Marks->push_back(GetLE<int64_t>(reinterpret_cast<const uint8_t*>(block.data()) + at));
    left -= got;
  }
  if (left > 0) Stream.Stream().setstate(std::ios::failbit);
}

// Where a long signal's run ends start in the stream, when its marks are
// collected (-1 otherwise).
int64_t MarksStart(TStreamWriter& Stream, uint64_t RunCount) {
  // Short signals, and streams that collect no marks, get none.
  if (!Stream.Marks || RunCount < TRunMarks::FromRuns) return -1;
  return static_cast<int64_t>(Stream.Stream().tellp());
}

void KeepMarks(TStreamWriter& Stream, int64_t Start, uint64_t RunCount, std::vector<int64_t>& Marks) {
  // Nothing is kept when the stream has failed or when the marks do not number CountFor the runs,
  // as after a run file cut short.
  if (Start < 0 || !Stream.Good() || Marks.size() != TRunMarks::CountFor(RunCount)) return;
  auto marks = std::make_shared<TRunMarks>();
  marks->Ends = std::move(Marks);
  Stream.Marks->ByOffset[static_cast<uint64_t>(Start)] = {RunCount, std::move(marks)};
}

}  // namespace

void SaveToStream(TStreamWriter& Stream, const TWaveForm& Trace, const TWaveFormList& List, const TRunFiles* Files) {
  const TWaveFormData& data = *Trace.Data;
  TByteWriter w;
  if (data.Kind != wkBus) {
    const TRunFile* file = nullptr;
    if (Files)
      if (auto it = Files->ByData.find(&data); it != Files->ByData.end()) file = &it->second;
    const uint64_t runCount = file ? file->Count : data.RunEnds.size();
    // With more runs, the record size (head included) would not fit its 32-bit field, so the
    // stream fails and nothing of the record is written.
    if (runCount > kMaxSignalRuns) {
      Stream.Stream().setstate(std::ios::failbit);
      return;
    }
    const uint32_t dataSize = static_cast<uint32_t>(8 * runCount);
    // The header's size covers the whole record, head plus data.
    const auto header =
        WriteToStreamOLMFileCompID(Stream, ccPageContent, ckSignal, kSignalHead + dataSize, OLMSignalRecordVersion);
    PutCopy(w, header);
    w.Put<uint32_t>(Trace.LineColor);
    w.Put<uint32_t>(Trace.BackColor);
    w.Put<int32_t>(Trace.Height);
    // Written as 32 bits, though readers keep only its low byte.
    w.Put<uint32_t>(Trace.BusDisplay);
    w.PutString(data.Name, kNameField);
    w.PutZeros(3);
    w.Put<int32_t>(data.Channel);
    w.Put<uint8_t>(Trace.Visible ? 1 : 0);
    w.PutZeros(11);
    w.Put<uint32_t>(dataSize);
    // The head size, a zero and the record's end close the 132-byte head.
    w.Put<uint32_t>(kSignalHead);
    w.Put<uint32_t>(0);
    w.Put<uint32_t>(kSignalHead + dataSize);
    Stream.PutBlock(w);
    // Taken after the head is written, so the offset is where the run ends begin.
    const int64_t marksStart = MarksStart(Stream, runCount);
    std::vector<int64_t> marks;
    if (file) {
      CopyRuns(Stream, *file, marksStart >= 0 ? &marks : nullptr);
    } else {
      // The run ends in chunks, so a long signal needs no second copy in memory.
      TByteWriter chunk;
      const TRunEndsSpan ends = data.RunEnds.Span();
      for (size_t i = 0; i < ends.size(); ++i) {
        chunk.Put<int64_t>(ends[i]);
        // Blocks are flushed at 64 KiB; the last block, possibly empty, goes out after the loop.
        if (chunk.Bytes.size() >= 1 << 16) {
          Stream.PutBlock(chunk);
          chunk.Bytes.clear();
        }
      }
      Stream.PutBlock(chunk);
      // Every Stride-th end from the first, the same ones CopyRuns picks.
      if (marksStart >= 0)
        for (size_t i = 0; i < ends.size(); i += TRunMarks::Stride) marks.push_back(ends[i]);
    }
    KeepMarks(Stream, marksStart, runCount, marks);
    return;
  }
  // Each source takes 4 bytes, and a null source is saved as -1.
  const uint32_t sourcesSize = static_cast<uint32_t>(4 * data.Sources.size());
  const auto header = WriteToStreamOLMFileCompID(Stream, ccPageContent, ckBus, kBusHead + sourcesSize, OLMRecordVersion);
  PutCopy(w, header);
  w.Put<uint32_t>(Trace.LineColor);
  w.Put<uint32_t>(Trace.BackColor);
  w.Put<int32_t>(Trace.Height);
  w.Put<int32_t>(Trace.BusDisplay);
  w.PutString(data.Name, kNameField);
  w.Put<uint8_t>(Trace.Visible ? 1 : 0);
  w.PutZeros(14);
  w.Put<uint32_t>(sourcesSize);
  w.Put<uint32_t>(kBusHead);
  w.Put<uint32_t>(0);
  w.Put<uint32_t>(kBusHead + sourcesSize);
  w.Put<uint32_t>(0);
  w.Put<uint32_t>(kBusHead + sourcesSize);
  for (const TWaveForm* source : data.Sources) w.Put<int32_t>(source ? List.IndexOf(source) : -1);
  Stream.PutBlock(w);
  // The decoder's settings follow as their own component, which LoadComponent hands to the trace
  // read last.
  if (Trace.Decoder) Trace.Decoder->SaveToStream(Stream);
}

void SaveToStream(TStreamWriter& Stream, const TWaveFormList& List, const TRunFiles* Files) {
  for (int i = 0; i < List.Count(); ++i) SaveToStream(Stream, *List[i], List, Files);
}

void LoadComponent(TWaveFormList& List, TStreamReader& Stream, std::string& Error, const TOLMFileCompID& Header) {
  if (Header.Kind() == ckBusProtocol) {
    // Settings belong to the trace read last; without one they are left
    // unread, and the next header read fails on them.
    if (List.Count() > 0) ReadProtocolRecord(Stream, Error, Header, List[List.Count() - 1]);
    return;
  }
  if (Header.Kind() == ckLibraryBus) {
    // With no trace read yet, null is passed in place of a trace.
    TSrdProtocol::ReadRecord(Stream, Error, Header, List.Count() > 0 ? List[List.Count() - 1] : nullptr);
    return;
  }
  // The trace is added before its record is read, so it stays in the list when reading fails; for
  // an unknown signal version it is added and nothing more is read.
  TWaveForm* trace = List.AddSignal();
  if (Header.Kind() == ckBus) {
    ReadBus(*trace, Stream, Error, Header);
  } else if (Header.Version() == OLMSignalRecordVersion || Header.Version() == OLMRecordVersion) {
    ReadSignal(*trace, Stream, Error, Header);
  }
}

void LoadOldTrace(TWaveFormList& List, TStreamReader& Stream, std::string& Error, const TOLMFileCompID1& Header) {
  TWaveForm* trace = List.AddSignal();
  std::vector<uint8_t> head;
  if (!Stream.ReadBlock(head, kOldSignalHead)) return;
  if (!CheckOLMFileCompID1(Header, head.data())) {
    Error = OLMMessages::IncorrectWaveFormHeader;
    return;
  }
  // The old head's header copy is 12 bytes, so the colors start at 12, the name at 28 and the data
  // size at 96.
  TakeLook(*trace, head.data() + 12);
  trace->BusDisplay = head[24];
  trace->Data->Name = GetFieldString(head.data() + 28, kNameField);
  if (!ReadRuns(Stream, *trace->Data, GetLE<uint32_t>(head.data() + 96))) Error = OLMMessages::IncorrectWaveFormDataSize;
}
