#pragma once
// Colours as stored in documents: 0x00BBGGRR.

#include <cstdint>

using TColor = uint32_t;
