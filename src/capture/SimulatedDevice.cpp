/*
 * Builds a repeating, picosecond-timed level pattern and replays it as a stream of samples.
 * DemoPattern appends per-channel toggle times, through TPatternWriter directly and through
 * TI2CWriter. The TSimulatedDevice constructor merges the channels' toggles into one time-ordered
 * list of XOR masks. Acquire walks that list period after period, filling fixed-size chunks with
 * the current 16-bit level. It feeds each chunk to the recorder until the recorder refuses more or
 * Stop is set.
 */
#include "capture/SimulatedDevice.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>

namespace {

constexpr int64_t kUs = 1000000;  // picoseconds

// Writes level changes channel by channel; a change to the current level is no toggle.
class TPatternWriter {
 public:
  // Level starts at the channel's bit of Initial, so a first Set to that same level records no
  // toggle.
  explicit TPatternWriter(TSimPattern& Pattern) : P(Pattern) {
    for (int c = 0; c < 16; ++c) Level[c] = (P.Initial >> c) & 1;
  }
  void Set(int Channel, int64_t Time, int Value) {
    if (Level[Channel] == Value) return;
    Level[Channel] = Value;
    P.Toggles[Channel].push_back(Time);
  }

 private:
  TSimPattern& P;
  std::array<int, 16> Level{};
};

// An I2C master at 100 kHz: SCL on Ch0, SDA on Ch1.
class TI2CWriter {
 public:
  // T is this writer's clock in picoseconds: StartCondition advances it 5 µs, and every other step
  // advances it 10 µs, one SCL period at 100 kHz.
  TI2CWriter(TPatternWriter& W, int64_t Start) : W(W), T(Start) {}
  void StartCondition() {
    W.Set(1, T, 0);
    T += 5 * kUs;
    W.Set(0, T, 0);
  }
  void RepeatedStart() {
    // SDA rises while SCL is low, then falls at 7.5 µs while SCL is high, giving a start without a
    // stop first.
    W.Set(1, T + 2500000, 1);
    W.Set(0, T + 5 * kUs, 1);
    W.Set(1, T + 7500000, 0);
    W.Set(0, T + 10 * kUs, 0);
    T += 10 * kUs;
  }
  void Bit(int Value) {
    // SDA changes only while SCL is low, at 2.5 µs, and holds while SCL is high from 5 to 10 µs.
    W.Set(1, T + 2500000, Value);
    W.Set(0, T + 5 * kUs, 1);
    W.Set(0, T + 10 * kUs, 0);
    T += 10 * kUs;
  }
  void Byte(uint8_t Value, bool Ack) {
    for (int b = 7; b >= 0; --b) Bit((Value >> b) & 1);
    // The ninth clock carries the acknowledge: low for ACK, high for NACK.
    Bit(Ack ? 0 : 1);
  }
  void StopCondition() {
    // SDA rises at 7.5 µs while SCL is high, leaving both lines at their high Initial level.
    W.Set(1, T + 2500000, 0);
    W.Set(0, T + 5 * kUs, 1);
    W.Set(1, T + 7500000, 1);
    T += 10 * kUs;
  }

 private:
  TPatternWriter& W;
  int64_t T;
};

}  // namespace

TSimPattern DemoPattern() {
  TSimPattern p;
  p.Period = 10240 * kUs;  // 1024 counter steps
  p.Initial = 0xFF80 | 0x0003 | 0x0020 | 0x0040;  // counter wraps at 0; I2C, CS and TX idle high
  // The counter writes Toggles directly. Its step-0 toggles take every counter bit from its high
  // Initial level to 0, and bit k gets 1024 / 2^k toggles (4 for bit 8), an even count, so each
  // period starts alike.
  TPatternWriter w(p);

  // Counter on Ch7..Ch15: it wraps to 0 at the start of the period, then bit k
  // toggles every 2^k steps.
  for (int k = 0; k < 9; ++k)
    for (int64_t step = 0; step < 1024; step += int64_t{1} << k) p.Toggles[7 + k].push_back(step * 10 * kUs);

  // I2C: a random read of eight bytes from address 0x10 of an EEPROM at 0x50.
  TI2CWriter i2c(w, 100 * kUs);
  i2c.StartCondition();
  i2c.Byte(0xA0, true);
  i2c.Byte(0x10, true);
  i2c.RepeatedStart();
  i2c.Byte(0xA1, true);
  const std::string eeprom = "OLM-USB!";
  // Every data byte is acknowledged except the last, which gets NACK before the stop.
  for (size_t i = 0; i < eeprom.size(); ++i) i2c.Byte(static_cast<uint8_t>(eeprom[i]), i + 1 < eeprom.size());
  i2c.StopCondition();

  // SPI mode 0 at 1 MHz: READ (0x03) of address 0x000100, sixteen bytes back.
  int64_t t = 2000 * kUs;
  // CS falls 1 µs before the first bit; per bit MOSI and MISO change at t, SCK rises at t + 0.5 µs
  // and falls at t + 1 µs.
  w.Set(5, t, 0);
  t += kUs;
  const std::string flash = "Flash 0123456789";
  const uint8_t command[4] = {0x03, 0x00, 0x01, 0x00};
  for (size_t i = 0; i < 4 + flash.size(); ++i) {
    const uint8_t mosi = i < 4 ? command[i] : 0x00;
    const uint8_t miso = i < 4 ? 0xFF : static_cast<uint8_t>(flash[i - 4]);
    for (int b = 7; b >= 0; --b) {
      w.Set(3, t, (mosi >> b) & 1);
      w.Set(4, t, (miso >> b) & 1);
      w.Set(2, t + kUs / 2, 1);
      w.Set(2, t + kUs, 0);
      t += kUs;
    }
  }
  // Both data lines return to their Initial level of 0, keeping each channel's toggle count even.
  w.Set(3, t, 0);
  w.Set(4, t, 0);
  w.Set(5, t + kUs, 1);

  // 115200 baud, 8 data bits, no parity, one stop bit.
  const std::string text = "Hello from OLM-USB\r\n";
  const int64_t start = 4000 * kUs;
  int64_t bit = 0;
  // Bit n starts n / 115200 s after start, rounded to the nearest picosecond: n = 1 gives (10^12 +
  // 57600) / 115200 = 8680556 ps. The bit count runs on across characters, so frames follow back
  // to back.
  auto bitTime = [&](int64_t n) { return start + (n * 1000000000000LL + 57600) / 115200; };
  for (char ch : text) {
    w.Set(6, bitTime(bit++), 0);
    for (int b = 0; b < 8; ++b) w.Set(6, bitTime(bit++), (static_cast<uint8_t>(ch) >> b) & 1);
    w.Set(6, bitTime(bit++), 1);
  }
  return p;
}

TSimulatedDevice::TSimulatedDevice(TSimPattern ThePattern, bool IsPaced)
    : Pattern(std::move(ThePattern)), Paced(IsPaced) {
  Info.Name = "OLM-USB (simulated)";
  Info.OwnModes = true;
  for (int c = 0; c < 16; ++c) Info.ChannelNames.push_back("Ch" + std::to_string(c));
  std::map<int64_t, uint16_t> merged;
  for (int c = 0; c < 16; ++c)
    for (int64_t time : Pattern.Toggles[c])
      if (time >= 0 && time < Pattern.Period) merged[time] ^= static_cast<uint16_t>(1u << c);
  for (const auto& [time, toggle] : merged)
    if (toggle) Events.push_back({time, toggle});
}

std::string TSimulatedDevice::Acquire(const TCaptureSettings& Settings, TCaptureRecorder& Recorder,
                                      const std::atomic<bool>& Stop) {
  if (Settings.ClockHz == 0 || Settings.ClockHz > 1000000000000ull) return "Invalid sample clock";
  if (Pattern.Period <= 0) return "The simulated device has no pattern";
  const int mode = std::clamp(Settings.Mode, 0, 3);
  Recorder.Begin(mode, static_cast<double>(Settings.ClockHz) / 1e6, Settings.Samples, Settings.Trigger,
                 Settings.ChannelMask);
  const size_t bytesPerSample = static_cast<size_t>(kCaptureModes[mode].Channels / 8);
  // Products of time and clock can pass 64 bits: 10^10 ps at 10^10 Hz already gives 10^20.
  const __int128 clock = Settings.ClockHz;
  // Sample i sees every toggle at or before i * 10^12 / clock picoseconds.
  auto firstSampleAt = [clock](__int128 time) {
    const __int128 scaled = time * clock;
    // Ceiling division: at 1 MHz a toggle at 2,500,000 ps gives 2.5 and becomes sample 3, while a
    // toggle at time 0 is seen by sample 0.
    return static_cast<uint64_t>((scaled + 999999999999) / 1000000000000LL);
  };

  // About 20 ms of samples per chunk, held between 4096 and 65536: 1 MHz gives 20000, and 100 kHz
  // gives 2000, raised to 4096.
  const size_t chunk = static_cast<size_t>(std::clamp<uint64_t>(Settings.ClockHz / 50, 4096, 1 << 16));
  std::vector<uint8_t> buffer(chunk * bytesPerSample);
  uint16_t value = Pattern.Initial;
  uint64_t sample = 0;  // the next sample to make
  int64_t periodIndex = 0;
  size_t event = 0;
  // Without events the level never changes, and each chunk fills in one step.
  uint64_t nextChange = Events.empty() ? UINT64_MAX : firstSampleAt(Events[0].Time);
  const auto began = std::chrono::steady_clock::now();

  while (!Stop.load(std::memory_order_relaxed)) {
    size_t filled = 0;
    while (filled < chunk) {
      // Applies each event due at or before this sample; after a period's last event the times
      // shift by one more Period.
      while (sample >= nextChange) {
        value ^= Events[event].Toggle;
        if (++event == Events.size()) {
          event = 0;
          ++periodIndex;
        }
        nextChange = firstSampleAt(static_cast<__int128>(periodIndex) * Pattern.Period + Events[event].Time);
      }
      const size_t n = static_cast<size_t>(std::min<uint64_t>(chunk - filled, nextChange - sample));
      uint8_t* out = buffer.data() + filled * bytesPerSample;
      if (bytesPerSample == 1) {
        std::fill(out, out + n, static_cast<uint8_t>(value));
      } else {
        for (size_t i = 0; i < n; ++i) {
          // Two bytes per sample, low byte first.
          out[2 * i] = static_cast<uint8_t>(value);
          out[2 * i + 1] = static_cast<uint8_t>(value >> 8);
        }
      }
      filled += n;
      sample += n;
    }
    // A false from the recorder ends the acquisition without an error.
    if (!Recorder.Feed(buffer.data(), chunk, bytesPerSample)) break;
    if (Paced) {
      // The chunk just delivered is due at began plus sample / ClockHz seconds; sleeping in 5 ms
      // steps lets a Stop end the wait within about 5 ms.
      const auto due = began + std::chrono::nanoseconds(static_cast<int64_t>(
                                   static_cast<long double>(sample) * 1e9L / Settings.ClockHz));
      while (std::chrono::steady_clock::now() < due && !Stop.load(std::memory_order_relaxed))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return {};
}
