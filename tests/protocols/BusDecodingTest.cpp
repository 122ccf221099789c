#include <gtest/gtest.h>

#include <random>

#include "I2CWave.h"
#include "model/BusDecoding.h"
#include "model/WaveFormList.h"
#include "protocols/ProtocolList.h"

namespace {

TWaveForm* Bus(TWaveFormList& List, const char* Protocol, std::vector<TWaveForm*> Sources) {
  TWaveForm* bus = List.AddBusTrace();
  bus->Decoder = ProtocolRegistry().FindByName(Protocol)->CreateForBus(bus);
  bus->Data->Sources = std::move(Sources);
  bus->Data->SourcesChanged = true;
  return bus;
}

// Decoded side by side, every bus holds what decoding them one after the
// other gives, also a bus that reads a bus listed after it.
TEST(BusDecoding, SideBySideGivesWhatOneByOneGives) {
  TWaveFormList list;
  std::mt19937 rng(4);
  std::vector<TWaveForm*> signals;
  for (int c = 0; c < 8; ++c) {
    TWaveForm* s = list.AddSignal();
    int64_t t = 0;
    for (int i = 0; i < 20000; ++i) s->Data->RunEnds.push_back(t += 1 + rng() % 50);
    signals.push_back(s);
  }
  TWaveForm* i2c = Bus(list, "i2cx_i2c", {signals[0], signals[1]});
  TWaveForm* outer = Bus(list, "para_1", {});  // filled below: reads `inner`, listed before it
  TWaveForm* inner = Bus(list, "para_1", {signals[2], signals[3], signals[4]});
  TWaveForm* wide = Bus(list, "para_1", signals);
  outer->Data->Sources = {inner, signals[5]};

  TBusDecoding decoding(list);
  EXPECT_EQ(decoding.Total(), 4);
  decoding.Start();
  decoding.Wait();
  EXPECT_TRUE(decoding.Done());
  EXPECT_EQ(decoding.Finished(), 4);

  std::vector<std::pair<std::vector<int64_t>, TBusValues>> together;
  for (TWaveForm* b : {i2c, outer, inner, wide}) {
    EXPECT_FALSE(b->Data->SourcesChanged);
    EXPECT_GT(b->Data->RunCount(), 10);
    together.emplace_back(b->Data->RunEnds.ToVector(), b->Data->BusValues);
  }
  for (TWaveForm* b : {i2c, inner, outer, wide}) {
    b->Data->SourcesChanged = true;
    b->DecodeIfChanged();
  }
  int k = 0;
  for (TWaveForm* b : {i2c, outer, inner, wide}) {
    EXPECT_EQ(b->Data->RunEnds, together[k].first) << k;
    EXPECT_EQ(b->Data->BusValues, together[k].second) << k;
    ++k;
  }

  // Nothing asks for decoding: done at once, without a thread.
  TBusDecoding idle(list);
  EXPECT_EQ(idle.Total(), 0);
  EXPECT_TRUE(idle.Done());
}

TEST(BusDecoding, DecodeIfChangedDecodesOnlyWhenAsked) {
  TI2CWave w;
  w.Idle();
  w.Start();
  w.Byte(0xA0);
  w.Stop();
  TWaveFormList list;
  auto lines = w.AddTo(list, {"SCL", "SDA"});
  TWaveForm* bus = AddDecodedBus(list, "i2cx_i2c", lines);
  ASSERT_EQ(bus->Data->RunCount(), 5);
  EXPECT_EQ(bus->RunText(2), "C: A0h");
  bus->Radix = 1;
  EXPECT_EQ(bus->RunValueText(0), "");  // run 0 is idle
  EXPECT_EQ(bus->RunValueText(2), "C: 160");

  bus->Data->RunEnds.clear();
  bus->Data->BusValues.clear();
  bus->DecodeIfChanged();  // not flagged: nothing happens
  EXPECT_EQ(bus->Data->RunCount(), 0);
  list.Delete(list.IndexOf(lines[1]));  // deleting a source flags the bus
  EXPECT_TRUE(bus->Data->SourcesChanged);
  bus->DecodeIfChanged();  // one line is left: still nothing to decode
  EXPECT_EQ(bus->Data->RunCount(), 0);
  bus->Data->Sources = {lines[0], lines[0]};
  bus->DecodeIfChanged();
  EXPECT_FALSE(bus->Data->SourcesChanged);
}

}  // namespace
