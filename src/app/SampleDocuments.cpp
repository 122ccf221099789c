/*
 * Builds five demonstration documents in memory from synthetic line levels. TLineWriter turns a
 * sequence of level changes on one signal into that signal's run ends. Each sample function drives
 * several writers through protocol-shaped lambdas that share and advance one time t, and finishes
 * every line at the same end time. It then attaches a decoded bus over the lines and calls
 * Decorate, which adds cursors, a comment, measurements and state-list columns and marks the
 * document unmodified. MakeSampleDocuments pairs each built document with its file name.
 */
#include "app/SampleDocuments.h"

#include "app/Document.h"
#include "protocols/WaveFormBus.h"

// A line that starts high gets an end at time 0 recorded at once. A low start records nothing, so
// the first recorded end belongs to the first Set that changes the level.
TLineWriter::TLineWriter(TDocument& Doc, const std::string& Name, int Channel, bool Initial) : Level(Initial) {
  Trace = Doc.Traces.AddSignal();
  Trace->Data->Name = Name;
  Trace->Data->Channel = Channel;
  if (Initial) Trace->Data->RunEnds.push_back(0);
}

// Set stores At - 1 as the last time of the old level, since Value holds from At on: from low,
// Set(100, true) stores 99. A Set with the current level adds nothing, so the samples can drive
// every line on every bit without making empty runs.
void TLineWriter::Set(int64_t At, bool Value) {
  if (Value == Level) return;
  Trace->Data->RunEnds.push_back(At - 1);
  Level = Value;
}

// Closes the last run at End. Call it once, after the final Set, with End not before the last
// change.
void TLineWriter::Finish(int64_t End) { Trace->Data->RunEnds.push_back(End); }

namespace {


// kUs is 1000 kNs. With 104,167 kNs per bit giving 9600 baud below, the time unit works out to a
// picosecond.
constexpr int64_t kNs = 1'000;
constexpr int64_t kUs = 1'000'000;

// The bus trace is added after the line traces, so in every sample it comes last in trace order.
TWaveForm* AddDecodedBus(TDocument& Doc, const std::string& Name, const char* Protocol,
                         std::vector<TWaveForm*> Sources) {
  TWaveForm* bus = Doc.Traces.AddBusTrace();
  bus->Data->Name = Name;
  bus->LineColor = 0x00800000;
  SetBusProtocol(*bus, {Protocol, {}, std::move(Sources)});  // the protocol's defaults
  return bus;
}

// Every sample calls this after finishing all lines and after AddDecodedBus, so the end time, the
// state-list columns and the resolved sources cover the bus too.
void Decorate(TDocument& Doc, int64_t A, int64_t B, const std::string& Note, int64_t NoteTime,
              std::vector<TWaveForm*> ValueSignals) {
  Doc.Traces.EndTime = Doc.Traces.ComputeEndTime();
  TCursor* first = Doc.AddCursor(Doc.Cursors.NextDefaultName(), 0x00000000, 0x0000FF00, A);
  TCursor* second = Doc.AddCursor(Doc.Cursors.NextDefaultName(), 0x00000000, 0x00FFFF00, B);
  Doc.Comments.Add(Note, nullptr, NoteTime, Doc.Layout.TotalHeight() + 6);  // below the traces
  Doc.Measurements.AddMeasurement(first, second, nullptr, mkTimeInterval);
  // The value measurement reads ValueSignals at the second cursor. It is added only when the
  // caller gives signals, which only the parallel sample does.
  if (!ValueSignals.empty()) Doc.Measurements.AddMeasurement(second, second, &ValueSignals, mkValueHex);
  TStateList& list = Doc.StateList;
  list.AddFixedColumn(ckSampleNumber);
  list.AddFixedColumn(ckTime);
  // One column per trace, in trace order, each appended at the current column count after the
  // sample-number and time columns.
  for (int i = 0; i < Doc.Traces.Count(); ++i) list.AddTraceColumn(Doc.Traces[i], list.Columns.size());
  Doc.Traces.ResolveAllSources();
  Doc.ResetView();
  // Cleared last, after all the additions above, so the sample opens as an unmodified document
  // rather than a new one.
  Doc.IsNew = false;
  Doc.Modified = false;
}

// I2C at 100 kHz: a register write of "Hello" to an EEPROM at 0x50, then a
// read of four bytes back with a repeated start.
std::unique_ptr<TDocument> I2CSample() {
  auto doc = std::make_unique<TDocument>();
  TLineWriter scl(*doc, "SCL", 0, true), sda(*doc, "SDA", 1, true);
  // A bit is data set, q, SCL high for 2q, then q: 4q = 10 µs in all, which is 100 kHz.
  const int64_t q = 2500 * kNs;  // a quarter of the bit time
  int64_t t = 20 * kUs;
  // Start condition: both lines high, SDA falls while SCL is high, then SCL falls, 3q in all. Used
  // again as the repeated start, where it first raises SDA and SCL from the low clock left by the
  // last byte.
  auto start = [&] {
    sda.Set(t, true);
    scl.Set(t, true);
    t += q;
    sda.Set(t, false);
    t += q;
    scl.Set(t, false);
    t += q;
  };
  // SDA changes only while SCL is low and is held through the high phase, as I2C requires for data
  // bits.
  auto bit = [&](bool b) {
    sda.Set(t, b);
    t += q;
    scl.Set(t, true);
    t += 2 * q;
    scl.Set(t, false);
    t += q;
  };
  auto byte = [&](uint8_t v, bool ack) {
    for (int i = 7; i >= 0; --i) bit((v >> i) & 1);
    // The ninth clock carries the acknowledge: SDA low for ACK, high for NACK. A byte with its
    // acknowledge takes 9 × 10 µs = 90 µs.
    bit(!ack);
  };
  // Stop condition: SDA low, SCL rises, then SDA rises while SCL is high. The trailing 4q leaves
  // the bus idle.
  auto stop = [&] {
    sda.Set(t, false);
    t += q;
    scl.Set(t, true);
    t += q;
    sda.Set(t, true);
    t += 4 * q;
  };
  const int64_t firstStart = t;
  start();
  // The explicit length 8 keeps the zero byte and what follows it; without it the string would end
  // after its first byte. 0xA0 is address 0x50 shifted left with the write bit clear, followed by
  // two register bytes and five data bytes, each acknowledged.
  for (uint8_t v : std::string("\xA0\x00\x10Hello", 8)) byte(v, true);
  stop();
  t += 50 * kUs;
  const int64_t readStart = t;
  start();
  // The read first sets the register with a write to the same address, then a repeated start
  // switches to 0xA1, the address with the read bit set.
  for (uint8_t v : {0xA0, 0x00, 0x10}) byte(v, true);
  start();
  byte(0xA1, true);
  for (char v : {'H', 'e', 'l'}) byte(static_cast<uint8_t>(v), true);
  // The last byte read is not acknowledged before the stop, so four bytes come back: H, e, l, l.
  byte('l', false);
  stop();
  t += 20 * kUs;
  scl.Finish(t);
  sda.Finish(t);
  AddDecodedBus(*doc, "I2C", "i2cx_i2c", {scl.Trace, sda.Trace});
  // The cursors run from the write's start to the read's start, so the interval covers the whole
  // write plus the 50 µs gap.
  Decorate(*doc, firstStart, readStart, "EEPROM write", firstStart, {});
  return doc;
}

// SPI mode 0 at 1 MHz: a flash memory's JEDEC ID read and a status read.
std::unique_ptr<TDocument> SPISample() {
  auto doc = std::make_unique<TDocument>();
  TLineWriter cs(*doc, "CS", 0, true), clk(*doc, "CLK", 1, false), mosi(*doc, "MOSI", 2, false),
      miso(*doc, "MISO", 3, false);
  // Each bit is two halves of 0.5 µs, so a bit takes 1 µs: 1 MHz.
  const int64_t half = 500 * kNs;
  int64_t t = 5 * kUs;
  // Each pair is (byte on MOSI, byte on MISO), both shifted most significant bit first on the same
  // clocks. Both data lines change while CLK is low, and CLK rises half a bit later. CS is low
  // from one bit time before the first clock to one bit time after the last, and 10 µs of idle
  // follow.
  auto transfer = [&](std::vector<std::pair<uint8_t, uint8_t>> bytes) {
    cs.Set(t, false);
    t += 2 * half;
    for (auto [out, in] : bytes) {
      for (int i = 7; i >= 0; --i) {
        mosi.Set(t, (out >> i) & 1);
        miso.Set(t, (in >> i) & 1);
        t += half;
        clk.Set(t, true);
        t += half;
        clk.Set(t, false);
      }
    }
    t += 2 * half;
    cs.Set(t, true);
    t += 10 * kUs;
  };
  const int64_t first = t;
  // The command byte goes out while MISO sits at 0xFF, then three zero bytes clock the three ID
  // bytes back.
  transfer({{0x9F, 0xFF}, {0x00, 0xEF}, {0x00, 0x40}, {0x00, 0x18}});
  const int64_t second = t;
  // Status read: the command byte, then one dummy byte that clocks the status back.
  transfer({{0x05, 0xFF}, {0x00, 0x02}});
  for (TLineWriter* l : {&cs, &clk, &mosi, &miso}) l->Finish(t);
  // DI is what the device receives (MOSI), DO what it sends (MISO).
  AddDecodedBus(*doc, "SPI", "spix_spi", {clk.Trace, mosi.Trace, miso.Trace, cs.Trace});
  Decorate(*doc, first, second, "Read JEDEC ID", first, {});
  return doc;
}

// A 93C46 in 16-bit mode: write enable, write 0x1234 to address 5, read it back.
std::unique_ptr<TDocument> MicrowireSample() {
  auto doc = std::make_unique<TDocument>();
  // CS is active high here, unlike in the SPI sample.
  TLineWriter cs(*doc, "CS", 0, false), sk(*doc, "SK", 1, false), di(*doc, "DI", 2, false), dout(*doc, "DO", 3, false);
  const int64_t half = 1 * kUs;
  int64_t t = 5 * kUs;
  // Sends the low count bits of bits, most significant first, then clocks replyBits bits of reply
  // out on DO, each bit half on SK low and half high. DI is held low during the reply, and DO
  // returns low before CS drops.
  auto command = [&](uint32_t bits, int count, uint32_t reply, int replyBits) {
    cs.Set(t, true);
    t += half;
    for (int i = count - 1; i >= 0; --i) {
      di.Set(t, (bits >> i) & 1);
      t += half;
      sk.Set(t, true);
      t += half;
      sk.Set(t, false);
    }
    di.Set(t, false);
    for (int i = replyBits - 1; i >= 0; --i) {
      dout.Set(t, (reply >> i) & 1);
      t += half;
      sk.Set(t, true);
      t += half;
      sk.Set(t, false);
    }
    dout.Set(t, false);
    t += half;
    cs.Set(t, false);
    t += 10 * kUs;
  };
  const int64_t first = t;
  command(0b1'00'11'0000, 9, 0, 0);                          // EWEN
  // The 9-bit WRITE command (start bit 1, opcode 01, address 000101 = 5) is shifted above the 16
  // data bits, giving 25 bits sent MSB first.
  command((0b1'01'000101u << 16) | 0x1234, 9 + 16, 0, 0);   // WRITE 5, 1234h
  const int64_t read = t;
  // With 17 reply bits, bit 16 of 0x1234 is 0, so DO sends that zero first and then the word's 16
  // bits.
  command(0b1'10'000101, 9, 0x1234 << 0, 17);               // READ 5: dummy 0, then the word
  for (TLineWriter* l : {&cs, &sk, &di, &dout}) l->Finish(t);
  AddDecodedBus(*doc, "93C46", "miwi_93c46x16", {sk.Trace, di.Trace, dout.Trace, cs.Trace});
  Decorate(*doc, first, read, "Write then read address 5", read, {});
  return doc;
}

// An asynchronous line at 9600 baud, 8N1: a short text.
std::unique_ptr<TDocument> SerialSample() {
  auto doc = std::make_unique<TDocument>();
  // The line idles high, so it starts high.
  TLineWriter rx(*doc, "RxD", 0, true);
  // 104,167 ns is 1/9600 s rounded to the nearest nanosecond.
  const int64_t bitTime = 104'167 * kNs;  // 9600 baud
  int64_t t = 200 * kUs;
  const int64_t first = t;
  // Each character is a low start bit, eight data bits least significant first, then a high stop
  // lasting 1.5 bit times before the next start.
  for (char c : std::string("OLM-USB\r\n")) {
    rx.Set(t, false);
    t += bitTime;
    for (int i = 0; i < 8; ++i) {
      rx.Set(t, (c >> i) & 1);
      t += bitTime;
    }
    rx.Set(t, true);
    t += bitTime * 3 / 2;
  }
  // 500 µs of idle high follow the last stop.
  rx.Finish(t + 500 * kUs);
  AddDecodedBus(*doc, "Serial", "aser_1", {rx.Trace});  // 9600 8N1
  // A frame is start + 8 data + stop = 10 bits, so cursors at first and first + 10 bit times
  // bracket exactly the first frame.
  Decorate(*doc, first, first + 10 * bitTime, "One character", first, {});
  return doc;
}

// An 8-bit parallel bus counting through a short pattern.
std::unique_ptr<TDocument> ParallelSample() {
  auto doc = std::make_unique<TDocument>();
  std::vector<std::unique_ptr<TLineWriter>> lines;
  // Line i is named D plus i, sits on channel i and carries bit i of each value. All lines start
  // low.
  for (int i = 0; i < 8; ++i) lines.push_back(std::make_unique<TLineWriter>(*doc, "D" + std::to_string(i), i, false));
  const uint8_t pattern[] = {0x00, 0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F, 0xFF, 0xAA, 0x55, 0x3C, 0xC3, 0x00};
  // Values change every 2 µs from 1 µs on, so pattern[k] starts at 1 + 2k µs.
  int64_t t = 1 * kUs;
  for (uint8_t v : pattern) {
    for (int i = 0; i < 8; ++i) lines[i]->Set(t, (v >> i) & 1);
    t += 2 * kUs;
  }
  std::vector<TWaveForm*> sources;
  for (auto& l : lines) {
    l->Finish(t);
    sources.push_back(l->Trace);
  }
  AddDecodedBus(*doc, "Data", "para_1", sources);
  // 3 µs and 11 µs are where pattern[1] = 0x01 and pattern[5] = 0x1F begin. The hex value
  // measurement at the second cursor reads the eight data lines there.
  Decorate(*doc, 3 * kUs, 11 * kUs, "Walking ones", 3 * kUs, sources);
  return doc;
}

}  // namespace

// Builds every sample afresh on each call, in this order, each paired with its file name.
std::vector<TSampleDocument> MakeSampleDocuments() {
  std::vector<TSampleDocument> samples;
  samples.push_back({"i2c_sample.olm", I2CSample()});
  samples.push_back({"spi_sample.olm", SPISample()});
  samples.push_back({"mw_93c46_x16_sample.olm", MicrowireSample()});
  samples.push_back({"async_serial_sample.olm", SerialSample()});
  samples.push_back({"parallel_bus_sample.olm", ParallelSample()});
  return samples;
}
