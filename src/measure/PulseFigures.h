#pragma once
// Figures of what lies under the mouse: the pulse of a signal (its level,
// width, the period to the next like edge, frequency and duty cycle) or the
// item of a bus (its text and span). Found by binary search in the run store,
// so a mouse move costs microseconds on any capture.

#include <cstdint>
#include <string>

class TWaveForm;
class TWaveFormData;

struct TPulseFigures {
  bool Valid = false;       // Time lies within the signal's runs
  bool High = false;
  int64_t Start = 0, End = 0;  // the run, inclusive picoseconds
  int64_t Width = 0;           // End - Start + 1
  // From this run's start to the start of the next run of the same level;
  // -1 when there is none (the last pulses of the capture).
  int64_t Period = -1;
  double FrequencyHz = 0;  // 1e12 / Period, 0 without a period
  double DutyCycle = 0;    // high time / Period (0..1), 0 without a period
};

TPulseFigures PulseAt(const TWaveFormData& Signal, int64_t Time);

struct TBusItemFigures {
  bool Valid = false;  // Time lies on an item (not an idle stretch)
  std::string Text;    // the item's text, as the bus shows it
  int64_t Start = 0, End = 0, Duration = 0;  // inclusive picoseconds; Duration = End - Start + 1
};

// The bus must be decoded (DecodeIfChanged) before; it is not changed here.
TBusItemFigures BusItemAt(const TWaveForm& Bus, int64_t Time);

// One line of text for the status bar or the hint, times relative to Origin
// in the program's time text (Norm): "High 1.25us, period 2.5us, 400kHz, 50.0%"
// or "50h: 1.2us .. 3.4us (2.2us)". "" for an invalid figure.
// The pulse text gives the pulse's start after its width ("High 1.25us at
// 3us, ..."); the item text shows the edges that bound the item, so its
// second time is End + 1 and the two times differ by Duration.
std::string PulseText(const TPulseFigures& F, int64_t Origin);
std::string BusItemText(const TBusItemFigures& F, int64_t Origin);

// A frequency in Hz, GHz, MHz or kHz with up to three decimals and no
// trailing zeros: "400kHz", "1.5MHz", "333.333kHz"; "" for 0 or less.
std::string FrequencyText(double Hz);
