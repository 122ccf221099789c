#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "SPIWave.h"
#include "protocols/SPIProt.h"

namespace {

using TTexts = std::vector<std::string>;
constexpr int64_t Q = TSPIWave::DefaultQ;

// Which lines the bus gets: CLK, DI, DO, CS by line number, -1 for none.
struct TSPIBus {
  TWaveFormList List;
  std::vector<TWaveForm*> Lines;
  TWaveForm* Bus = nullptr;

  TSPIBus(const TSPIWave& Wave, std::vector<int> Use = {0, 1, 2, 3}) {
    Lines = Wave.AddTo(List, {"CLK", "DI", "DO", "CS"});
    std::vector<TWaveForm*> sources;
    for (int i : Use) sources.push_back(i < 0 ? nullptr : Lines[i]);
    Bus = AddDecodedBus(List, "spix_spi", sources);
  }
};

TEST(SPIProt, ItemSequences) {
  struct {
    const char* Name;
    std::function<void(TSPIWave&)> Build;
    std::vector<int> Use;
    TTexts Items;
  } cases[] = {
      {"two bytes on one data line",
       [](TSPIWave& w) {
         w.Idle();
         w.Select();
         w.Byte(0x9F);
         w.Byte(0x12);
         w.Deselect();
         w.Idle();
       },
       {0, 1, -1, 3},
       {"", "S", "", "9Fh", "", "12h", "P"}},
      {"the same transfer on DO alone",
       [](TSPIWave& w) {
         w.Idle();
         w.Select();
         w.Byte(0, 0x9F);
         w.Byte(0, 0x12);
         w.Deselect();
       },
       {0, -1, 2, 3},
       {"", "S", "", "9Fh", "", "12h", "P"}},
      {"two distinct data lines",
       [](TSPIWave& w) {
         w.Idle();
         w.Select();
         w.Byte(0x03, 0xC4);
         w.Byte(0x9F, 0x00);
         w.Deselect();
       },
       {0, 1, 2, 3},
       {"", "S", "", "RW 03h/C4h", "", "RW 9Fh/00h", "P"}},
      {"DI and DO on the same trace",
       [](TSPIWave& w) {
         w.Idle();
         w.Select();
         w.Byte(0x03, 0xC4);
         w.Deselect();
       },
       {0, 1, 1, 3},
       {"", "S", "", "03h", "P"}},
      {"CS released after five clocks, then a new transfer",
       [](TSPIWave& w) {
         w.Idle();
         w.Select();
         w.Bits(0b10110, 0, 5);
         w.Deselect();
         w.Idle();
         w.Select();
         w.Byte(0x5A);
         w.Deselect();
       },
       {0, 1, -1, 3},
       {"", "S", "Err 16h", "", "S", "", "5Ah", "P"}},
      {"cut-off byte on two data lines",
       [](TSPIWave& w) {
         w.Idle();
         w.Select();
         w.Bits(0b101, 0b011, 3);
         w.Deselect();
       },
       {0, 1, 2, 3},
       {"", "S", "Err 05h/03h"}},
      {"a DI change while CLK is high adds no bit",
       [](TSPIWave& w) {
         w.Idle();
         w.Select();
         w.Bit(1, 0);
         w.DI = 0;  // still high clock
         w.Put(Q);
         w.Bits(0b0110011, 0, 7);
         w.Deselect();
       },
       {0, 1, -1, 3},
       {"", "S", "", "B3h", "P"}},
      {"data ending inside a byte",
       [](TSPIWave& w) {
         w.Idle();
         w.Select();
         w.Byte(0x11);
         w.Bits(0b11, 0, 2);
       },
       {0, 1, -1, 3},
       {"", "S", "", "11h"}},
      {"fewer than four entries",
       [](TSPIWave& w) {
         w.Idle();
         w.Select();
         w.Byte(0x11);
         w.Deselect();
       },
       {0, 1, 3},
       {}},
      {"no data line",
       [](TSPIWave& w) {
         w.Idle();
         w.Select();
         w.Byte(0x11);
         w.Deselect();
       },
       {0, -1, -1, 3},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSPIWave w;
    c.Build(w);
    TSPIBus d(w, c.Use);
    EXPECT_EQ(d.Bus->Decoder ? ItemTexts(d.Bus) : TTexts{}, c.Items);
  }
}

TEST(SPIProt, ItemEndTimes) {
  TSPIWave w;
  w.CS = 0;  // selected from the very start
  w.Put(20);
  const int64_t firstEdge = w.Now + Q;
  w.Byte(0x9F);
  const int64_t release = w.Now;
  w.Deselect();
  w.Idle();
  const int64_t second = w.Now;
  w.Select();
  w.Bits(0b11, 0, 2);
  const int64_t cut = w.Now;
  w.Deselect();
  TSPIBus d(w, {0, 1, -1, 3});
  ASSERT_EQ(ItemTexts(d.Bus), (TTexts{"", "S", "", "9Fh", "P", "", "S", "Err 03h"}));
  const std::vector<int64_t> ends = {
      0,                          // idle: CS was low from time 0
      firstEdge - 1,              // start: the first stretch after CS fell
      firstEdge - 1,              // idle before the first rising edge: empty, kept
      firstEdge + 7 * 2 * Q + Q - 1,  // byte: the high phase of the eighth clock
      release - 1,                // stop: last instant with CS low
      second - 1,                 // idle up to CS falling again
      second + 2 * Q - 1,         // start
      cut,                        // cut-off byte: the instant CS went high
  };
  EXPECT_EQ(d.Bus->Data->RunEnds, ends);
  EXPECT_EQ(d.Bus->Data->BusValues[3], 0x0200009Fu);

  // Records span from just after the previous one; the range shows on all four lines.
  int64_t s = 0, e = 0;
  ASSERT_TRUE(d.Bus->Decoder->GetItemRange(3, s, e));
  EXPECT_EQ(s, firstEdge);
  EXPECT_EQ(e, ends[3]);
  ASSERT_TRUE(d.Bus->Decoder->GetItemRange(2, s, e));
  EXPECT_EQ(s, e);
  for (TWaveForm* line : {d.Lines[0], d.Lines[1], d.Lines[3]}) EXPECT_TRUE(line->Selected);
  EXPECT_FALSE(d.Lines[2]->Selected);  // DO is not one of this bus's lines
}

TEST(SPIProt, ItemTextInEachRadix) {
  TSPIProt p(TProtInfo{"spix_spi", "SPI 0,0", "SPI Protocol", {}, {pgAll, pgSPI}, 8, 7});
  struct {
    uint32_t Code;
    int Radix;
    const char* Text;
  } cases[] = {
      {0x0A00C403, 0, "RW 03h/C4h"}, {0x0200009F, 0, "9Fh"},   {0x0200009F, 1, "159"},
      {0x0200009F, 2, "10011111b"},  {0x8B000000, 0, "S"},     {0x8C000000, 0, "P"},
      {0x0D000016, 0, "Err 16h"},    {0x0E00C416, 1, "Err 22/196"}, {0x0E00C416, 2, "Err 00010110b/11000100b"},
      {0xFFFFFFFF, 0, ""},           {0x02000005, 0, "05h"},
  };
  for (const auto& c : cases) EXPECT_EQ(p.ItemText(c.Code, c.Radix), c.Text) << std::hex << c.Code;
}

TEST(SPIProt, MissingLinesLeaveTheBusAsItWas) {
  TSPIWave w;
  w.Idle();
  w.Select();
  w.Byte(0x11);
  w.Deselect();
  TSPIBus d(w, {0, 1, -1, 3});
  const auto runs = d.Bus->Data->RunEnds;
  ASSERT_EQ(runs.size(), 5u);
  for (auto sources : {std::vector<TWaveForm*>{nullptr, d.Lines[1], nullptr, d.Lines[3]},
                       std::vector<TWaveForm*>{d.Lines[0], d.Lines[1], nullptr, nullptr},
                       std::vector<TWaveForm*>{d.Lines[0], d.Lines[1], d.Lines[2]}}) {
    d.Bus->Data->Sources = sources;
    d.Bus->Data->SourcesChanged = true;
    d.Bus->DecodeIfChanged();
    EXPECT_EQ(d.Bus->Data->RunEnds, runs);
    EXPECT_TRUE(d.Bus->Data->SourcesChanged);
  }
}

}  // namespace

// Clean bits are read straight from the clock's runs. On random lines where
// CS rises and falls anywhere (inside bytes too), data change while the clock
// is high, runs are empty and the lines end at different times, that must give
// exactly what the step-by-step reading gives.
TEST(SPIProt, WholeBitsMatchTheSteps) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    const uint32_t rare = seed % 2 ? 60 : 8;  // mostly clean traffic, or a busy mess
    std::vector<int64_t> ends[4];             // CLK, DI, DO, CS; all start low at 0
    int level[4] = {0, 0, 0, 0};
    int64_t now = 0;
    auto set = [&](int Line, int Level) {
      if (Level == level[Line]) return;
      ends[Line].push_back(now - 1);
      level[Line] = Level;
    };
    for (int step = 0; step < 4000; ++step) {
      now += 1 + static_cast<int64_t>(rng() % 50);
      const uint32_t r = rng() % rare;
      if (r == 0) {
        set(3, 1 - level[3]);  // CS changes whatever the clock does
      } else if (r == 1) {
        set(1 + static_cast<int>(rng() % 2), static_cast<int>(rng() % 2));  // data change at any time
      } else if (r == 2) {
        for (auto& line : ends)
          if (!line.empty() && rng() % 2) line.push_back(line.back());  // an empty run
      } else if (level[0] == 0) {
        set(1, static_cast<int>(rng() % 2));  // data set up while the clock is low
        set(2, static_cast<int>(rng() % 2));
        now += 1 + static_cast<int64_t>(rng() % 20);
        set(0, 1);
      } else {
        set(0, 0);
      }
    }
    // One line, a different one for each seed, ends before the others.
    for (unsigned line = 0; line < 4; ++line) ends[line].push_back(now + 100 - 40 * (seed % 4 == line));

    std::vector<int64_t> runs[2];
    std::vector<uint32_t> values[2];
    for (int whole = 0; whole < 2; ++whole) {
      TWaveFormList list;
      std::vector<TWaveForm*> lines;
      for (const auto& line : ends) {
        lines.push_back(list.AddSignal());
        lines.back()->Data->RunEnds = line;
      }
      TWaveForm* bus = list.AddBusTrace();
      bus->Decoder = ProtocolRegistry().FindByName("spix_spi")->CreateForBus(bus);
      dynamic_cast<TSPIProt&>(*bus->Decoder).WholeBits = whole != 0;
      bus->Data->Sources = lines;
      bus->Decoder->Decode();
      runs[whole] = bus->Data->RunEnds.ToVector();
      values[whole].assign(bus->Data->BusValues.begin(), bus->Data->BusValues.end());
    }
    EXPECT_GT(values[1].size(), 50u);
    EXPECT_EQ(runs[1], runs[0]);
    EXPECT_EQ(values[1], values[0]);
  }
}

// Long lines are decoded in two halves side by side, joined where both halves
// saw CS released between bytes. On transfers (some cut off inside a byte)
// mixed with stretches of noise on all four lines, with one data line or two,
// and on a single transfer that never releases CS, the joined runs must be
// exactly those of one decode from the start.
TEST(SPIProt, HalvesJoinToTheWholeDecode) {
  int joined = 0;
  for (unsigned seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    TSPIWave w(2 + static_cast<int64_t>(rng() % 6));
    const bool held = seed % 10 == 0;  // one long transfer: CS is never released
    if (held) w.Select();
    for (int part = 0; part < 60; ++part) {
      if (held) {
        w.Byte(static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()));
      } else if (rng() % 3 == 0) {  // noise: every line changes at random
        for (int i = 0, n = static_cast<int>(rng() % 30); i < n; ++i) {
          w.CLK = static_cast<int>(rng() % 2);
          w.DI = static_cast<int>(rng() % 2);
          w.DO = static_cast<int>(rng() % 2);
          w.CS = rng() % 4 == 0;
          w.Put(1 + static_cast<int64_t>(rng() % 9));
        }
      } else {
        w.Idle(5 + static_cast<int64_t>(rng() % 50));
        w.Select();
        for (int b = 0, n = 1 + static_cast<int>(rng() % 6); b < n; ++b)
          w.Byte(static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()));
        if (rng() % 6 == 0) w.Bits(rng(), rng(), 3);  // cut off by the release
        w.Deselect();
      }
    }
    w.Idle();

    const int drop = seed % 2 ? 2 : -1;  // one data line, or two
    const std::vector<std::string> names = {"CLK", "DI", "DO", "CS"};
    const THalvesDecode whole = DecodeInHalvesOrNot(w, names, "spix_spi", false, drop);
    const THalvesDecode halves = DecodeInHalvesOrNot(w, names, "spix_spi", true, drop);
    joined += halves.Joined;
    if (held) {
      EXPECT_FALSE(halves.Joined);
    }
    EXPECT_GT(whole.Values.size(), 100u);
    EXPECT_EQ(halves.Runs, whole.Runs);
    EXPECT_EQ(halves.Values, whole.Values);
  }
  EXPECT_GT(joined, 20);  // most of them were really joined
}
