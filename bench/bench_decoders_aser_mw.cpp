// Decode throughput of the asynchronous serial and Microwire decoders on
// captures of more than ten million level changes.

#include <benchmark/benchmark.h>

#include <random>

#include "model/WaveFormList.h"
#include "protocols/ASerProt.h"
#include "protocols/MWProt.h"
#include "protocols/ProtocolList.h"

namespace {

constexpr size_t Transitions = 10'000'000;

// Runs of one line built from level changes; the line starts low at time 0.
struct TLineBuilder {
  std::vector<int64_t> Ends;
  int Level = 0;
  void Set(int64_t Time, int ALevel) {
    if (ALevel == Level) return;
    Ends.push_back(Time - 1);
    Level = ALevel;
  }
  void Finish(int64_t Time) { Ends.push_back(Time - 1); }
};

// 115200 baud 8N1 with random bytes, every tenth character a frame error, and
// gaps between characters: up to a bit and a half, or five seconds (over half a
// million bit times) each when LongIdle.
std::vector<int64_t> SerialLine(bool LongIdle) {
  constexpr int64_t P = 8680556;
  const int64_t longGap = 5'000'000'000'000;
  std::mt19937 rng(7);
  TLineBuilder line;
  int64_t t = 1000;
  line.Set(1, 1);
  while (line.Ends.size() < Transitions) {
    const uint32_t v = rng() & 0xFF;
    const bool frameError = rng() % 10 == 0;
    line.Set(t, 0);
    t += P;
    for (int i = 0; i < 8; ++i) {
      line.Set(t, (v >> i) & 1);
      t += P;
    }
    line.Set(t, frameError ? 0 : 1);
    t += P;
    line.Set(t, 1);
    t += LongIdle ? longGap : static_cast<int64_t>(rng() % 4) * P / 2;
  }
  line.Finish(t + 20 * P);
  return line.Ends;
}

// A 93C46 x 16 talking: WRITE and READ commands with random addresses and words.
std::vector<std::vector<int64_t>> MicrowireLines() {
  constexpr int64_t Half = 500'000;  // 1 MHz clock
  std::mt19937 rng(11);
  TLineBuilder clk, di, dout, cs;
  int64_t t = 1000;
  auto total = [&] { return clk.Ends.size() + di.Ends.size() + dout.Ends.size() + cs.Ends.size(); };
  auto clock = [&](int In) {
    di.Set(t, In);
    t += Half;
    clk.Set(t, 1);
    t += Half;
    clk.Set(t, 0);
  };
  while (total() < Transitions) {
    const bool read = rng() & 1;
    const uint32_t addr = rng() & 0x3F, word = rng() & 0xFFFF;
    cs.Set(t, 1);
    t += Half;
    clock(1);
    const uint32_t command = (read ? 0b10u : 0b01u) << 6 | addr;
    for (int i = 7; i >= 0; --i) clock((command >> i) & 1);
    di.Set(t, 0);
    for (int i = 15; i >= 0; --i) {
      if (read) {
        t += Half;
        clk.Set(t, 1);
        t += Half;
        clk.Set(t, 0);
        dout.Set(t, (word >> i) & 1);
      } else {
        clock((word >> i) & 1);
      }
    }
    di.Set(t, 0);
    dout.Set(t, 0);
    t += Half;
    cs.Set(t, 0);
    t += 4 * Half;
  }
  for (TLineBuilder* l : {&clk, &di, &dout, &cs}) l->Finish(t);
  return {clk.Ends, di.Ends, dout.Ends, cs.Ends};
}

// A decoder for Bus; with Fresh the bus and the decoder start without any
// memory of an earlier decode, as after opening a document.
void Attach(TWaveForm* Bus, const char* Name) {
  Bus->Data->RunEnds = {};
  Bus->Data->BusValues = {};
  Bus->Decoder = ProtocolRegistry().FindByName(Name)->CreateForBus(Bus);
  if (auto* d = dynamic_cast<TASerProt*>(Bus->Decoder.get())) {
    d->BaudRate = 115200;
    d->DataBits = 8;
    d->StopBits = 1;
  }
}

void DecodeLoop(benchmark::State& State, TWaveForm* Bus, const char* Name, bool Fresh, double Runs) {
  Attach(Bus, Name);
  if (!Fresh) Bus->Decoder->Decode();  // the arrays have their size from here on
  for (auto _ : State) {
    if (Fresh) {
      State.PauseTiming();
      Attach(Bus, Name);
      State.ResumeTiming();
    }
    Bus->Decoder->Decode();
    benchmark::DoNotOptimize(Bus->Data->RunEnds.size());
  }
  State.counters["transitions"] = Runs;
  State.counters["items"] = static_cast<double>(Bus->Data->RunCount());
  State.counters["transitions/s"] = benchmark::Counter(Runs, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ASerDecode(benchmark::State& state) {
  TWaveFormList list;
  TWaveForm* rx = list.AddSignal();
  rx->Data->RunEnds = SerialLine(state.range(0) != 0);
  TWaveForm* bus = list.AddBusTrace();
  bus->Data->Sources = {rx};
  DecodeLoop(state, bus, "aser_1", state.range(1) != 0, static_cast<double>(rx->Data->RunEnds.size()));
}
BENCHMARK(BM_ASerDecode)->ArgNames({"long_idle", "fresh"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_MWDecode(benchmark::State& state) {
  TWaveFormList list;
  std::vector<TWaveForm*> lines;
  double runs = 0;
  for (auto& ends : MicrowireLines()) {
    lines.push_back(list.AddSignal());
    runs += static_cast<double>(ends.size());
    lines.back()->Data->RunEnds = std::move(ends);
  }
  TWaveForm* bus = list.AddBusTrace();
  bus->Data->Sources = lines;
  DecodeLoop(state, bus, "miwi_93c46x16", state.range(0) != 0, runs);
}
BENCHMARK(BM_MWDecode)->ArgName("fresh")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
