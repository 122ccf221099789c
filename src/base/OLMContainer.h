#pragma once
// The .olm container: the 8-byte file header, the 16-byte component headers
// (8 bytes in the old format), their complement copies and the read loop that
// hands each component to the page that receives it.

#include <array>
#include <cstdint>
#include <string>

#include "base/LittleEndian.h"

constexpr uint16_t OLMFileMagic = 0x1961;
constexpr uint32_t OLMFileVersion = 0x2000;
constexpr uint32_t OLMFileVersionOld = 0x1000;
constexpr uint32_t OLMCompMagic = 0x5589B1AA;
constexpr uint32_t OLMRecordVersion = 0x2000;
constexpr uint32_t OLMSignalRecordVersion = 0x2001;

// Component classes and the kinds of class 0.
enum TOLMCompClass : uint8_t { ccPageContent = 0, ccPageStart = 2 };
enum TOLMCompKind : uint8_t {
  ckPageHeader = 0,
  ckPageEnd = 1,
  ckSignal = 2,
  ckCursor = 3,
  ckComment = 4,
  ckMeasurement = 5,
  ckBus = 7,
  ckBusProtocol = 8,
  ckStateList = 9,
  ckStateListColumn = 10,
  // The rate the samples were taken at; readers that do not know it skip it.
  ckSampleRate = 11,
  // A bus's decoder of the protocol decoder library: its settings as text.
  // Readers that do not know it skip it, and the bus stays without decoder.
  ckLibraryBus = 12,
};

struct TOLMFileCompID {
  std::array<uint8_t, 16> Bytes{};

  uint32_t Magic() const { return GetLE<uint32_t>(Bytes.data()); }
  uint8_t Class() const { return Bytes[4]; }
  uint8_t Kind() const { return Bytes[5]; }
  uint32_t Size() const { return GetLE<uint32_t>(Bytes.data() + 8); }
  uint32_t Version() const { return GetLE<uint32_t>(Bytes.data() + 12); }
};

// The old format's 8-byte component header.
struct TOLMFileCompID1 {
  std::array<uint8_t, 8> Bytes{};
  uint8_t Kind() const { return Bytes[1]; }
};

TOLMFileCompID MakeOLMFileCompID(uint8_t Class, uint8_t Kind, uint32_t Size, uint32_t Version);
TOLMFileCompID WriteToStreamOLMFileCompID(TStreamWriter& Stream, uint8_t Class, uint8_t Kind,
                                          uint32_t Size, uint32_t Version);
std::array<uint8_t, 16> EncodeOLMFileCompID(const TOLMFileCompID& Header);
bool ReadFromStreamOLMFileCompID(TStreamReader& Stream, TOLMFileCompID& Header, std::string& Error);
// True as soon as one byte of the record's copy, complemented, equals the
// header byte at the same offset.
bool CheckOLMFileCompID(const TOLMFileCompID& Header, const uint8_t* Record);
bool CheckOLMFileCompID1(const TOLMFileCompID1& Header, const uint8_t* Record);

void WriteOLMFileHeader(TStreamWriter& Stream);
// Reads and checks the file header; returns the version or 0 with Error set.
uint32_t ReadOLMFileHeader(TStreamReader& Stream, std::string& Error);

// Skips an unknown component of Size bytes; it must end before the end of the
// stream (strictly), otherwise Error := "OLM File Invalid Format".
bool SkipOLMComponent(TStreamReader& Stream, uint32_t Size, std::string& Error);

// What the read loop fills: the document's pages.
class TOLMPageSink {
public:
  virtual ~TOLMPageSink() = default;
  // A page start: create a new page and make it current.
  virtual void CreatePage() = 0;
  virtual bool HasCurrentPage() const = 0;
  // A class-0 component of the current page; Error is set on entry and the
  // page clears it first.
  virtual void LoadFromStream(TStreamReader& Stream, std::string& Error, const TOLMFileCompID& Header) = 0;
  // A component of an old-format file, kinds 0 to 5.
  virtual void LoadOldComponent(TStreamReader& Stream, std::string& Error,
                                const TOLMFileCompID1& Header) = 0;
};

// The component loops after an accepted file header.
void ReadOLMComponents(TStreamReader& Stream, TOLMPageSink& Sink, std::string& Error);
void ReadOLMComponentsOld(TStreamReader& Stream, TOLMPageSink& Sink, std::string& Error);
// File header and the loop of its version.
void ReadOLMStream(TStreamReader& Stream, TOLMPageSink& Sink, std::string& Error);

namespace OLMMessages {
inline constexpr const char* InvalidHeaderSize = "OLM File Invalid Header Size";
inline constexpr const char* InvalidFile = "Invalid OLM File";
inline constexpr const char* UnsupportedVersion = "Unsupported OLM File Version";
inline constexpr const char* InvalidFormat = "OLM File Invalid Format";
inline constexpr const char* PageNotCreated = "OLM File Analyzer Page not Created";
inline constexpr const char* InvalidAnalyzerHeader = "OLM File Invalid Analyzer Header";
inline constexpr const char* UnknownComponent = "OLM File Unknown Component";
inline constexpr const char* WindowNotCreated = "OLM File Analyzer Window not created";
}  // namespace OLMMessages
