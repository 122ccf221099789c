// The settings of one acquisition and the rules of the capture setup dialog:
// the four device modes with their buffer limits, the sample clocks and the
// trigger choices.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The record layouts a device delivers; also the mode index of the setup dialog.
enum TCaptureFormat { cfModeA8 = 0, cfModeA16 = 1, cfModeB8 = 2, cfModeB16 = 3 };

// In the order of the dialog's "Trigger Input" choice.
enum TTrigger { trDisable = 0, trRiseEdge, trFallEdge, trHighState, trLowState };

struct TCaptureModeInfo {
  const char* Name;       // as the mode choice shows it
  const char* LimitName;  // as the buffer message names it
  int DeviceCode;
  uint32_t Limit;  // largest buffer, in records
  int Channels;
  bool Stamped;  // records carry a 32-bit stamp and are written only on a change
};

extern const std::array<TCaptureModeInfo, 4> kCaptureModes;

// "48MHz" ... "200kHz", in the order of the dialog's "Sample Clock" choice.
const std::vector<std::string>& SampleClockTexts();
inline constexpr int kDefaultClockIndex = 6;  // "10MHz"
extern const std::array<const char*, 5> kTriggerTexts;

// The device code of a mode index; 5 (mode A x 8) when no mode is chosen.
int DeviceModeCodeOf(int ModeIndex);
// 0.9999984 / the clock text's frequency; false when the text is no frequency.
bool SamplePeriodOf(const std::string& ClockText, float& Period);

// Checks the buffer field's text against the limit of a mode (ModeIndex < 0:
// no limit). Returns the message to show, or an empty text when it passes.
std::string CheckBufferText(const std::string& Text, int ModeIndex, uint32_t& Samples);
// The same for a device with a limit of its own.
std::string CheckBufferText(const std::string& Text, const std::string& DeviceName, uint64_t Limit,
                            uint32_t& Samples);

// The sample count of a capture recorded to disk, which has no buffer to
// limit it: a whole number of samples, or none ("" or 0: until stopped, or
// the device ends), which gives UINT64_MAX. Returns the message to show, or
// an empty text when it passes.
std::string CheckStreamSamplesText(const std::string& Text, uint64_t& Samples);

// Where a capture recorded to disk goes: the dialog's "Record to disk"
// setting. A document file (.olm) with a folder.
struct TRecordToDisk {
  bool On = false;
  std::string File;
};
// Why File cannot take a capture recorded to disk; empty when it can.
std::string CheckRecordFile(const std::string& File);

// Channels with bit i set are recorded; all sixteen by default.
struct TCaptureSettings {
  int Mode = cfModeA8;
  uint64_t ClockHz = 10000000;
  uint32_t Samples = 1000000;
  int Trigger = trDisable;
  uint16_t ChannelMask = 0xFFFF;
};

// "A8", "B16", ... (any case) to a mode index; -1 when unknown.
int ParseModeName(const std::string& Text);
// "0,1,4-7" to a channel mask; false on a bad list or a channel above 15.
bool ParseChannelList(const std::string& Text, uint16_t& Mask);
// "disable", "rise", "fall", "high", "low" to a trigger; -1 when unknown.
int ParseTriggerName(const std::string& Text);

// The frequency of a clock text ("10MHz", "1.5MHz", "200kHz"); false when the
// text is no frequency.
bool ClockHzOf(const std::string& ClockText, uint64_t& Hz);
// A clock for the "Sample Clock" choice, in the largest unit that keeps it
// exact with at most three decimals: "24MHz", "500kHz", "1.5MHz", "20Hz".
std::string ClockRateText(uint64_t Hz);
