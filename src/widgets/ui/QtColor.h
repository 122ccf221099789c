#pragma once
// A document colour (0x00BBGGRR) as Qt's.

#include <QColor>

#include "base/Color.h"

inline QColor ToQColor(TColor Color) { return QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF); }
