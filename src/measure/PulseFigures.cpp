#include "measure/PulseFigures.h"

#include <cmath>
#include <cstdio>

#include "model/WaveForm.h"
#include "model/WaveFormData.h"
#include "view/TimeText.h"

namespace {

constexpr uint32_t kIdle = 0xFFFFFFFF;

// Start of run Index; a run never starts before the one before it ended.
int64_t RunStart(const TWaveFormData& Data, int32_t Index) { return Index == 0 ? 0 : Data.RunEnds[Index - 1] + 1; }

// The run holding Time, or -1 when Time lies before 0 or after the last run.
int32_t RunHolding(const TWaveFormData& Data, int64_t Time) {
  if (Time < 0) return -1;
  const int32_t k = Data.FindRun(0, Time);
  return k < Data.RunCount() ? k : -1;
}

}  // namespace

TPulseFigures PulseAt(const TWaveFormData& Signal, int64_t Time) {
  TPulseFigures f;
  const int32_t k = RunHolding(Signal, Time);
  if (k < 0) return f;
  f.Valid = true;
  f.High = k % 2 == 1;
  f.Start = RunStart(Signal, k);
  f.End = Signal.RunEnds[k];
  f.Width = f.End - f.Start + 1;
  if (k + 2 < Signal.RunCount()) {
    f.Period = Signal.RunEnds[k + 1] + 1 - f.Start;
    if (f.Period > 0) {
      f.FrequencyHz = 1e12 / static_cast<double>(f.Period);
      const int64_t high = f.High ? f.Width : f.Period - f.Width;
      f.DutyCycle = static_cast<double>(high) / static_cast<double>(f.Period);
    }
  }
  return f;
}

TBusItemFigures BusItemAt(const TWaveForm& Bus, int64_t Time) {
  TBusItemFigures f;
  const TWaveFormData& data = *Bus.Data;
  const int32_t k = RunHolding(data, Time);
  if (k < 0) return f;
  // A run without a stored value reads as 0, as the bus draws it.
  const uint32_t value = static_cast<size_t>(k) < data.BusValues.size() ? data.BusValues[k] : 0;
  if (value == kIdle) return f;
  f.Valid = true;
  f.Text = Bus.RunValueText(k);
  f.Start = RunStart(data, k);
  f.End = data.RunEnds[k];
  f.Duration = f.End - f.Start + 1;
  return f;
}

std::string FrequencyText(double Hz) {
  if (!(Hz > 0) || !std::isfinite(Hz)) return {};
  static const struct {
    double Factor;
    const char* Unit;
  } units[] = {{1e9, "GHz"}, {1e6, "MHz"}, {1e3, "kHz"}, {1, "Hz"}};
  char buf[64];
  for (const auto& u : units) {
    // Rounded before the unit is chosen, so 999.9996kHz reads "1MHz", not "1000kHz".
    const double value = std::round(Hz / u.Factor * 1000) / 1000;
    if (value < (u.Factor > 1 ? 1 : 0.001)) continue;
    std::snprintf(buf, sizeof buf, "%.3f", value);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s + u.Unit;
  }
  // Slower than one cycle in 1,000 seconds.
  std::snprintf(buf, sizeof buf, "%.3gHz", Hz);
  return buf;
}

std::string PulseText(const TPulseFigures& F, int64_t Origin) {
  if (!F.Valid) return {};
  std::string s = std::string(F.High ? "High " : "Low ") + Norm(F.Width) + " at " + Norm(F.Start - Origin);
  if (F.Period <= 0) return s + ", no period";
  char duty[32];
  std::snprintf(duty, sizeof duty, "%.1f%%", F.DutyCycle * 100);
  return s + ", period " + Norm(F.Period) + ", " + FrequencyText(F.FrequencyHz) + ", duty " + duty;
}

std::string BusItemText(const TBusItemFigures& F, int64_t Origin) {
  if (!F.Valid) return {};
  return F.Text + ": " + Norm(F.Start - Origin) + " .. " + Norm(F.End + 1 - Origin) + " (" + Norm(F.Duration) + ")";
}
