// Buses decoded by the protocol decoder library: items from the chosen
// annotation row, stacked decoders, failures shown on the bus, and the
// component that keeps such a bus in a document.

#include <gtest/gtest.h>

#include <sstream>

#include "app/Document.h"
#include "base/OLMContainer.h"
#include "file/DocumentFile.h"
#include "file/FileTypes.h"
#include "model/BusDecoding.h"
#include "protocols/SrdProtocol.h"
#include "protocols/WaveFormBus.h"

namespace {

std::vector<std::string> Items(TWaveForm* Bus) {
  Bus->DecodeIfChanged();
  std::vector<std::string> out;
  for (int32_t i = 0; i < Bus->Data->RunCount(); ++i)
    if (Bus->Data->BusValues[i] != 0xFFFFFFFF) out.push_back(Bus->RunText(i));
  return out;
}

std::string Bytes(TDocument& Doc) {
  std::ostringstream out;
  TStreamWriter w(out);
  WriteOLMFileHeader(w);
  EXPECT_TRUE(SaveToStream(Doc, w));
  return out.str();
}

// A 9600 Bd line sending "Hi!", 8N1, idle high.
void SerialLine(TDocument& Doc) {
  TWaveForm* rx = Doc.AddSignal();
  rx->Data->Name = "RX";
  constexpr int64_t bit = 104'000'000;  // 9615 Bd: well within a 9600 Bd receiver's tolerance
  int64_t t = 1'000'000'000;
  std::vector<int64_t> ends = {0};  // high from the start
  int level = 1;
  auto hold = [&](int Level, int64_t Length) {
    if (Level != level) ends.push_back(t - 1);
    level = Level;
    t += Length;
  };
  for (char c : std::string("Hi!")) {
    hold(0, bit);
    for (int i = 0; i < 8; ++i) hold((c >> i) & 1, bit);
    hold(1, 3 * bit);
  }
  ends.push_back(t - 1);
  rx->Data->RunEnds = ends;
}

class LibraryBus : public ::testing::Test {
protected:
  void SetUp() override {
    if (SrdDecoders().empty()) GTEST_SKIP() << "no decoder library";
  }
};

TEST_F(LibraryBus, ItemsOfTheChosenRow) {
  TDocument doc;
  SerialLine(doc);
  const struct {
    TParamValues Values;
    std::vector<std::string> Items;
  } cases[] = {
      {{{"baudrate", "9600"}}, {"48", "69", "21"}},
      {{{"baudrate", "9600"}, {"format", "ascii"}}, {"H", "i", "!"}},
      // A row: data with start and stop bits.
      {{{"baudrate", "9600"}, {"annotations", "rx-data"}, {"format", "ascii"}}, {"H", "i", "!"}},
  };
  for (const auto& c : cases) {
    TWaveForm* bus = doc.AddBus({"Serial", 0x00FF0000, 0, 1, {"srd:uart", c.Values, {doc.Traces[0]}}});
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(Items(bus), c.Items);
  }
}

// The state list shows a library bus's items by their texts, as it shows a
// built-in decoder's, and exports them.
TEST_F(LibraryBus, StateList) {
  TDocument doc;
  SerialLine(doc);
  TWaveForm* bus =
      doc.AddBus({"Serial", 0x00FF0000, 0, 1, {"srd:uart", {{"baudrate", "9600"}, {"format", "ascii"}}, {doc.Traces[0]}}});
  ASSERT_NE(bus, nullptr);
  TStateList& list = doc.StateList;
  list.AddTraceColumn(bus, 0);
  list.RefreshList();
  std::vector<std::string> cells;
  for (int row = 0; row < list.RowCount(); ++row)
    if (const std::string text = list.CellText(*list.Columns[0], row, false); !text.empty()) cells.push_back(text);
  ASSERT_GE(cells.size(), 3u);
  EXPECT_NE(std::find(cells.begin(), cells.end(), "H"), cells.end());
  EXPECT_NE(std::find(cells.begin(), cells.end(), "!"), cells.end());
  const std::string exported = list.ExportText();
  EXPECT_NE(exported.find("Serial"), std::string::npos) << exported;
  EXPECT_NE(exported.find("!"), std::string::npos) << exported;
}

// A decoder that cannot run leaves one item on the bus that says why, and
// the document passes the message on once while it lasts.
TEST_F(LibraryBus, FailuresShowOnTheBus) {
  TDocument doc;
  std::vector<std::string> messages;
  doc.SetMessageSink([&](const std::string& Text) { messages.push_back(Text); });
  SerialLine(doc);
  const struct {
    TBusSettings Settings;
    const char* Message;
  } cases[] = {
      {{"srd:i2c", {}, {doc.Traces[0], nullptr}}, "i2c: no line chosen for SDA"},
      // A Python exception inside the decoder (a rate of 0 divides by zero).
      {{"srd:uart", {{"baudrate", "0"}}, {doc.Traces[0]}}, "Error: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Settings.Protocol);
    TWaveForm* bus = doc.AddBus({"Bus", 0x00FF0000, 0, 1, c.Settings});
    ASSERT_NE(bus, nullptr);
    const std::vector<std::string> items = Items(bus);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_NE(items[0].find(c.Message), std::string::npos) << items[0];
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Bus Bus: " + items[0]);
    // Decoded again with the same problem, the bus does not say it again.
    ASSERT_EQ(doc.SetBusProtocol(bus, {"Bus", 0x00FF0000, 0, 1, c.Settings}), "");
    EXPECT_EQ(Items(bus), items);
  }
  EXPECT_EQ(messages.size(), 2u);
}

// A cancelled decoding stops a library bus and says so on it; the next
// decode of the list leaves it alone until its settings are confirmed again.
TEST_F(LibraryBus, CancelledDecoding) {
  TDocument doc;
  SerialLine(doc);
  TWaveForm* bus = doc.Traces.AddBusTrace();
  SetBusProtocol(*bus, {"srd:uart", {{"baudrate", "9600"}}, {doc.Traces[0]}});  // not decoded yet
  {
    TBusDecoding decoding(doc.Traces);
    decoding.Cancel();
    decoding.Start();
    decoding.Wait();
  }
  EXPECT_FALSE(bus->Data->SourcesChanged);
  ASSERT_EQ(bus->Data->RunCount(), 1);
  EXPECT_EQ(bus->RunText(0).rfind("decoding cancelled", 0), 0u) << bus->RunText(0);
  EXPECT_EQ(bus->Decoder->Cancel, nullptr);
  doc.SetBusProtocol(bus, BusSetupOf(*bus));
  EXPECT_EQ(Items(bus), (std::vector<std::string>{"48", "69", "21"}));
}

// A real capture: an FX2 board reading its EEPROM, I2C with eeprom24xx stacked.
TEST_F(LibraryBus, StackedDecoderOnACapture) {
  TDocument doc;
  std::string warnings;
  ASSERT_EQ(ReadCaptureFile(std::string(OLM_CAPTURES_DIR) + "/lcsoft-mini-board-fx2-init.sr", doc, warnings), "");
  TWaveForm* sda = doc.Traces[0];
  TWaveForm* scl = doc.Traces[1];
  TWaveForm* bus = doc.AddBus(
      {"EEPROM", 0x00FF0000, 0, 1, {"srd:i2c", {{"stack", "eeprom24xx"}, {"stack_annotations", "fields"}}, {scl, sda}}});
  ASSERT_NE(bus, nullptr);
  // The eeprom's fields in time order (sigrok-cli lists the same six in the
  // order the decoder emits them).
  const std::vector<std::string> items = Items(bus);
  ASSERT_GE(items.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(items.begin(), items.begin() + 6),
            (std::vector<std::string>{"Control word", "Data", "Control word", "Word address", "Control word", "Data"}));

  // The I2C items have shorter forms, for a view too narrow for the longest.
  TWaveForm* i2c = doc.AddBus({"I2C", 0x00FF0000, 0, 1, {"srd:i2c", {}, {scl, sda}}});
  ASSERT_NE(i2c, nullptr);
  int32_t run = 0;
  while (run < i2c->Data->RunCount() && i2c->RunText(run) != "Data write: 00") ++run;
  ASSERT_LT(run, i2c->Data->RunCount());
  const struct {
    size_t Room;
    const char* Form;
  } forms[] = {{100, "Data write: 00"}, {8, "DW: 00"}, {2, "00"}, {0, "00"}};
  for (const auto& f : forms)
    EXPECT_EQ(i2c->RunTextWithin(run, [&](const std::string& T) { return T.size() <= f.Room; }), f.Form) << f.Room;
}

// Saved and read back, a library bus keeps its decoder, values and lines; a
// bus whose decoder the library lacks is read, says so, and is written back
// byte for byte.
TEST_F(LibraryBus, DocumentComponent) {
  TDocument doc;
  doc.SetFileName("/tmp/x.olm");
  SerialLine(doc);
  doc.AddBus({"Serial", 0x00FF0000, 0, 1, {"srd:uart", {{"baudrate", "9600"}, {"format", "ascii"}}, {doc.Traces[0]}}});
  const std::string bytes = Bytes(doc);
  TDocumentCollection read;
  {
    std::istringstream in(bytes);
    TStreamReader s(in);
    ASSERT_EQ(LoadOLMStream(s, "/tmp/x.olm", read), "");
  }
  TDocument& again = *read.Pages[0];
  ASSERT_EQ(again.Traces.Count(), 2);
  TWaveForm* bus = again.Traces[1];
  const TBusSettings settings = BusSetupOf(*bus).Settings;
  EXPECT_EQ(settings.Protocol, "srd:uart");
  EXPECT_EQ(settings.Values.at("format"), "ascii");
  EXPECT_EQ(settings.Lines, std::vector<TWaveForm*>{again.Traces[0]});
  EXPECT_EQ(Items(bus), (std::vector<std::string>{"H", "i", "!"}));
  EXPECT_EQ(Bytes(again), bytes);

  // The same component naming a decoder the library lacks.
  std::string unknown = bytes;
  const size_t at = unknown.find("decoder=uart\n");
  ASSERT_NE(at, std::string::npos);
  unknown.replace(at, 13, "decoder=xyzw\n");
  TDocumentCollection other;
  std::istringstream in(unknown);
  TStreamReader s(in);
  ASSERT_EQ(LoadOLMStream(s, "/tmp/x.olm", other), "");
  TWaveForm* lost = other.Pages[0]->Traces[1];
  ASSERT_NE(lost->Decoder, nullptr);
  const std::vector<std::string> items = Items(lost);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0], "the decoder library has no decoder 'xyzw'");
  EXPECT_EQ(Bytes(*other.Pages[0]), unknown);
}

}  // namespace
