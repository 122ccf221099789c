#pragma once
// Time and frequency texts. Times are picoseconds; the text uses "," between
// groups of thousands and "." before decimals, whatever the machine's locale.

#include <cstdint>
#include <string>

// "1.500ns", "-2.500000us", "999ps", "1,234.000000000000s".
std::string Norm(int64_t Time);
// The ruler's two-step form. With Divisor 0 it picks the unit of Time (Divisor
// and Unit receive it) and formats like Norm without the unit; otherwise Unit
// is left alone and Result is Time / Divisor in the general number format.
void NormEx(int64_t& Divisor, std::string& Unit, std::string& Result, int64_t Time);
// Formats a value like printf's general format with 15 significant digits.
std::string FormatGeneral(double Value);
bool StrToTime(const std::string& Text, int64_t& Time);
bool StrToFrequency(const std::string& Text, int64_t& Frequency);
// 1-2-5 series up to 1,000; larger counts come back unchanged.
int64_t RoundUpStep(int64_t Count);
