#include "statelist/StateList.h"

#include <algorithm>
#include <limits>

#include "base/TimeBase.h"
#include "base/TimeMath.h"
#include "model/BackgroundDecoding.h"
#include "model/WaveFormList.h"
#include "view/Cursor.h"
#include "view/TimeText.h"

namespace {

// The run of Data that holds Time, or -1 past the data. Position is the run
// found last: a forward pass mostly stays in that run or moves to the next,
// so it costs a step instead of a search; a time before that run (drawing
// scrolled back) searches from the start.
int32_t RunAt(const TWaveFormData& Data, int32_t& Position, int64_t Time) {
  const int32_t count = Data.RunCount();
  int32_t p = Position;
  if (p < 0 || p > count || (p > 0 && Data.RunEnds[p - 1] >= Time)) {
    p = Data.FindRun(0, Time);
  } else if (p < count && Data.RunEnds[p] < Time) {
    ++p;
    if (p < count && Data.RunEnds[p] < Time) p = Data.FindRun(p, Time);
  }
  Position = p;
  return p < count ? p : -1;
}

void AppendHex(std::string& Line, uint64_t Value) {
  char buf[17];
  int n = 0;
  do {
    buf[n++] = "0123456789ABCDEF"[Value & 15];
    Value >>= 4;
  } while (Value);
  while (n) Line += buf[--n];
}

}  // namespace

int TStateList::IndexOfTrace(uint32_t Id) const {
  for (size_t i = 0; i < Columns.size(); ++i)
    if (Columns[i]->ColumnKind == ckTrace && Columns[i]->TraceId == Id) return static_cast<int>(i);
  return -1;
}

TWaveForm* TStateList::ColumnTrace(const TStateListColumn& Column) const {
  return Column.ColumnKind == ckTrace && Column.TraceId ? Traces.TraceById(Column.TraceId) : nullptr;
}

int TStateList::IndexOfKind(uint8_t Kind) const {
  for (size_t i = 0; i < Columns.size(); ++i)
    if (Columns[i]->ColumnKind == Kind) return static_cast<int>(i);
  return -1;
}

void TStateList::PlaceColumn(int From, int Position) {
  const int last = static_cast<int>(Columns.size()) - 1;
  if (Position < 0 || Position > last) Position = last;
  if (From == Position) return;
  auto column = std::move(Columns[From]);
  Columns.erase(Columns.begin() + From);
  Columns.insert(Columns.begin() + Position, std::move(column));
}

void TStateList::AddTraceColumn(TWaveForm* Trace, int Position) {
  // Ids are only unique within one list: a stranger's id could name one of ours.
  if (!Trace || Traces.TraceById(Trace->Id) != Trace) return;
  const int existing = IndexOfTrace(Trace->Id);
  if (existing >= 0) {
    PlaceColumn(existing, Position);
    return;
  }
  auto column = std::make_unique<TStateListColumn>();
  column->TraceId = Trace->Id;
  column->Base = Trace->Radix;
  column->ColumnKind = ckTrace;
  column->Color = Trace->LineColor;
  column->Width = 50;
  if (Position < 0 || Position > static_cast<int>(Columns.size())) Position = static_cast<int>(Columns.size());
  Columns.insert(Columns.begin() + Position, std::move(column));
}

void TStateList::AddFixedColumn(uint8_t Kind) {
  if (Kind != ckSampleNumber && Kind != ckTime) return;
  const int position = Kind == ckSampleNumber ? 0 : 1;
  const int existing = IndexOfKind(Kind);
  if (existing >= 0) {
    PlaceColumn(existing, position);
    return;
  }
  auto column = std::make_unique<TStateListColumn>();
  column->ColumnKind = Kind;
  column->Base = 1;
  column->Color = 0;
  column->Width = Kind == ckSampleNumber ? 50 : 100;
  const int at = std::min(position, static_cast<int>(Columns.size()));
  Columns.insert(Columns.begin() + at, std::move(column));
}

void TStateList::RemoveTraceColumn(TWaveForm* Trace) {
  if (!Trace) return;
  const uint32_t id = Trace->Id;
  std::erase_if(Columns, [id](const auto& c) { return c->ColumnKind == ckTrace && c->TraceId == id; });
}

void TStateList::Arrange(const TStateListArrangement& A) {
  Sections.clear();
  SampleNumberColumnVisible = A.SampleNumberColumnVisible;
  TimeColumnVisible = A.TimeColumnVisible;
  AddFixedColumn(ckSampleNumber);
  AddFixedColumn(ckTime);
  int position = 2;
  for (TWaveForm* trace : A.Traces) {
    if (!trace || Traces.IndexOf(trace) < 0) continue;
    AddTraceColumn(trace, position++);
  }
  Columns.resize(std::min(Columns.size(), static_cast<size_t>(position)));
  BuildHeader();
  RangeMode = A.RangeMode;
  FromCursor = A.RangeMode == rmCursors ? A.FromCursor : nullptr;
  ToCursor = A.RangeMode == rmCursors ? A.ToCursor : nullptr;
  RefreshList();
}

void TStateList::ValidateColumns() {
  for (auto& c : Columns) {
    if (c->ColumnKind != ckTrace) continue;
    if (ColumnTrace(*c)) continue;
    c->TraceId = 0;
    c->ColumnKind = ckRemoved;
  }
}

void TStateList::BuildHeader() {
  ValidateColumns();  // a deleted trace's name must not be read
  Sections.clear();
  for (size_t i = 0; i < Columns.size(); ++i) {
    TStateListColumn& c = *Columns[i];
    c.SectionID = -1;
    std::string caption;
    if (c.ColumnKind == ckSampleNumber && SampleNumberColumnVisible)
      caption = "Sample#";
    else if (c.ColumnKind == ckTime && TimeColumnVisible)
      caption = "Time";
    else if (c.ColumnKind == ckTrace)
      caption = ColumnTrace(c)->Data->Name;  // validated above
    else
      continue;
    TStateListSection section;
    section.Caption = std::move(caption);
    section.ColumnIndex = static_cast<int>(i);
    section.Width = c.Width;
    section.ID = NextSectionID++;
    c.SectionID = section.ID;
    Sections.push_back(std::move(section));
  }
}

void TStateList::ComputeRange() {
  RangeBegin = 0;
  RangeEnd = Traces.ComputeEndTime();
  if (RangeMode == rmSelected) {
    // The selection is widened from these starting points; untouched, there is none
    // and the whole capture is listed.
    int64_t start = kMaxTime;
    int64_t end = kMinTime;
    if (ViewSelection) ViewSelection(start, end);
    if (start <= end) {
      RangeBegin = start;
      RangeEnd = end;
    }
  } else if (RangeMode == rmCursors) {
    if (FromCursor && Cursors.IndexOf(FromCursor) >= 0) RangeBegin = FromCursor->Time;
    if (ToCursor && Cursors.IndexOf(ToCursor) >= 0) RangeEnd = ToCursor->Time;
  }
  if (RangeBegin > RangeEnd) std::swap(RangeBegin, RangeEnd);
}

bool TStateList::DecodingInBackground(const TWaveForm& Trace) {
  return Trace.IsBus() && Trace.Data->SourcesChanged && Trace.List && Trace.List->Background &&
         Trace.List->Background->Decodes(Trace);
}

void TStateList::BuildRows() {
  WaitsForBus = false;
  ++Builds;
  ValidateColumns();
  // Each column's store, looked up once for the whole pass.
  struct TScan {
    const TWaveFormData* Data;
    int32_t* Position;
  };
  std::vector<TScan> scans;
  for (auto& c : Columns) {
    c->ScanPosition = 0;
    TWaveForm* t = ColumnTrace(*c);
    if (!t) continue;
    // A listed bus must show what its sources hold now; one that decodes in
    // the background is listed once its decode has landed.
    if (DecodingInBackground(*t)) {
      WaitsForBus = true;
      continue;
    }
    t->DecodeIfChanged();
    scans.push_back({t->Data, &c->ScanPosition});
  }
  if (WaitsForBus) scans.clear();
  ComputeRange();
  RowTimes.clear();
  if (scans.empty()) return;

  // Each row is the state that every listed trace holds from just after the
  // previous row's time up to the earliest next change among them.
  int64_t t = RangeBegin;
  while (t <= RangeEnd && t != kMaxTime) {
    ++t;
    int64_t next = kMaxTime;
    for (const TScan& s : scans) {
      const int32_t run = RunAt(*s.Data, *s.Position, t);
      if (run < 0) return;  // a trace ends here: no partial rows
      next = std::min(next, s.Data->RunEnds[run]);
    }
    RowTimes.push_back(next);
    t = next;
  }
}

void TStateList::RefreshList() {
  BuildRows();
  if (SelRow < 0 || SelRow >= RowCount()) SelRow = -1;
  BuildHeader();
}

void TStateList::SetSelRow(int Row) {
  SelRow = Row;
  if (!OnClick || Row < 0 || Row >= RowCount()) return;
  const int64_t begin = Row == 0 ? RangeBegin : RowTimes[Row - 1];
  OnClick(this, Row, begin, RowTimes[Row]);
}

bool TStateList::SelectRowAtTime(int64_t Time) {
  if (RowTimes.empty() || Time < 0 || RowTimes.back() < Time) return false;
  // Row times only grow, so the first one at or after Time is a lower bound.
  SelRow = static_cast<int>(std::lower_bound(RowTimes.begin(), RowTimes.end(), Time) - RowTimes.begin());
  return true;
}

void TStateList::AppendCell(std::string& Line, const TStateListColumn& Column, const TWaveForm* Trace, int Row,
                            bool ForExport) const {
  switch (Column.ColumnKind) {
    case ckSampleNumber:
      if (ForExport && Column.Base == 0)
        AppendHex(Line, static_cast<uint64_t>(Row));
      else
        Line += std::to_string(Row);
      break;
    case ckTime:
      Line += Norm(ForExport ? RowTimes[Row] : SaturatingSub(RowTimes[Row], TimeBase.TimeOrigin));
      break;
    case ckTrace: {
      if (!Trace) break;
      const int32_t run = RunAt(*Trace->Data, Column.ScanPosition, RowTimes[Row]);
      if (run >= 0) Line += Trace->RunText(run);
      break;
    }
    default:
      break;
  }
}

std::string TStateList::CellText(const TStateListColumn& Column, int Row, bool ForExport) {
  std::string text;
  if (Row >= 0 && Row < RowCount()) AppendCell(text, Column, ColumnTrace(Column), Row, ForExport);
  return text;
}

TStateListColumn* TStateList::SectionColumn(const TStateListSection& Section) const {
  const int i = Section.ColumnIndex;
  if (i >= 0 && i < static_cast<int>(Columns.size()) && Columns[i]->SectionID == Section.ID) return Columns[i].get();
  for (const auto& c : Columns)
    if (c->SectionID == Section.ID) return c.get();
  return nullptr;
}

void TStateList::EmitLines(const std::function<void(const std::string&)>& Emit) {
  ValidateColumns();
  // What is written holds every row: a bus still decoding is waited for.
  if (WaitsForBus) {
    for (auto& c : Columns)
      if (TWaveForm* t = ColumnTrace(*c)) t->DecodeIfChanged();
    BuildRows();
  }
  struct TCell {
    const TStateListColumn* Column;
    const TWaveForm* Trace;
  };
  std::vector<TCell> cells;
  cells.reserve(Sections.size());
  for (const auto& s : Sections) {
    TStateListColumn* c = SectionColumn(s);
    // A column turned ckRemoved keeps its section until the next refresh: empty cells.
    if (c && c->ColumnKind == ckRemoved) c = nullptr;
    cells.push_back({c, c ? ColumnTrace(*c) : nullptr});
  }
  for (auto& c : Columns) c->ScanPosition = 0;

  std::string line;
  for (const auto& s : Sections) {
    line += s.Caption;
    line += '\t';
  }
  Emit(line);
  for (int row = 0; row < RowCount(); ++row) {
    line.clear();
    for (const TCell& c : cells) {
      if (c.Column) AppendCell(line, *c.Column, c.Trace, row, true);
      line += '\t';
    }
    Emit(line);
  }
}

std::vector<std::string> TStateList::WriteText() {
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(RowCount()) + 1);
  EmitLines([&lines](const std::string& Line) { lines.push_back(Line); });
  return lines;
}

std::string TStateList::ExportText() {
  // Written straight into one text: a million rows need no million line strings.
  std::string text;
  EmitLines([&text](const std::string& Line) {
    text += Line;
    text += "\r\n";
  });
  return text;
}

void TStateList::ResolveStored() {
  // Resolved in every mode, so a later save writes the cursors back as they were read.
  if (!FromCursor) FromCursor = Cursors.At(StoredFromIndex);
  if (!ToCursor) ToCursor = Cursors.At(StoredToIndex);
  for (auto& c : Columns) {
    if (c->ColumnKind != ckTrace || c->TraceId) continue;
    const int32_t i = c->StoredTraceIndex;
    c->TraceId = i >= 0 && i < Traces.Count() ? Traces[i]->Id : 0;
  }
}

void TStateList::AfterLoad() {
  if (RangeMode == rmSelected) {
    // The listed range was the selection when the document was saved.
    Traces.SelectAll(std::min(RangeBegin, RangeEnd), std::max(RangeBegin, RangeEnd));
  }
  ResolveStored();
  BuildRows();
  SelRow = -1;
  BuildHeader();
}
