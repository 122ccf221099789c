#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/Document.h"
#include "capture/CaptureJob.h"
#include "capture/SimulatedDevice.h"
#include "file/DecodedCsv.h"
#include "file/DocumentFile.h"
#include "model/WaveFormList.h"
#include "protocols/ASerProt.h"
#include "protocols/ProtocolList.h"

namespace {

constexpr int64_t kUs = 1000000;

// Channel 0 high from 10.5 us to 30 us, channel 2 low from 50 us to 80 us, every 100 us.
TSimPattern SmallPattern() {
  TSimPattern p;
  p.Period = 100 * kUs;
  p.Initial = 0x0004;
  p.Toggles[0] = {10 * kUs + kUs / 2, 30 * kUs};
  p.Toggles[2] = {50 * kUs, 80 * kUs};
  return p;
}

TCaptureResult Capture(std::shared_ptr<TCaptureDevice> Device, const TCaptureSettings& Settings) {
  TCaptureJob job(std::move(Device), Settings);
  job.Start();
  return job.Finish();
}

std::vector<std::vector<int64_t>> RunsInUs(const TCaptureResult& r, int64_t& EndTime) {
  TWaveFormList list;
  EXPECT_EQ(list.LoadCapture(r.Buffer.data(), r.Buffer.size(), r.RateMHz, r.Format), "");
  EndTime = list.EndTime / kUs;
  std::vector<std::vector<int64_t>> runs;
  for (int i = 0; i < list.Count(); ++i) {
    runs.emplace_back();
    for (int64_t t : list[i]->Data->RunEnds) runs.back().push_back(t / kUs);
  }
  return runs;
}

// At 1 MHz sample i is taken at i us and sees a toggle at 10.5 us from sample 11 on.
// A stamped buffer of 8 records ends at the change that would need an eighth
// record before the closing one: its last sample is kept; a mode B buffer of
// 250 records ends with a record that only closes the one before.
TEST(SimulatedDevice, SamplesThePatternItWasGiven) {
  struct TCase {
    int Mode;
    uint32_t Samples;
    int Trigger;
    uint16_t Mask;
    std::vector<int64_t> Ch0, Ch2;
    int64_t End;
    size_t Traces;
  } cases[] = {
      {cfModeA8, 8, trDisable, 0xFFFF, {11, 30, 111, 130, 150}, {0, 50, 80, 150}, 150, 8},
      {cfModeA16, 8, trDisable, 0xFFFF, {11, 30, 111, 130, 150}, {0, 50, 80, 150}, 150, 16},
      {cfModeB8, 250, trDisable, 0xFFFF, {11, 30, 111, 130, 211, 230, 249}, {0, 50, 80, 150, 180, 249}, 249, 8},
      {cfModeB16, 250, trDisable, 0x0001, {11, 30, 111, 130, 211, 230, 249}, {249}, 249, 16},
      // The capture starts at sample 11, the first after channel 0 rose, or at 30, the first after it fell.
      {cfModeA8, 8, trRiseEdge, 0xFFFF, {0, 19, 100, 119, 169}, {0, 39, 69, 139, 169}, 169, 8},
      {cfModeA8, 8, trFallEdge, 0xFFFF, {81, 100, 181}, {0, 20, 50, 120, 150, 181}, 181, 8},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.Mode) + " trigger " + std::to_string(c.Trigger));
    TCaptureSettings s;
    s.Mode = c.Mode;
    s.ClockHz = 1000000;
    s.Samples = c.Samples;
    s.Trigger = c.Trigger;
    s.ChannelMask = c.Mask;
    const TCaptureResult r = Capture(std::make_shared<TSimulatedDevice>(SmallPattern()), s);
    EXPECT_TRUE(r.Error.empty());
    EXPECT_FALSE(r.Stopped);
    int64_t end = 0;
    const auto runs = RunsInUs(r, end);
    ASSERT_EQ(runs.size(), c.Traces);
    EXPECT_EQ(runs[0], c.Ch0);
    EXPECT_EQ(runs[2], c.Ch2);
    EXPECT_EQ(runs[1], std::vector<int64_t>{end});
    EXPECT_EQ(end, c.End);
    EXPECT_DOUBLE_EQ(r.RateMHz, 1.0);
  }
}

// The demonstration pattern decodes to what it was written to carry.
TEST(SimulatedDevice, DemoPatternDecodes) {
  TCaptureSettings s;
  s.Mode = cfModeB16;
  s.ClockHz = 10000000;
  s.Samples = 60000;  // 6 ms: the I2C, SPI and the start of the serial text
  TCaptureResult r = Capture(std::make_shared<TSimulatedDevice>(), s);
  TDocument doc;
  ASSERT_EQ(doc.HandOverCapture(r.Buffer.data(), r.Buffer.size(), r.RateMHz, r.Format), "");
  ASSERT_EQ(doc.Traces.Count(), 16);
  auto addBus = [&](const char* Protocol, std::vector<int> Channels) {
    TWaveForm* bus = doc.Traces.AddBusTrace();
    TProtocol* proto = nullptr;
    EXPECT_TRUE(ProtocolRegistry().FindByName(Protocol, proto));
    bus->Decoder = proto->CreateForBus(bus);
    for (int c : Channels) bus->Data->Sources.push_back(doc.Traces[c]);
    bus->Data->SourcesChanged = true;
    return bus;
  };
  TWaveForm* i2c = addBus("i2cx_i2c", {0, 1});
  TWaveForm* serial = addBus("aser_1", {6});
  dynamic_cast<TASerProt&>(*serial->Decoder).BaudRate = 115200;
  std::string i2cText, serialText;
  AppendDecodedCsv(i2cText, 1, *i2c);
  AppendDecodedCsv(serialText, 1, *serial);
  for (const char* item : {"A0", "10", "A1", "4F", "21"}) EXPECT_NE(i2cText.find(item), std::string::npos) << item << "\n" << i2cText;
  EXPECT_NE(serialText.find("48"), std::string::npos) << serialText;  // 'H'
}

// Stopping a paced capture half-way leaves a document that saves and opens again.
TEST(SimulatedDevice, StopKeepsWhatArrived) {
  TCaptureSettings s;
  s.Mode = cfModeB8;
  s.ClockHz = 200000;
  s.Samples = 1000000;  // five seconds at this clock
  TCaptureJob job(std::make_shared<TSimulatedDevice>(DemoPattern(), true), s);
  job.Start();
  const auto began = std::chrono::steady_clock::now();
  while (job.SamplesSoFar() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  job.Stop();
  TCaptureResult r = job.Finish();
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(3));
  EXPECT_TRUE(r.Stopped);
  EXPECT_GT(r.Samples, 0u);
  EXPECT_LT(r.Samples, 1000000u);
  EXPECT_EQ(r.Buffer.size(), r.Samples);

  TDocument doc;
  ASSERT_EQ(doc.HandOverCapture(r.Buffer.data(), r.Buffer.size(), r.RateMHz, r.Format), "");
  const std::string file = testing::TempDir() + "stopped_capture.olm";
  std::string error;
  ASSERT_TRUE(SaveDocumentToFile(doc, file, error)) << error;
  TDocumentCollection docs;
  ASSERT_EQ(LoadOLMFile(file, docs), "");
  ASSERT_EQ(docs.Pages.size(), 1u);
  TDocument& back = *docs.Pages[0];
  ASSERT_EQ(back.Traces.Count(), doc.Traces.Count());
  for (int i = 0; i < doc.Traces.Count(); ++i) EXPECT_EQ(back.Traces[i]->Data->RunEnds, doc.Traces[i]->Data->RunEnds);
  EXPECT_EQ(back.Traces.EndTime, doc.Traces.EndTime);
}

}  // namespace
