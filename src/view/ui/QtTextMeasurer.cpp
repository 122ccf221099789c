#include "view/ui/QtTextMeasurer.h"

#include <QFontMetrics>
#include <algorithm>

QFont CommentFont(const TFontSpec& Spec) {
  QFont f(QString::fromLatin1(Spec.Name.c_str()));
  f.setPointSize(std::max(1, Spec.Size));
  f.setBold(Spec.Style & 1);
  f.setItalic(Spec.Style & 2);
  f.setUnderline(Spec.Style & 4);
  f.setStrikeOut(Spec.Style & 8);
  return f;
}

void TQtTextMeasurer::TextExtent(const TFontSpec& Font, const std::string& Text, int& Width, int& Height) {
  const QFontMetrics fm(CommentFont(Font));
  Width = fm.horizontalAdvance(QString::fromLatin1(Text.data(), static_cast<qsizetype>(Text.size())));
  Height = fm.height();
}
