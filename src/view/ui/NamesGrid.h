#pragma once
// The names grid left of the waveform view: one row per trace with its name
// and its level at the last mouse time. The grid is the master of vertical
// scrolling; each trace is exactly as tall as its row (row height plus the
// one-pixel grid line). The row headers form the narrow grip column used to
// resize and move rows.

#include <QTableWidget>
#include <functional>
#include <string>

#include "app/DocumentEvents.h"

class TDocument;

class TNamesGrid : public QTableWidget {
  Q_OBJECT
public:
  TNamesGrid(TDocument& ADoc, QWidget* Parent = nullptr);

  static constexpr int DefaultRowHeight = 30;
  static constexpr int GripWidth = 10;  // design pixels
  // Room left of a trace's name inside its cell.
  static constexpr int NameInset = 2;

  TDocument& Doc;
  // One level character per trace, last trace first.
  std::string ValueColumn;
  // Off while the grid is rebuilt from the traces.
  bool LayoutSync = true;

  std::function<void()> OnRowHeightsChanged;
  std::function<void()> OnTopRowChanged;
  std::function<void(int From, int To)> OnRowMoved;

  // Row height without the grid line below it.
  int RowHeight(int Row) const { return rowHeight(Row) - 1; }
  void SetRowHeight(int Row, int H) { setRowHeight(Row, H + 1); }
  int TopRow() const;
  void SetTopRow(int Row);
  // Rows that fit wholly into the grid from the top row down.
  int VisibleRowCount() const;
  // Sum of the rows above the top row, grid lines included.
  int VerticalOffset() const;
  // The top row that shows the page above Row.
  int PageUpTopRow(int Row) const;

  void SetValueColumn(const std::string& Value);
  void AddRow();
  void InsertRow(int Row);
  void DeleteRow(int Row);
  // Widths of the name and value columns from their header sections.
  void SetColumnWidths(int NameSection, int ValueSection);

protected:
  void scrollContentsBy(int Dx, int Dy) override;

private:
  TSubscription Listening;
};
