#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <sstream>

#include "ASerWave.h"
#include "base/OLMContainer.h"
#include "protocols/ASerProt.h"
#include "protocols/ProtocolRecord.h"
#include "protocols/WaveFormBus.h"

namespace {

using TTexts = std::vector<std::string>;

constexpr int64_t P9600 = 104166667;  // bit period of 9600 baud in picoseconds

struct TSettings {
  float BaudRate = 9600;
  TASerFormat Format;
};

TASerProt* ASer(TWaveForm* Bus) { return dynamic_cast<TASerProt*>(Bus->Decoder.get()); }

void Apply(TASerProt& D, const TSettings& S) {
  D.BaudRate = S.BaudRate;
  D.DataBits = static_cast<uint8_t>(S.Format.DataBits);
  D.Parity = static_cast<uint8_t>(S.Format.Parity);
  D.LSBFirst = S.Format.LSBFirst;
  D.StopBits = static_cast<uint8_t>(S.Format.StopBits);
}

// RxD from a wave and a bus over it, decoded with the given settings.
struct TASerBus {
  TWaveFormList List;
  TWaveForm* RxD = nullptr;
  TWaveForm* Bus = nullptr;

  TASerBus(const TLines& Wave, const TSettings& S) {
    RxD = Wave.AddTo(List, {"RxD"})[0];
    Attach(S, true);
  }
  // RxD straight from run ends, which may hold what a wave cannot (empty or
  // unordered runs); WholeFrames off makes every character take the general steps.
  TASerBus(const std::vector<int64_t>& Ends, const TSettings& S, bool WholeFrames) {
    RxD = List.AddSignal();
    RxD->Data->RunEnds = Ends;
    Attach(S, WholeFrames);
  }
  void Attach(const TSettings& S, bool WholeFrames) {
    Bus = List.AddBusTrace();
    Bus->Decoder = ProtocolRegistry().FindByName("aser_1")->CreateForBus(Bus);
    Apply(*ASer(Bus), S);
    ASer(Bus)->WholeFrames = WholeFrames;
    Bus->Data->Sources = {RxD};
    Redecode();
  }
  void Redecode() {
    Bus->Data->SourcesChanged = true;
    Bus->DecodeIfChanged();
  }
  TTexts Items() const { return ItemTexts(Bus); }
};

TEST(ASerProt, BitPeriodRounding) {
  struct {
    float Baud;
    bool Usable;
    int64_t Period;
  } cases[] = {
      {9600, true, P9600},                // 104166666.67
      {115200, true, 8680556},            // 8680555.56
      {300, true, 3333333333},
      {1, true, 1000000000000},
      {1e12f, true, 1},
      {8e10f, true, 12},                  // 12.5 in extended precision: the even neighbour
      {3e12f, false, 0},                  // rounds to 0 ps
      {0, false, 0},
      {-9600, false, 0},
      {std::numeric_limits<float>::quiet_NaN(), false, 0},
      {std::numeric_limits<float>::infinity(), false, 0},
      {1e-6f, false, 0},                  // a frame would not fit in the time range
  };
  for (const auto& c : cases) {
    int64_t p = 0;
    EXPECT_EQ(TASerProt::BitPeriod(c.Baud, p), c.Usable) << c.Baud;
    if (c.Usable) {
      EXPECT_EQ(p, c.Period) << c.Baud;
    }
  }
}

TEST(ASerProt, ItemSequences) {
  const TASerFormat f8N1;
  const TASerFormat f8O1{8, 1, true, 1};
  struct {
    const char* Name;
    TSettings Settings;
    std::function<void(TASerWave&)> Build;
    TTexts Items;
  } cases[] = {
      {"one character", {}, [&](TASerWave& w) { w.High(1000); w.Frame(0x41, f8N1); w.High(1000); },
       {"", "", "41h"}},
      {"most significant bit first reads the bits the other way round", {9600, {8, 0, false, 1}},
       [&](TASerWave& w) { w.High(1000); w.Frame(0x41, f8N1); w.High(1000); }, {"", "", "82h"}},
      {"back to back: no idle between", {}, [&](TASerWave& w) { w.High(1000); w.Text("AB", f8N1); },
       {"", "", "41h", "42h"}},
      {"a gap: idle up to the next start bit", {}, [&](TASerWave& w) { w.High(1000); w.Text("AB", f8N1, 5 * P9600); },
       {"", "", "41h", "", "42h"}},
      {"odd parity right", {9600, f8O1}, [&](TASerWave& w) { w.High(1000); w.Frame(0x41, f8O1, 1); w.High(1000); },
       {"", "", "41h"}},
      {"odd parity wrong", {9600, f8O1}, [&](TASerWave& w) { w.High(1000); w.Frame(0x41, f8O1, 0); w.High(1000); },
       {"", "", "Parity Error: 41h"}},
      {"even parity wrong", {9600, {8, 2, true, 1}},
       [&](TASerWave& w) { w.High(1000); w.Frame(0x43, f8O1, 0); w.High(1000); }, {"", "", "Parity Error: 43h"}},
      {"even parity right", {9600, {8, 2, true, 1}},
       [&](TASerWave& w) { w.High(1000); w.Frame(0x43, f8O1, 1); w.High(1000); }, {"", "", "43h"}},
      {"mark parity with a 0", {9600, {8, 3, true, 1}},
       [&](TASerWave& w) { w.High(1000); w.Frame(0x41, f8O1, 0); w.High(1000); }, {"", "", "Parity Error: 41h"}},
      {"space parity with a 1", {9600, {8, 4, true, 1}},
       [&](TASerWave& w) { w.High(1000); w.Frame(0x41, f8O1, 1); w.High(1000); }, {"", "", "Parity Error: 41h"}},
      {"ignore parity never fails, but the bit is part of the frame", {9600, {8, 5, true, 1}},
       [&](TASerWave& w) {
         w.High(1000);
         w.Frame(0x41, f8O1, 1);
         w.Frame(0x42, f8O1, 0);
       },
       {"", "", "41h", "42h"}},
      {"frame error, then the line must be high again", {},
       [&](TASerWave& w) {
         w.High(1000);
         w.Frame(0x41, f8N1, -1, true);
         w.High(3 * P9600);
         w.Frame(0x42, f8N1);
       },
       {"", "", "Frame Error: 41h", "", "42h"}},
      {"held low longer than a frame: a break", {},
       [&](TASerWave& w) {
         w.High(1000);
         w.Low(30 * P9600);
         w.High(3 * P9600);
         w.Frame(0x42, f8N1);
       },
       {"", "", "Break: 0h", "", "", "42h"}},
      {"parity error, then the next character after idle", {9600, f8O1},
       [&](TASerWave& w) {
         w.High(1000);
         w.Frame(0x41, f8O1, 0);
         w.High(2 * P9600);
         w.Frame(0x42, f8O1);
       },
       {"", "", "Parity Error: 41h", "", "42h"}},
      {"RxD starts low", {},
       [&](TASerWave& w) {
         w.Low(2000);
         w.High(1000);
         w.Frame(0x41, f8N1);
       },
       {"", "", "41h"}},
      {"data ending inside a character", {},
       [&](TASerWave& w) {
         w.High(1000);
         w.Frame(0x41, f8N1);
         w.Low(P9600);
         w.High(3 * P9600);
       },
       {"", "", "41h"}},
      {"5 data bits, 2 stop bits", {9600, {5, 0, true, 2}},
       [&](TASerWave& w) {
         w.High(1000);
         w.Frame(0x15, {5, 0, true, 2});
         w.Frame(0x0A, {5, 0, true, 2});
       },
       {"", "", "15h", "Ah"}},
      {"7 data bits, even parity, MSB first", {9600, {7, 2, false, 1}},
       [&](TASerWave& w) {
         w.High(1000);
         w.Frame(0x5B, {7, 2, false, 1});
       },
       {"", "", "5Bh"}},
      {"a second stop bit that is low is a frame error", {9600, {8, 0, true, 2}},
       [&](TASerWave& w) {
         w.High(1000);
         w.Frame(0x41, f8N1);  // one stop bit only, then low
         w.Low(P9600);
         w.High(P9600);
       },
       {"", "", "Frame Error: 41h"}},
      {"a line that never goes low", {}, [&](TASerWave& w) { w.High(100 * P9600); }, {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TASerWave w(P9600);
    c.Build(w);
    TASerBus d(w, c.Settings);
    EXPECT_EQ(d.Items(), c.Items);
  }
}

// The instants at which a character is sampled: a single low picosecond in an
// otherwise high frame changes the result exactly there and nowhere next to it.
TEST(ASerProt, SampleInstants) {
  struct {
    const char* Name;
    TASerFormat Format;
    int64_t At;  // offset from the start edge
    const char* Text;
  } cases[] = {
      {"first data sample: 1.5 P rounds to even", {}, 156250000, "FEh"},
      {"just before it", {}, 156249999, "FFh"},
      {"just after it", {}, 156250001, "FFh"},
      {"last data sample", {}, 885416669, "7Fh"},
      {"first stop sample", {}, 972222224, "Frame Error: FFh"},
      {"second stop sample", {}, 1006944446, "Frame Error: FFh"},
      {"between the stop samples", {}, 1006944445, "FFh"},
      {"first of two stop bits", {8, 0, true, 2}, 1006944446, "Frame Error: FFh"},
      {"second of two stop bits", {8, 0, true, 2}, 1076388890, "Frame Error: FFh"},
      {"parity sample", {8, 3, true, 1}, 989583336, "Parity Error: FFh"},
      {"after the parity sample", {8, 3, true, 1}, 989583337, "FFh"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TASerWave w(P9600);
    const int64_t e = 1000;
    w.High(e);
    w.Low(P9600);              // start bit
    w.High(c.At - P9600);      // data, parity and stop bits all high
    w.Low(1);
    w.High(12 * P9600);
    TASerBus d(w, {9600, c.Format});
    ASSERT_EQ(d.Items().size(), 3u);
    EXPECT_EQ(d.Items()[2], c.Text);
  }
}

TEST(ASerProt, ItemEndTimes) {
  const TASerFormat f;
  const int64_t F = 10 * P9600;
  EXPECT_EQ(F, 1041666670);
  TASerWave w(P9600);
  w.High(1000);
  const int64_t e1 = w.Now;
  w.Frame(0x41, f);  // the second start bit begins exactly at E + F
  const int64_t e2 = w.Now;
  w.Frame(0x42, f);
  w.High(1);         // the third one picosecond later
  const int64_t e3 = w.Now;
  w.Frame(0x43, {8, 0, true, 0});
  w.High(P9600 - 2);  // a stop bit two picoseconds short of the computed one
  const int64_t e4 = w.Now;
  EXPECT_EQ(e4, e3 + F - 2);
  w.Frame(0x44, f);
  w.High(1000);
  TASerBus d(w, {});
  ASSERT_EQ(d.Items(), (TTexts{"", "", "41h", "42h", "", "43h", "44h"}));
  EXPECT_EQ(d.Bus->Data->RunEnds,
            (std::vector<int64_t>{1, e1, e1 + F, e2 + F, e2 + F + 1, e3 + F, e4 + F}));
  EXPECT_EQ(d.Bus->Data->BusValues[2], 0x41u);
  EXPECT_FALSE(d.Bus->Data->SourcesChanged);

  // A character spans from its start edge to E + F and is selected on RxD.
  int64_t s = 0, end = 0;
  ASSERT_TRUE(d.Bus->Decoder->GetItemRange(2, s, end));
  EXPECT_EQ(s, e1);
  EXPECT_EQ(end, e1 + F);
  EXPECT_TRUE(d.RxD->Selected);
  EXPECT_FALSE(d.Bus->Decoder->GetItemRange(7, s, end));
}

TEST(ASerProt, LinesAtAnyBaudRateAndLongIdle) {
  struct {
    float Baud;
    int64_t P;
    int64_t Gap;
  } cases[] = {
      {9600, P9600, 0},
      {115200, 8680556, 3},
      {1, 1000000000000, 0},
      {1, 1000000000000, 100'000'000'000'000'000},  // idle stretches of a day-long order
      {57600, 17361111, 4'000'000'000'000'000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Baud);
    TASerWave w(c.P);
    w.High(c.Gap + 5);
    w.Text("OLM\r\n", {}, c.Gap);
    TASerBus d(w, {c.Baud, {}});
    TTexts chars;
    for (const auto& t : d.Items())
      if (!t.empty()) chars.push_back(t);
    EXPECT_EQ(chars, (TTexts{"4Fh", "4Ch", "4Dh", "Dh", "Ah"}));
  }
}

TEST(ASerProt, NoUsableBitPeriodDecodesNothing) {
  TASerWave w(P9600);
  w.High(1000);
  w.Text("AB", {});
  TASerBus d(w, {});
  ASSERT_EQ(d.Bus->Data->RunCount(), 4);
  for (float baud : {0.0f, -9600.0f, std::nanf("")}) {
    ASer(d.Bus)->BaudRate = baud;
    d.Redecode();
    EXPECT_EQ(d.Bus->Data->RunCount(), 0) << baud;
    EXPECT_FALSE(d.Bus->Data->SourcesChanged);
  }
}

TEST(ASerProt, DegenerateFramesEnd) {
  // No data bits and no stop bits: every character is its start bit alone;
  // a start bit longer than the frame is one character, not an endless loop.
  TASerWave w(P9600);
  w.High(1000);
  w.Low(P9600 + P9600 / 2);
  w.High(4 * P9600);
  w.Low(P9600);
  w.High(4 * P9600);
  TASerBus d(w, {9600, {0, 0, true, 0}});
  EXPECT_EQ(d.Items(), (TTexts{"", "", "0h", "", "0h"}));

  // 255 data bits and 255 stop bits at 1 baud: long frames, no overflow.
  TASerWave slow(1000000000000);
  slow.High(5);
  slow.Low(600 * slow.P);
  TASerBus d2(slow, {1, {255, 0, true, 255}});
  EXPECT_EQ(d2.Items(), (TTexts{"", "", "Break: 0h"}));

  // The slowest usable rate on a start bit near the end of the time range:
  // the sample instants lie beyond the data instead of wrapping around.
  int64_t p = 0;
  ASSERT_TRUE(TASerProt::BitPeriod(1.2e-4f, p));
  EXPECT_GT(p, int64_t{8'000'000'000'000'000});
  const int64_t last = std::numeric_limits<int64_t>::max();
  TLines late(1);
  late.Hold(1, last - 1'000'000'000'000'000'000);
  late.Hold(0, 1'000'000'000'000'000'000);
  TASerBus d3(late, {1.2e-4f, {255, 1, true, 255}});
  EXPECT_EQ(d3.Items(), (TTexts{"", ""}));
}

TEST(ASerProt, MissingLineLeavesTheBusAsItWas) {
  TASerWave w(P9600);
  w.High(1000);
  w.Text("A", {});
  TASerBus d(w, {});
  const auto runs = d.Bus->Data->RunEnds;
  ASSERT_EQ(runs.size(), 3u);
  for (auto sources : {std::vector<TWaveForm*>{}, std::vector<TWaveForm*>{nullptr}}) {
    d.Bus->Data->Sources = sources;
    d.Redecode();
    EXPECT_EQ(d.Bus->Data->RunEnds, runs);
    EXPECT_TRUE(d.Bus->Data->SourcesChanged);
  }
}

TEST(ASerProt, ItemTextInEachRadix) {
  TASerProt p(TProtInfo{"aser_1", "", "", {}, {}, 0, 0});
  struct {
    uint32_t Code;
    int Radix;
    const char* Text;
  } cases[] = {
      {0x41, 0, "41h"},          {0x0A, 0, "Ah"},           {0x00, 0, "0h"},
      {0x41, 1, "65"},           {0x41, 2, "01000001b"},    {0x01000041, 0, "Parity Error: 41h"},
      {0x020000FF, 1, "Frame Error: 255"},                 {0x03000000, 0, "Break: 0h"},
      {0x03000000, 2, "Break: 00000000b"},                 {0xFFFFFFFF, 0, ""},
      {0x0F001234, 0, "1234h"},  // a kind beyond the labels: the value alone
  };
  for (const auto& c : cases) EXPECT_EQ(p.ItemText(c.Code, c.Radix), c.Text) << std::hex << c.Code;
}

// --- settings record -------------------------------------------------------

std::string SaveBytes(TProtocol& P) {
  std::ostringstream out;
  TStreamWriter w(out);
  EXPECT_TRUE(P.SaveToStream(w));
  return out.str();
}

std::string ReadBack(const std::string& Bytes, TWaveForm* Trace) {
  std::istringstream in(Bytes);
  TStreamReader reader(in);
  TOLMFileCompID header;
  std::string error;
  EXPECT_TRUE(ReadFromStreamOLMFileCompID(reader, header, error));
  ReadProtocolRecord(reader, error, header, Trace);
  return error;
}

const std::string ASerLabelText = "\r\nParity Error: \r\nFrame Error: \r\nBreak: \r\n\r\n\r\n\r\n\r\n\r\n\r\n";

TEST(ASerProt, SettingsBlockInTheRecord) {
  TWaveFormList list;
  TWaveForm* bus = list.AddBusTrace();
  auto decoder = ProtocolRegistry().FindByName("aser_1")->CreateForBus(bus);
  auto* d = dynamic_cast<TASerProt*>(decoder.get());
  ASSERT_NE(d, nullptr);
  d->BaudRate = 115200;
  d->DataBits = 7;
  d->Parity = 2;
  d->LSBFirst = false;
  d->StopBits = 2;
  const std::string bytes = SaveBytes(*d);
  const uint32_t L = static_cast<uint32_t>(ASerLabelText.size());
  ASSERT_EQ(bytes.size(), 16u + 112u + L + 20u);
  const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
  EXPECT_EQ(GetLE<uint32_t>(b + 8), 112u + L + 20u);
  EXPECT_EQ(GetLE<uint32_t>(b + 16 + 96), L);
  EXPECT_EQ(GetLE<uint32_t>(b + 16 + 104), 20u);
  EXPECT_EQ(GetLE<uint32_t>(b + 16 + 108), L);
  EXPECT_EQ(bytes.substr(16 + 112, L), ASerLabelText);
  const uint8_t block[20] = {0x00, 0x00, 0xE1, 0x47, 7, 2, 0, 2};  // 115200.0f = 0x47E10000
  EXPECT_EQ(bytes.substr(16 + 112 + L), std::string(reinterpret_cast<const char*>(block), 20));

  TWaveForm* other = list.AddBusTrace();
  EXPECT_EQ(ReadBack(bytes + "next", other), "");
  auto* r = dynamic_cast<TASerProt*>(other->Decoder.get());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->BaudRate, 115200.0f);
  EXPECT_EQ(r->DataBits, 7);
  EXPECT_EQ(r->Parity, 2);
  EXPECT_FALSE(r->LSBFirst);
  EXPECT_EQ(r->StopBits, 2);
  EXPECT_EQ(r->Labels, d->Labels);
  EXPECT_TRUE(other->Data->SourcesChanged);
}

TEST(ASerProt, DamagedSettingsBlocks) {
  TWaveFormList list;
  TWaveForm* bus = list.AddBusTrace();
  auto saved = ProtocolRegistry().FindByName("aser_1")->CreateForBus(bus);
  dynamic_cast<TASerProt&>(*saved).BaudRate = 300;
  const std::string good = SaveBytes(*saved);
  const size_t sizeAt = 8, sAt = 16 + 104;
  auto withLE = [&](std::string Bytes, size_t At, uint32_t Value) {
    PutLE<uint32_t>(reinterpret_cast<uint8_t*>(Bytes.data()) + At, Value);
    return Bytes;
  };
  const auto L = static_cast<uint32_t>(ASerLabelText.size());
  struct {
    const char* Name;
    std::string Bytes;
    const char* Error;
  } cases[] = {
      {"block cut by the end of the file", good.substr(0, good.size() - 5),
       "OLM File Invalid Asynchronous Serial Protocol Header"},
      {"block cut by the record size", withLE(good, sizeAt, 112 + L + 12) + "0123456789",
       "OLM File Invalid Asynchronous Serial Protocol Header"},
      {"S says no block", withLE(withLE(good, sAt, 0), sizeAt, 112 + L),
       "OLM File Invalid Asynchronous Serial Protocol Header"},
      {"S says a longer block", withLE(good, sAt, 24) + "0000",
       "OLM File Invalid Asynchronous Serial Protocol Header"},
      {"label text cut", good.substr(0, 16 + 112 + 10), "OLM File Bad Literal Size"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TWaveForm* trace = list.AddBusTrace();
    EXPECT_EQ(ReadBack(c.Bytes, trace), c.Error);
    EXPECT_EQ(trace->Decoder, nullptr);
  }

  // Read on its own, a bad block leaves the settings as they were.
  TASerProt p(TProtInfo{"aser_1", "", "", {}, {}, 0, 0});
  p.BaudRate = 1200;
  uint8_t header[112] = {};
  PutLE<uint32_t>(header + 96, 2);
  PutLE<uint32_t>(header + 104, 20);
  std::istringstream in(std::string("\r\n") + std::string(10, '\x55'));
  TStreamReader reader(in);
  std::string error;
  p.LoadFromStream(reader, error, header);
  EXPECT_EQ(error, "OLM File Invalid Asynchronous Serial Protocol Header");
  EXPECT_EQ(p.BaudRate, 1200.0f);
  EXPECT_EQ(p.DataBits, 0);
}

// --- settings values ---------------------------------------------------------

// The values as typed are checked in the order of the parameters; the first
// one that is not a whole number in its range gives the message, and the bus
// stays as it was. Taken values reach the decoder and its stored block.
TEST(ASerProt, SettingsValues) {
  struct {
    const char* Name;
    std::string Baud, DataBits, StopBits;
    const char* Error;
    float BaudRate;  // what the decoder holds afterwards
    int DataBitsValue, StopBitsValue;
  } cases[] = {
      {"all good", "+2400", "6", "1", "", 2400, 6, 1},
      {"baud rate with a fraction", "9600.5", "6", "1", "'9600.5' is not a valid integer value", 0, 0, 0},
      {"empty baud rate", "", "6", "1", "'' is not a valid integer value", 0, 0, 0},
      {"baud rate beyond an integer", "99999999999", "6", "1", "'99999999999' is not a valid integer value", 0, 0,
       0},
      {"data bits in words", "4800", "eight", "1", "'eight' is not a valid integer value", 0, 0, 0},
      {"stop bits with a space", "4800", "5", "1 ", "'1 ' is not a valid integer value", 0, 0, 0},
      {"data bits beyond a byte", "4800", "300", "1", "'300' is not a valid integer value", 0, 0, 0},
      {"two signs", "+-9600", "8", "1", "'+-9600' is not a valid integer value", 0, 0, 0},
      {"negative baud rate is a number", "-9600", "8", "1", "", -9600, 8, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TWaveFormList list;
    TWaveForm* rxd = list.AddSignal();
    TWaveForm* bus = list.AddBusTrace();
    const TBusSettings settings{
        "aser_1",
        {{"baudrate", c.Baud}, {"databits", c.DataBits}, {"stopbits", c.StopBits}, {"parity", "Mark"}},
        {rxd}};
    const std::string error = CheckSettings(settings);
    EXPECT_EQ(error, c.Error);
    if (!error.empty()) continue;
    SetBusProtocol(*bus, settings);
    auto* p = ASer(bus);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(bus->Data->Sources, (std::vector<TWaveForm*>{rxd}));
    EXPECT_EQ(p->BaudRate, c.BaudRate);
    EXPECT_EQ(p->DataBits, c.DataBitsValue);
    EXPECT_EQ(p->StopBits, c.StopBitsValue);
    EXPECT_EQ(p->Parity, 3);
    EXPECT_TRUE(p->LSBFirst);  // the default
  }
}

// What a bus holds comes back as values; a stored rate need not be whole,
// and a stored parity beyond the named ones stays a number.
TEST(ASerProt, SettingsRoundTrip) {
  TWaveFormList list;
  TWaveForm* rxd = list.AddSignal();
  TWaveForm* bus = list.AddBusTrace();
  SetBusProtocol(*bus, {"aser_1",
                        {{"baudrate", "19200"}, {"databits", "7"}, {"stopbits", "2"}, {"parity", "Odd"},
                         {"lsbfirst", "0"}},
                        {rxd}});
  auto* p = ASer(bus);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->BaudRate, 19200.0f);
  EXPECT_EQ(p->DataBits, 7);
  EXPECT_EQ(p->StopBits, 2);
  EXPECT_EQ(p->Parity, 1);
  EXPECT_FALSE(p->LSBFirst);

  p->BaudRate = 75.5f;
  p->Parity = 9;
  const TBusSettings back = BusSetupOf(*bus).Settings;
  EXPECT_EQ(back.Protocol, "aser_1");
  EXPECT_EQ(back.Lines, (std::vector<TWaveForm*>{rxd}));
  EXPECT_EQ(back.Values, (TParamValues{{"baudrate", "75.5"},
                                      {"databits", "7"},
                                      {"parity", "9"},
                                      {"stopbits", "2"},
                                      {"lsbfirst", "0"}}));
  // Typed in, neither would be taken; the rate is checked first.
  EXPECT_EQ(CheckSettings(back), "'75.5' is not a valid integer value");
  TBusSettings typed = back;
  typed.Values["baudrate"] = "75";
  EXPECT_EQ(CheckSettings(typed), "Parity: '9' is not one of None, Odd, Even, Mark, Space, Ignore");
  TWaveForm* copy = list.AddBusTrace();
  SetBusProtocol(*copy, back);  // as the file reader takes them
  EXPECT_EQ(ASer(copy)->BaudRate, 75.5f);
  EXPECT_EQ(ASer(copy)->Parity, 9);
  EXPECT_EQ(ASer(copy)->SettingsBlock(), p->SettingsBlock());
}

TEST(ASerProt, NoRxDSelected) {
  TWaveFormList list;
  list.AddSignal();
  TWaveForm* bus = list.AddBusTrace();
  SetBusProtocol(*bus, {"aser_1", {}, {nullptr}});
  EXPECT_TRUE(bus->Data->Sources.empty());
  bus->DecodeIfChanged();
  EXPECT_EQ(bus->Data->RunCount(), 0);
  EXPECT_TRUE(bus->Data->SourcesChanged);
}

// Characters well inside the line are decoded a whole frame at a time. On
// random lines in every format, with glitches, empty runs, bits of the wrong
// length and frames cut off by the end of the line, that must give exactly what
// the general steps give, both as the bus's runs and as the items' ranges.
TEST(ASerProt, WholeFramesMatchTheGeneralSteps) {
  constexpr int64_t P = 1000;
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    auto pick = [&](int64_t N) { return static_cast<int64_t>(rng() % static_cast<uint32_t>(N)); };
    TASerFormat f{static_cast<int>(pick(13)), static_cast<int>(pick(6)), pick(2) == 0, static_cast<int>(pick(4))};
    if (seed % 3 == 0) f = {8, static_cast<int>(pick(3)), true, 1};  // the usual formats, mostly clean
    const int glitchiness = seed % 3 == 0 ? 1000 : 12;

    // The line as run ends; an end equal to the one before is an empty run.
    std::vector<int64_t> ends;
    int64_t now = 0;
    int level = 1;
    auto hold = [&](int Level, int64_t Duration) {
      if (Duration <= 0) return;
      if (Level != level) {
        ends.push_back(now - 1);
        level = Level;
      }
      now += Duration;
    };
    auto bit = [&](int Level) {
      const int64_t length = pick(glitchiness) == 0 ? P / 2 + pick(P) : P;  // a bit of the wrong length
      if (pick(glitchiness) == 0) {  // a glitch inside the bit
        const int64_t at = pick(length);
        const int64_t width = 1 + pick(P / 4);
        hold(Level, at);
        hold(1 - Level, width);
        hold(Level, length - at - width);
      } else {
        hold(Level, length);
      }
      if (pick(glitchiness) == 0 && !ends.empty()) ends.push_back(ends.back());  // an empty run
    };
    hold(1, pick(3 * P));
    for (int c = 0; c < 300; ++c) {
      const uint32_t value = rng();
      bit(0);
      for (int i = 0; i < f.DataBits; ++i) bit((value >> i) & 1);
      if (f.Parity != 0) bit(static_cast<int>(pick(2)));
      for (int i = 0; i < f.StopBits; ++i) bit(pick(10) == 0 ? 0 : 1);
      hold(1, pick(4) * P / 2);
    }
    // The line may end inside the last frame.
    const int64_t last = now - 1 - pick(5 * P);
    while (!ends.empty() && ends.back() >= last) ends.pop_back();
    ends.push_back(last);

    std::vector<int64_t> runs[2];
    std::vector<uint32_t> values[2];
    std::vector<std::pair<int64_t, int64_t>> ranges[2];
    for (int whole = 0; whole < 2; ++whole) {
      TASerBus d(ends, {1e9f, f}, whole != 0);
      runs[whole] = d.Bus->Data->RunEnds.ToVector();
      values[whole].assign(d.Bus->Data->BusValues.begin(), d.Bus->Data->BusValues.end());
      int64_t start = 0, end = 0;
      for (int32_t i = 0; d.Bus->Decoder->GetItemRange(i, start, end); ++i) ranges[whole].emplace_back(start, end);
    }
    EXPECT_GT(values[1].size(), 100u);
    EXPECT_EQ(runs[1], runs[0]);
    EXPECT_EQ(values[1], values[0]);
    EXPECT_EQ(ranges[1], ranges[0]);
  }
}

// A damaged store may hold run ends out of order, negative or at the largest
// time; decoding it reads nothing outside the line and ends.
TEST(ASerProt, RunEndsOutOfOrderAreReadSafely) {
  std::mt19937_64 rng(3);
  for (int round = 0; round < 40; ++round) {
    std::vector<int64_t> ends;
    int64_t t = 0;
    for (int i = 0; i < 400; ++i) {
      t += static_cast<int64_t>(rng() % 3000);
      ends.push_back(t);
    }
    for (int i = 0; i < 1 + round % 5; ++i) {
      const int64_t odd[] = {0, -1, -5000, INT64_MIN, INT64_MAX, static_cast<int64_t>(rng() % 600000)};
      ends[rng() % ends.size()] = odd[rng() % 6];
    }
    TASerBus d(ends, {1e9f, {8, static_cast<int>(round % 3), true, 1}}, true);
    EXPECT_EQ(d.Bus->Data->RunEnds.size(), d.Bus->Data->BusValues.size());
  }
}

}  // namespace
