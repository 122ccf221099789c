#pragma once
// The time window of a waveform view and everything that moves it: zooming,
// scrolling, going to a time, the ruler drag and the scroll-bar mapping. The
// widget turns keys, wheel and scroll-bar input into these calls and repaints
// on OnChange. Steps the user can go Back over are written to the view history
// as view-position records.

#include <cstdint>
#include <functional>

#include "base/TimeBase.h"
#include "base/UndoRedoEx.h"

class TViewWindow {
public:
  TViewWindow(TTimeBase& ATimeBase, TUndoRedoEx& AHistory);

  float ZoomFactor = 1.5f;
  std::function<void()> OnChange;  // after every change of the window, recorded or not

  // Recorded in the history as one step each.
  void ZoomIn(int X);  // around column X
  void ZoomOut(int X);
  void FitInWindow(int64_t EndTime);
  bool ZoomToSelection(int64_t From, int64_t To);  // false and no step when To <= From
  void ScrollLineLeft();
  void ScrollLineRight();
  void ScrollPageLeft();
  void ScrollPageRight();
  void GoToBeginning();
  void GoToEnd();
  void CenterOnX(int X);
  void CenterOnTime(int64_t T);

  // Not recorded.
  void Reset(int64_t EndTime);  // after loading a document or converting a capture
  void Clear();                 // a new, empty page
  void Pan(int Dx);             // the ruler drag, Dx columns to the right
  void ThumbTrack(int Position);
  // Applies a view-position record; false, and nothing changed, for any other record.
  bool Apply(const uint8_t* Data, uint32_t Size);

  // Adds a wheel turn (120 a notch, positive = up) and returns the whole notches
  // collected so far; the rest waits for the next turn in the same direction.
  int WheelNotches(int AngleDelta);

  static constexpr int HRange = 1000;
  struct TScrollBar {
    bool Valid = false;  // false: leave the bar as it is
    int Maximum = 0;
    int PageStep = 1;
    int Value = 0;
  };
  TScrollBar HScrollBar() const;

  struct TRowBar {
    bool Enabled = false;
    int Maximum = 0;
    int PageStep = 0;
    int Value = 0;
  };
  static TRowBar VScrollBar(int Rows, int Visible, int TopRow);

private:
  template <typename TChange>
  void Record(TChange Change);
  void Changed();

  TTimeBase& TimeBase;
  TUndoRedoEx& History;
  int WheelRest = 0;
};
