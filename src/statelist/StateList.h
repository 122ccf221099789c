#pragma once
// The state list's data: its columns, the listed range, the rows (one per
// change of any listed trace) and the tab-separated text export.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/WaveForm.h"

class TWaveFormList;
class TCursor;
class TCursorList;
class TTimeBase;

enum TColumnKind : uint8_t { ckSampleNumber = 0, ckTime = 1, ckTrace = 2, ckRemoved = 3 };
enum TRangeMode : uint8_t { rmAll = 0, rmSelected = 1, rmCursors = 2 };

// What the header shows when no column has a section.
inline constexpr const char* NoDefinedColumnText = "No Defined Column";

struct TStateListColumn {
  // The trace shown, by its id in the page's trace list (0: none). An id is
  // never handed out twice, so a trace made later never takes over the column.
  uint32_t TraceId = 0;
  uint8_t Base = 1;
  uint8_t ColumnKind = ckRemoved;
  int SectionID = -1;
  TColor Color = 0;
  int Width = 50;
  mutable int32_t ScanPosition = 0;  // run found last; a cache, so lookups through a const column may move it
  int32_t StoredTraceIndex = -1;  // trace position as read from a file, until resolved
};

// One header section: its caption, the column it shows, its width.
struct TStateListSection {
  std::string Caption;
  int ColumnIndex = -1;
  int Width = 0;
  int ID = 0;
};

// What the arrange-columns dialog hands back: the listed traces in column
// order, the two fixed columns' visibility and the listed range.
struct TStateListArrangement {
  std::vector<TWaveForm*> Traces;
  bool SampleNumberColumnVisible = true;
  bool TimeColumnVisible = true;
  uint8_t RangeMode = rmAll;
  TCursor* FromCursor = nullptr;
  TCursor* ToCursor = nullptr;
};

class TStateList {
public:
  TStateList(TWaveFormList& ATraces, TCursorList& ACursors, const TTimeBase& ATimeBase)
      : Traces(ATraces), Cursors(ACursors), TimeBase(ATimeBase) {}

  std::vector<std::unique_ptr<TStateListColumn>> Columns;
  std::vector<TStateListSection> Sections;
  bool TimeColumnVisible = true;
  bool SampleNumberColumnVisible = true;
  bool Synchronized = true;
  int SelRow = -1;
  std::vector<int64_t> RowTimes;
  uint8_t RangeMode = rmAll;
  int64_t RangeBegin = 0;
  int64_t RangeEnd = 0;
  TCursor* FromCursor = nullptr;
  TCursor* ToCursor = nullptr;
  int32_t StoredFromIndex = -1;  // cursor positions as read from a file, until resolved
  int32_t StoredToIndex = -1;
  // The view's selection, for rmSelected.
  std::function<void(int64_t& Start, int64_t& End)> ViewSelection;
  std::function<void(TStateList*, int Index, int64_t BegTime, int64_t EndTime)> OnClick;

  int RowCount() const { return static_cast<int>(RowTimes.size()); }
  // Counts the builds of the rows: a view that saw this number knows the
  // rows hold every change made before that build.
  uint64_t Builds = 0;
  // The rows wait for a listed bus that decodes in the background: there are
  // none until its decode lands.
  bool WaitsForBus = false;

  // Trace must be one of the page's traces; any other is ignored.
  void AddTraceColumn(TWaveForm* Trace, int Position);
  void AddFixedColumn(uint8_t Kind);  // ckSampleNumber at 0, ckTime at 1
  void RemoveTraceColumn(TWaveForm* Trace);
  // The trace a column shows, or none (a fixed column, or its trace is gone).
  TWaveForm* ColumnTrace(const TStateListColumn& Column) const;
  void ValidateColumns();
  // The row-number and time columns first, then the given traces' columns in
  // order; the columns of every other trace, and those of deleted ones, go.
  void Arrange(const TStateListArrangement& Arrangement);
  void BuildHeader();
  void BuildRows();
  static bool DecodingInBackground(const TWaveForm& Trace);
  void RefreshList();
  void SetSelRow(int Row);
  // The first row at or after Time becomes SelRow (no OnClick); false when none.
  bool SelectRowAtTime(int64_t Time);
  // The text of a cell as drawn (times from the origin) or as exported (times
  // from the capture start, row numbers in the column's base).
  std::string CellText(const TStateListColumn& Column, int Row, bool ForExport);
  // Header line and one line per row, each cell followed by a tab.
  std::vector<std::string> WriteText();
  // The lines of WriteText joined, each ended by CR LF.
  std::string ExportText();
  // The cursors and traces read as positions become the ones they name; a
  // list shown before (while buses decode) must not drop those columns.
  void ResolveStored();
  // After a document was read: stored cursor and trace numbers become references.
  void AfterLoad();

private:
  // Computes RangeBegin and RangeEnd for the current RangeMode.
  void ComputeRange();
  // Hands the header line and each row's line, without line end, to Emit.
  void EmitLines(const std::function<void(const std::string&)>& Emit);
  // Appends the text of one cell of an existing row to Line. Trace is the
  // column's trace, looked up once by the caller: a pass over all rows must
  // not search per cell.
  void AppendCell(std::string& Line, const TStateListColumn& Column, const TWaveForm* Trace, int Row,
                  bool ForExport) const;
  // The column a header section shows, or none.
  TStateListColumn* SectionColumn(const TStateListSection& Section) const;
  int IndexOfTrace(uint32_t Id) const;
  int IndexOfKind(uint8_t Kind) const;
  void PlaceColumn(int From, int Position);

  TWaveFormList& Traces;
  TCursorList& Cursors;
  const TTimeBase& TimeBase;
  int NextSectionID = 0;  // section IDs are never reused, so a stale SectionID matches nothing
};
