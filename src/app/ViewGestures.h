#pragma once
// The mouse in the waveform view: what a press, a move, a release and the
// auto-scroll tick do in each zone and editor mode. The widget passes the
// events in, draws the band, the dragged comment box and the dragged cursor
// line that this class describes, shows its hint and mouse shape, and runs
// its timer while TimerOn is set. Everything it changes in the document goes
// through the document's operations.

#include <cstdint>
#include <string>

#include "app/Document.h"
#include "view/EditorMode.h"
#include "view/HitTest.h"

enum TDragState : uint8_t {
  dsIdle,
  dsBand,
  dsEdge,
  dsScrollLeft,
  dsScrollRight,
  dsScrollUp,
  dsScrollDown,
  dsComment,
  dsCursor,
  dsMarker,
};

enum TMouseShape : uint8_t {
  msDefault,
  msScrollLeft,
  msScrollRight,
  msScrollUp,
  msScrollDown,
  msMoveAll,   // over a comment
  msSplitH,    // over a cursor or the marker
  msSizeNS,    // over a level line in edit mode
  msSizeWE,    // over an edge in edit mode
};

enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };

struct TPoint {
  int X = 0, Y = 0;
  bool operator==(const TPoint&) const = default;
};

// What the gestures need of the widget around them.
class TViewPort {
public:
  virtual ~TViewPort() = default;
  virtual TViewGeometry Geometry() const = 0;
  virtual void RowUp() = 0;
  virtual void RowDown() = 0;
  // The names grid's level column for the time of the last press or drag.
  virtual void SetValueColumn(const std::string& Levels) = 0;
  // A press selects the state list's row at its time.
  virtual bool Synchronized() const = 0;
  // The band's result in measure mode.
  virtual void ShowMeasure(const std::string& Text) = 0;
  // The band, box, line or hint changed: draw them again.
  virtual void Changed() = 0;
  // The absolute time under the mouse, and the three status texts.
  virtual void MouseTexts(const std::string& Absolute, const std::string& T0, const std::string& T1,
                          const std::string& Dt) = 0;
};

class TViewGestures {
public:
  TViewGestures(TDocument& ADoc, TViewPort& APort) : Doc(ADoc), Port(APort) {}

  TWFEditorMode Mode = amSelect;

  // Read by the widget.
  TDragState DragState = dsIdle;
  TMouseShape Shape = msDefault;
  bool TimerOn = false;  // auto-scroll every 150 ms
  TPoint Last;           // last mouse position
  THitZone LastZone = hzNone;
  int64_t BandWidth = 0;  // of the current or last band
  // The band: anchor and current corner, in view pixels.
  TPoint BandAnchor, BandCurrent;
  int64_t BandAnchorTime = 0;
  // The dragged comment's box and the dragged cursor's or marker's column.
  TRect CommentBox;
  int LineX = 0;
  TColor LineColor = 0;
  // The hover hint: empty when none; shown at HintAt (view pixels).
  std::string Hint;
  TPoint HintAt;
  // The figures of the pulse or bus item under the mouse, "" elsewhere: for
  // the status bar.
  std::string HoverFigures;
  TWaveForm* PressedTrace = nullptr;

  void Press(int X, int Y, TMouseButton Button, bool Shift, bool Ctrl);
  void Move(int X, int Y, bool Shift, bool Ctrl);
  void Release(int X, int Y);
  void Tick();
  // The mouse left the view.
  void Leave();

private:
  THit Hit(int X, int Y) const;
  void StartBand(int X, int Top, int64_t T);
  void MoveBand(int X, int Y);
  void Hover(bool Shift, bool Ctrl);
  void SetHint(const std::string& Text, int Dx, int Dy);
  void Texts();
  // Scrolls for the strip the mouse rests in; true when it did.
  bool ScrollForZone(bool Vertical);

  TDocument& Doc;
  TViewPort& Port;
  TPoint PressPoint;
  TPoint GrabOffset;
  TRect AnchorRow;  // the row a band started on
  bool AnchorOnRow = false;
};
