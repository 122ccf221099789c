// Captures from libsigrok's demo device, which needs no hardware. Its
// "incremental" logic pattern puts a running byte counter on every byte of a
// sample: with U bytes per sample, byte j of sample k is (U * k + j) mod 256.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "capture/CaptureJob.h"
#include "capture/SigrokDevice.h"
#include "model/WaveFormList.h"

namespace {

constexpr uint64_t kClockHz = 1000000;
constexpr int64_t kPsPerSample = 1000000;  // at kClockHz

std::shared_ptr<TCaptureDevice> Open(const std::string& DeviceName) {
  std::string error;
  auto device = OpenSigrokDevice(DeviceName, error);
  EXPECT_TRUE(device) << DeviceName << ": " << error;
  EXPECT_EQ(error, "");
  return device;
}

TCaptureResult Capture(const std::shared_ptr<TCaptureDevice>& Device, const TCaptureSettings& Settings) {
  TCaptureJob job(Device, Settings);
  job.Start();
  return job.Finish();
}

using TRuns = std::vector<std::vector<int64_t>>;  // the run ends of channels 0 ... n-1

TRuns RunsOf(const TWaveFormList& List, int Channels) {
  TRuns runs(static_cast<size_t>(Channels));
  for (int i = 0; i < List.Count(); ++i) {
    const int c = List[i]->Data->Channel;
    if (c >= 0 && c < Channels) runs[static_cast<size_t>(c)] = List[i]->Data->RunEnds.ToVector();
  }
  return runs;
}

// The runs the conversion gives for the demo counter started at sample First:
// a channel high at the start gets an empty low run first, every change ends
// a run, and the last run ends one sample past the last.
TRuns CounterRuns(unsigned First, size_t Samples, unsigned BytesPerSample, uint16_t Mask, int Channels) {
  auto value = [&](size_t k) {
    uint32_t v = 0;
    for (unsigned j = 0; j < std::min(BytesPerSample, 2u); ++j)
      v |= ((BytesPerSample * (First + k) + j) & 0xFFu) << (8 * j);
    return v & Mask;
  };
  TRuns runs(static_cast<size_t>(Channels));
  for (int c = 0; c < Channels; ++c) {
    auto& ends = runs[static_cast<size_t>(c)];
    int level = (value(0) >> c) & 1;
    if (level) ends.push_back(0);
    for (size_t k = 1; k < Samples; ++k) {
      const int next = (value(k) >> c) & 1;
      if (next != level) ends.push_back(static_cast<int64_t>(k) * kPsPerSample);
      level = next;
    }
    ends.push_back(static_cast<int64_t>(Samples) * kPsPerSample);
  }
  return runs;
}

// Checks a capture against the counter wherever in its count it started.
void ExpectCounter(const TCaptureResult& R, unsigned BytesPerSample, uint16_t Mask, size_t Samples) {
  ASSERT_EQ(R.Error, "");
  const int channels = R.Format == cfModeA8 ? 8 : 16;
  const size_t recordSize = R.Format == cfModeA8 ? 5 : 6;
  ASSERT_GE(R.Buffer.size(), 2 * recordSize);
  EXPECT_EQ(R.Samples, Samples);
  EXPECT_DOUBLE_EQ(R.RateMHz, 1.0);
  TWaveFormList list;
  ASSERT_EQ(list.LoadCapture(R.Buffer.data(), R.Buffer.size(), R.RateMHz, R.Format), "");
  EXPECT_EQ(list.EndTime, static_cast<int64_t>(Samples) * kPsPerSample);
  const TRuns actual = RunsOf(list, channels);
  for (unsigned first = 0; first < 256; ++first)
    if (CounterRuns(first, Samples, BytesPerSample, Mask, channels) == actual) return;
  std::string text;
  for (int c = 0; c < channels; ++c) {
    text += "\nCh" + std::to_string(c) + ":";
    for (size_t k = 0; k < std::min<size_t>(actual[c].size(), 6); ++k) text += " " + std::to_string(actual[c][k]);
  }
  ADD_FAILURE() << "the runs are no counter from any start:" << text;
}

TEST(SigrokDevice, DemoDescription) {
  if (!OLM_WITH_SIGROK) GTEST_SKIP() << "built without libsigrok";
  auto device = Open("demo");
  ASSERT_TRUE(device);
  const TDeviceDescription& d = device->Description();
  EXPECT_EQ(d.Name, "Demo device (demo)");
  EXPECT_FALSE(d.OwnModes);
  EXPECT_EQ(d.MaxSamples, 1000000000u);
  EXPECT_EQ(d.ChannelNames, (std::vector<std::string>{"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7"}));
  // The demo device runs at any clock from 1 Hz to 1 GHz: round clocks are offered.
  ASSERT_FALSE(d.SampleRates.empty());
  EXPECT_LE(d.SampleRates.size(), 25u);
  EXPECT_EQ(d.SampleRates.front(), 1000000000u);
  EXPECT_TRUE(std::is_sorted(d.SampleRates.rbegin(), d.SampleRates.rend()));
  EXPECT_NE(std::find(d.SampleRates.begin(), d.SampleRates.end(), kClockHz), d.SampleRates.end());
  EXPECT_GE(d.SampleRates.back(), 1000u);  // slower clocks overflow the traces' times

  // Sixteen channels are named; more are not recorded.
  auto wide = Open("demo:logic_channels=20");
  ASSERT_TRUE(wide);
  ASSERT_EQ(wide->Description().ChannelNames.size(), 16u);
  EXPECT_EQ(wide->Description().ChannelNames[15], "D15");

  bool listed = false;
  for (const TSigrokDeviceRef& ref : ScanSigrokDevices())
    listed = listed || (ref.DeviceName == "demo" && ref.Name == "Demo device (demo)");
  EXPECT_TRUE(listed);
}

TEST(SigrokDevice, CapturesTheDemoCounter) {
  if (!OLM_WITH_SIGROK) GTEST_SKIP() << "built without libsigrok";
  struct Case {
    const char* DeviceName;
    uint16_t Mask;
    int Trigger;
    int Format;
    unsigned BytesPerSample;
  };
  const Case cases[] = {
      {"demo:pattern=incremental", 0xFFFF, trDisable, cfModeA8, 1},
      {"demo:pattern=incremental", 0x00F5, trDisable, cfModeA8, 1},  // Ch1 and Ch3 recorded low
      {"demo:pattern=incremental", 0xFFFF, trRiseEdge, cfModeA8, 1},
      {"demo:pattern=incremental:logic_channels=16", 0xFFFF, trDisable, cfModeA16, 2},
      {"demo:logic_channels=16:pattern=incremental", 0x7F7E, trDisable, cfModeA16, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.DeviceName) + " mask " + std::to_string(k.Mask) + " trigger " + std::to_string(k.Trigger));
    auto device = Open(k.DeviceName);
    ASSERT_TRUE(device);
    TCaptureSettings settings;
    settings.ClockHz = kClockHz;
    settings.Samples = 100000;
    settings.Trigger = k.Trigger;
    settings.ChannelMask = k.Mask;
    // The first device captures twice: a device can capture again.
    for (int round = 0; round < (&k == &cases[0] ? 2 : 1); ++round) {
      const TCaptureResult r = Capture(device, settings);
      EXPECT_EQ(r.Format, k.Format);
      EXPECT_TRUE(r.Triggered);
      EXPECT_FALSE(r.Stopped);
      ExpectCounter(r, k.BytesPerSample, k.Mask, settings.Samples);
      if (k.Trigger == trRiseEdge && r.Buffer.size() >= 5) {
        EXPECT_EQ(r.Buffer[4] & 1, 1);  // Ch0 high at stamp 0
      }
    }
  }
}

TEST(SigrokDevice, StopEndsACaptureWithWhatArrived) {
  if (!OLM_WITH_SIGROK) GTEST_SKIP() << "built without libsigrok";
  struct Case {
    const char* DeviceName;
    uint64_t ClockHz;
    int Trigger;
  };
  const Case cases[] = {
      {"demo:pattern=incremental", kClockHz, trDisable},
      // Ch0 of this pattern never rises: the trigger waits until stopped.
      {"demo:pattern=incremental:logic_channels=16", kClockHz, trRiseEdge},
      // One sample a second, and no packet between 0.3 s and 1 s: a stop
      // must not wait for the next one.
      {"demo:pattern=incremental", 1, trDisable},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.DeviceName) + " at " + std::to_string(k.ClockHz) + " Hz");
    auto device = Open(k.DeviceName);
    ASSERT_TRUE(device);
    TCaptureSettings settings;
    settings.ClockHz = k.ClockHz;
    settings.Samples = 1000000000;  // far more than a test waits for
    settings.Trigger = k.Trigger;
    TCaptureJob job(device, settings);
    job.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto stopped = std::chrono::steady_clock::now();
    job.Stop();
    const TCaptureResult r = job.Finish();
    const auto took = std::chrono::steady_clock::now() - stopped;
    EXPECT_LT(took, std::chrono::milliseconds(500));
    EXPECT_EQ(r.Error, "");
    EXPECT_TRUE(r.Stopped);
    EXPECT_EQ(r.Triggered, k.Trigger == trDisable);
    if (k.ClockHz == kClockHz && k.Trigger == trDisable) {
      EXPECT_GT(r.Samples, 10000u);
    }
    if (!r.Triggered) {
      EXPECT_TRUE(r.Buffer.empty());
    }
    // The conversion's times need a clock of some hundred hertz at least; the
    // records of the slow capture are checked as if taken at 1 MHz.
    TWaveFormList list;
    EXPECT_EQ(list.LoadCapture(r.Buffer.data(), r.Buffer.size(), std::max(r.RateMHz, 1.0), r.Format), "");
  }
}

TEST(SigrokDevice, BadDevicesAndSettingsGiveMessages) {
  if (!OLM_WITH_SIGROK) GTEST_SKIP() << "built without libsigrok";
  struct Case {
    const char* DeviceName;
    const char* Message;
  };
  const Case cases[] = {
      {"nosuchdriver", "Unknown device driver 'nosuchdriver'"},
      {"", "No device driver given"},
      {"demo:speed=3", "Unknown device option 'speed'"},
      {"demo:conn", "'conn' is not of the form key=value"},
      {"demo:pattern=", "'pattern' has no value"},
      {"demo:logic_channels=999", "'logic_channels' must be a number from 1 to 128"},
      {"demo:pattern=plaid", "no pattern 'plaid' (it has sigrok, random, incremental"},
      {"fx2lafw:conn=99.99", "No 'fx2lafw' device found at conn=99.99"},
  };
  for (const Case& k : cases) {
    std::string error;
    EXPECT_FALSE(OpenSigrokDevice(k.DeviceName, error)) << k.DeviceName;
    EXPECT_NE(error.find(k.Message), std::string::npos) << k.DeviceName << ": " << error;
  }

  auto device = Open("demo");
  ASSERT_TRUE(device);
  TCaptureSettings settings;
  settings.ClockHz = 0;
  TCaptureRecorder recorder;
  std::atomic<bool> stop{false};
  EXPECT_EQ(device->Acquire(settings, recorder, stop), "The device does not offer a sample clock of 0 Hz");
}

}  // namespace
