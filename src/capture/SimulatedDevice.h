// "OLM-USB (simulated)": an analyzer without hardware. It samples a repeating
// level pattern at the chosen clock and delivers the record layout of the
// chosen mode, honouring buffer size, trigger and channel mask.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "capture/CaptureDevice.h"

// One period of a repeating pattern: every channel starts the period at its
// bit of Initial and toggles at the listed times (picoseconds from the start
// of the period, ascending, below Period; an even number per channel, so each
// period starts alike).
struct TSimPattern {
  int64_t Period = 0;
  uint16_t Initial = 0;
  std::array<std::vector<int64_t>, 16> Toggles;
};

// The demonstration: an I2C EEPROM read on Ch0 (SCL) and Ch1 (SDA); an SPI
// flash read on Ch2 (SCK), Ch3 (MOSI), Ch4 (MISO) and Ch5 (CS, active low);
// text at 115200 baud on Ch6; a binary counter on Ch7 ... Ch15 stepping every
// 10 us.
TSimPattern DemoPattern();

class TSimulatedDevice : public TCaptureDevice {
 public:
  // A paced device delivers its samples no faster than its clock would.
  explicit TSimulatedDevice(TSimPattern Pattern = DemoPattern(), bool Paced = false);
  const TDeviceDescription& Description() const override { return Info; }
  std::string Acquire(const TCaptureSettings& Settings, TCaptureRecorder& Recorder,
                      const std::atomic<bool>& Stop) override;

 private:
  struct TEvent {
    int64_t Time;
    uint16_t Toggle;
  };
  TDeviceDescription Info;
  TSimPattern Pattern;
  std::vector<TEvent> Events;  // the toggles of one period, merged by time
  bool Paced;
};
