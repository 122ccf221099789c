#pragma once
// The state list widget: the document's state-list rows as a table under a
// header with one section per column. Only the visible rows are drawn, from
// the core's cell texts; the rows themselves are a cache that the document's
// changes make stale and the next paint rebuilds.

#include <QAbstractScrollArea>
#include <QColor>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/Document.h"

class QHeaderView;
class QPainter;
class QStandardItemModel;

class TStateListView : public QAbstractScrollArea {
  Q_OBJECT
public:
  explicit TStateListView(TDocument& ADoc, QWidget* Parent = nullptr);
  ~TStateListView() override;

  TDocument& Doc;
  // One section per Doc.StateList.Sections entry, or "No Defined Column" when none.
  QHeaderView* Header = nullptr;
  int RowHeight = 17;
  QColor TextColor;
  QColor BKColor;
  QColor HighLightColor;
  QColor HighLightTextColor;

  // The page makes it as tall as its own header.
  void SetHeaderHeight(int H);
  int HeaderHeight() const { return HeaderHeightValue; }
  int TopRow() const;
  // Clamped like the scroll bar.
  void SetTopRow(int Row);
  // Rows below the header, a partly shown one included; 0 without a row height.
  int VisibleRows() const;
  // A right click: the page shows its state-list popup there.
  std::function<void(const QPoint& Global)> OnPopup;
  // The exported text on the clipboard, with the hourglass.
  void CopyToClipboard();
  // The exported text into Name, with the hourglass; Error receives the reason of a failure.
  bool SaveToFile(const std::string& Name, std::string& Error);
  // Draws the visible rows (paintEvent calls it; the tests call it on an image).
  void PaintRows(QPainter& Painter);

protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;
  void scrollContentsBy(int Dx, int Dy) override;

private:
  // What the rows were built from, apart from the sample data (which comes
  // with dcSamples): a notification that leaves it alone changed at most the
  // selection, the origin or a flag, and needs no rebuild.
  struct TRowsKey {
    std::vector<uint64_t> Columns;  // kind and trace id of every column
    std::vector<int64_t> Data;      // run count and last end of every listed trace
    int64_t EndTime = 0;
    uint8_t RangeMode = 0;
    const void* FromCursor = nullptr;
    const void* ToCursor = nullptr;
    bool operator==(const TRowsKey&) const = default;
  };
  // A header section as shown.
  struct TShownSection {
    std::string Caption;
    int Width = 0;  // design pixels, as the document has it
    bool operator==(const TShownSection&) const = default;
  };

  void DocumentChanged(uint32_t Changes);
  TRowsKey RowsKey() const;
  // Rebuilds the rows when they are stale; then header and scroll ranges follow.
  void EnsureRows();
  // The header's sections from Doc.StateList.Sections, when they differ.
  void SyncHeader();
  void LayoutHeader();
  // Both scroll ranges, keeping the top row.
  void UpdateScrollRanges();
  // The column a shown section draws, or none.
  const TStateListColumn* SectionColumn(int Section) const;
  // The row under a viewport point, or -1.
  int RowAt(int Y) const;
  // Selects Row through the document; the widget does not centre its own choice.
  void ChooseRow(int Row);
  void ScrollIntoView(int Row);
  void SectionResized(int Section, int OldSize, int NewSize);

  QStandardItemModel* HeaderModel = nullptr;
  int HeaderHeightValue = 0;
  bool RowsStale = true;
  uint64_t SeenBuilds = 0;  // the state list's build count when the rows were last taken
  TRowsKey BuiltFrom;
  std::vector<TShownSection> Shown;
  bool SyncingHeader = false;
  int KnownSelRow = -1;  // the selection as this widget last saw or made it
  int WheelRest = 0;     // angle not yet turned into rows
  TSubscription Listening;
};
