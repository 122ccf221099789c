// An acquisition device: given the settings, it delivers samples in chunks to
// a recorder until the buffer is full, the device ends or it is told to stop.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "capture/CaptureRecorder.h"
#include "capture/CaptureSettings.h"

struct TDeviceDescription {
  std::string Name;                  // as the device choice shows it
  bool OwnModes = false;             // offers the four modes of the setup dialog
  std::vector<uint64_t> SampleRates;  // in hertz, fastest first; empty: the dialog's own clocks
  std::vector<std::string> ChannelNames;  // logic channels, at most sixteen
  uint64_t MaxSamples = 0;           // buffer limit when the device has no modes of its own
};

class TCaptureDevice {
 public:
  virtual ~TCaptureDevice() = default;
  virtual const TDeviceDescription& Description() const = 0;
  // Runs one acquisition on the calling thread: calls Recorder.Begin, then
  // feeds it until it is full, the device ends or Stop becomes true. Returns an
  // error text, empty on success; what was fed before an error stays.
  virtual std::string Acquire(const TCaptureSettings& Settings, TCaptureRecorder& Recorder,
                              const std::atomic<bool>& Stop) = 0;
};
