/*
 * Builds OLM container files byte by byte and runs them through ReadOLMStream into a sink that
 * records what reaches it. TFileBuilder writes the 8-byte file header and component headers with
 * their complemented copies, and Read feeds the result to a fresh TRecordingSink. The sink records
 * each component as a (page count, kind) pair, so a test can compare the whole sequence at once.
 * The tests cover the file-header messages, the 16-byte component-header layout and its complement
 * check, the main read loop and the older 8-byte-header format.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "base/OLMContainer.h"

namespace {

// Records what the read loop hands over. Page-content components are read the
// way a page reads its unknown kinds: skipped by size; a page end has no record.
class TRecordingSink : public TOLMPageSink {
public:
  // Counts CreatePage calls, so content read before any page is recorded as page 0.
  int Pages = 0;
  bool PageOpen = false;
  std::vector<std::pair<int, int>> Components;  // page, kind

  void CreatePage() override {
    ++Pages;
    PageOpen = true;
  }
  bool HasCurrentPage() const override { return PageOpen; }
  // Error is cleared first so that a component that skips cleanly ends with no error. A page end
  // is recorded without consuming any bytes.
  void LoadFromStream(TStreamReader& Stream, std::string& Error, const TOLMFileCompID& Header) override {
    Error.clear();
    Components.emplace_back(Pages, Header.Kind());
    if (Header.Kind() == ckPageEnd) return;
    SkipOLMComponent(Stream, Header.Size(), Error);
  }
  // In the old format only kind 0 carries a record: 80 bytes that must pass the one-byte
  // complement check against the 8-byte header.
  void LoadOldComponent(TStreamReader& Stream, std::string& Error, const TOLMFileCompID1& Header) override {
    Components.emplace_back(Pages, Header.Kind());
    if (Header.Kind() == 0) {
      uint8_t record[80];
      if (Stream.Read(record, 80) != 80 || !CheckOLMFileCompID1(Header, record))
        Error = OLMMessages::InvalidAnalyzerHeader;
    }
  }
};

struct TFileBuilder {
  std::ostringstream Out;
  TStreamWriter W{Out};

  // The header is 8 bytes: a 16-bit magic, a 16-bit zero and a 32-bit version. Anything shorter
  // gives the header-size message.
  TFileBuilder& Header(uint16_t magic = OLMFileMagic, uint32_t version = OLMFileVersion) {
    W.Put<uint16_t>(magic);
    W.Put<uint16_t>(0);
    W.Put<uint32_t>(version);
    return *this;
  }
  // recordBytes counts the complemented 16-byte copy plus filler. For example, 20 gives the copy
  // and 4 bytes of 0x5A. Sizes under 16, or withRecord false, write the header only.
  TFileBuilder& Component(uint8_t cls, uint8_t kind, uint32_t recordBytes, bool withRecord = true) {
    const auto h = WriteToStreamOLMFileCompID(W, cls, kind, recordBytes, OLMRecordVersion);
    if (withRecord && recordBytes >= 16) {
      const auto copy = EncodeOLMFileCompID(h);
      W.PutBytes(copy.data(), copy.size());
      std::string rest(recordBytes - 16, '\x5A');
      W.PutBytes(rest.data(), rest.size());
    }
    return *this;
  }
  TFileBuilder& PageStart() { return Component(ccPageStart, 0, 0, false); }
  // This declares 16 bytes but writes none, which matches the sink consuming nothing for a page
  // end.
  TFileBuilder& PageEnd() { return Component(ccPageContent, ckPageEnd, 16, false); }
  TFileBuilder& Raw(std::string bytes) {
    W.PutBytes(bytes.data(), bytes.size());
    return *this;
  }
  std::string Bytes() const { return Out.str(); }
};

struct TReadResult {
  std::string Error;
  TRecordingSink Sink;
};

// With pageOpen true the sink behaves as if a page already exists, so content may arrive without a
// page start.
TReadResult Read(const std::string& bytes, bool pageOpen = false) {
  TReadResult r;
  r.Sink.PageOpen = pageOpen;
  std::istringstream in(bytes);
  TStreamReader reader(in);
  ReadOLMStream(reader, r.Sink, r.Error);
  return r;
}

TEST(OLMContainer, FileHeaderMessages) {
  struct {
    std::string Bytes;
    const char* Error;
  } cases[] = {
      {"", "OLM File Invalid Header Size"},
      {std::string("\x61\x19\0\0\0\x20\0", 7), "OLM File Invalid Header Size"},
      {TFileBuilder().Header(0x1962).Bytes(), "Invalid OLM File"},
      {TFileBuilder().Header(OLMFileMagic, 0x3000).Bytes(), "Unsupported OLM File Version"},
      {TFileBuilder().Header().Bytes(), ""},  // only the header: nothing opens, no error
  };
  for (const auto& c : cases) {
    auto r = Read(c.Bytes);
    EXPECT_EQ(r.Error, c.Error);
    EXPECT_EQ(r.Sink.Pages, 0);
  }
}

TEST(OLMContainer, ComponentHeaderLayout) {
  const auto h = MakeOLMFileCompID(ccPageContent, ckSignal, 132 + 8 * 3, OLMSignalRecordVersion);
  // Byte 5 holds the kind (2) and bytes 8 to 11 hold the little-endian size: 132 + 8 * 3 = 156.
  const std::array<uint8_t, 16> expected{0xAA, 0xB1, 0x89, 0x55, 0, 2, 0, 0, 156, 0, 0, 0, 0x01, 0x20, 0, 0};
  EXPECT_EQ(h.Bytes, expected);
  const auto copy = EncodeOLMFileCompID(h);
  // The copy is the header complemented byte by byte: 0xAA becomes 0x55, and kind 2 becomes 0xFD.
  EXPECT_EQ(copy[0], 0x55);
  EXPECT_EQ(copy[5], 0xFD);
  EXPECT_TRUE(CheckOLMFileCompID(h, copy.data()));
}

TEST(OLMContainer, ComplementCheckNeedsOneMatchingByte) {
  const auto h = MakeOLMFileCompID(ccPageContent, ckCursor, 112, OLMRecordVersion);
  std::array<uint8_t, 16> none{};
  for (size_t i = 0; i < 16; ++i) none[i] = h.Bytes[i];  // equal, so complemented never matches
  EXPECT_FALSE(CheckOLMFileCompID(h, none.data()));
  // Complementing any single byte, whether the first, a middle one or the last, is enough for the
  // check to pass.
  for (size_t at : {0u, 7u, 15u}) {
    auto one = none;
    one[at] = h.Bytes[at] ^ 0xFF;
    EXPECT_TRUE(CheckOLMFileCompID(h, one.data())) << at;
  }
  TOLMFileCompID1 old;
  old.Bytes = {0, 3, 1, 2, 3, 4, 5, 6};
  std::array<uint8_t, 8> rec = old.Bytes;
  EXPECT_FALSE(CheckOLMFileCompID1(old, rec.data()));
  rec[7] = 6 ^ 0xFF;
  EXPECT_TRUE(CheckOLMFileCompID1(old, rec.data()));
}

TEST(OLMContainer, ReadLoop) {
  struct Case {
    const char* Name;
    std::string Bytes;
    bool PageOpen;
    const char* Error;
    std::vector<std::pair<int, int>> Components;
  } cases[] = {
      {"two pages", TFileBuilder().Header().PageStart().Component(0, ckCursor, 112).PageEnd()
                        .PageStart().Component(0, ckComment, 184).PageEnd().Bytes(),
       false, "", {{1, 3}, {1, 1}, {2, 4}, {2, 1}}},
      {"content before any page", TFileBuilder().Header().Component(0, ckPageHeader, 84).Bytes(), false,
       "OLM File Analyzer Page not Created", {}},
      {"content goes to the open page", TFileBuilder().Header().Component(0, ckPageHeader, 84).PageEnd().Bytes(), true,
       "", {{0, 0}, {0, 1}}},
      {"unknown class ending at the end", TFileBuilder().Header().PageStart().Component(1, 0, 20).Bytes(), false,
       "OLM File Invalid Format", {}},
      {"unknown class followed by a byte", TFileBuilder().Header().PageStart().Component(1, 0, 20).Raw("x").Bytes(),
       false, "OLM File Invalid Format", {}},  // the byte is then a short component header
      {"unknown class then more", TFileBuilder().Header().PageStart().Component(1, 0, 20).PageEnd().Bytes(), false,
       "", {{1, 1}}},
      {"unknown kind ending at the end", TFileBuilder().Header().PageStart().Component(0, 6, 20).Bytes(), false,
       "OLM File Invalid Format", {{1, 6}}},
      {"unknown kind then more", TFileBuilder().Header().PageStart().Component(0, 6, 20).PageEnd().Bytes(), false, "",
       {{1, 6}, {1, 1}}},
      {"short component header", TFileBuilder().Header().PageStart().Raw("\xAA\xB1\x89").Bytes(), false,
       "OLM File Invalid Format", {}},
      {"wrong component magic", TFileBuilder().Header().Raw(std::string(16, '\0')).Bytes(), false,
       "OLM File Invalid Format", {}},
      {"huge size does not fit", TFileBuilder().Header().PageStart().Component(7, 0, 0xFFFFFFFF, false).Raw("abc").Bytes(),
       false, "OLM File Invalid Format", {}},
  };
  for (const auto& c : cases) {
    auto r = Read(c.Bytes, c.PageOpen);
    EXPECT_EQ(r.Error, c.Error) << c.Name;
    EXPECT_EQ(r.Sink.Components, c.Components) << c.Name;
  }
}

TEST(OLMContainer, OldFormat) {
  auto oldHeader = [](uint8_t first, uint8_t kind) {
    std::string h(8, '\x11');
    h[0] = static_cast<char>(first);
    h[1] = static_cast<char>(kind);
    return h;
  };
  std::string goodRecord(80, '\0');
  // The header's byte 0 is zero, so 0xFF at record byte 0 is the one complemented byte the check
  // needs.
  goodRecord[0] = static_cast<char>(0xFF);  // complement of header byte 0
  struct Case {
    const char* Name;
    std::string Body;
    const char* Error;
    size_t Components;
  } cases[] = {
      {"page header", oldHeader(0, 0) + goodRecord + oldHeader(0, 1), "", 2},
      {"short page header", oldHeader(0, 0) + goodRecord.substr(0, 40), "OLM File Invalid Analyzer Header", 1},
      {"failed copy check", oldHeader(0, 0) + std::string(80, '\x11'), "OLM File Invalid Analyzer Header", 1},
      {"unknown kind", oldHeader(0, 6), "OLM File Unknown Component", 0},
      {"byte 0 not zero", oldHeader(1, 1), "OLM File Invalid Format", 0},
      {"short header", oldHeader(0, 1).substr(0, 5), "OLM File Invalid Format", 0},
  };
  for (const auto& c : cases) {
    // Each body follows an old-version file header.
    auto r = Read(TFileBuilder().Header(OLMFileMagic, OLMFileVersionOld).Raw(c.Body).Bytes());
    EXPECT_EQ(r.Error, c.Error) << c.Name;
    EXPECT_EQ(r.Sink.Pages, 1) << c.Name;  // the old format opens its page first
    EXPECT_EQ(r.Sink.Components.size(), c.Components) << c.Name;
  }
}

}  // namespace
