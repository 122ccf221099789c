// Large buses decoding behind the view: what lands is what decoding in place
// gives, a change made meanwhile is never overwritten by an old decode, and
// the view gets the stretch it shows at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include "I2CWave.h"
#include "model/BackgroundDecoding.h"
#include "model/BusDecoding.h"
#include "model/WaveFormList.h"
#include "protocols/ProtocolList.h"
#include "protocols/WaveFormBus.h"

namespace {

struct TDecoded {
  std::vector<int64_t> Ends;
  TBusValues Values;
  bool operator==(const TDecoded&) const = default;
};

TDecoded Of(const TWaveForm* Bus) { return {Bus->Data->RunEnds.ToVector(), Bus->Data->BusValues}; }

// A document with I2C traffic of random bytes on lines 0 and 1 and random
// lines 2 to 6, and buses of five decoders over them, one reading another.
struct TBusyList {
  TWaveFormList List;
  std::vector<TWaveForm*> Lines;
  std::vector<TWaveForm*> Buses;

  explicit TBusyList(int Bytes = 3000) {
    std::mt19937 rng(11);
    TI2CWave w;
    w.Idle();
    for (int i = 0; i < Bytes; ++i) {
      if (i % 8 == 0) w.Start();
      w.Byte(static_cast<uint8_t>(rng()));
      if (i % 8 == 7) w.Stop(), w.Idle(50 + rng() % 200);
    }
    w.Stop();
    w.Idle();
    Lines = w.AddTo(List, {"SCL", "SDA"});
    for (int c = 0; c < 5; ++c) {
      TWaveForm* s = List.AddSignal();
      int64_t t = 0;
      std::vector<int64_t> ends;
      // Line 6 changes at most every few serial bits.
      while (t < w.Now) ends.push_back(t += c < 4 ? 1 + rng() % 40 : 100 + rng() % 2000);
      s->Data->RunEnds = ends;
      Lines.push_back(s);
    }
    auto add = [this](const std::string& Protocol, std::vector<TWaveForm*> Sources, TParamValues Values = {}) {
      TWaveForm* bus = List.AddBusTrace();
      SetBusProtocol(*bus, {Protocol, std::move(Values), std::move(Sources)});
      Buses.push_back(bus);
      return bus;
    };
    add("i2cx_i2c", {Lines[0], Lines[1]});
    add("spix_spi", {Lines[2], Lines[3], Lines[4], Lines[5]});
    add("aser_1", {Lines[6]}, {{"baudrate", "2000000000"}});
    TWaveForm* parallel = add("para_1", {Lines[2], Lines[3], Lines[4]});
    add("para_1", {parallel, Lines[5]});
  }

  std::vector<TDecoded> DecodeInPlace() {
    for (TWaveForm* b : Buses) b->Data->SourcesChanged = true;
    DecodeChangedBuses(List);
    std::vector<TDecoded> out;
    for (TWaveForm* b : Buses) out.push_back(Of(b));
    return out;
  }

  TBackgroundDecoding& Background(size_t From = 0) {
    List.Background = std::make_unique<TBackgroundDecoding>(List);
    List.Background->From = From;
    return *List.Background;
  }
};

TEST(BackgroundDecoding, LandsWhatDecodingInPlaceGives) {
  TBusyList doc;
  const std::vector<TDecoded> expected = doc.DecodeInPlace();
  for (const TDecoded& d : expected) ASSERT_GT(d.Ends.size(), 100u);

  TBackgroundDecoding& background = doc.Background();
  for (TWaveForm* b : doc.Buses) b->Data->SourcesChanged = true;
  for (TWaveForm* b : doc.Buses) EXPECT_TRUE(background.Takes(*b));
  background.Start();
  for (TWaveForm* b : doc.Buses) EXPECT_TRUE(background.Decodes(*b));
  // A user of a whole bus waits for the decoding.
  doc.Buses[1]->DecodeIfChanged();
  EXPECT_FALSE(background.Busy());
  const std::vector<uint32_t> landed = background.Poll();
  EXPECT_EQ(landed.size(), doc.Buses.size());
  for (size_t i = 0; i < doc.Buses.size(); ++i) {
    EXPECT_FALSE(doc.Buses[i]->Data->SourcesChanged) << i;
    EXPECT_EQ(Of(doc.Buses[i]), expected[i]) << i;
  }
  EXPECT_EQ(background.Progress(), 1);
}

TEST(BackgroundDecoding, SmallBusesDecodeAtOnce) {
  TBusyList doc(20);
  const std::vector<TDecoded> expected = doc.DecodeInPlace();
  TBackgroundDecoding& background = doc.Background(size_t{1} << 20);
  for (TWaveForm* b : doc.Buses) b->Data->SourcesChanged = true;
  background.Start();
  EXPECT_FALSE(background.Busy());
  EXPECT_TRUE(doc.Buses[0]->DecodeForView(0, 1000));
  EXPECT_EQ(Of(doc.Buses[0]), expected[0]);

  // Buses that read each other in a ring are judged without end.
  TWaveForm* outer = doc.Buses[4];
  TWaveForm* inner = doc.Buses[3];
  inner->Data->Sources.push_back(outer);
  inner->Data->SourcesChanged = outer->Data->SourcesChanged = true;
  EXPECT_FALSE(background.Takes(*outer));
  background.Start();
  EXPECT_FALSE(background.Busy());
}

// Whatever changes while the decoding runs (a line edited, a bus set up
// anew or deleted, a line deleted), no old result lands on it, and the next
// poll decodes what is there now.
TEST(BackgroundDecoding, ChangesMadeMeanwhileAreNotOverwritten) {
  enum TChange { EditLine, NewSettings, DeleteBus, DeleteLine };
  for (TChange change : {EditLine, NewSettings, DeleteBus, DeleteLine}) {
    SCOPED_TRACE(change);
    TBusyList doc;
    TBackgroundDecoding& background = doc.Background();
    for (TWaveForm* b : doc.Buses) b->Data->SourcesChanged = true;
    background.Start();
    TWaveForm* i2c = doc.Buses[0];
    const uint32_t i2cId = i2c->Id;
    switch (change) {
      case EditLine:  // SDA held low over its last half: fewer items
        doc.Lines[1]->Data->RunEnds.resize(doc.Lines[1]->Data->RunEnds.size() / 2 | 1);
        doc.Lines[1]->Data->RunEnds.push_back(doc.Lines[0]->Data->RunEnds.back());
        i2c->Data->SourcesChanged = true;
        break;
      case NewSettings:
        SetBusProtocol(*i2c, {"i2cx_i2c", {}, {doc.Lines[1], doc.Lines[0]}});
        break;
      case DeleteBus:
        doc.List.Delete(doc.List.IndexOf(i2c));
        break;
      case DeleteLine:
        doc.List.Delete(doc.List.IndexOf(doc.Lines[1]));
        break;
    }
    background.Finish();
    const std::vector<uint32_t> landed = background.Poll();  // and starts on what asks now
    EXPECT_EQ(std::count(landed.begin(), landed.end(), i2cId), 0);
    EXPECT_EQ(landed.size(), 4u);  // the other buses did land
    if (change == DeleteBus) continue;
    // What lands next is what the lines and settings give now.
    background.Finish();
    EXPECT_FALSE(i2c->Data->SourcesChanged);
    const TDecoded now = Of(i2c);
    i2c->Data->SourcesChanged = true;
    i2c->DecodeIfChanged();
    EXPECT_EQ(Of(i2c), now);
    if (change != DeleteLine) {
      EXPECT_GT(now.Ends.size(), 10u);
    }
  }
}

// Until a bus lands the view gets the stretch it shows, decoded from the
// lines cut around it: its items there are those of the whole decode.
TEST(BackgroundDecoding, ViewGetsTheStretchItShows) {
  TBusyList doc;
  const TDecoded whole = doc.DecodeInPlace()[0];
  TWaveForm* i2c = doc.Buses[0];
  TBackgroundDecoding& background = doc.Background();
  i2c->Data->SourcesChanged = true;
  i2c->Data->RunEnds.clear();
  i2c->Data->BusValues.clear();
  background.Start();
  ASSERT_TRUE(background.Decodes(*i2c));

  const int64_t end = doc.Lines[0]->Data->RunEnds.back();
  const int64_t from = end / 2, to = end / 2 + end / 50;
  ASSERT_TRUE(i2c->DecodeForView(from, to));
  EXPECT_TRUE(i2c->Data->SourcesChanged);  // a stretch is not the whole bus
  int compared = 0;
  for (size_t k = 1; k < whole.Ends.size(); ++k) {
    if (whole.Ends[k - 1] < from || whole.Ends[k] > to) continue;
    const int32_t run = i2c->Data->FindRun(0, whole.Ends[k]);
    ASSERT_LT(run, i2c->Data->RunCount());
    EXPECT_EQ(i2c->Data->RunEnds[run], whole.Ends[k]);
    EXPECT_EQ(i2c->Data->BusValues[run], whole.Values[k]);
    ++compared;
  }
  EXPECT_GT(compared, 20);
  // A stretch with too many runs waits for the whole decode.
  background.StretchRuns = 10;
  EXPECT_FALSE(i2c->DecodeForView(0, end));

  background.Finish();
  EXPECT_EQ(Of(i2c), whole);
  EXPECT_TRUE(i2c->DecodeForView(0, end));
}

// Going away while buses decode stops the workers first.
TEST(BackgroundDecoding, ListGoesAwayWhileDecoding) {
  for (int wait : {0, 1}) {
    auto doc = std::make_unique<TBusyList>();
    TBackgroundDecoding& background = doc->Background();
    for (TWaveForm* b : doc->Buses) b->Data->SourcesChanged = true;
    background.Start();
    if (wait) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    doc.reset();
  }
}

}  // namespace
