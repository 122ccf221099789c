// VCD import: a generated dump of about 80 MB (four lines, an 8-bit vector
// and a clock, one to six changes per instant) read from memory, and the
// export of what it read; and the same kind of dump of about 300 MB read from
// a file, beside `cat` of that file (the speed of the page cache) and GTKWave's
// vcd2fst (another program's import of the same file). Run with
// --benchmark_filter=File for the file figures alone; each reports its median
// of three runs.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "app/Document.h"
#include "file/VcdFile.h"

namespace {

// Writes the dump a piece at a time, so a large one is never held whole.
class TDumpMaker {
public:
  TDumpMaker() {
    Text =
        "$timescale 1ns $end\n$scope module top $end\n$var wire 1 ! clk $end\n$var wire 1 \" sda $end\n"
        "$var wire 1 # scl $end\n$var wire 1 $ cs $end\n$var wire 1 %a en $end\n$var wire 8 & data [7:0] $end\n"
        "$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n0!\n0\"\n0#\n0$\n0%a\nb0 &\n$end\n";
  }

  // Instants until Text holds at least Bytes.
  void Grow(size_t Bytes) {
    static const char* const ids[] = {"\"", "#", "$", "%a"};
    while (Text.size() < Bytes) {
      T += 1 + Rng() % 20;
      Text += '#';
      Text += std::to_string(T);
      Text += '\n';
      Clk = !Clk;
      Text += Clk ? "1!\n" : "0!\n";
      const uint32_t r = Rng();
      for (int i = 0; i < 4; ++i)
        if (r & (1u << i)) {
          Text += (r >> (8 + i)) & 1 ? '1' : '0';
          Text += ids[i];
          Text += '\n';
        }
      if (r & 0x10000) {
        Text += 'b';
        for (int b = 7; b >= 0; --b) Text += (r >> (17 + b)) & 1 ? '1' : '0';
        Text += " &\n";
      }
    }
  }
  void End() { Text += "#" + std::to_string(T + 10) + "\n"; }

  std::string Text;

private:
  std::mt19937 Rng{7};
  uint64_t T = 0;
  bool Clk = false;
};

const std::string& Dump() {
  static const std::string text = [] {
    TDumpMaker maker;
    maker.Text.reserve(85u << 20);
    maker.Grow(80u << 20);
    maker.End();
    return std::move(maker.Text);
  }();
  return text;
}

// The dump of about 300 MB in the temporary folder, written once.
const std::string& DumpFile() {
  static const std::string path = [] {
    constexpr size_t kBytes = 300u << 20;
    const auto file = std::filesystem::temp_directory_path() / "olm-bench-300mb.vcd";
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size < kBytes) {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      TDumpMaker maker;
      size_t written = 0;
      while (written < kBytes) {
        maker.Grow(4u << 20);
        written += maker.Text.size();
        if (written >= kBytes) maker.End();
        out.write(maker.Text.data(), static_cast<std::streamsize>(maker.Text.size()));
        maker.Text.clear();
      }
      if (!out) std::abort();
    }
    return file.string();
  }();
  return path;
}

size_t RunCount(const TDocument& Doc) {
  size_t runs = 0;
  for (int i = 0; i < Doc.Traces.Count(); ++i) runs += Doc.Traces[i]->Data->RunEnds.size();
  return runs;
}

void BM_VcdRead(benchmark::State& State) {
  const std::string& text = Dump();
  size_t runs = 0;
  for (auto _ : State) {
    TDocument doc;
    std::string warnings;
    const std::string error = ReadVcd(text, doc, warnings);
    if (!error.empty()) State.SkipWithError(error.c_str());
    runs = RunCount(doc);
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * text.size()));
  State.counters["MB"] = static_cast<double>(text.size()) / 1e6;
  State.counters["runs"] = static_cast<double>(runs);
}
BENCHMARK(BM_VcdRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VcdWrite(benchmark::State& State) {
  const std::string& text = Dump();
  TDocument doc;
  std::string warnings;
  ReadVcd(text, doc, warnings);
  size_t bytes = 0;
  for (auto _ : State) {
    std::ostringstream out;
    WriteVcd(doc, out);
    bytes = out.str().size();
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * bytes));
}
BENCHMARK(BM_VcdWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

int64_t FileBytes() { return static_cast<int64_t>(std::filesystem::file_size(DumpFile())); }

// A shell command on the dump file, once per iteration.
void RunOnFile(benchmark::State& State, const std::string& Command) {
  const std::string command = Command + " >/dev/null 2>&1";
  for (auto _ : State)
    if (std::system(command.c_str()) != 0) State.SkipWithError(("failed: " + Command).c_str());
  State.SetBytesProcessed(State.iterations() * FileBytes());
}

// Reading the file from the page cache: the floor for any import of it.
void BM_FileCat(benchmark::State& State) {
  const std::string path = DumpFile();
  if (std::system(("cat '" + path + "' >/dev/null").c_str()) != 0) State.SkipWithError("cannot read the dump");
  RunOnFile(State, "cat '" + path + "'");
}
BENCHMARK(BM_FileCat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly();

void BM_FileVcdRead(benchmark::State& State) {
  const std::string& path = DumpFile();
  size_t runs = 0;
  for (auto _ : State) {
    TDocument doc;
    std::string warnings;
    const std::string error = ReadVcdFile(path, doc, warnings);
    if (!error.empty()) State.SkipWithError(error.c_str());
    runs = RunCount(doc);
  }
  State.SetBytesProcessed(State.iterations() * FileBytes());
  State.counters["runs"] = static_cast<double>(runs);
}
BENCHMARK(BM_FileVcdRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly();

// GTKWave's converter to its own format, where it is installed.
void BM_FileVcd2Fst(benchmark::State& State) {
  if (std::system("command -v vcd2fst >/dev/null 2>&1") != 0) {
    State.SkipWithError("vcd2fst is not installed (Debian package gtkwave)");
    for (auto _ : State) {
    }
    return;
  }
  const std::string out = DumpFile() + ".fst";
  RunOnFile(State, "vcd2fst '" + DumpFile() + "' '" + out + "'");
  std::filesystem::remove(out);
}
BENCHMARK(BM_FileVcd2Fst)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly();

}  // namespace

BENCHMARK_MAIN();
