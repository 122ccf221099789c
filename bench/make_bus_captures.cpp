// Writes long bus captures for the side-by-side comparison with sigrok-cli
// (compare-sigrok.sh): I2C, SPI and asynchronous serial, each carrying BYTES
// random data bytes at 8 samples of 1 us per bit, as a document with its bus
// and as a value change dump of its signals.
//
//   make_bus_captures DIR [BYTES]

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>

#include "app/Document.h"
#include "app/SampleDocuments.h"
#include "file/DocumentFile.h"
#include "file/VcdFile.h"
#include "protocols/ASerProt.h"
#include "protocols/ProtocolList.h"

namespace {

// Times count in units of 1e-6 of a sample, so one sample is 1 us. A bit lasts 8 samples (8 us),
// which is 125 000 bits a second.
constexpr int64_t kSample = 1'000'000;  // 1 us
constexpr int64_t kBit = 8 * kSample;


// Appends a bus trace with the given name and sources. A decoder is created only when the protocol
// name is found in the registry. SourcesChanged is set so that the bus is decoded from the new
// sources.
TWaveForm* AddBus(TDocument& Doc, const char* Name, const char* Protocol, std::vector<TWaveForm*> Sources) {
  TWaveForm* bus = Doc.Traces.AddBusTrace();
  bus->Data->Name = Name;
  TProtocol* proto = nullptr;
  if (ProtocolRegistry().FindByName(Protocol, proto)) bus->Decoder = proto->CreateForBus(bus);
  bus->Data->Sources = std::move(Sources);
  bus->Data->SourcesChanged = true;
  return bus;
}

// Each bit puts SDA at 2 samples into the bit, while SCL is low, then raises SCL at 4 samples and
// drops it at 8. The address byte 0xA0 counts toward Bytes. For Bytes = 1000 that gives three
// transactions of 256 bytes and a last one of 1 + 231.
std::unique_ptr<TDocument> I2C(size_t Bytes, std::mt19937& Rng) {
  auto doc = std::make_unique<TDocument>();
  TLineWriter scl(*doc, "SCL", 0, true), sda(*doc, "SDA", 1, true);
  int64_t t = 10 * kBit;
  auto bit = [&](bool b) {
    sda.Set(t + 2 * kSample, b);
    scl.Set(t + 4 * kSample, true);
    scl.Set(t + 8 * kSample, false);
    t += kBit;
  };
  auto byte = [&](uint8_t v, bool ack) {
    for (int i = 7; i >= 0; --i) bit((v >> i) & 1);
    // The ninth clock is the acknowledge bit, written low when ack is true.
    bit(!ack);
  };
  for (size_t sent = 0; sent < Bytes;) {
    // Start condition: SDA falls while SCL is still high, and SCL follows 4 samples later.
    sda.Set(t, false);  // start
    scl.Set(t + 4 * kSample, false);
    t += kBit;
    byte(0xA0, true);
    ++sent;
    for (int i = 0; i < 255 && sent < Bytes; ++i, ++sent) byte(static_cast<uint8_t>(Rng()), true);
    // Stop condition: SDA is driven low, SCL rises, then SDA rises while SCL is high.
    sda.Set(t + 2 * kSample, false);  // stop
    scl.Set(t + 4 * kSample, true);
    sda.Set(t + 6 * kSample, true);
    t += 2 * kBit;
  }
  scl.Finish(t);
  sda.Finish(t);
  AddBus(*doc, "I2C", "i2cx_i2c", {scl.Trace, sda.Trace});
  return doc;
}

// Frames hold up to 256 bytes under CS low, sent MSB first. Data changes at the start of each bit,
// the clock rises at 4 samples and falls at 8. Each byte takes two draws from Rng, one for MOSI
// and one for MISO.
std::unique_ptr<TDocument> SPI(size_t Bytes, std::mt19937& Rng) {
  auto doc = std::make_unique<TDocument>();
  TLineWriter cs(*doc, "CS", 0, true), clk(*doc, "CLK", 1, false), mosi(*doc, "MOSI", 2, false), miso(*doc, "MISO", 3, false);
  int64_t t = 10 * kBit;
  for (size_t sent = 0; sent < Bytes;) {
    cs.Set(t, false);
    t += kBit;
    for (int i = 0; i < 256 && sent < Bytes; ++i, ++sent) {
      const uint32_t out = Rng(), in = Rng();
      for (int b = 7; b >= 0; --b) {
        mosi.Set(t, (out >> b) & 1);
        miso.Set(t, (in >> b) & 1);
        clk.Set(t + 4 * kSample, true);
        clk.Set(t + 8 * kSample, false);
        t += kBit;
      }
    }
    // One bit of clock-free time before CS rises, and two more bits of idle before the next frame.
    t += kBit;
    cs.Set(t, true);
    t += 2 * kBit;
  }
  for (TLineWriter* l : {&cs, &clk, &mosi, &miso}) l->Finish(t);
  AddBus(*doc, "SPI", "spix_spi", {clk.Trace, mosi.Trace, miso.Trace, cs.Trace});
  return doc;
}

// Each byte is a low start bit, 8 data bits LSB first and a high level held for two bit times. The
// decoder settings below are set to match this frame and the 8 us bit.
std::unique_ptr<TDocument> Serial(size_t Bytes, std::mt19937& Rng) {
  auto doc = std::make_unique<TDocument>();
  TLineWriter rx(*doc, "RX", 0, true);
  int64_t t = 10 * kBit;
  for (size_t sent = 0; sent < Bytes; ++sent) {
    const uint32_t v = Rng() & 0xFF;
    rx.Set(t, false);
    t += kBit;
    for (int b = 0; b < 8; ++b, t += kBit) rx.Set(t, (v >> b) & 1);
    rx.Set(t, true);
    t += 2 * kBit;
  }
  rx.Finish(t);
  TWaveForm* bus = AddBus(*doc, "UART", "aser_1", {rx.Trace});
  auto& serial = dynamic_cast<TASerProt&>(*bus->Decoder);
  serial.BaudRate = 125000;
  serial.DataBits = 8;
  serial.Parity = 0;
  serial.LSBFirst = true;
  serial.StopBits = 1;
  return doc;
}

}  // namespace

// A BYTES that does not parse gives 0, so each capture then holds only its idle lead-in.
int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: make_bus_captures DIR [BYTES]\n";
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  const size_t bytes = argc == 3 ? std::strtoull(argv[2], nullptr, 10) : 1'000'000;
  std::filesystem::create_directories(dir);
  // The fixed seed makes repeated runs write the same files. One engine is shared in the order
  // i2c, spi, uart, so each capture's data depends on the ones made before it.
  std::mt19937 rng(2026);
  struct {
    const char* Name;
    std::unique_ptr<TDocument> (*Make)(size_t, std::mt19937&);
  } captures[] = {{"i2c", I2C}, {"spi", SPI}, {"uart", Serial}};
  for (const auto& c : captures) {
    auto doc = c.Make(bytes, rng);
    // The end time and resolved sources are set before saving, so both files see finished
    // documents.
    doc->Traces.EndTime = doc->Traces.ComputeEndTime();
    doc->Traces.ResolveAllSources();
    std::string error;
    const std::string base = (dir / c.Name).string();
    // The .vcd file is written only after the .olm save succeeds. error holds the message from
    // whichever step failed.
    if (!SaveDocumentToFile(*doc, base + ".olm", error) || !(error = WriteVcdFile(*doc, base + ".vcd")).empty()) {
      std::cerr << c.Name << ": " << error << "\n";
      return 1;
    }
  }
  return 0;
}
