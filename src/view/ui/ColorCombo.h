#pragma once
// A small colour combo: the sixteen usual named colours, each with a swatch,
// and one "Custom" entry for any other colour it is given, so that a colour
// read from a document shows and comes back unchanged.

#include <QComboBox>

#include "base/Color.h"

class TColorCombo : public QComboBox {
  Q_OBJECT
public:
  explicit TColorCombo(QWidget* Parent = nullptr);

  // The colour of the current entry (0x00BBGGRR); black when there is none.
  TColor Color() const;
  // Selects the named entry of C, or shows C as the "Custom" entry.
  void SetColor(TColor C);
};
