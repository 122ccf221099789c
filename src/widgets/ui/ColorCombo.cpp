#include "widgets/ui/ColorCombo.h"

#include <QApplication>
#include <QColorDialog>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <iterator>

#include "widgets/ui/QtColor.h"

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
const char* const OtherName = "Other...";

// A 16 x 12 swatch in Dpr image pixels per logical one.
QPixmap SwatchPixmap(TColor Color, qreal Dpr) {
  QPixmap pixmap((QSizeF(16, 12) * Dpr).toSize());
  pixmap.setDevicePixelRatio(Dpr);
  pixmap.fill(ToQColor(Color));
  QPainter painter(&pixmap);
  // A dark edge one logical pixel wide, inside the swatch, so that white shows on a white list.
  painter.setPen(QPen(Qt::darkGray, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  painter.drawRect(QRectF(0.5, 0.5, 15, 11));
  return pixmap;
}

// The swatch for ordinary screens and, drawn anew, for the densest one at hand.
QIcon Swatch(TColor Color) {
  QIcon icon(SwatchPixmap(Color, 1));
  const qreal dense = qApp->devicePixelRatio();
  if (dense > 1) icon.addPixmap(SwatchPixmap(Color, dense));
  return icon;
}

QVariant Data(TColor Color) { return QVariant::fromValue<uint>(Color); }

TColor FromQColor(const QColor& Color) {
  return static_cast<TColor>(Color.red()) | static_cast<TColor>(Color.green()) << 8 |
         static_cast<TColor>(Color.blue()) << 16;
}

}  // namespace

std::function<bool(QColor& Color, QWidget* Parent)> TColorCombo::AskColor;

TColorCombo::TColorCombo(QWidget* Parent) : QComboBox(Parent) {
  for (const TNamedColor& c : NamedColors) addItem(Swatch(c.Color), QString::fromLatin1(c.Name), Data(c.Color));
  // No data: the entry is a command, never a colour.
  addItem(QString::fromLatin1(OtherName));
  setCurrentIndex(0);
  connect(this, &QComboBox::currentIndexChanged, this, &TColorCombo::IndexChanged);
}

TColor TColorCombo::Color() const {
  int i = currentIndex();
  if (i == OtherIndex()) i = Shown;
  return i < 0 || i >= OtherIndex() ? 0 : static_cast<TColor>(itemData(i).toUInt());
}

void TColorCombo::SetColor(TColor C) {
  for (int i = 0; i < static_cast<int>(std::size(NamedColors)); ++i) {
    if (NamedColors[i].Color == C) {
      setCurrentIndex(i);
      return;
    }
  }
  // One custom entry is enough: it always holds the last colour that had no
  // name. It sits before "Other...", which stays last.
  int custom = findText(QString::fromLatin1(CustomName));
  if (custom < 0) {
    custom = OtherIndex();
    insertItem(custom, QString::fromLatin1(CustomName));
  }
  setItemIcon(custom, Swatch(C));
  setItemData(custom, Data(C));
  setCurrentIndex(custom);
}

// However "Other..." became current (the list, the keyboard, the wheel or a
// caller), it is answered at once, so the combo never rests on it.
void TColorCombo::IndexChanged(int Index) {
  if (Asking || Index < 0) return;
  if (Index == OtherIndex())
    AskForColor();
  else
    Shown = Index;
}

void TColorCombo::AskForColor() {
  Asking = true;
  QColor colour = ToQColor(Color());
  bool ok = false;
  if (AskColor) {
    ok = AskColor(colour, this);
  } else {
    const QColor chosen = QColorDialog::getColor(colour, this);
    ok = chosen.isValid();
    if (ok) colour = chosen;
  }
  if (ok && colour.isValid())
    SetColor(FromQColor(colour));
  else
    setCurrentIndex(Shown);  // declined: back to the colour shown before
  Asking = false;
  Shown = currentIndex();
}
