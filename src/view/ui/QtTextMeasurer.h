#pragma once
// Comment texts measured in the font they are drawn with, so that culling and
// hit tests agree with what the view shows.

#include <QFont>

#include "view/Comment.h"

// The font a comment is drawn in.
QFont CommentFont(const TFontSpec& Font);

class TQtTextMeasurer : public TTextMeasurer {
public:
  void TextExtent(const TFontSpec& Font, const std::string& Text, int& Width, int& Height) override;
};
