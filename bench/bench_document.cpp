// Document benchmarks: open (with decoding) and save of a large document,
// against copying the file as the floor; opening documents of signals alone
// at 20 MB and 2 GB, whose run ends stay where they lie in the file.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <random>

#include "app/Document.h"
#include "file/DocumentFile.h"
#include "protocols/ProtocolList.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Folder() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / "olm-bench-document";
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

void AddBus(TDocument& Doc, const char* Name, std::vector<TWaveForm*> Sources) {
  TWaveForm* bus = Doc.Traces.AddBusTrace();
  TProtocol* proto = nullptr;
  ProtocolRegistry().FindByName(Name, proto);
  bus->Decoder = proto->CreateForBus(bus);
  bus->Data->Sources = std::move(Sources);
}

// 16 signals of 1,000,000 runs each, an I2C bus on the first two and a
// parallel bus over the first eight.
std::unique_ptr<TDocument> BigDocument() {
  auto doc = std::make_unique<TDocument>();
  std::mt19937 rng(5);
  for (int c = 0; c < 16; ++c) {
    TWaveForm* t = doc->Traces.AddSignal();
    auto& ends = t->Data->RunEnds;
    ends.reserve(1'000'000);
    int64_t time = 0;
    for (int i = 0; i < 1'000'000; ++i) ends.push_back(time += 1'000 + rng() % 9'000);
  }
  AddBus(*doc, "i2cx_i2c", {doc->Traces[0], doc->Traces[1]});
  std::vector<TWaveForm*> eight;
  for (int i = 0; i < 8; ++i) eight.push_back(doc->Traces[i]);
  AddBus(*doc, "para_1", eight);
  return doc;
}

const fs::path& BigFile() {
  static const fs::path file = [] {
    fs::path f = Folder() / "big.olm";
    auto doc = BigDocument();
    std::string error;
    SaveDocumentToFile(*doc, f.string(), error);
    return f;
  }();
  return file;
}

void BM_OpenAndDecode(benchmark::State& state) {
  const fs::path& file = BigFile();
  for (auto _ : state) {
    TDocumentCollection docs;
    benchmark::DoNotOptimize(LoadOLMFile(file.string(), docs));
  }
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(fs::file_size(file)) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_OpenAndDecode)->Unit(benchmark::kMillisecond);

// A document of 16 signals and Megabytes of run ends in all, written once.
const fs::path& SignalsFile(int64_t Megabytes) {
  static std::map<int64_t, fs::path> files;
  fs::path& file = files[Megabytes];
  if (file.empty()) {
    file = Folder() / ("signals-" + std::to_string(Megabytes) + "MB.olm");
    if (!fs::exists(file)) {
      TDocument doc;
      const size_t runs = static_cast<size_t>(Megabytes) * 1'000'000 / 8 / 16;
      for (int c = 0; c < 16; ++c) {
        auto& ends = doc.Traces.AddSignal()->Data->RunEnds.Mutable();
        ends.resize(runs);
        for (size_t i = 0; i < runs; ++i) ends[i] = static_cast<int64_t>(i * 1000 + c);
      }
      std::string error;
      SaveDocumentToFile(doc, file.string(), error);
    }
  }
  return file;
}

// Opening costs the same whatever the size: the run ends stay in the file.
void BM_OpenSignals(benchmark::State& state) {
  const fs::path& file = SignalsFile(state.range(0));
  for (auto _ : state) {
    TDocumentCollection docs;
    benchmark::DoNotOptimize(LoadOLMFile(file.string(), docs));
  }
  state.counters["MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
}
BENCHMARK(BM_OpenSignals)->Arg(20)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state) {
  auto doc = BigDocument();
  doc->Traces.ResolveAllSources();
  const std::string target = (Folder() / "saved.olm").string();
  std::string error;
  for (auto _ : state) benchmark::DoNotOptimize(SaveDocumentToFile(*doc, target, error));
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

void BM_CopyFileFloor(benchmark::State& state) {
  const fs::path& file = BigFile();
  const fs::path copy = Folder() / "copy.olm";
  for (auto _ : state) fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
}
BENCHMARK(BM_CopyFileFloor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
