/*
 * Turns a comment's font description into a QFont and measures a text's width and line height in
 * it.
 */
#include "view/ui/QtTextMeasurer.h"

#include <QFontMetrics>
#include <algorithm>

QFont CommentFont(const TFontSpec& Font) {
  QFont f(QString::fromLatin1(Font.Name.c_str()));
  f.setPointSize(std::max(1, Font.Size));
  // Style is a bit set: 1 bold, 2 italic, 4 underline, 8 strike-out.
  f.setBold(Font.Style & 1);
  f.setItalic(Font.Style & 2);
  f.setUnderline(Font.Style & 4);
  f.setStrikeOut(Font.Style & 8);
  return f;
}

void TQtTextMeasurer::TextExtent(const TFontSpec& Font, const std::string& Text, int& Width, int& Height) {
  const QFontMetrics fm(CommentFont(Font));
  Width = fm.horizontalAdvance(QString::fromLatin1(Text.data(), static_cast<qsizetype>(Text.size())));
  Height = fm.height();
}
