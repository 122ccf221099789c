// VCD import: a generated dump of about 80 MB (four lines, an 8-bit vector
// and a clock, one to six changes per instant) read from memory; and the
// export of what it read.

#include <benchmark/benchmark.h>

#include <random>
#include <sstream>
#include <streambuf>

#include "app/Document.h"
#include "file/VcdFile.h"

namespace {

const std::string& Dump() {
  static const std::string text = [] {
    std::string s =
        "$timescale 1ns $end\n$scope module top $end\n$var wire 1 ! clk $end\n$var wire 1 \" sda $end\n"
        "$var wire 1 # scl $end\n$var wire 1 $ cs $end\n$var wire 1 %a en $end\n$var wire 8 & data [7:0] $end\n"
        "$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n0!\n0\"\n0#\n0$\n0%a\nb0 &\n$end\n";
    s.reserve(85u << 20);
    std::mt19937 rng(7);
    uint64_t t = 0;
    bool clk = false;
    const char* ids[] = {"\"", "#", "$", "%a"};
    while (s.size() < (80u << 20)) {
      t += 1 + rng() % 20;
      s += '#';
      s += std::to_string(t);
      s += '\n';
      clk = !clk;
      s += clk ? "1!\n" : "0!\n";
      const uint32_t r = rng();
      for (int i = 0; i < 4; ++i)
        if (r & (1u << i)) {
          s += (r >> (8 + i)) & 1 ? '1' : '0';
          s += ids[i];
          s += '\n';
        }
      if (r & 0x10000) {
        s += 'b';
        for (int b = 7; b >= 0; --b) s += (r >> (17 + b)) & 1 ? '1' : '0';
        s += " &\n";
      }
    }
    s += "#" + std::to_string(t + 10) + "\n";
    return s;
  }();
  return text;
}

// Reads a string in place, without the copy an istringstream makes.
class TMemoryBuffer : public std::streambuf {
public:
  explicit TMemoryBuffer(const std::string& Text) {
    char* p = const_cast<char*>(Text.data());
    setg(p, p, p + Text.size());
  }
};

void BM_VcdRead(benchmark::State& State) {
  const std::string& text = Dump();
  size_t runs = 0;
  for (auto _ : State) {
    TMemoryBuffer buffer(text);
    std::istream in(&buffer);
    TDocument doc;
    std::string warnings;
    const std::string error = ReadVcd(in, doc, warnings);
    if (!error.empty()) State.SkipWithError(error.c_str());
    runs = 0;
    for (int i = 0; i < doc.Traces.Count(); ++i) runs += doc.Traces[i]->Data->RunEnds.size();
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * text.size()));
  State.counters["MB"] = static_cast<double>(text.size()) / 1e6;
  State.counters["runs"] = static_cast<double>(runs);
}
BENCHMARK(BM_VcdRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VcdWrite(benchmark::State& State) {
  const std::string& text = Dump();
  TMemoryBuffer buffer(text);
  std::istream in(&buffer);
  TDocument doc;
  std::string warnings;
  ReadVcd(in, doc, warnings);
  size_t bytes = 0;
  for (auto _ : State) {
    std::ostringstream out;
    WriteVcd(doc, out);
    bytes = out.str().size();
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * bytes));
}
BENCHMARK(BM_VcdWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
