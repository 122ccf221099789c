#pragma once
// Comments: short texts in their own font, pinned to a time and a vertical
// position of the trace area.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Color.h"

class TTimeBase;

struct TFontSpec {
  std::string Name = "Tahoma";
  int32_t Size = 8;  // points
  uint8_t Charset = 1;
  TColor Color = 0;
  uint8_t Style = 0;  // bit 0 bold, 1 italic, 2 underline, 3 strike-out
};

// Measures texts in a font; the view implements it with its canvas.
class TTextMeasurer {
public:
  virtual ~TTextMeasurer() = default;
  virtual void TextExtent(const TFontSpec& Font, const std::string& Text, int& Width, int& Height) = 0;
};

// Every character as wide as 60 % of the font's pixel height; for the
// command-line tool and the tests, which have no canvas.
class TFixedWidthMeasurer : public TTextMeasurer {
public:
  void TextExtent(const TFontSpec& Font, const std::string& Text, int& Width, int& Height) override;
};

class TComment {
public:
  std::string Text;
  int Width = 0;
  int Height = 0;
  TFontSpec Font;
  int Y = 0;
  int64_t Time = 0;
  std::function<void(TComment*)> OnChange;

  void SetText(const std::string& AText, TTextMeasurer& Measurer);
  void Measure(TTextMeasurer& Measurer) { SetText(Text, Measurer); }
  void SetTime(int64_t ATime);
  void SetY(int AY);
  // Strictly inside its time span, on or between its top and bottom rows.
  bool Hit(const TTimeBase& TimeBase, int FullWidth, int X, int UnscrolledY) const;
};

class TCommentList {
public:
  int CurrentIndex = -1;
  int NameCounter = 1;
  std::function<void()> OnChange;
  TTextMeasurer* Measurer = nullptr;  // the view's canvas; a fixed-width one when none is set

  int Count() const { return static_cast<int>(Items.size()); }
  TComment* operator[](int Index) const { return Items[Index].get(); }
  TComment* At(int Index) const { return Index >= 0 && Index < Count() ? Items[Index].get() : nullptr; }
  int IndexOf(const TComment* Comment) const;

  TComment* Add(const std::string& Text, const TFontSpec* Font, int64_t Time, int Y);
  void Delete(TComment* Comment);
  TComment* Current() const { return At(CurrentIndex); }
  std::string NextDefaultName();
  TComment* HitTest(const TTimeBase& TimeBase, int FullWidth, int X, int UnscrolledY);
  TTextMeasurer& TextMeasurer();

private:
  std::vector<std::unique_ptr<TComment>> Items;
  TFixedWidthMeasurer Fallback;
};
