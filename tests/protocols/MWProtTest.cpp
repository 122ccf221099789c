/*
 * Checks the Microwire decoder against waveforms built with TMWWave. The tests cover the item
 * texts decoded from each command, the address and data widths each registry device entry sets,
 * where item boundaries fall in time, what missing source lines do, how items print in each radix,
 * and how a saved protocol record restores the device. Each test builds its waveform in time
 * order, adds the four lines to a fresh list, and decodes them through a bus made by
 * AddDecodedBus. It then compares the bus's runs, values or item texts with expected ones.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "MWWave.h"
#include "base/OLMContainer.h"
#include "protocols/MWProt.h"
#include "protocols/ProtocolRecord.h"
#include "protocols/WaveFormBus.h"

namespace {

using TTexts = std::vector<std::string>;
// Half a clock period of the default wave; the timing test derives its expected edge times from
// it.
constexpr int64_t Q = TMWWave::DefaultQ;

// A bus of the registry entry Name over the wave's CLK, DI, DO, CS (line
// numbers in Use, -1 for none).
struct TMWBus {
  TWaveFormList List;
  // One trace per wave line in the order CLK, DI, DO, CS; Use indexes into this order.
  std::vector<TWaveForm*> Lines;
  TWaveForm* Bus = nullptr;

  // Use maps each bus source slot to a wave line. For example, {0, 1, 2, -1} would leave the CS
  // slot as a null source.
  TMWBus(const TMWWave& Wave, const std::string& Name = "miwi_93c46", std::vector<int> Use = {0, 1, 2, 3}) {
    Lines = Wave.AddTo(List, {"CLK", "DI", "DO", "CS"});
    std::vector<TWaveForm*> sources;
    for (int i : Use) sources.push_back(i < 0 ? nullptr : Lines[i]);
    // The bus is decoded here, so tests can read its runs and values right after construction.
    Bus = AddDecodedBus(List, Name, sources);
  }
};

// READ of address 5 on a 7-bit-address device, answered with 5Ah.
void Read5(TMWWave& w) {
  w.Select();
  w.Clock(1);
  // Opcode 10 after the start bit decodes as R: 2h, and the seven address bits 0000101 give A: 5h.
  w.In(0b10, 2);
  w.In(5, 7);
  // The device answers on DO, most significant bit first, and the decoder is expected to show the
  // word as D: 5Ah.
  w.Out(0x5A, 8);
  w.Deselect();
}

// Each case decodes its waveform with the named device (93c46 x8 unless given) and expects the
// whole item list. The leading empty text is the idle stretch before the first command.
TEST(MWProt, ItemSequences) {
  struct {
    const char* Name;
    std::function<void(TMWWave&)> Build;
    TTexts Items;
    const char* Device = "miwi_93c46";
  } cases[] = {
      {"READ", [](TMWWave& w) { w.Idle(); Read5(w); w.Idle(); }, {"", "R: 2h", "A: 5h", "D: 5Ah"}},
      {"WRITE of a 16-bit word",
       [](TMWWave& w) {
         w.Idle();
         // 24 bits: opcode 01, six address bits all ones (3Fh on the 6-bit-address x16 part), then
         // the word 1234h.
         w.Command(0b01'111111'0001001000110100u, 2 + 6 + 16);
       },
       {"", "W: 1h", "A: 3Fh", "D: 1234h"}, "miwi_93c46x16"},
      {"ERASE", [](TMWWave& w) { w.Idle(); w.Command(0b11'0010010, 2 + 7); }, {"", "ERASE: 3h", "A: 12h"}},
      {"EWEN, its don't-care bits look like start bits", [](TMWWave& w) { w.Idle(); w.Command(0b0011'11111, 9); },
       {"", "EWEN: 7h"}},
      {"EWDS", [](TMWWave& w) { w.Idle(); w.Command(0b0000'00000, 9); }, {"", "EWDS: 4h"}},
      {"ERAL", [](TMWWave& w) { w.Idle(); w.Command(0b0010'00000, 9); }, {"", "ERAL: 6h"}},
      {"WRAL: the data word right after the opcode", [](TMWWave& w) { w.Idle(); w.Command(0b0001'10100101, 12); },
       {"", "WRAL: 5h", "D: A5h"}},
      {"a new command only after CS was low",
       [](TMWWave& w) {
         w.Idle();
         // Opcode 00 followed by 11 is EWEN; the zeros fill the rest of the address slot.
         w.Command(0b0011'00000, 9);
         // CS stays low through this idle stretch, so the READ is expected as a new command with
         // its own idle item before it.
         w.Idle();
         Read5(w);
       },
       {"", "EWEN: 7h", "", "R: 2h", "A: 5h", "D: 5Ah"}},
      {"a rising clock with DI low is no start bit",
       [](TMWWave& w) {
         w.Idle();
         w.Select();
         // Two clocks with DI low come first; the start bit must be the later clock with DI high.
         w.Clock(0);
         w.Clock(0);
         w.Clock(1);
         // ERASE (opcode 11) of address 0000001.
         w.In(0b11'0000001, 9);
         w.Deselect();
       },
       {"", "ERASE: 3h", "A: 1h"}},
      {"CS falls while the start-bit clock is high",
       [](TMWWave& w) {
         w.Idle();
         w.Select();
         w.Clock(1);
         // CS drops while CLK is still high, before the start-bit clock falls. The expected items
         // hold no record for this aborted selection.
         w.CS = 0;
         w.Put(Q);
         w.CLK = 0;
         w.Put(Q);
         Read5(w);
       },
       {"", "R: 2h", "A: 5h", "D: 5Ah"}},
      {"CS and the start-bit clock fall together",
       [](TMWWave& w) {
         w.Idle();
         w.Select();
         w.Clock(1);
         // Idle sets CS and CLK low in one step, so both fall at the same instant.
         w.Idle();
         Read5(w);
       },
       {"", "R: 2h", "A: 5h", "D: 5Ah"}},
      {"CS falls inside the address of a WRITE; the next command still counts",
       [](TMWWave& w) {
         w.Idle();
         w.Select();
         w.Clock(1);
         // Opcode 01 and only three of the seven address bits arrive before CS falls. The expected
         // texts are what the cut WRITE leaves, and the READ after it must decode in full.
         w.In(0b01'101, 5);
         w.Deselect();
         w.Idle();
         Read5(w);
       },
       {"", "W: 1h", "A: 0h", "D: 800h", "", "R: 2h", "A: 5h", "D: 5Ah"}},
      {"CS falls inside the data of a READ",
       [](TMWWave& w) {
         w.Idle();
         w.Select();
         w.Clock(1);
         w.In(0b10'0000101, 9);
         // Only four of the eight data bits arrive before CS falls; the expected data item reads
         // 0h.
         w.Out(0b0101, 4);
         w.Deselect();
       },
       {"", "R: 2h", "A: 5h", "D: 0h"}},
      {"CS falls inside a WRAL word: the bits so far are its data",
       [](TMWWave& w) {
         w.Idle();
         // WRAL opcode 0001 is followed by only three data bits, 101, so its data shows as 5h.
         w.Command(0b0001'101, 7);
         w.Idle();
         w.Command(0b0010'00000, 9);
       },
       {"", "WRAL: 5h", "D: 5h", "", "ERAL: 6h"}},
      {"CS falls inside the opcode", [](TMWWave& w) { w.Idle(); w.Command(0b1, 1); }, {""}},
      {"data ending inside a command: only the complete records",
       [](TMWWave& w) {
         w.Idle();
         w.Select();
         w.Clock(1);
         w.In(0b10'0000101, 9);
         // No Deselect follows, so the waveform ends inside the data and no data item is expected.
         w.Out(0b0101, 4);
       },
       {"", "R: 2h", "A: 5h"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TMWWave w;
    c.Build(w);
    TMWBus d(w, c.Device);
    EXPECT_EQ(ItemTexts(d.Bus), c.Items);
  }
}

// Each registry entry must set the listed widths. A WRITE and then a READ sized by those widths
// must decode back to the same address and word.
TEST(MWProt, EveryDeviceTakesItsWidthsFromTheRegistry) {
  struct {
    const char* Name;
    int AddrWidth, DataWidth;
  } devices[] = {
      {"miwi_93c46", 7, 8},     {"miwi_93c46x16", 6, 16}, {"miwi_93s46", 6, 16},     {"miwi_93c56", 9, 8},
      {"miwi_93c56x16", 8, 16}, {"miwi_93S56", 8, 16},    {"miwi_93C66", 9, 8},      {"miwi_93C66x16", 8, 16},
      {"miwi_93S66", 8, 16},    {"miwi_93C76", 11, 8},    {"miwi_93C76x16", 10, 16}, {"miwi_93C86", 11, 8},
      {"miwi_93C86x16", 10, 16}, {"miwi_7002", 6, 16},
  };
  for (const auto& dev : devices) {
    SCOPED_TRACE(dev.Name);
    const uint32_t addr = (1u << dev.AddrWidth) - 2;  // all ones but the last bit
    // Both words have their top bit set, so data read with a wrong width would not match.
    const uint32_t data = dev.DataWidth == 8 ? 0xC3u : 0xBEEFu;
    // Half period 3 instead of the default 10.
    TMWWave w(3);
    w.Idle();
    // WRITE opcode 01 sits above AddrWidth + DataWidth bits, with the address above the data. For
    // 93c46 (7, 8) that is 17 bits with 126 in the address field.
    w.Command((0b01u << (dev.AddrWidth + dev.DataWidth)) | (addr << dev.DataWidth) | data,
              2 + dev.AddrWidth + dev.DataWidth);
    w.Idle();
    w.Select();
    w.Clock(1);
    // READ of address 1: opcode 10 shifted above the address bits, then OR 1 (<< binds tighter
    // than |).
    w.In(0b10u << dev.AddrWidth | 1, 2 + dev.AddrWidth);
    w.Out(data, dev.DataWidth);
    w.Deselect();
    TMWBus d(w, dev.Name);
    // Every listed entry must create a TMWProt.
    ASSERT_NE(dynamic_cast<TMWProt*>(d.Bus->Decoder.get()), nullptr);
    EXPECT_EQ(d.Bus->Decoder->AddrWidth, dev.AddrWidth);
    EXPECT_EQ(d.Bus->Decoder->DataWidth, dev.DataWidth);
    // The expected texts come from RadixText in radix 0, the same radix ItemTexts uses by default.
    const std::string a = RadixText(addr, 0, 1, 1), v = RadixText(data, 0, 1, 1);
    EXPECT_EQ(ItemTexts(d.Bus), (TTexts{"", "W: 1h", "A: " + a, "D: " + v, "", "R: 2h", "A: 1h", "D: " + v}));
  }
}

TEST(MWProt, RecordsTileTheTimeAxis) {
  TMWWave w;
  w.Idle();
  w.Select();
  w.Clock(1);
  // With Q 10, the marks taken after each step are opcode 130, address 170 and data 310, and
  // release is 490.
  const int64_t opcode = w.Now;
  w.In(0b10, 2);
  const int64_t address = w.Now;
  w.In(5, 7);
  const int64_t data = w.Now;
  w.Out(0x5A, 8);
  const int64_t release = w.Now + Q;  // the clock is low for one more phase before CS falls
  w.Deselect();
  TMWBus d(w);
  ASSERT_EQ(ItemTexts(d.Bus), (TTexts{"", "R: 2h", "A: 5h", "D: 5Ah"}));
  // Each item ends just before the rising edge that opens the next field; the
  // data word when CS is released.
  const std::vector<int64_t> ends = {opcode + Q - 1, address + Q - 1, data + Q - 1, release - 1};
  // With Q 10 the expected ends are 139, 179, 319 and 489.
  EXPECT_EQ(d.Bus->Data->RunEnds, ends);
  // The opcode, address and data values sit in the low bits, the top byte differs per item kind,
  // and 0xFFFFFFFF is the idle item.
  EXPECT_EQ(d.Bus->Data->BusValues, (TBusValues{0xFFFFFFFF, 0x82000002, 0x88000005, 0x8900005A}));

  int64_t s = 0, e = 0;
  // Each item's range starts at the previous item's end, not one after it; item 0 starts at 0.
  for (int32_t i = 0; i < 4; ++i) {
    ASSERT_TRUE(d.Bus->Decoder->GetItemRange(i, s, e));
    EXPECT_EQ(s, i == 0 ? 0 : ends[i - 1]);
    EXPECT_EQ(e, ends[i]);
  }
  // The range queries are expected to leave every source line marked selected.
  for (TWaveForm* line : d.Lines) EXPECT_TRUE(line->Selected);
  // Index 4 is past the last item, so no range is returned.
  EXPECT_FALSE(d.Bus->Decoder->GetItemRange(4, s, e));
}

TEST(MWProt, MissingLinesLeaveTheBusAsItWas) {
  TMWWave w;
  w.Idle();
  Read5(w);
  TMWBus d(w);
  const auto runs = d.Bus->Data->RunEnds;
  ASSERT_EQ(runs.size(), 4u);
  // Three source sets the decoder cannot use: only three lines, a null DI, and a null CS. Each
  // must leave the earlier runs in place and SourcesChanged still set.
  for (auto sources : {std::vector<TWaveForm*>{d.Lines[0], d.Lines[1], d.Lines[2]},
                       std::vector<TWaveForm*>{d.Lines[0], nullptr, d.Lines[2], d.Lines[3]},
                       std::vector<TWaveForm*>{d.Lines[0], d.Lines[1], d.Lines[2], nullptr}}) {
    d.Bus->Data->Sources = sources;
    d.Bus->Data->SourcesChanged = true;
    d.Bus->DecodeIfChanged();
    EXPECT_EQ(d.Bus->Data->RunEnds, runs);
    EXPECT_TRUE(d.Bus->Data->SourcesChanged);
  }
  // A CS line without runs: nothing to decode, and the bus is emptied.
  TWaveForm* empty = d.List.AddSignal();
  d.Bus->Data->Sources = {d.Lines[0], d.Lines[1], d.Lines[2], empty};
  d.Bus->Data->SourcesChanged = true;
  d.Bus->DecodeIfChanged();
  EXPECT_EQ(d.Bus->Data->RunCount(), 0);
}

TEST(MWProt, ItemTextInEachRadix) {
  // Decoders built straight from TProtInfo, with no bus. The last two fields are data width then
  // address width, matching the registry's 8/7 and 16/6.
  TMWProt x8(TProtInfo{"miwi_93c46", "93C46 x 8", "", {}, {}, 8, 7});
  TMWProt x16(TProtInfo{"miwi_93c46x16", "93C46 x 16", "", {}, {}, 16, 6});
  struct {
    TMWProt* Decoder;
    uint32_t Code;
    int Radix;
    const char* Text;
  } cases[] = {
      {&x8, 0x82000002, 0, "R: 2h"},
      {&x8, 0x81000001, 0, "W: 1h"},
      {&x8, 0x83000003, 1, "ERASE: 3"},
      {&x8, 0x87000007, 0, "EWEN: 7h"},
      {&x8, 0x8800003F, 0, "A: 3Fh"},
      {&x8, 0x8900005A, 1, "D: 90"},
      {&x8, 0x88000005, 2, "A: 0000101b"},            // address width
      {&x8, 0x8900005A, 2, "D: 01011010b"},           // data width
      {&x8, 0x82000002, 2, "R: 10b"},
      {&x8, 0x89000800, 2, "D: 100000000000b"},       // wider than the word: shown whole
      {&x16, 0x89001234, 0, "D: 1234h"},
      {&x16, 0x89001234, 2, "D: 0001001000110100b"},
      {&x16, 0x88000005, 2, "A: 000101b"},
      {&x8, 0xFFFFFFFF, 0, ""},
      {&x8, 0x8A000003, 0, "3h"},                     // a kind beyond the labels
  };
  // In these cases the top byte's low nibble picks the label (2 R, 3 ERASE, 7 EWEN, 8 A, 9 D).
  // Binary text is padded to the field's width, and kind 0xA has no label, so only its value
  // shows.
  for (const auto& c : cases) EXPECT_EQ(c.Decoder->ItemText(c.Code, c.Radix), c.Text) << std::hex << c.Code;
}

TEST(MWProt, RecordNamesTheDevice) {
  TWaveFormList list;
  TWaveForm* bus = list.AddBusTrace();
  auto saved = ProtocolRegistry().FindByName("miwi_93C86x16")->CreateForBus(bus);
  std::ostringstream out;
  TStreamWriter writer(out);
  ASSERT_TRUE(saved->SaveToStream(writer));
  const std::string bytes = out.str();
  const std::string labels = "\r\nW\r\nR\r\nERASE\r\nEWDS\r\nWRAL\r\nERAL\r\nEWEN\r\nA\r\nD\r\n";
  // The saved bytes are a 16-byte component header, the 112-byte record header, then the label
  // text.
  ASSERT_EQ(bytes.size(), 16 + 112 + labels.size());
  EXPECT_EQ(bytes.substr(16 + 112), labels);
  EXPECT_EQ(GetLE<uint32_t>(reinterpret_cast<const uint8_t*>(bytes.data()) + 16 + 104), 0u);

  TWaveForm* other = list.AddBusTrace();
  std::istringstream in(bytes);
  TStreamReader reader(in);
  TOLMFileCompID header;
  std::string error;
  // Reads the component header first, as a trace reader does before handing over the record.
  ASSERT_TRUE(ReadFromStreamOLMFileCompID(reader, header, error));
  ReadProtocolRecord(reader, error, header, other);
  EXPECT_EQ(error, "");
  ASSERT_NE(dynamic_cast<TMWProt*>(other->Decoder.get()), nullptr);
  EXPECT_EQ(other->Decoder->Name, "miwi_93C86x16");
  EXPECT_EQ(other->Decoder->AddrWidth, 10);
  EXPECT_EQ(other->Decoder->DataWidth, 16);
  // Loading a record marks the bus sources changed, so the next decode runs.
  EXPECT_TRUE(other->Data->SourcesChanged);
}

}  // namespace
