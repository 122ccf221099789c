#pragma once
// A small colour combo: the sixteen usual named colours, each with a swatch,
// one "Custom" entry for any other colour it is given, so that a colour read
// from a document shows and comes back unchanged, and a last "Other..." entry
// that lets the user pick any colour from the platform's colour dialog.

#include <QComboBox>
#include <functional>

#include "base/Color.h"

class TColorCombo : public QComboBox {
  Q_OBJECT
public:
  explicit TColorCombo(QWidget* Parent = nullptr);

  // The colour of the current entry (0x00BBGGRR); black when there is none.
  // While "Other..." is being answered it is still the colour shown before.
  TColor Color() const;
  // Selects the named entry of C, or shows C as the "Custom" entry.
  void SetColor(TColor C);

  // Asks for a colour, starting from Color; true and Color changed when
  // confirmed. Empty means the platform's colour dialog; tests answer it themselves.
  static std::function<bool(QColor& Color, QWidget* Parent)> AskColor;

private:
  int OtherIndex() const { return count() - 1; }
  void IndexChanged(int Index);
  void AskForColor();

  int Shown = 0;        // the last entry that showed a colour
  bool Asking = false;  // our own index changes while "Other..." is answered
};
