// Decoder throughput on synthetic captures of at least 10,000,000 source
// transitions, and the memory each decoded item costs (bus runs plus the
// first-pass records kept for item ranges); then the decoded runs formatted
// as `olm decode` prints them.

#include <benchmark/benchmark.h>

#include <random>

#include "file/DecodedCsv.h"
#include "model/WaveFormList.h"
#include "protocols/ProtocolList.h"
#include "protocols/SerialProt.h"

namespace {

// Each generator below keeps adding whole transactions until its emitter has counted this many
// level changes, so a capture ends with at least this many and usually a few more.
constexpr size_t MinTransitions = 10'000'000;

// Writes lines straight into signal stores: each Hold keeps every line at its
// bit of Levels for Duration picoseconds.
class TEmitter {
public:
  explicit TEmitter(std::vector<TWaveForm*> ALines) : Lines(std::move(ALines)), Level(Lines.size(), 0) {}

  void Hold(uint32_t Levels, int64_t Duration) {
    for (size_t i = 0; i < Lines.size(); ++i) {
      const int l = (Levels >> i) & 1;
      if (l == Level[i]) continue;
      Lines[i]->Data->RunEnds.push_back(Now == 0 ? 0 : Now - 1);
      Level[i] = l;
      ++Transitions;
    }
    Now += Duration;
  }
  // Closes the open run of every line at the last instant held; call it once, after the last Hold.
  void Finish() {
    for (TWaveForm* line : Lines) line->Data->RunEnds.push_back(Now - 1);
  }

  // Level changes summed over all lines, which the generators compare with MinTransitions.
  size_t Transitions = 0;

private:
  std::vector<TWaveForm*> Lines;
  std::vector<int> Level;
  int64_t Now = 0;
};

TWaveForm* MakeBus(TWaveFormList& List, const char* Name, const std::vector<TWaveForm*>& Sources) {
  TWaveForm* bus = List.AddBusTrace();
  bus->Decoder = ProtocolRegistry().FindByName(Name)->CreateForBus(bus);
  bus->Data->Sources = Sources;
  return bus;
}

// Bus is the decoded trace inside List; Transitions is the emitter's count, reported as a counter.
struct TCapture {
  TWaveFormList List;
  TWaveForm* Bus = nullptr;
  size_t Transitions = 0;
};

// I2C at 100 kHz (2.5 us quarters): write and read transactions of 1 to 8 bytes.
TCapture& I2CCapture() {
  static TCapture cap;
  // Built once, on the first call, by the initializer of a function-local static. Later benchmarks
  // reuse the same capture, and because the call comes before the timed loop, generation is never
  // timed.
  static const bool built = [] {
    TWaveForm* scl = cap.List.AddSignal();
    TWaveForm* sda = cap.List.AddSignal();
    TEmitter e({scl, sda});
    std::mt19937 rng(3);
    // A quarter of a 10 us bit, in picoseconds.
    const int64_t q = 2'500'000;
    // SCL is bit 0 and SDA is bit 1; n counts quarters.
    auto lv = [&](int c, int d, int64_t n) { e.Hold(static_cast<uint32_t>(c | d << 1), n * q); };
    // SDA stays steady across a low quarter, two high quarters and a low quarter of SCL: four
    // quarters, or 10 us.
    auto bit = [&](int b) {
      lv(0, b, 1);
      lv(1, b, 2);
      lv(0, b, 1);
    };
    auto byte = [&](uint32_t v) {
      for (int i = 7; i >= 0; --i) bit((v >> i) & 1);
      // A ninth bit with SDA low, as an acknowledge.
      bit(0);
    };
    while (e.Transitions < MinTransitions) {
      // Idle high, then SDA falls while SCL is high (start), then SCL falls.
      lv(1, 1, 8);
      lv(1, 0, 1);
      lv(0, 0, 1);
      byte(rng() & 0xFF);
      for (int n = 1 + static_cast<int>(rng() % 8); n > 0; --n) byte(rng() & 0xFF);
      // SDA low, then SCL rises, then SDA rises while SCL is high (stop).
      lv(0, 0, 1);
      lv(1, 0, 1);
      lv(1, 1, 1);
    }
    e.Finish();
    cap.Transitions = e.Transitions;
    cap.Bus = MakeBus(cap.List, "i2cx_i2c", {scl, sda});
    return true;
  }();
  (void)built;
  return cap;
}

// SPI at 10 MHz with separate DI and DO: transfers of 1 to 16 bytes.
TCapture& SPICapture() {
  static TCapture cap;
  static const bool built = [] {
    std::vector<TWaveForm*> lines;
    for (int i = 0; i < 4; ++i) lines.push_back(cap.List.AddSignal());
    TEmitter e(lines);
    std::mt19937 rng(4);
    // Half of a 100 ns clock period in picoseconds, which gives 10 MHz.
    const int64_t h = 50'000;
    int di = 0, dout = 0;
    // Packs CLK, DI, DO and CS into bits 0 to 3. di and dout are read by reference, so set them
    // before calling.
    auto put = [&](int clk, int cs, int64_t n) {
      e.Hold(static_cast<uint32_t>(clk | di << 1 | dout << 2 | cs << 3), n * h);
    };
    while (e.Transitions < MinTransitions) {
      // CS high is idle; the transfer runs while CS is low.
      put(0, 1, 10);
      put(0, 0, 1);
      for (int n = 1 + static_cast<int>(rng() % 16); n > 0; --n) {
        const uint32_t a = rng() & 0xFF, b = rng() & 0xFF;
        for (int i = 7; i >= 0; --i) {
          di = (a >> i) & 1;
          dout = (b >> i) & 1;
          // Data changes while the clock is low and is held across its rising edge.
          put(0, 0, 1);
          put(1, 0, 1);
        }
        put(0, 0, 1);
      }
      put(0, 1, 1);
    }
    e.Finish();
    cap.Transitions = e.Transitions;
    cap.Bus = MakeBus(cap.List, "spix_spi", lines);
    return true;
  }();
  (void)built;
  return cap;
}

// A parallel bus of 8 signals that change at random, one or more at a time.
TCapture& ParallelCapture() {
  static TCapture cap;
  static const bool built = [] {
    std::vector<TWaveForm*> lines;
    for (int i = 0; i < 8; ++i) lines.push_back(cap.List.AddSignal());
    TEmitter e(lines);
    std::mt19937 rng(5);
    uint32_t levels = 0;
    while (e.Transitions < MinTransitions) {
      // One random line toggles each step, and in one step of four a second line toggles too. If
      // both picks are the same line, the levels stay unchanged and the step only lengthens the
      // hold, which lasts 1000 to 100999 ps.
      levels ^= 1u << (rng() % 8);
      if (rng() % 4 == 0) levels ^= 1u << (rng() % 8);
      e.Hold(levels, 1000 + rng() % 100'000);
    }
    e.Finish();
    cap.Transitions = e.Transitions;
    cap.Bus = MakeBus(cap.List, "para_1", lines);
    return true;
  }();
  (void)built;
  return cap;
}

void RunDecode(benchmark::State& State, TCapture& Cap) {
  TWaveFormData* bus = Cap.Bus->Data;
  for (auto _ : State) {
    bus->SourcesChanged = true;
    Cap.Bus->Decoder->Decode();
    benchmark::DoNotOptimize(bus->RunEnds.size());
  }
  const double items = static_cast<double>(bus->RunCount());
  // Uses capacity, not size, so room that is reserved but unused counts as cost. For serial
  // decoders, the first-pass records they keep are added.
  size_t bytes = bus->RunEnds.capacity() * sizeof(int64_t) + bus->BusValues.capacity() * sizeof(uint32_t);
  if (auto* serial = dynamic_cast<TSerialProt*>(Cap.Bus->Decoder.get()))
    bytes += serial->Records.capacity() * sizeof(TProtItem);
  State.counters["transitions"] = static_cast<double>(Cap.Transitions);
  State.counters["items"] = items;
  // An iteration-invariant rate: the count is multiplied by the number of iterations and divided
  // by the elapsed time.
  State.counters["transitions/s"] =
      benchmark::Counter(static_cast<double>(Cap.Transitions), benchmark::Counter::kIsIterationInvariantRate);
  State.counters["bytes/item"] = items > 0 ? static_cast<double>(bytes) / items : 0;
}

// The lines of a decoded bus into a sink that only counts them.
void RunWriteText(benchmark::State& State, TCapture& Cap) {
  // Decodes once, outside the timed loop, so only the formatting is timed.
  Cap.Bus->Data->SourcesChanged = true;
  Cap.Bus->DecodeIfChanged();
  size_t bytes = 0;
  for (auto _ : State) {
    // The sink keeps only a running byte count and always returns true; the total spans all
    // iterations, which is what SetBytesProcessed takes.
    TDecodedWriter writer([&bytes](const char*, size_t Size) {
      bytes += Size;
      return true;
    });
    writer.Text(1, *Cap.Bus);
    writer.Finish();
  }
  State.SetBytesProcessed(static_cast<int64_t>(bytes));
  State.counters["lines/s"] = benchmark::Counter(static_cast<double>(Cap.Bus->Data->RunCount()),
                                                 benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DecodeI2C(benchmark::State& State) { RunDecode(State, I2CCapture()); }
void BM_DecodeSPI(benchmark::State& State) { RunDecode(State, SPICapture()); }
void BM_DecodeParallel(benchmark::State& State) { RunDecode(State, ParallelCapture()); }

BENCHMARK(BM_DecodeI2C)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeSPI)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeParallel)->Unit(benchmark::kMillisecond);

// These reuse the captures that the decode benchmarks built.
void BM_WriteTextI2C(benchmark::State& State) { RunWriteText(State, I2CCapture()); }
void BM_WriteTextSPI(benchmark::State& State) { RunWriteText(State, SPICapture()); }

BENCHMARK(BM_WriteTextI2C)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteTextSPI)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
