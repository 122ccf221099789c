#include "view/ui/ColorCombo.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <iterator>

#include "view/ui/QtTraceCanvas.h"

namespace {

struct TNamedColor {
  const char* Name;
  TColor Color;
};

// In the order the colour combos of the platform list them.
const TNamedColor NamedColors[] = {
    {"Black", 0x000000},  {"Maroon", 0x000080},  {"Green", 0x008000}, {"Olive", 0x008080},
    {"Navy", 0x800000},   {"Purple", 0x800080},  {"Teal", 0x808000},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},     {"Lime", 0x00FF00},  {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},  {"White", 0xFFFFFF},
};

const char* const CustomName = "Custom";

QIcon Swatch(TColor Color) {
  QPixmap pixmap(16, 12);
  pixmap.fill(ToQColor(Color));
  QPainter painter(&pixmap);
  painter.setPen(Qt::darkGray);  // so that white shows on a white list
  painter.drawRect(0, 0, pixmap.width() - 1, pixmap.height() - 1);
  return QIcon(pixmap);
}

QVariant Data(TColor Color) { return QVariant::fromValue<uint>(Color); }

}  // namespace

TColorCombo::TColorCombo(QWidget* Parent) : QComboBox(Parent) {
  for (const TNamedColor& c : NamedColors) addItem(Swatch(c.Color), QString::fromLatin1(c.Name), Data(c.Color));
  setCurrentIndex(0);
}

TColor TColorCombo::Color() const { return currentIndex() < 0 ? 0 : static_cast<TColor>(currentData().toUInt()); }

void TColorCombo::SetColor(TColor C) {
  for (int i = 0; i < static_cast<int>(std::size(NamedColors)); ++i) {
    if (NamedColors[i].Color == C) {
      setCurrentIndex(i);
      return;
    }
  }
  // One custom entry is enough: it always holds the last colour that had no name.
  int custom = findText(QString::fromLatin1(CustomName));
  if (custom < 0) {
    addItem(QString::fromLatin1(CustomName));
    custom = count() - 1;
  }
  setItemIcon(custom, Swatch(C));
  setItemData(custom, Data(C));
  setCurrentIndex(custom);
}
