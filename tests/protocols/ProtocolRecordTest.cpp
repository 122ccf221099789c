/*
 * Checks how a bus protocol is saved as a file component and read back. The tests cover the
 * record's byte layout, restoring the decoder with its labels, refusing damaged records, and
 * splitting label text into labels. Component writes a record by hand with chosen lengths, so
 * tests can give wrong sizes. ReadComponent reads the component header, calls ReadProtocolRecord,
 * and reports the error text and how far the stream moved. Every failed read is expected to leave
 * the trace without a decoder.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "base/OLMContainer.h"
#include "model/WaveFormList.h"
#include "protocols/I2CProt.h"
#include "protocols/ParallelProt.h"
#include "protocols/ProtocolList.h"
#include "protocols/ProtocolRecord.h"

namespace {

// The i2c decoder's saved labels: 48 bytes, one label per line, the first one empty.
const std::string I2CLabelText = "\r\nW: \r\nR: \r\nS\r\nP\r\nA\r\nN\r\nC: \r\nADR: \r\nD: \r\nErr: \r\n";

// A protocol component as a file holds it; L and Size may lie.
std::string Component(const std::string& Name, const std::string& Text, uint32_t L, uint32_t Size,
                      bool GoodCopy = true) {
  // After the 16-byte header the record holds its 16-byte complement copy, the name in 65 bytes,
  // and 15 zero bytes. Next come the label length L at offsets 96 and 108 with two zero words
  // between, then the text at 112.
  const TOLMFileCompID header = MakeOLMFileCompID(ccPageContent, ckBusProtocol, Size, OLMRecordVersion);
  TByteWriter w;
  w.PutBytes(header.Bytes.data(), 16);
  if (GoodCopy) {
    const auto copy = EncodeOLMFileCompID(header);
    w.PutBytes(copy.data(), 16);
  } else {
    w.PutBytes(header.Bytes.data(), 16);  // no byte is the complement
  }
  // As the i2c layout test shows, this is a length byte followed by the name, padded with zeros.
  w.PutString(Name, 65);
  w.PutZeros(3 + 12);
  w.Put<uint32_t>(L);
  w.Put<uint32_t>(0);
  w.Put<uint32_t>(0);
  w.Put<uint32_t>(L);
  w.PutBytes(Text.data(), Text.size());
  return std::string(w.Bytes.begin(), w.Bytes.end());
}

std::string GoodComponent(const std::string& Name, const std::string& Text) {
  const auto L = static_cast<uint32_t>(Text.size());
  // The size counts the 112-byte record header plus the text.
  return Component(Name, Text, L, 112 + L);
}

struct TReadResult {
  std::string Error;
  int64_t Position = 0;  // stream position after the read, from the record start
};

// Reads the component header, then the record, as the trace reader does.
TReadResult ReadComponent(const std::string& Bytes, TWaveForm* Trace) {
  std::istringstream in(Bytes);
  TStreamReader reader(in);
  TOLMFileCompID header;
  TReadResult r;
  EXPECT_TRUE(ReadFromStreamOLMFileCompID(reader, header, r.Error));
  ReadProtocolRecord(reader, r.Error, header, Trace);
  // Minus the 16-byte component header, so positions count from the record start.
  r.Position = reader.Position() - 16;
  return r;
}

std::string SaveBytes(TProtocol& P) {
  std::ostringstream out;
  TStreamWriter w(out);
  EXPECT_TRUE(P.SaveToStream(w));
  return out.str();
}

TEST(ProtocolRecord, I2CRecordLayout) {
  TWaveFormList list;
  TWaveForm* bus = list.AddBusTrace();
  auto decoder = ProtocolRegistry().FindByName("i2cx_i2c")->CreateForBus(bus);
  const std::string bytes = SaveBytes(*decoder);
  // 16 component-header bytes, then 160 record bytes: 112 of header and the 48-byte label text.
  ASSERT_EQ(bytes.size(), 16u + 160u);
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  EXPECT_EQ(GetLE<uint32_t>(b), OLMCompMagic);
  EXPECT_EQ(b[4], 0);
  EXPECT_EQ(b[5], 8);
  EXPECT_EQ(GetLE<uint32_t>(b + 8), 160u);
  EXPECT_EQ(GetLE<uint32_t>(b + 12), 0x2000u);
  const uint8_t* rec = b + 16;
  // The record opens with the bitwise complement of the 16-byte component header.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(rec[i], b[i] ^ 0xFF) << i;
  EXPECT_EQ(rec[16], 8);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec + 17), 8), "i2cx_i2c");
  for (int i = 25; i < 96; ++i) EXPECT_EQ(rec[i], 0) << i;
  // Both length words hold the label text's 48 bytes.
  EXPECT_EQ(GetLE<uint32_t>(rec + 96), 48u);
  EXPECT_EQ(GetLE<uint32_t>(rec + 100), 0u);
  EXPECT_EQ(GetLE<uint32_t>(rec + 104), 0u);
  EXPECT_EQ(GetLE<uint32_t>(rec + 108), 48u);
  EXPECT_EQ(bytes.substr(16 + 112), I2CLabelText);
}

TEST(ProtocolRecord, ParallelRecordIsTheHeaderAlone) {
  TWaveFormList list;
  TWaveForm* bus = list.AddBusTrace();
  auto decoder = ProtocolRegistry().FindByName("para_1")->CreateForBus(bus);
  const std::string bytes = SaveBytes(*decoder);
  // Parallel saves no label text, so its record is the 112-byte header alone.
  ASSERT_EQ(bytes.size(), 16u + 112u);
  EXPECT_EQ(GetLE<uint32_t>(reinterpret_cast<const uint8_t*>(bytes.data()) + 8), 112u);

  bus->Data->SourcesChanged = false;
  const auto r = ReadComponent(bytes, bus);
  EXPECT_EQ(r.Error, "");
  EXPECT_NE(dynamic_cast<TParallelProt*>(bus->Decoder.get()), nullptr);
  // Loading marks the sources changed even when the record carries no labels.
  EXPECT_TRUE(bus->Data->SourcesChanged);
}

TEST(ProtocolRecord, StoredLabelsReplaceTheBuiltInOnes) {
  TWaveFormList list;
  TWaveForm* bus = list.AddBusTrace();
  auto saved = ProtocolRegistry().FindByName("i2cx_i2c")->CreateForBus(bus);
  // Label 7 is renamed and labels 9 and 10 are dropped; the appended tail shows the reader stops
  // at the record end.
  saved->Labels[7] = "Ctl ";
  saved->Labels.resize(9);
  const std::string bytes = SaveBytes(*saved) + "tail";

  TWaveForm* other = list.AddBusTrace();
  const auto r = ReadComponent(bytes, other);
  EXPECT_EQ(r.Error, "");
  ASSERT_NE(dynamic_cast<TI2CProt*>(other->Decoder.get()), nullptr);
  // The restored decoder belongs to the trace it was read into.
  EXPECT_EQ(other->Decoder->Owner, other);
  EXPECT_EQ(other->Decoder->Labels, saved->Labels);
  EXPECT_EQ(other->Decoder->ItemText(0x070000A0, 0), "Ctl A0h");
  EXPECT_EQ(other->Decoder->ItemText(0x0A000005, 0), "05h");  // kind 10 is beyond the labels now
  EXPECT_TRUE(other->Data->SourcesChanged);
  EXPECT_EQ(r.Position, static_cast<int64_t>(bytes.size()) - 16 - 4);  // the tail is not read
}

TEST(ProtocolRecord, DamagedRecords) {
  const std::string text = I2CLabelText;
  const auto L = static_cast<uint32_t>(text.size());
  const std::string good = GoodComponent("i2cx_i2c", text);
  struct {
    const char* Name;
    std::string Bytes;
    bool OnSignal;
    const char* Error;
    int64_t MaxPosition;  // how far into the record the reader may go
  } cases[] = {
      {"after a signal", good, true, "Invalid protocol data position", 0},
      {"short header", good.substr(0, 16 + 60), false, "OLM File Incorrect Bus Protocol Header", 60},
      {"copy matches in no byte", Component("i2cx_i2c", text, L, 112 + L, false), false,
       "OLM File Incorrect Bus Protocol Header", 112},
      {"size below the header", Component("i2cx_i2c", text, L, 100), false,
       "OLM File Incorrect Bus Protocol Header", 0},
      {"unknown name", GoodComponent("nothing", text), false, "OLM File Incorrect Bus Protocol ID", 112},
      {"group name", GoodComponent("gproall", text), false, "OLM File BusProtocol Instance Create Error", 112},
      {"label text cut by the end of the file", good.substr(0, good.size() - 20), false,
       "OLM File Bad Literal Size", 112 + L - 20},
      {"label length beyond the record", Component("i2cx_i2c", text, 1000, 112 + L) + good, false,
       "OLM File Bad Literal Size", 112 + L},
  };
  // In the last case a 1000-byte label is claimed inside a record sized for 48, and more bytes
  // follow, so the stream is long enough. The read must still fail without passing the record's
  // end. "gproall" is expected to fail with a different error than an unknown name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TWaveFormList list;
    // A signal trace must be refused before any record byte is read.
    TWaveForm* trace = c.OnSignal ? list.AddSignal() : list.AddBusTrace();
    // Bus traces start with a parallel decoder, so the null check shows a failed read leaves none
    // behind.
    if (!c.OnSignal) trace->Decoder = ProtocolRegistry().FindByName("para_1")->CreateForBus(trace);
    const auto r = ReadComponent(c.Bytes, trace);
    EXPECT_EQ(r.Error, c.Error);
    EXPECT_EQ(trace->Decoder, nullptr);
    EXPECT_LE(r.Position, c.MaxPosition);
  }
}

TEST(ProtocolRecord, ShortLabelTextKeepsWhatWasRead) {
  TWaveFormList list;
  TWaveForm* bus = list.AddBusTrace();
  auto decoder = ProtocolRegistry().FindByName("i2cx_i2c")->CreateForBus(bus);
  // A bare record header whose only set field is the label length 48 at offset 96.
  uint8_t header[112] = {};
  PutLE<uint32_t>(header + 96, 48);
  // Only 13 of the 48 text bytes exist.
  std::istringstream in("\r\nW: \r\nR: \r\nS");
  TStreamReader reader(in);
  std::string error;
  bus->Data->SourcesChanged = false;
  decoder->LoadFromStream(reader, error, header);
  EXPECT_EQ(error, "OLM File Bad Literal Size");
  // The labels split from the bytes that were read are kept.
  EXPECT_EQ(decoder->Labels, (std::vector<std::string>{"", "W: ", "R: ", "S"}));
  // A failed label read leaves SourcesChanged unset.
  EXPECT_FALSE(bus->Data->SourcesChanged);
}

TEST(ProtocolRecord, LongerRecordIsPassedOverWhole) {
  TWaveFormList list;
  TWaveForm* bus = list.AddBusTrace();
  // L says 3 bytes, the size says 10 more: the reader lands on the record end.
  const std::string bytes = Component("i2cx_i2c", "S\r\n1234567890", 3, 112 + 13) + "next";
  const auto r = ReadComponent(bytes, bus);
  EXPECT_EQ(r.Error, "");
  ASSERT_NE(bus->Decoder, nullptr);
  // Only the first 3 bytes, "S" and its line break, become labels.
  EXPECT_EQ(bus->Decoder->Labels, (std::vector<std::string>{"S"}));
  // The reader lands at 112 + 13 and leaves "next" unread.
  EXPECT_EQ(r.Position, 112 + 13);
}

TEST(ProtocolRecord, LabelTextSplitsAtLineBreaks) {
  struct {
    std::string Text;
    std::vector<std::string> Labels;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"\r\nb\r\n", {"", "b"}},
      {"a\rb\nc\r\n\r\n", {"a", "b", "c", ""}},
      {"a\n\rb", {"a", "", "b"}},
  };
  // A line break is \r\n or a lone \r or \n, and \n followed by \r counts as two, giving an empty
  // label between them. A break at the end adds no empty label, and empty text gives no labels.
  TProtocol p;
  for (const auto& c : cases) {
    // Each call replaces the whole label list.
    p.SetLabelText(c.Text);
    EXPECT_EQ(p.Labels, c.Labels) << c.Text;
  }
  p.Labels = {"", "W: ", "x"};
  // LabelText ends every label, the last one too, with \r\n.
  EXPECT_EQ(p.LabelText(), "\r\nW: \r\nx\r\n");
}

}  // namespace
