#pragma once
// The waveform view of a page: draws the document's traces for its time
// window, and turns keys, the wheel and both scroll bars into zooming and
// scrolling, recorded in the view history for Back and Forward.

#include <QAbstractScrollArea>
#include <QImage>
#include <functional>
#include <string>
#include <unordered_map>

#include "app/Document.h"
#include "view/EditorMode.h"
#include "view/TraceRenderer.h"

class TNamesGrid;

class TAnalyser : public QAbstractScrollArea {
  Q_OBJECT
public:
  explicit TAnalyser(TDocument& ADoc, QWidget* Parent = nullptr);
  ~TAnalyser() override;

  TDocument& Doc;
  TNamesGrid* Grid = nullptr;  // the page's names grid: rows and vertical scrolling
  float ZoomFactor = 1.5f;
  TWFEditorMode Mode = amSelect;
  TKeyboardMode KeyboardMode = emInsert;
  bool Selection = false;
  int LastMouseX = 0;
  int LastMouseY = 0;
  int64_t BandWidth = 0;  // of the current or last band, shown as dt
  bool Focused = false;

  std::function<void(TAnalyser*)> OnGetFocus;
  // Sender, t0, t1, dt, sample (always 0).
  std::function<void(TAnalyser*, const std::string&, const std::string&, const std::string&, uint32_t)> OnMouseMove;
  std::function<void(TAnalyser*, bool)> OnModified;
  std::function<void(TAnalyser*, TKeyboardMode)> OnChangeKeyboardMode;
  std::function<void(TAnalyser*, bool)> OnChangeSelection;
  std::function<void(TAnalyser*)> OnCopy;
  // The window moved: the ruler is painted again.
  std::function<void(TAnalyser*)> OnWindowChanged;
  // The absolute time under the mouse, for the page's own status bar.
  std::function<void(TAnalyser*, const std::string&)> OnStatusText;
  // A left or right press in the view, after the focus and the value column.
  std::function<void(TAnalyser*, QMouseEvent*)> OnPress;

  TTimeBase& TimeBase() { return Doc.TimeBase; }
  int ClientWidth() const;

  void ZoomIn();
  void ZoomOut();
  void FitInWindow();
  void ZoomToSelection();
  void ScrollLineLeft();
  void ScrollLineRight();
  void ScrollPageLeft();
  void ScrollPageRight();
  void GoToBeginning();
  void GoToEnd();
  void CenterOnMouse();
  void CenterOnTime(int64_t T);
  void RowUp();
  void RowDown();
  void ToggleKeyboardMode();
  void SetKeyboardMode(TKeyboardMode M);
  void SetMode(TWFEditorMode M) { Mode = M; }
  void ResetView();
  void ClearView();
  void SyncRowsFromGrid();
  void SyncGridFromTraces();
  void UpdateHScrollBar();
  void UpdateVScrollBar();
  // Edits of the selected spans (edit mode) and the trace clipboard.
  void DeleteSelection();
  void CutSelection();
  void CopySelection();
  void PasteAtCaret();
  bool CanPaste() const;
  void SetSelectedLevels(bool Level);
  // The edit caret: the row and time where a paste goes.
  void PlaceCaret(int Row, int64_t Time);
  int CaretRow = -1;
  int64_t CaretTime = 0;

  bool Back() { return Doc.ViewHistory.Undo(); }
  bool Forward() { return Doc.ViewHistory.Redo(); }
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
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  bool focusNextPrevChild(bool Next) override;
  void scrollContentsBy(int, int) override {}

private:
  struct TTracePicture {
    QImage Image;
    TTraceRenderer Renderer;
  };

  // Records the window before and after Change in the view history.
  void ChangeWindow(const std::function<void()>& Change);
  void ApplyViewRecord(const uint8_t* Data, uint32_t Size);
  void ApplyHistory(const uint8_t* Data, uint32_t Size, bool Undo, bool ViewStates);
  void DrawCaret(QPainter& Painter, int VOffset);
  void WindowChanged();
  void HScrollAction(int Action);
  void VScrollAction(int Action);
  void TraceSelectionChanged(bool Flag);
  void DrawCursors(QPainter& Painter);
  void DrawComments(QPainter& Painter, int VOffset);

  std::unordered_map<uint32_t, TTracePicture> Pictures;
};
