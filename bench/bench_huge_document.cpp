// A capture of any size, looked at as a user does: writes a document of about
// GB gigabytes (sixteen lines: I2C traffic on SCL and SDA, fourteen clocks,
// and an I2C bus) and one a thousand times smaller of the same make, then for
// each: opens it in a page, paints it at fit, scrolls to its end and paints,
// searches for the last start condition, waits for the bus's whole decode,
// and closes it. Prints each step's time, the resident memory, and the ratio
// of the large document's open and first paint to the small one's; last, the
// same ratio with both documents read from the disk.
//
//   bench_huge_document DIR [GB]     (GB defaults to 20; files are kept in DIR
//                                     and written again only when missing)
//
// The lines are written to scratch files first and saved from views of them,
// so writing takes no more memory than opening does. The saves keep the
// marks of the long lines in DIR/run-marks, where the opens find them, as the
// program's own cache does; delete the documents to write them again.

#include <fcntl.h>
#include <sys/resource.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <thread>
#include <tuple>
#include <unistd.h>

#include "app/Document.h"
#include "app/ui/AnlForm.h"
#include "base/MappedFile.h"
#include "file/DocumentFile.h"
#include "file/RunMarksCache.h"
#include "measure/Search.h"
#include "model/BackgroundDecoding.h"
#include "protocols/WaveFormBus.h"
#include "view/ui/Analyser.h"

namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

constexpr int64_t kSample = 1'000'000;  // 1 us
constexpr int64_t kBit = 8 * kSample;
constexpr int kWidth = 1600;

double Seconds(TClock::time_point Since) { return std::chrono::duration<double>(TClock::now() - Since).count(); }

// The resident memory of the program's own (heap, stacks) and of the mapped
// files' pages it touched, in MB. File pages belong to the page cache: the
// system takes them back when it needs the room.
std::pair<double, double> Resident() {
  std::ifstream status("/proc/self/status");
  double own = 0, file = 0;
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("RssAnon:", 0) == 0) own = std::atof(line.c_str() + 8) / 1e3;
    if (line.rfind("RssFile:", 0) == 0) file = std::atof(line.c_str() + 8) / 1e3;
  }
  return {own, file};
}

// Takes the pages of the files under Paths out of the system's page cache, so
// that they are read from the disk again: the document comes cold while the
// program itself (its code, fonts and settings) stays as warm as it was for
// the small document. False when a file would not let go.
bool DropFromPageCache(const std::vector<fs::path>& Paths) {
  ::sync();
  bool all = true;
  auto drop = [&](const fs::path& File) {
    const int fd = ::open(File.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    all = ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0 && all;
    ::close(fd);
  };
  std::error_code ec;
  for (const fs::path& path : Paths)
    if (fs::is_directory(path, ec))
      for (const auto& entry : fs::directory_iterator(path, ec)) drop(entry.path());
    else
      drop(path);
  return all;
}

// Run ends written to a file as they come.
class TRunFile {
public:
  explicit TRunFile(const fs::path& Path) : File(std::fopen(Path.c_str(), "wb")) {
    if (!File) throw std::runtime_error("cannot write " + Path.string());
    Buffer.reserve(kBuffer);
  }
  ~TRunFile() { Close(); }
  void Set(int64_t At, bool Value) {
    if (Value == Level) return;
    Put(At - 1);
    Level = Value;
  }
  void Put(int64_t End) {
    Buffer.push_back(End);
    ++Count;
    if (Buffer.size() == kBuffer) Flush();
  }
  void Close() {
    if (!File) return;
    Flush();
    std::fclose(File);
    File = nullptr;
  }
  uint64_t Count = 0;
  bool Level = false;

private:
  void Flush() {
    if (!Buffer.empty() && std::fwrite(Buffer.data(), 8, Buffer.size(), File) != Buffer.size())
      throw std::runtime_error("scratch file: write failed");
    Buffer.clear();
  }
  static constexpr size_t kBuffer = 1 << 17;
  std::FILE* File;
  std::vector<int64_t> Buffer;
};

// Writes a document whose lines hold about Bytes of run ends in all.
void WriteDocument(const fs::path& Path, uint64_t Bytes) {
  const fs::path dir = Path.parent_path();
  const fs::path sclPath = dir / "scl.runs", sdaPath = dir / "sda.runs", clockPath = dir / "clock.runs";
  // SCL takes two runs a bit and SDA about one; the clocks share the rest.
  const uint64_t bits = Bytes / 8 / 2 / 8;
  int64_t end = 0;
  {
    TRunFile scl(sclPath), sda(sdaPath);
    scl.Put(0);  // both lines idle high from the start, after a low run of one instant
    sda.Put(0);
    scl.Level = sda.Level = true;
    std::mt19937 rng(2026);
    int64_t t = 10 * kBit;
    auto bit = [&](bool b) {
      sda.Set(t + 2 * kSample, b);
      scl.Set(t + 4 * kSample, true);
      scl.Set(t + 8 * kSample, false);
      t += kBit;
    };
    for (uint64_t sent = 0; sent < bits;) {
      sda.Set(t, false);  // start
      scl.Set(t + 4 * kSample, false);
      t += kBit;
      for (int i = 0; i < 64; ++i, sent += 9) {
        const uint32_t v = i == 0 ? 0xA0 : rng() & 0xFF;
        for (int b = 7; b >= 0; --b) bit((v >> b) & 1);
        bit(false);  // ack
      }
      sda.Set(t + 2 * kSample, false);  // stop
      scl.Set(t + 4 * kSample, true);
      sda.Set(t + 6 * kSample, true);
      t += 2 * kBit;
    }
    end = t;
    scl.Put(end);
    sda.Put(end);
    const uint64_t clockRuns = std::max<uint64_t>(2, (Bytes / 8 - scl.Count - sda.Count) / 14);
    TRunFile clock(clockPath);
    for (uint64_t i = 1; i <= clockRuns; ++i) clock.Put(static_cast<int64_t>((static_cast<__int128>(end) * i) / clockRuns));
  }

  TDocument doc;
  std::vector<std::shared_ptr<const TMappedFile>> maps;
  auto line = [&](const fs::path& Runs, const std::string& Name, int Channel) {
    auto map = TMappedFile::Open(Runs.string());
    if (!map) throw std::runtime_error("cannot map " + Runs.string());
    TWaveForm* t = doc.AddSignal();
    t->Data->Name = Name;
    t->Data->Channel = Channel;
    t->Data->RunEnds.SetView(map, map->Data(), map->Size() / 8);
    maps.push_back(map);
    return t;
  };
  TWaveForm* scl = line(sclPath, "SCL", 0);
  TWaveForm* sda = line(sdaPath, "SDA", 1);
  for (int c = 2; c < 16; ++c) line(clockPath, "CLK" + std::to_string(c), c);
  TWaveForm* bus = doc.Traces.AddBusTrace();
  SetBusSetup(*bus, {"I2C", 0x00FF0000, 0, 1, {"i2cx_i2c", {}, {scl, sda}}});
  doc.Traces.EndTime = doc.Traces.ComputeEndTime();
  std::string error;
  if (!SaveDocumentToFile(doc, Path.string(), error)) throw std::runtime_error(Path.string() + ": " + error);
  for (const fs::path& p : {sclPath, sdaPath, clockPath}) fs::remove(p);
}

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_huge_document";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

// Makes pages as the main window does: one per document the file holds.
class TPages : public TDocumentHost {
public:
  std::vector<std::unique_ptr<TAnlForm>> Pages;
  TDocument* CreatePage() override {
    auto page = std::make_unique<TAnlForm>();
    page->resize(kWidth + 600, 900);
    page->show();
    QApplication::processEvents();
    page->resize(page->width() + kWidth - page->View->ClientWidth(), 900);
    Pages.push_back(std::move(page));
    return &Pages.back()->Doc;
  }
  TDocument* CurrentPage() override { return Pages.empty() ? nullptr : &Pages.back()->Doc; }
};

void Paint(TAnlForm& Page) {
  QImage image(Page.View->viewport()->size(), QImage::Format_RGB32);
  QPainter painter(&image);
  Page.View->PaintView(painter);
}

struct TFigures {
  double Open = 0, FirstPaint = 0, OpenAndPaint = 0, EndPaint = 0, Search = 0, Decode = 0, Close = 0;
  double OwnAfterOpen = 0, FileAfterOpen = 0, OwnAfterPaint = 0, FileAfterPaint = 0, OwnAfterDecode = 0,
         FileAfterDecode = 0;
};

TFigures LookAt(const fs::path& Path) {
  App();
  TFigures f;
  auto pages = std::make_unique<TPages>();
  auto t0 = TClock::now();
  const std::string error = LoadOLMFile(Path.string(), *pages);
  if (!error.empty() || pages->Pages.empty()) throw std::runtime_error(Path.string() + ": " + error);
  TAnlForm& page = *pages->Pages.back();
  page.ShowTraces();
  f.Open = Seconds(t0);
  std::tie(f.OwnAfterOpen, f.FileAfterOpen) = Resident();

  t0 = TClock::now();
  Paint(page);
  f.FirstPaint = Seconds(t0);
  f.OpenAndPaint = f.Open + f.FirstPaint;
  std::tie(f.OwnAfterPaint, f.FileAfterPaint) = Resident();

  TDocument& doc = page.Doc;
  t0 = TClock::now();
  doc.TimeBase.ViewSpan = std::max<int64_t>(1, doc.Traces.EndTime / 100000);
  doc.TimeBase.ViewStart = doc.Traces.EndTime - doc.TimeBase.ViewSpan;
  doc.Notify(dcSamples);
  Paint(page);
  f.EndPaint = Seconds(t0);

  // The last start condition: SDA falling while SCL is high, searched
  // backward from the end.
  t0 = TClock::now();
  TPatternQuery query;
  query.Terms = {{doc.Traces[0]->Data, lmHigh}, {doc.Traces[1]->Data, lmFalling}};
  const bool found = FindPattern(query, doc.Traces.EndTime, false).has_value();
  f.Search = Seconds(t0);
  if (!found) std::cerr << "  (no start condition found)\n";

  t0 = TClock::now();
  while (doc.DecodingProgress() >= 0) {
    doc.PollDecoding();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  doc.PollDecoding();
  f.Decode = Seconds(t0);
  std::tie(f.OwnAfterDecode, f.FileAfterDecode) = Resident();

  t0 = TClock::now();
  pages.reset();
  f.Close = Seconds(t0);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: bench_huge_document DIR [GB]\n";
    return 2;
  }
  const fs::path dir = argv[1];
  const double gb = argc == 3 ? std::atof(argv[2]) : 20;
  fs::create_directories(dir);
  SetRunMarksFolder((dir / "run-marks").string());
  const uint64_t large = static_cast<uint64_t>(gb * 1e9);
  const fs::path small = dir / "huge-small.olm", big = dir / "huge.olm";
  try {
    for (const auto& [path, bytes] : {std::pair{small, large / 1000}, std::pair{big, large}}) {
      if (fs::exists(path)) continue;
      const auto t0 = TClock::now();
      WriteDocument(path, bytes);
      std::printf("wrote %s: %.2f GB in %.1f s\n", path.c_str(), fs::file_size(path) / 1e9, Seconds(t0));
    }
    LookAt(small);  // once before: the first page sets up fonts and decoders
    const TFigures s = LookAt(small);
    // The large one first as it comes from the disk (its pages and its
    // marks' taken out of the page cache), then again from the cache.
    const bool cold = DropFromPageCache({big, dir / "run-marks"});
    const TFigures c = LookAt(big), w = LookAt(big);
    std::printf("%-28s %13s %13s %13s %7s %7s\n", "", "small", cold ? "large, cold" : "large", "large, warm",
                cold ? "cold/s" : "", "warm/s");
    auto row = [&](const char* Name, double TFigures::*Field, const char* Unit) {
      std::printf("%-28s %10.3f %s %10.3f %s %10.3f %s", Name, s.*Field, Unit, c.*Field, Unit, w.*Field, Unit);
      if (s.*Field > 0) std::printf(" %7.2f %7.2f", cold ? c.*Field / s.*Field : 0.0, w.*Field / s.*Field);
      std::printf("\n");
    };
    std::printf("%-28s %10.2f GB %10.2f GB\n", "file", fs::file_size(small) / 1e9, fs::file_size(big) / 1e9);
    row("open", &TFigures::Open, "s ");
    row("first paint at fit", &TFigures::FirstPaint, "s ");
    row("open + first paint", &TFigures::OpenAndPaint, "s ");
    row("own memory after open", &TFigures::OwnAfterOpen, "MB");
    row("file pages after open", &TFigures::FileAfterOpen, "MB");
    row("own memory after paint", &TFigures::OwnAfterPaint, "MB");
    row("file pages after paint", &TFigures::FileAfterPaint, "MB");
    row("paint at the end", &TFigures::EndPaint, "s ");
    row("search last start", &TFigures::Search, "s ");
    row("bus decoded (after search)", &TFigures::Decode, "s ");
    row("own memory after decode", &TFigures::OwnAfterDecode, "MB");
    row("file pages after decode", &TFigures::FileAfterDecode, "MB");
    row("close", &TFigures::Close, "s ");
    // Cold against cold: the small document read from the disk as well.
    if (cold && DropFromPageCache({small})) {
      const TFigures sc = LookAt(small);
      std::printf("%-28s %10.3f s  %10.3f s  %7.2f  (both read from the disk)\n", "open + first paint, cold",
                  sc.OpenAndPaint, c.OpenAndPaint, c.OpenAndPaint / sc.OpenAndPaint);
    }
  } catch (const std::exception& e) {
    std::cerr << "bench_huge_document: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
