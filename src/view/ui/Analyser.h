#pragma once
// The waveform view of a page: draws the document's traces for its time
// window, and turns keys, the wheel and both scroll bars into zooming and
// scrolling, recorded in the view history for Back and Forward.

#include <QAbstractScrollArea>
#include <QImage>
#include <QTimer>
#include <functional>
#include <string>
#include <unordered_map>

#include "app/Document.h"
#include "app/ViewGestures.h"
#include "view/EditorMode.h"
#include "view/TraceRenderer.h"
#include "view/ui/QtTextMeasurer.h"

class TNamesGrid;

class QLabel;

class TAnalyser : public QAbstractScrollArea, private TViewPort {
  Q_OBJECT
public:
  explicit TAnalyser(TDocument& ADoc, QWidget* Parent = nullptr);
  ~TAnalyser() override;

  TDocument& Doc;
  TNamesGrid* Grid = nullptr;  // the page's names grid: rows and vertical scrolling
  float ZoomFactor = 1.5f;
  TWFEditorMode Mode = amSelect;
  TKeyboardMode KeyboardMode = emInsert;
  int LastMouseX = 0;
  int LastMouseY = 0;
  bool Focused = false;
  // The mouse: zones, drags, bands, hints (the page reads the pressed objects).
  TViewGestures Gestures{Doc, *this};
  QTimer AutoScroll;

  std::function<void(TAnalyser*)> OnGetFocus;
  // Sender, t0, t1, dt, sample (always 0).
  std::function<void(TAnalyser*, const std::string&, const std::string&, const std::string&, uint32_t)> OnMouseMove;
  std::function<void(TAnalyser*, TKeyboardMode)> OnChangeKeyboardMode;
  // The window moved: the ruler is painted again.
  std::function<void(TAnalyser*)> OnWindowChanged;
  // The absolute time under the mouse, for the page's own status bar.
  std::function<void(TAnalyser*, const std::string&)> OnStatusText;
  // The figures of the pulse or bus item under the mouse, "" elsewhere.
  std::function<void(TAnalyser*, const std::string&)> OnHoverFigures;
  // Whether a press selects the state list's row at its time (the page's flag).
  std::function<bool()> IsSynchronized;
  // A right click: the page's popup at a global position.
  std::function<void(const QPoint&)> OnPopup;

  TTimeBase& TimeBase() { return Doc.TimeBase; }
  int ClientWidth() const;

  // The window operations, around the last mouse column where they need one.
  void ZoomIn() { Doc.Window.ZoomIn(LastMouseX); }
  void ZoomOut() { Doc.Window.ZoomOut(LastMouseX); }
  void FitInWindow() { Doc.FitInWindow(); }
  void ZoomToSelection() { Doc.ZoomToSelection(); }
  void ScrollLineLeft() { Doc.Window.ScrollLineLeft(); }
  void ScrollLineRight() { Doc.Window.ScrollLineRight(); }
  void ScrollPageLeft() { Doc.Window.ScrollPageLeft(); }
  void ScrollPageRight() { Doc.Window.ScrollPageRight(); }
  void GoToBeginning() { Doc.Window.GoToBeginning(); }
  void GoToEnd() { Doc.Window.GoToEnd(); }
  void CenterOnMouse();
  void CenterOnTime(int64_t T) { Doc.CenterOnTime(T, Mode != amEdit); }
  void RowUp() override;
  void RowDown() override;
  void ToggleKeyboardMode();
  void SetKeyboardMode(TKeyboardMode M);
  void SetMode(TWFEditorMode M);
  // A new, empty page.
  void ClearView();
  void SyncRowsFromGrid();
  void SyncGridFromTraces();
  void ShowCurrentRow();
  void UpdateHScrollBar();
  void UpdateVScrollBar();
  // Edits of the selected spans (edit mode) and the trace clipboard.
  void DeleteSelection() { Doc.DeleteSelection(); }
  void CutSelection() { Doc.CutSelection(); }
  void CopySelection() { Doc.CopySelection(); }
  void PasteAtCaret() { Doc.PasteAtCaret(); }
  bool CanPaste() const { return Doc.CanPaste(); }
  void SetSelectedLevels(bool Level) { Doc.SetSelectedLevels(Level); }
  // The edit caret: the row and time where a paste goes.
  void PlaceCaret(int Row, int64_t Time) { Doc.PlaceCaret(Row, Time); }

  bool Back() { return Doc.Back(); }
  bool Forward() { return Doc.Forward(); }
  // Repaints the view and the ruler.
  void Repaint();

  // Renders every visible trace and composes the view into Painter, which
  // covers the client area.
  void PaintView(QPainter& Painter);
  // The picture of a trace as last rendered (null when never rendered).
  const QImage* TracePicture(const TWaveForm* Trace) const;
  const TTraceRenderer* TraceRenderState(const TWaveForm* Trace) const;
  int VerticalOffset() const;

protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  bool focusNextPrevChild(bool Next) override;
  void scrollContentsBy(int, int) override {}

private:
  std::string ShownFigures;  // the last figures handed to OnHoverFigures
  // What a trace's picture shows; it is drawn again only when this changes
  // or the document says the traces changed, so hovering and dragging over
  // a capture of any size only compose pictures already made.
  struct TPictureKey {
    int64_t Start = 0, Span = 0;
    size_t Runs = 0;
    int64_t LastEnd = 0;
    uint64_t Revision = 0;
    bool Dragging = false;
    int64_t DragTime = 0;
    int DragY = 0;
    bool Visible = true, Selected = false, Decode = false;
    int64_t SelStart = 0, SelEnd = 0;
    bool operator==(const TPictureKey&) const = default;
  };
  struct TTracePicture {
    QImage Image;
    TTraceRenderer Renderer;
    TPictureKey Key;
    bool Stale = true;
  };
  static TPictureKey KeyOf(const TWaveForm& Trace, const TEditDrag* Drag, const TTimeBase& Tb);

  // TViewPort
  TViewGeometry Geometry() const override;
  void SetValueColumn(const std::string& Levels) override;
  bool Synchronized() const override { return IsSynchronized && IsSynchronized(); }
  void ShowMeasure(const std::string& Text) override;
  void Changed() override;
  void MouseTexts(const std::string& Absolute, const std::string& T0, const std::string& T1,
                  const std::string& Dt) override;
  void DrawDragFigures(QPainter& Painter);

  void DocumentChanged(uint32_t Changes);
  void DrawCaret(QPainter& Painter, int VOffset);
  void HScrollAction(int Action);
  void VScrollAction(int Action);
  void DrawCursors(QPainter& Painter);
  void DrawComments(QPainter& Painter, int VOffset);

  std::unordered_map<uint32_t, TTracePicture> Pictures;
  TQtTextMeasurer Measurer;
  QLabel* HintWnd = nullptr;
  TSubscription Listening;
};
