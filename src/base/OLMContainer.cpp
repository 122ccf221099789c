/*
 * Writes the .olm container's 8-byte file header and 16-byte component headers, and reads a file
 * back into a page sink. ReadOLMStream reads the file header and picks the loop for its version.
 * The current loop reads one 16-byte header per component: it creates a page on a page start,
 * hands class-0 components to the current page and skips any other class by its size. The old loop
 * creates one page first and hands each 8-byte header to LoadOldComponent. Both loops share the
 * Error string and stop as soon as it is non-empty.
 */
#include "base/OLMContainer.h"

TOLMFileCompID MakeOLMFileCompID(uint8_t Class, uint8_t Kind, uint32_t Size, uint32_t Version) {
  TOLMFileCompID h;
  // The layout is magic at bytes 0-3, class at 4, kind at 5, size at 8-11 and version at 12-15,
  // all little-endian; bytes 6 and 7 stay zero from the value-initialised array.
  PutLE<uint32_t>(h.Bytes.data(), OLMCompMagic);
  h.Bytes[4] = Class;
  h.Bytes[5] = Kind;
  PutLE<uint32_t>(h.Bytes.data() + 8, Size);
  PutLE<uint32_t>(h.Bytes.data() + 12, Version);
  return h;
}

TOLMFileCompID WriteToStreamOLMFileCompID(TStreamWriter& Stream, uint8_t Class, uint8_t Kind,
                                          uint32_t Size, uint32_t Version) {
  const TOLMFileCompID h = MakeOLMFileCompID(Class, Kind, Size, Version);
  Stream.PutBytes(h.Bytes.data(), h.Bytes.size());
  return h;
}

std::array<uint8_t, 16> EncodeOLMFileCompID(const TOLMFileCompID& Header) {
  std::array<uint8_t, 16> out{};
  // Each byte is complemented, so a magic byte 0xAA becomes 0x55; CheckOLMFileCompID undoes this
  // with the same XOR when it compares a record's copy.
  for (size_t i = 0; i < out.size(); ++i) out[i] = Header.Bytes[i] ^ 0xFF;
  return out;
}

bool ReadFromStreamOLMFileCompID(TStreamReader& Stream, TOLMFileCompID& Header, std::string& Error) {
  // A short read and a wrong magic give the same error, and Header may then be partly filled.
  if (Stream.Read(Header.Bytes.data(), 16) != 16 || Header.Magic() != OLMCompMagic) {
    Error = OLMMessages::InvalidFormat;
    return false;
  }
  return true;
}

bool CheckOLMFileCompID(const TOLMFileCompID& Header, const uint8_t* Record) {
  for (size_t i = 0; i < 16; ++i)
    if ((Record[i] ^ 0xFF) == Header.Bytes[i]) return true;
  return false;
}

bool CheckOLMFileCompID1(const TOLMFileCompID1& Header, const uint8_t* Record) {
  for (size_t i = 0; i < 8; ++i)
    if ((Record[i] ^ 0xFF) == Header.Bytes[i]) return true;
  return false;
}

void WriteOLMFileHeader(TStreamWriter& Stream) {
  // Two bytes of magic, two zero bytes and a four-byte version make the 8 bytes that
  // ReadOLMFileHeader reads; the reader never looks at bytes 2 and 3.
  Stream.Put<uint16_t>(OLMFileMagic);
  Stream.Put<uint16_t>(0);
  Stream.Put<uint32_t>(OLMFileVersion);
}

uint32_t ReadOLMFileHeader(TStreamReader& Stream, std::string& Error) {
  uint8_t b[8];
  if (Stream.Read(b, 8) != 8) {
    Error = OLMMessages::InvalidHeaderSize;
    return 0;
  }
  if (GetLE<uint16_t>(b) != OLMFileMagic) {
    Error = OLMMessages::InvalidFile;
    return 0;
  }
  const uint32_t version = GetLE<uint32_t>(b + 4);
  // 0 is neither accepted version, so a return of 0 means failure and falls to the default case in
  // ReadOLMStream.
  if (version != OLMFileVersion && version != OLMFileVersionOld) {
    Error = OLMMessages::UnsupportedVersion;
    return 0;
  }
  return version;
}

bool SkipOLMComponent(TStreamReader& Stream, uint32_t Size, std::string& Error) {
  const int64_t pos = Stream.Position();
  // The component must end strictly before the stream's end: with pos 100 and Size 50, a 150-byte
  // stream fails and a 151-byte stream passes.
  if (pos + static_cast<int64_t>(Size) < Stream.Size() && Stream.Seek(pos + Size)) return true;
  Error = OLMMessages::InvalidFormat;
  return false;
}

void ReadOLMComponents(TStreamReader& Stream, TOLMPageSink& Sink, std::string& Error) {
  while (Error.empty()) {
    const int64_t before = Stream.Position();
    if (before >= Stream.Size()) break;
    TOLMFileCompID header;
    if (!ReadFromStreamOLMFileCompID(Stream, header, Error)) break;
    if (header.Class() == ccPageStart) {
      Sink.CreatePage();
    } else if (header.Class() == ccPageContent) {
      // The error is set first so that it stands when there is no current page; the page clears it
      // before loading.
      Error = OLMMessages::PageNotCreated;
      if (Sink.HasCurrentPage()) Sink.LoadFromStream(Stream, Error, header);
    } else {
      // The result is not needed here: a failed skip sets Error, which ends the loop.
      SkipOLMComponent(Stream, header.Size(), Error);
    }
    // Every component moves on by at least its header, so the loop ends.
    if (Error.empty() && Stream.Position() <= before) Error = OLMMessages::InvalidFormat;
  }
}

void ReadOLMComponentsOld(TStreamReader& Stream, TOLMPageSink& Sink, std::string& Error) {
  // Old files have no page-start components, so the single page is made before any component is
  // read.
  Sink.CreatePage();
  while (Error.empty()) {
    const int64_t before = Stream.Position();
    if (before >= Stream.Size()) break;
    TOLMFileCompID1 header;
    if (Stream.Read(header.Bytes.data(), 8) != 8 || header.Bytes[0] != 0) {
      Error = OLMMessages::InvalidFormat;
      break;
    }
    // Only kinds 0 to 5 are accepted here; later kinds such as ckBus are reported as unknown.
    if (header.Kind() > ckMeasurement) {
      Error = OLMMessages::UnknownComponent;
    } else if (!Sink.HasCurrentPage()) {
      Error = OLMMessages::WindowNotCreated;
    } else {
      Sink.LoadOldComponent(Stream, Error, header);
    }
    if (Error.empty() && Stream.Position() <= before) Error = OLMMessages::InvalidFormat;
  }
}

void ReadOLMStream(TStreamReader& Stream, TOLMPageSink& Sink, std::string& Error) {
  switch (ReadOLMFileHeader(Stream, Error)) {
    case OLMFileVersion:
      ReadOLMComponents(Stream, Sink, Error);
      break;
    case OLMFileVersionOld:
      ReadOLMComponentsOld(Stream, Sink, Error);
      break;
    default:
      break;
  }
}
