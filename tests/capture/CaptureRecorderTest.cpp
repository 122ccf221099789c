/*
 * Tests a capture recorder that takes raw samples in chunks, applies a channel mask and a trigger,
 * and writes records into a buffer until a record or sample limit is reached. Each check turns the
 * recorder's buffer into traces with TWaveFormList::LoadCapture. It compares their run ends with
 * those of a reference buffer, which holds one record for every sample expected to be kept. So
 * compressed and uncompressed layouts must give the same signals, whatever the chunk sizes, sample
 * widths, masks, triggers or limits.
 */
#include <gtest/gtest.h>

#include <random>

#include "base/LittleEndian.h"
#include "capture/CaptureRecorder.h"
#include "capture/CaptureSettings.h"
#include "model/WaveFormList.h"

namespace {

constexpr double kRateMHz = 1000000.0;  // one picosecond per stamp

// The runs of every channel after converting Buffer.
template <class TBuffer>
std::vector<std::vector<int64_t>> Runs(const TBuffer& Buffer, int Format) {
  // An empty error string from LoadCapture means the buffer converted without a problem.
  TWaveFormList list;
  EXPECT_EQ(list.LoadCapture(Buffer.data(), Buffer.size(), kRateMHz, Format), "");
  std::vector<std::vector<int64_t>> runs;
  for (int i = 0; i < list.Count(); ++i) runs.push_back(list[i]->Data->RunEnds.ToVector());
  return runs;
}

// What the device should deliver, written out record by record: every kept
// sample as a record and, for a stamped layout, the closing record.
std::vector<uint8_t> Uncompressed(const std::vector<uint16_t>& Kept, int Format) {
  TByteWriter w;
  // A stamped layout puts a 32-bit stamp before each value, and 16-channel modes store two value
  // bytes.
  const bool stamped = kCaptureModes[Format].Stamped;
  const bool wide = kCaptureModes[Format].Channels == 16;
  auto put = [&](uint32_t stamp, uint16_t value) {
    if (stamped) w.Put<uint32_t>(stamp);
    if (wide)
      w.Put<uint16_t>(value);
    else
      w.Put<uint8_t>(static_cast<uint8_t>(value));
  };
  // Each sample's stamp is its index, so at one picosecond a stamp, sample i starts at i ps.
  for (size_t i = 0; i < Kept.size(); ++i) put(static_cast<uint32_t>(i), Kept[i]);
  // The closing record repeats the last value at the stamp one past the last sample, which sets
  // where the final runs end. For example, 3 kept samples give records at stamps 0, 1, 2 and a
  // closing one at 3.
  if (stamped && !Kept.empty()) put(static_cast<uint32_t>(Kept.size()), Kept.back());
  return w.Bytes;
}

struct TStream {
  const char* Name;
  std::vector<uint16_t> Samples;
};

std::vector<TStream> Streams() {
  // A fixed seed makes every run of the test see the same streams.
  std::mt19937 rng(7);
  std::vector<TStream> s;
  std::vector<uint16_t> random(5000), sparse(20000, 0x00F0), glitches(3000, 0);
  for (auto& v : random) v = static_cast<uint16_t>(rng());
  // One random bit flips at gaps of 1 to 500 samples, so few changes occur; the size check for
  // stamped layouts depends on this.
  for (size_t i = 0; i < sparse.size(); i += 1 + rng() % 500) sparse[i] ^= static_cast<uint16_t>(1u << (rng() % 16));
  for (size_t i = 5; i < glitches.size(); i += 17) glitches[i] = 0x0101;  // one-sample pulses
  s.push_back({"random", random});
  s.push_back({"sparse", sparse});
  s.push_back({"glitches", glitches});
  s.push_back({"single", {0x0001}});
  s.push_back({"constant high", std::vector<uint16_t>(100, 0xFFFF)});
  return s;
}

// Samples are written low byte first; with one byte per sample the high byte is dropped.
std::vector<uint8_t> Bytes(const std::vector<uint16_t>& Samples, size_t BytesPerSample) {
  std::vector<uint8_t> b;
  for (uint16_t v : Samples) {
    b.push_back(static_cast<uint8_t>(v));
    if (BytesPerSample == 2) b.push_back(static_cast<uint8_t>(v >> 8));
  }
  return b;
}

// Feeds in chunks of the given sizes, round and round.
TCaptureRecorder& FeedAll(TCaptureRecorder& r, const std::vector<uint8_t>& Bytes, size_t BytesPerSample,
                          const std::vector<size_t>& Chunks) {
  size_t at = 0, k = 0;
  const size_t count = Bytes.size() / BytesPerSample;
  while (at < count) {
    // Chunk sizes are taken in turn: {7, 8, 9} over 30 samples feeds 7, 8, 9 and then the
    // remaining 6.
    const size_t n = std::min(Chunks[k++ % Chunks.size()], count - at);
    // Feed returns false once the recorder takes no more, and Finish is still called so that the
    // buffer is closed.
    if (!r.Feed(Bytes.data() + at * BytesPerSample, n, BytesPerSample)) break;
    at += n;
  }
  r.Finish();
  return r;
}

// Every layout, from one- and two-byte samples fed in odd chunks, gives the
// runs of the samples written out one by one, with the unrecorded channels low.
TEST(CaptureRecorder, RecordsGiveTheRunsOfTheSamples) {
  const std::vector<std::vector<size_t>> chunkings{{1}, {7, 8, 9}, {4096}};
  for (const TStream& stream : Streams())
    for (int format = 0; format < 4; ++format)
      for (size_t bytesPerSample : {size_t{1}, size_t{2}})
        for (uint16_t mask : {uint16_t{0xFFFF}, uint16_t{0x5A0F}})
          for (const auto& chunks : chunkings) {
            SCOPED_TRACE(std::string(stream.Name) + " format " + std::to_string(format) + " bytes " +
                         std::to_string(bytesPerSample) + " mask " + std::to_string(mask) + " chunk " +
                         std::to_string(chunks[0]));
            // 8-channel modes keep only the low byte.
            const uint16_t width = kCaptureModes[format].Channels == 8 ? 0xFF : 0xFFFF;
            std::vector<uint16_t> kept;
            for (uint16_t v : stream.Samples)
              kept.push_back(static_cast<uint16_t>(v & mask & width & (bytesPerSample == 1 ? 0xFF : 0xFFFF)));
            TCaptureRecorder r;
            r.Begin(format, kRateMHz, UINT32_MAX, trDisable, mask);
            FeedAll(r, Bytes(stream.Samples, bytesPerSample), bytesPerSample, chunks);
            // Recorded counts every sample taken once triggered, even those that wrote no record.
            EXPECT_EQ(r.Recorded(), stream.Samples.size());
            EXPECT_EQ(Runs(r.Buffer(), format), Runs(Uncompressed(kept, format), format));
            if (kCaptureModes[format].Stamped && std::string(stream.Name) == "sparse") {
              EXPECT_LT(r.Buffer().size(), Uncompressed(kept, format).size() / 10)
                  << "stamped records are written only where a channel changes";
            }
          }
}

TEST(CaptureRecorder, TriggerOnChannelZero) {
  // Channel 0: low, high at 3, low at 6, high at 9.
  const std::vector<uint16_t> samples{0x10, 0x20, 0x30, 0x41, 0x51, 0x61, 0x70, 0x80, 0x90, 0xA1, 0xB1};
  struct TCase {
    int Trigger;
    size_t FirstKept;  // samples.size(): never met
  } cases[] = {{trDisable, 0}, {trRiseEdge, 3}, {trFallEdge, 6}, {trHighState, 3}, {trLowState, 0}};
  for (const TCase& c : cases) {
    for (int format : {int{cfModeA8}, int{cfModeB8}}) {
      SCOPED_TRACE("trigger " + std::to_string(c.Trigger) + " format " + std::to_string(format));
      TCaptureRecorder r;
      r.Begin(format, kRateMHz, 1000, c.Trigger, 0xFFFF);
      // Chunks of two put sample 3 second in its chunk, so the trigger falls inside a Feed call.
      FeedAll(r, Bytes(samples, 1), 1, {2});
      EXPECT_TRUE(r.Triggered());
      EXPECT_EQ(r.Recorded(), samples.size() - c.FirstKept);
      const std::vector<uint16_t> kept(samples.begin() + static_cast<long>(c.FirstKept), samples.end());
      EXPECT_EQ(Runs(r.Buffer(), format), Runs(Uncompressed(kept, format), format));
    }
  }
  // A rising edge needs a low sample first; a line that is high throughout never triggers.
  TCaptureRecorder r;
  r.Begin(cfModeA8, kRateMHz, 1000, trRiseEdge, 0xFFFF);
  FeedAll(r, std::vector<uint8_t>(50, 0x01), 1, {8});
  EXPECT_FALSE(r.Triggered());
  EXPECT_TRUE(r.Buffer().empty());
}

TEST(CaptureRecorder, StopsWhenTheBufferIsFull) {
  std::vector<uint16_t> toggling(100);
  // Values run 0,0,0,1,1,1,0,..., changing at samples 3, 6, 9 and so on.
  for (size_t i = 0; i < toggling.size(); ++i) toggling[i] = (i / 3) & 1;  // a change every 3 samples
  struct TCase {
    int Format;
    uint32_t MaxRecords;
    uint64_t SampleLimit;
    size_t ExpectedKept;
  } cases[] = {
      {cfModeB8, 40, UINT64_MAX, 40},   // one record a sample
      {cfModeB16, 100, 25, 25},         // the sample limit comes first
      {cfModeA8, 5, UINT64_MAX, 12},    // first record + 3 changes + the closing one: stops at the 4th change
      {cfModeA8, 1000, 50, 50},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE("format " + std::to_string(c.Format) + " max " + std::to_string(c.MaxRecords));
    TCaptureRecorder r;
    // The last argument is the sample limit; the recorder counts as full at whichever limit comes
    // first.
    r.Begin(c.Format, kRateMHz, c.MaxRecords, trDisable, 0xFFFF, c.SampleLimit);
    FeedAll(r, Bytes(toggling, 1), 1, {10});
    EXPECT_TRUE(r.Full());
    EXPECT_EQ(r.Recorded(), c.ExpectedKept);
    // The stamped cases here are 8-channel, where a record is 5 bytes (4-byte stamp plus one value
    // byte). For the other cases bytes are counted directly.
    EXPECT_LE(r.Buffer().size() / (kCaptureModes[c.Format].Stamped ? 5 : 1), c.MaxRecords);
    const std::vector<uint16_t> kept(toggling.begin(), toggling.begin() + static_cast<long>(c.ExpectedKept));
    EXPECT_EQ(Runs(r.Buffer(), c.Format), Runs(Uncompressed(kept, c.Format), c.Format));
    // Once full, Feed refuses even new input.
    EXPECT_FALSE(r.Feed(Bytes(toggling, 1).data(), 10, 1)) << "a full buffer takes nothing more";
  }
}

}  // namespace
