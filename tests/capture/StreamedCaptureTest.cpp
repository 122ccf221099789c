#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <unistd.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "app/Document.h"
#include "FileSizeLimit.h"
#include "capture/CaptureJob.h"
#include "capture/CaptureSpool.h"
#include "capture/SimulatedDevice.h"
#include "file/DocumentFile.h"
#include "file/SpooledCapture.h"

namespace {

namespace fs = std::filesystem;

constexpr double kRateMHz = 24.0;  // a stamp is 41666.67 ps, so times are rounded

std::string FileBytes(const fs::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Entries(const fs::path& Folder) {
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(Folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Samples of the native width of Format: channel 0 low for a while, then a
// clock; the other channels change now and then; a quiet stretch in between.
std::vector<uint8_t> SampleBytes(int Format, size_t Count) {
  std::mt19937 rng(11);
  const size_t width = kCaptureModes[Format].Channels / 8;
  std::vector<uint8_t> bytes;
  uint16_t v = 0x0F00;
  for (size_t i = 0; i < Count; ++i) {
    if (i >= 100 && (i < Count / 2 || i > Count / 2 + 3000)) {
      if (i % 7 == 0) v ^= 1;
      if (rng() % 5 == 0) v ^= static_cast<uint16_t>(2u << (rng() % 15));
    }
    bytes.push_back(static_cast<uint8_t>(v));
    if (width == 2) bytes.push_back(static_cast<uint8_t>(v >> 8));
  }
  return bytes;
}

void FeedAll(TCaptureRecorder& R, const std::vector<uint8_t>& Bytes, size_t Width) {
  const size_t count = Bytes.size() / Width;
  for (size_t at = 0; at < count; at += 1000)
    if (!R.Feed(Bytes.data() + at * Width, std::min<size_t>(1000, count - at), Width)) break;
  R.Finish();
}

struct TCapture {
  int Format = cfModeA8;
  int Trigger = trDisable;
  uint16_t Mask = 0xFFFF;
  uint64_t Limit = UINT64_MAX;
};

class StreamedCapture : public ::testing::Test {
protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("olm-stream-" + std::to_string(::getpid()));
    fs::remove_all(Dir);
    fs::create_directories(Dir / "memory");
    fs::create_directories(Dir / "stream");
  }
  void TearDown() override { fs::remove_all(Dir); }

  // The saved document of a capture into memory; empty when nothing was kept.
  std::string InMemory(const TCapture& C, const std::vector<uint8_t>& Bytes) {
    TCaptureRecorder r;
    r.Begin(C.Format, kRateMHz, UINT32_MAX, C.Trigger, C.Mask, C.Limit);
    FeedAll(r, Bytes, kCaptureModes[C.Format].Channels / 8);
    if (r.Buffer().empty()) return {};
    TDocument doc;
    EXPECT_EQ(doc.HandOverCapture(r.Buffer().data(), r.Buffer().size(), kRateMHz, C.Format), "");
    std::string error;
    EXPECT_TRUE(SaveDocumentToFile(doc, (Dir / "memory" / "cap.olm").string(), error)) << error;
    return FileBytes(Dir / "memory" / "cap.olm");
  }

  // The same samples streamed through a spool; the recorder says how many it kept.
  bool Streamed(const TCapture& C, const std::vector<uint8_t>& Bytes, TCaptureSpool& Spool, std::string& Error,
                uint64_t* Kept = nullptr) {
    TCaptureRecorder r;
    r.StreamTo(&Spool, C.Limit);
    r.Begin(C.Format, kRateMHz, 2, C.Trigger, C.Mask, 2);  // the device's buffer limits do not apply
    FeedAll(r, Bytes, kCaptureModes[C.Format].Channels / 8);
    if (Kept) *Kept = r.Recorded();
    return SaveSpooledCapture(Spool, Error);
  }

  fs::path Target() const { return Dir / "stream" / "cap.olm"; }

  fs::path Dir;
};

// Whatever the layout, trigger, mask and limit, and however often the
// buffers spill, a streamed capture writes the very bytes a capture into
// memory saves, and leaves nothing else beside the document.
TEST_F(StreamedCapture, WritesTheDocumentOfTheCaptureIntoMemory) {
  for (int format = 0; format < 4; ++format) {
    const std::vector<uint8_t> bytes = SampleBytes(format, 20000);
    for (int trigger : {trDisable, trRiseEdge, trHighState})
      for (uint16_t mask : {uint16_t{0xFFFF}, uint16_t{0x8421}})
        for (uint64_t limit : {UINT64_MAX, uint64_t{12345}}) {
          const TCapture c{format, trigger, mask, limit};
          const std::string expected = InMemory(c, bytes);
          ASSERT_FALSE(expected.empty());
          for (size_t buffer : {size_t{64}, size_t{1} << 20}) {
            SCOPED_TRACE("format " + std::to_string(format) + " trigger " + std::to_string(trigger) + " mask " +
                         std::to_string(mask) + " limit " + std::to_string(limit) + " buffer " + std::to_string(buffer));
            TCaptureSpool spool(Target().string(), buffer);
            std::string error;
            ASSERT_TRUE(Streamed(c, bytes, spool, error)) << error;
            EXPECT_TRUE(FileBytes(Target()) == expected);
            EXPECT_EQ(Entries(Dir / "stream"), std::vector<std::string>{"cap.olm"});
          }
        }
  }
}

// A trigger that never comes keeps nothing: no document, no spool files.
TEST_F(StreamedCapture, NothingKeptWritesNothing) {
  const std::vector<uint8_t> quiet(5000, 0x00);
  TCaptureSpool spool(Target().string());
  std::string error;
  EXPECT_FALSE(Streamed({cfModeA8, trRiseEdge}, quiet, spool, error));
  EXPECT_EQ(error, "");
  EXPECT_TRUE(Entries(Dir / "stream").empty());
}

// The simulated device through a job: the streamed document is the one the
// device's capture into memory gives for as many samples, and it opens with
// its runs where they lie in the file.
TEST_F(StreamedCapture, SimulatedDeviceJob) {
  auto device = std::make_shared<TSimulatedDevice>();
  TCaptureSettings s;
  s.Mode = cfModeA16;
  s.Samples = 300000;  // records: the buffer fills long before the pattern repeats
  s.Trigger = trRiseEdge;
  TCaptureJob memory(device, s);
  const TCaptureResult m = memory.Finish();
  ASSERT_TRUE(m.Error.empty()) << m.Error;
  TDocument doc;
  ASSERT_EQ(doc.HandOverCapture(m.Buffer.data(), m.Buffer.size(), m.RateMHz, m.Format), "");
  std::string error;
  ASSERT_TRUE(SaveDocumentToFile(doc, (Dir / "memory" / "cap.olm").string(), error)) << error;

  TCaptureSpool spool(Target().string());
  TCaptureJob streamed(device, s, spool, m.Samples);
  bool saved = false;
  streamed.AfterCapture = [&] {
    std::string e;
    saved = SaveSpooledCapture(spool, e);
    return e;
  };
  const TCaptureResult r = streamed.Finish();
  ASSERT_TRUE(r.Error.empty()) << r.Error;
  ASSERT_TRUE(saved);
  EXPECT_EQ(r.Samples, m.Samples);
  EXPECT_TRUE(r.Buffer.empty()) << "a streamed capture keeps no buffer";
  EXPECT_TRUE(FileBytes(Target()) == FileBytes(Dir / "memory" / "cap.olm"));

  TDocumentCollection docs;
  ASSERT_EQ(LoadOLMFile(Target().string(), docs), "");
  ASSERT_EQ(docs.Pages.size(), 1u);
  const TDocument& back = *docs.Pages[0];
  EXPECT_FALSE(back.Modified);
  EXPECT_EQ(back.Caption, "cap");
  ASSERT_EQ(back.Traces.Count(), 16);
  int views = 0;
  for (int i = 0; i < 16; ++i) {
    const TRunEnds& runs = back.Traces[i]->Data->RunEnds;
    EXPECT_EQ(runs.IsView(), runs.size() * 8 >= (64u << 10)) << i;  // arrays from 64 KiB on lie in the file
    views += runs.IsView();
  }
  EXPECT_GT(views, 0);
  EXPECT_EQ(back.Traces.EndTime, doc.Traces.EndTime);
}

// A capture whose signal would outgrow a signal record ends before it, as a
// full buffer does, and its document is the one of the samples it kept.
TEST_F(StreamedCapture, EndsWhereASignalIsFull) {
  const std::vector<uint8_t> bytes = SampleBytes(cfModeB16, 40000);
  TCaptureSpool spool(Target().string(), 64, 40);
  std::string error;
  uint64_t kept = 0;
  ASSERT_TRUE(Streamed({cfModeB16}, bytes, spool, error, &kept)) << error;
  EXPECT_TRUE(spool.RunLimitReached());
  EXPECT_LT(kept, 40000u);
  EXPECT_TRUE(FileBytes(Target()) == InMemory({cfModeB16, trDisable, 0xFFFF, kept}, bytes));
  TDocumentCollection docs;
  ASSERT_EQ(LoadOLMFile(Target().string(), docs), "");
  for (int i = 0; i < docs.Pages[0]->Traces.Count(); ++i) EXPECT_LE(docs.Pages[0]->Traces[i]->Data->RunCount(), 40);
}


// A spool that cannot be made or written ends the capture with a message
// that names the file and why, and leaves no file of its own behind: not a
// spool file, not a document, not a temporary one.
TEST_F(StreamedCapture, FailureLeavesNoFile) {
  const std::vector<uint8_t> bytes = SampleBytes(cfModeA16, 200000);
  const std::string part3 = TCaptureSpool::PartName(Target().string(), 3);
  struct TCase {
    const char* Name;
    fs::path Document;
    std::string Message;
    uint64_t FileLimit;  // 0: none
    bool InTheWay = false;  // a file of that name is there already
    uint64_t Samples = UINT64_MAX;
  } cases[] = {
      {"missing folder", Dir / "stream" / "gone" / "cap.olm",
       "Cannot create the file \"" + TCaptureSpool::PartName((Dir / "stream" / "gone" / "cap.olm").string(), 0) +
           "\" for the capture: No such file or directory",
       0},
      {"spool file in the way", Target(), "Cannot create the file \"" + part3 + "\" for the capture: File exists", 0,
       true},
#ifndef _WIN32
      {"disk full while capturing", Target(),
       "Cannot write the capture to \"" + TCaptureSpool::PartName(Target().string(), 0) + "\": File too large", 4096},
      // Each spool file stays below the limit, the document does not.
      {"disk full while writing the document", Target(), "Cannot write file \"" + Target().string() + "\"", 16000,
       false, 10000},
#endif
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.InTheWay) std::ofstream(part3) << "not ours";
    std::string error;
    bool saved = true;
    uint64_t kept = 0;
    {
      TCaptureSpool spool(c.Document.string(), 256);
#ifndef _WIN32
      std::unique_ptr<TFileSizeLimit> full;
      if (c.FileLimit) full = std::make_unique<TFileSizeLimit>(c.FileLimit);
#endif
      saved = Streamed({cfModeA16, trDisable, 0xFFFF, c.Samples}, bytes, spool, error, &kept);
      EXPECT_TRUE(Entries(Dir / "stream") == (c.InTheWay ? std::vector<std::string>{fs::path(part3).filename().string()}
                                                          : std::vector<std::string>{}));
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(error, c.Message);
    if (c.FileLimit == 4096) {
      EXPECT_LT(kept, 200000u) << "the capture ended at the failure";
    }
    if (c.InTheWay) {
      EXPECT_EQ(FileBytes(part3), "not ours") << "a file of another is never touched";
      fs::remove(part3);
    }
  }
}

}  // namespace
