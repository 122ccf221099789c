#pragma once
// Cursors: named, coloured vertical lines at fixed times; one of them may be
// the time origin from which displayed times are measured.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Color.h"

class TTimeBase;

class TCursor {
public:
  bool Visible = false;
  TColor Color = 0x000000FF;  // red
  int Width = 1;
  int64_t Time = 0;  // read freely; change it with SetTime so the followers hear of it
  std::string Name = " X ";
  TColor TextColor = 0;
  bool IsOrigin = false;  // change it with SetIsOrigin
  std::function<void(TCursor*, int64_t)> OnTimeChange;  // measurements follow the cursor
  std::function<void(int64_t)> OnOrigin;                // the view's origin setter
  std::function<void(TCursor*)> OnChange;               // set by the list

  void SetTime(int64_t ATime);
  void SetIsOrigin(bool AIsOrigin);
  // True when the cursor is visible and within 3 columns of X.
  bool Hit(const TTimeBase& TimeBase, int X) const;
};

class TCursorList {
public:
  int CurrentIndex = 0;
  int NameCounter = 1;
  std::function<void()> OnChange;
  // Called before a cursor is freed, so nothing keeps a reference to it.
  std::function<void(TCursor*)> OnDelete;

  int Count() const { return static_cast<int>(Items.size()); }
  TCursor* operator[](int Index) const { return Items[Index].get(); }
  int IndexOf(const TCursor* Cursor) const;
  TCursor* At(int Index) const { return Index >= 0 && Index < Count() ? Items[Index].get() : nullptr; }

  TCursor* Add(const std::string& Name, TColor TextColor, TColor Color, int64_t Time);
  void Delete(TCursor* Cursor);
  TCursor* Current() const { return At(CurrentIndex); }
  std::string NextDefaultName();
  // Every cursor stops being the origin; the origin time is then 0.
  int64_t ClearOrigin();
  void SetOriginIndex(int Index);
  TCursor* FindOrigin() const;
  // The last visible cursor within 3 columns of X; CurrentIndex follows a hit.
  TCursor* HitTest(const TTimeBase& TimeBase, int X);

private:
  std::vector<std::unique_ptr<TCursor>> Items;
};
