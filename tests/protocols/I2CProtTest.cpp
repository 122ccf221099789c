#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "I2CWave.h"
#include "protocols/I2CProt.h"

namespace {

using TTexts = std::vector<std::string>;
constexpr int64_t Q = TI2CWave::DefaultQ;

struct TDecoded {
  TWaveFormList List;
  TWaveForm* SCL = nullptr;
  TWaveForm* SDA = nullptr;
  TWaveForm* Bus = nullptr;

  explicit TDecoded(const TI2CWave& Wave) {
    auto lines = Wave.AddTo(List, {"SCL", "SDA"});
    SCL = lines[0];
    SDA = lines[1];
    Bus = AddDecodedBus(List, "i2cx_i2c", {SCL, SDA});
  }
};

struct TSequenceCase {
  const char* Name;
  std::function<void(TI2CWave&)> Build;
  TTexts Items;
};

TEST(I2CProt, ItemSequences) {
  const TSequenceCase cases[] = {
      {"write transaction",
       [](TI2CWave& w) {
         w.Idle();
         w.Start();
         w.Byte(0xA0);
         w.Byte(0x12);
         w.Stop();
         w.Idle();
       },
       {"", "S", "C: A0h", "A", "W: 12h", "A", "P"}},
      {"odd control byte reads, also after a not-acknowledge",
       [](TI2CWave& w) {
         w.Idle();
         w.Start();
         w.Byte(0xA1);
         w.Byte(0x3F);
         w.Byte(0x40, false);
         w.Byte(0x41);
         w.Stop();
       },
       {"", "S", "C: A1h", "A", "R: 3Fh", "A", "R: 40h", "N", "R: 41h", "A", "P"}},
      {"repeated start after an acknowledge",
       [](TI2CWave& w) {
         w.Idle();
         w.Start();
         w.Byte(0xA0);
         w.Byte(0x12);
         w.RepeatedStart();
         w.Byte(0xA1);
         w.Byte(0x55, false);
         w.Stop();
       },
       {"", "S", "C: A0h", "A", "W: 12h", "A", "", "S", "C: A1h", "A", "R: 55h", "N", "P"}},
      {"stop after three bits of a byte",
       [](TI2CWave& w) {
         w.Idle();
         w.Start();
         w.Byte(0xA0);
         w.Bits(0b101, 3);
         w.Stop();
         w.Idle();
       },
       {"", "S", "C: A0h", "A", "Err: 05h"}},
      {"repeated start inside a byte",
       [](TI2CWave& w) {
         w.Idle();
         w.Start();
         w.Byte(0xA0);
         w.Bits(0b10, 2);
         w.RepeatedStart();
         w.Byte(0xA1);
         w.Stop();
       },
       {"", "S", "C: A0h", "A", "Err: 02h", "S", "C: A1h", "A", "P"}},
      {"stop right after a start",
       [](TI2CWave& w) {
         w.Idle();
         w.Lv(1, 0, Q);
         w.Idle();
       },
       {"", "Err: 00h"}},
      {"stop right after a repeated start",
       [](TI2CWave& w) {
         w.Idle();
         w.Start();
         w.Byte(0xA0);
         w.Lv(0, 1, Q);
         w.Lv(1, 1, Q);
         w.Lv(1, 0, Q);
         w.Idle();
       },
       {"", "S", "C: A0h", "A", "", "S", "P"}},
      {"acknowledge taken from the first stretch of the ninth clock",
       [](TI2CWave& w) {
         w.Idle();
         w.Start();
         w.Bits(0xA0, 8);
         w.Lv(0, 0, Q);
         w.Lv(1, 0, Q);
         w.Lv(1, 1, Q);  // SDA rises while the ninth clock is still high
         w.Lv(0, 1, Q);
         w.Stop();
       },
       {"", "S", "C: A0h", "A", "P"}},
      {"a clock without start is skipped until both lines are high",
       [](TI2CWave& w) {
         w.Idle();
         w.Lv(0, 1, Q);
         w.Lv(0, 0, Q);
         w.Lv(1, 0, Q);
         w.Idle();
         w.Start();
         w.Byte(0x10);
         w.Stop();
       },
       {"", "S", "C: 10h", "A", "P"}},
      {"capture ends inside the acknowledge clock",
       [](TI2CWave& w) {
         w.Idle();
         w.Start();
         w.Bits(0xA0, 8);
         w.Lv(0, 0, Q);
         w.Lv(1, 0, Q);
       },
       {"", "S", "C: A0h"}},
      {"capture ends inside a byte",
       [](TI2CWave& w) {
         w.Idle();
         w.Start();
         w.Byte(0xA0);
         w.Bits(0x5, 4);
       },
       {"", "S", "C: A0h", "A"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TI2CWave w;
    c.Build(w);
    TDecoded d(w);
    EXPECT_EQ(ItemTexts(d.Bus), c.Items);
    EXPECT_FALSE(d.Bus->Data->SourcesChanged);
    EXPECT_EQ(d.Bus->Data->ScanIndex, d.Bus->Data->RunCount());
  }
}

TEST(I2CProt, ItemEndTimes) {
  TI2CWave w;
  w.Lv(0, 0, 50);  // both lines low at the start: nothing until both are high
  w.Idle();
  const int64_t start = w.Now;
  w.Start();
  const int64_t control = w.Now;
  w.Byte(0xA0);
  const int64_t stop = w.Now;
  w.Stop();
  w.Idle();
  TDecoded d(w);
  ASSERT_EQ(ItemTexts(d.Bus), (TTexts{"", "S", "C: A0h", "A", "P"}));
  const int64_t ack = control + 8 * 4 * Q;  // the ninth bit
  const std::vector<int64_t> ends = {
      start - 1,          // idle up to just before the start condition
      start + Q - 1,      // start: SDA low while SCL is high
      ack + Q - 1,        // byte: up to the rise of the ninth clock
      ack + 3 * Q - 1,    // acknowledge: the high ninth clock
      stop + 2 * Q - 1,   // stop: the stretch before SDA rose
  };
  EXPECT_EQ(d.Bus->Data->RunEnds, ends);

  // The first-pass records carry the transaction start, and the range is
  // selected on both lines.
  int64_t s = 0, e = 0;
  ASSERT_TRUE(d.Bus->Decoder->GetItemRange(2, s, e));
  EXPECT_EQ(s, start + Q - 1);
  EXPECT_EQ(e, ack + Q - 1);
  EXPECT_TRUE(d.SCL->Selected);
  EXPECT_TRUE(d.SDA->Selected);
  EXPECT_EQ(d.SDA->SelStart, s);
  EXPECT_EQ(d.SDA->SelEnd, e);
  EXPECT_FALSE(d.Bus->Decoder->GetItemRange(5, s, e));
  EXPECT_FALSE(d.Bus->Decoder->GetItemRange(-1, s, e));
}

TEST(I2CProt, ItemTextInEachRadix) {
  TI2CProt p(TProtInfo{"i2cx_i2c", "I2C", "I2C Protocol", {}, {pgAll, pgI2C}, 8, 7});
  struct {
    uint32_t Code;
    int Radix;
    const char* Text;
  } cases[] = {
      {0x070000A0, 0, "C: A0h"},  {0x0200003F, 1, "R: 63"},     {0x85000000, 0, "A"},
      {0x01000005, 0, "W: 05h"},  {0x01000005, 2, "W: 00000101b"}, {0x0A000005, 0, "Err: 05h"},
      {0x86000012, 2, "N"},       {0xFFFFFFFF, 0, ""},          {0x0F000012, 0, "12h"},
      {0x0100ABCD, 0, "W: ABCDh"}, {0x01000000, 1, "W: 0"},
  };
  for (const auto& c : cases) EXPECT_EQ(p.ItemText(c.Code, c.Radix), c.Text) << std::hex << c.Code;
}

TEST(I2CProt, MissingLinesLeaveTheBusAsItWas) {
  TI2CWave w;
  w.Idle();
  w.Start();
  w.Byte(0xA0);
  w.Stop();
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant);
    TDecoded d(w);
    const auto runs = d.Bus->Data->RunEnds;
    ASSERT_FALSE(runs.empty());
    if (variant == 0) d.Bus->Data->Sources = {d.SCL, nullptr};
    if (variant == 1) d.Bus->Data->Sources = {nullptr, d.SDA};
    if (variant == 2) d.Bus->Data->Sources = {d.SCL};
    d.Bus->Data->SourcesChanged = true;
    d.Bus->DecodeIfChanged();
    EXPECT_EQ(d.Bus->Data->RunEnds, runs);
    EXPECT_TRUE(d.Bus->Data->SourcesChanged);
  }
}

TEST(I2CProt, EmptyClockLineDecodesNothing) {
  TI2CWave w;
  w.Idle();
  w.Start();
  w.Byte(0xA0);
  TDecoded d(w);
  ASSERT_GT(d.Bus->Data->RunCount(), 0);
  d.SCL->Data->RunEnds.clear();
  d.Bus->Data->SourcesChanged = true;
  d.Bus->DecodeIfChanged();
  EXPECT_EQ(d.Bus->Data->RunCount(), 0);
  EXPECT_FALSE(d.Bus->Data->SourcesChanged);
}

// Clean bits and acknowledges are read straight from the run ends. On random
// lines where the data changes while the clock is high (starts, stops,
// repeated starts in the middle of a byte), with glitches on both lines and
// empty runs, that must give exactly what the stretch loop gives for every
// bit.
TEST(I2CProt, WholeBitsMatchTheStretchLoop) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    const uint32_t rare = seed % 2 ? 40 : 8;  // mostly clean traffic, or a busy mess
    std::vector<int64_t> ends[2];             // SCL, SDA; both start low at 0
    int level[2] = {0, 0};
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
        set(1, 1 - level[1]);  // data changes whatever the clock does
      } else if (r == 1) {
        for (int line = 0; line < 2; ++line)
          if (!ends[line].empty() && rng() % 2) ends[line].push_back(ends[line].back());  // an empty run
      } else if (level[0] == 0 && rng() % 2) {
        set(1, static_cast<int>(rng() % 2));  // data set up while the clock is low
        now += 1 + static_cast<int64_t>(rng() % 20);
        set(0, 1);
      } else {
        set(0, 1 - level[0]);
      }
    }
    for (auto& line : ends) line.push_back(now + 100);

    std::vector<int64_t> runs[2];
    std::vector<uint32_t> values[2];
    for (int whole = 0; whole < 2; ++whole) {
      TWaveFormList list;
      TWaveForm* scl = list.AddSignal();
      TWaveForm* sda = list.AddSignal();
      scl->Data->RunEnds = ends[0];
      sda->Data->RunEnds = ends[1];
      TWaveForm* bus = list.AddBusTrace();
      bus->Decoder = ProtocolRegistry().FindByName("i2cx_i2c")->CreateForBus(bus);
      dynamic_cast<TI2CProt&>(*bus->Decoder).WholeBits = whole != 0;
      bus->Data->Sources = {scl, sda};
      bus->Decoder->Decode();
      runs[whole] = bus->Data->RunEnds.ToVector();
      values[whole].assign(bus->Data->BusValues.begin(), bus->Data->BusValues.end());
    }
    EXPECT_GT(values[1].size(), 50u);
    EXPECT_EQ(runs[1], runs[0]);
    EXPECT_EQ(values[1], values[0]);
  }
}

// The serial decoders reserve the bus's arrays from a source's run count; a
// line that runs without traffic must not leave that room held by a bus of a
// few runs.
TEST(I2CProt, ReservedRoomFollowsWhatCame) {
  std::vector<int64_t> toggling;
  for (int64_t i = 0; i < 80000; ++i) toggling.push_back(10 * i + 9);
  const int64_t end = toggling.back();
  struct TCase {
    const char* Decoder;
    std::vector<std::vector<int64_t>> Lines;
  } cases[] = {
      // SCL toggles, SDA goes high once and stays: no start ever.
      {"i2cx_i2c", {toggling, {5, end}}},
      // CLK toggles while CS stays high: no transfer.
      {"spix_spi", {toggling, {5, end}, {5, end}, {0, end}}},
      // Glitches far shorter than a bit: one character at most.
      {"aser_1", {toggling}},
  };
  for (const TCase& c : cases) {
    TWaveFormList list;
    std::vector<TWaveForm*> lines;
    for (const auto& ends : c.Lines) {
      lines.push_back(list.AddSignal());
      lines.back()->Data->RunEnds = ends;
    }
    TWaveForm* bus = AddDecodedBus(list, c.Decoder, lines);
    const TWaveFormData& data = *bus->Data;
    EXPECT_LT(data.RunCount(), 10) << c.Decoder;
    EXPECT_LE(data.RunEnds.capacity(), 16u) << c.Decoder;
    EXPECT_LE(data.BusValues.capacity(), 16u) << c.Decoder;
  }
}

}  // namespace

// Long lines are decoded in two halves side by side, joined at a stop both
// halves found. On traffic mixed with stretches of noise (so that the second
// half often starts in a byte, or in noise, and finds stops the first half
// does not), and on traffic whose second half has no stop at all, the joined
// runs must be exactly those of one decode from the start.
TEST(I2CProt, HalvesJoinToTheWholeDecode) {
  int joined = 0;
  for (unsigned seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    TI2CWave w(3 + static_cast<int64_t>(rng() % 5));
    const bool stopless = seed % 10 == 0;  // no noise, no stop after the first few transactions
    for (int part = 0; part < 60; ++part) {
      if (!stopless && rng() % 3 == 0) {  // noise: both lines change at random
        for (int i = 0, n = static_cast<int>(rng() % 30); i < n; ++i) {
          const int scl = static_cast<int>(rng() % 2), sda = static_cast<int>(rng() % 2);
          w.Lv(scl, sda, 1 + static_cast<int64_t>(rng() % 9));
        }
      } else {
        w.Idle(5 + static_cast<int64_t>(rng() % 50));
        w.Start();
        for (int b = 0, n = 1 + static_cast<int>(rng() % 6); b < n; ++b) {
          w.Byte(static_cast<uint8_t>(rng()), rng() % 5 != 0);
          if (rng() % 9 == 0) w.RepeatedStart();
        }
        if (!(stopless && part > 5)) w.Stop();
      }
    }
    w.Idle();

    const THalvesDecode whole = DecodeInHalvesOrNot(w, {"SCL", "SDA"}, "i2cx_i2c", false);
    const THalvesDecode halves = DecodeInHalvesOrNot(w, {"SCL", "SDA"}, "i2cx_i2c", true);
    joined += halves.Joined;
    if (stopless) {
      EXPECT_FALSE(halves.Joined);
    }
    EXPECT_GT(whole.Values.size(), 100u);
    EXPECT_EQ(halves.Runs, whole.Runs);
    EXPECT_EQ(halves.Values, whole.Values);
  }
  EXPECT_GT(joined, 20);  // most of them were really joined
}
