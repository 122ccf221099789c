/*
 * Keeps comments as list-owned objects, sizes each one with a text measurer, and hit-tests them
 * against a view's time base. A comment's setters report through its OnChange, which Add wires to
 * the list's OnChange, so one listener hears of changes to single comments as well as additions
 * and removals. Hit tests run from the last comment to the first, so the most recently added one
 * wins where comments overlap, and a hit becomes the list's current index.
 */
#include "view/Comment.h"

#include "base/TimeBase.h"

void TFixedWidthMeasurer::TextExtent(const TFontSpec& Font, const std::string& Text, int& Width, int& Height) {
  // A font size read from a file may be anything; measure within sane sizes.
  const int points = Font.Size > 0 && Font.Size <= 1000 ? Font.Size : 8;
  // Points are turned into pixels at 96 per inch with integer division: size 8 gives 10 pixels, so
  // the height is 13 and every character is 10*6/10+1 = 7 pixels wide.
  const int pixelHeight = points * 96 / 72;
  Height = pixelHeight + 3;
  Width = static_cast<int>(Text.size()) * (pixelHeight * 6 / 10 + 1);
}

void TComment::SetText(const std::string& AText, TTextMeasurer& Measurer) {
  Text = AText;
  Measurer.TextExtent(Font, Text, Width, Height);
}

void TComment::SetTime(int64_t ATime) {
  Time = ATime;
  if (OnChange) OnChange(this);
}

void TComment::SetY(int AY) {
  Y = AY;
  if (OnChange) OnChange(this);
}

bool TComment::Hit(const TTimeBase& TimeBase, int FullWidth, int X, int UnscrolledY) const {
  // The time one pixel covers, truncated. With no width it is 0, so the span Time < t < Time is
  // empty and the comment cannot be hit.
  const int64_t pixelTime = FullWidth > 0 ? TimeBase.ViewSpan / FullWidth : 0;
  const int64_t t = TimeBase.XToTime(X);
  // In 128 bits: a comment far out in time must not wrap around.
  const __int128 right = static_cast<__int128>(Time) + static_cast<__int128>(Width) * pixelTime;
  // Vertically both the top row Y and the bottom row Y+Height count; in time both ends are
  // excluded.
  return Y <= UnscrolledY && static_cast<int64_t>(UnscrolledY) <= static_cast<int64_t>(Y) + Height && Time < t &&
         t < right;
}

int TCommentList::IndexOf(const TComment* Comment) const {
  for (int i = 0; i < Count(); ++i)
    if (Items[i].get() == Comment) return i;
  return -1;
}

TTextMeasurer& TCommentList::TextMeasurer() { return Measurer ? *Measurer : Fallback; }

TComment* TCommentList::Add(const std::string& Text, const TFontSpec* Font, int64_t Time, int Y) {
  auto comment = std::make_unique<TComment>();
  TComment* c = comment.get();
  c->Y = Y;
  c->Time = Time;
  if (Font) c->Font = *Font;
  // SetText only measures and does not notify; the list announces the new comment once, below.
  c->SetText(Text, TextMeasurer());
  Items.push_back(std::move(comment));
  c->OnChange = [this](TComment*) {
    if (OnChange) OnChange();
  };
  if (OnChange) OnChange();
  return c;
}

void TCommentList::Delete(TComment* Comment) {
  const int index = IndexOf(Comment);
  // A pointer the list does not hold is ignored. Erasing frees the comment, so callers must drop
  // their pointers to it.
  if (index < 0) return;
  Items.erase(Items.begin() + index);
  if (OnChange) OnChange();
}

// Each call uses up a number: "Comment1", then "Comment2".
std::string TCommentList::NextDefaultName() { return "Comment" + std::to_string(NameCounter++); }

TComment* TCommentList::HitTest(const TTimeBase& TimeBase, int FullWidth, int X, int UnscrolledY) {
  // Scans backwards so that the comment drawn last, on top, is found first.
  for (int i = Count() - 1; i >= 0; --i) {
    if (Items[i]->Hit(TimeBase, FullWidth, X, UnscrolledY)) {
      CurrentIndex = i;
      return Items[i].get();
    }
  }
  return nullptr;
}
