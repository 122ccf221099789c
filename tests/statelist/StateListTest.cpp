/*
 * Tests for TStateList, the table that lists trace values at each change time. A fixture owns the
 * trace list, the cursor list and the time base that the state list reads. Traces are built with
 * fixed run ends, and buses get a counting fake decoder. Each test adds fixed and trace columns,
 * then calls BuildRows or RefreshList, and checks RowTimes, the header Sections, CellText, or the
 * lines from WriteText and ExportText. Column removal, row selection and AfterLoad's resolution of
 * stored indexes are also checked against later refreshes.
 */
#include <gtest/gtest.h>

#include <array>
#include <limits>

#include "base/TimeBase.h"
#include "model/WaveFormList.h"
#include "statelist/StateList.h"
#include "view/Cursor.h"

namespace {

// Writes "v<code>" in hexadecimal radix, "d<code>" otherwise; counts decodes.
class TFakeDecoder : public TBusDecoder {
public:
  // Decodes counts calls to Decode; NewEnds holds the run ends the next Decode installs on the
  // owner.
  int Decodes = 0;
  std::vector<int64_t> NewEnds;
  // Replaces the owner's runs with NewEnds and gives run i the value 0x10 + i. For example, {4, 8}
  // gives the values 16 and 17. It also clears SourcesChanged, as a real decode is expected to.
  void Decode() override {
    ++Decodes;
    Owner->Data->RunEnds = NewEnds;
    Owner->Data->BusValues.assign(NewEnds.size(), 0);
    for (size_t i = 0; i < NewEnds.size(); ++i) Owner->Data->BusValues[i] = static_cast<uint32_t>(0x10 + i);
    Owner->Data->SourcesChanged = false;
  }
  // Radix 0 gives "v" and any other radix gives "d", followed by the code in decimal, so 0x41
  // becomes "v65".
  std::string ItemText(uint32_t Code, int Radix) override {
    return (Radix == 0 ? "v" : "d") + std::to_string(Code);
  }
};

class StateListTest : public ::testing::Test {
protected:
  TWaveFormList Traces;
  TCursorList Cursors;
  TTimeBase TimeBase;
  // List takes references to the three members above, so it must stay declared after them: members
  // are initialised in declaration order.
  TStateList List{Traces, Cursors, TimeBase};

  // Appends a plain signal whose runs are set directly, with no decoder involved.
  TWaveForm* Signal(const std::string& Name, std::vector<int64_t> Ends) {
    TWaveForm* t = Traces.AddSignal();
    t->Data->Name = Name;
    t->Data->RunEnds = std::move(Ends);
    return t;
  }
  // Owner is set before the decoder moves into the trace, so Decode writes into this bus's own
  // data.
  TWaveForm* Bus(const std::string& Name, std::vector<int64_t> Ends, std::vector<uint32_t> Values) {
    TWaveForm* t = Traces.AddBusTrace();
    t->Data->Name = Name;
    t->Data->RunEnds = std::move(Ends);
    t->Data->BusValues.assign(Values.begin(), Values.end());
    auto decoder = std::make_unique<TFakeDecoder>();
    decoder->Owner = t;
    t->Decoder = std::move(decoder);
    return t;
  }
  // Sample# comes first, then Time, which is the header start most expected strings rely on.
  void FixedColumns() {
    List.AddFixedColumn(ckSampleNumber);
    List.AddFixedColumn(ckTime);
  }
  // The visible header, read from the sections rather than from the columns.
  std::vector<std::string> Captions() const {
    std::vector<std::string> out;
    for (const auto& s : List.Sections) out.push_back(s.Caption);
    return out;
  }
};

// Rows are the union of both traces' change times, clipped to the range. With cursors at 12 and
// 22, row 29 still appears, because the run ending at 29 covers time 22.
TEST_F(StateListTest, RowsFollowEveryChangeInEachRangeMode) {
  // A changes at 9, 19, 29, 39; B at 14, 39.
  TWaveForm* a = Signal("A", {9, 19, 29, 39});
  TWaveForm* b = Signal("B", {14, 39});
  FixedColumns();
  List.AddTraceColumn(a, 99);
  List.AddTraceColumn(b, 99);
  TCursor* c12 = Cursors.Add("C12", 0, 0, 12);
  TCursor* c22 = Cursors.Add("C22", 0, 0, 22);
  // Not registered in Cursors, so as a From cursor it counts as absent and the range starts at 0.
  TCursor stray;  // not in the cursor list
  stray.Time = 30;

  struct Case {
    const char* Name;
    uint8_t Mode;
    TCursor* From;
    TCursor* To;
    int64_t SelStart, SelEnd;  // SelStart > SelEnd: nothing selected
    int64_t Begin, End;
    std::vector<int64_t> Rows;
  };
  const Case cases[] = {
      {"all", rmAll, nullptr, nullptr, 1, 0, 0, 39, {9, 14, 19, 29, 39}},
      {"cursors", rmCursors, c12, c22, 1, 0, 12, 22, {14, 19, 29}},
      {"cursors exchanged", rmCursors, c22, c12, 1, 0, 12, 22, {14, 19, 29}},
      {"from cursor not in list", rmCursors, &stray, c22, 1, 0, 0, 22, {9, 14, 19, 29}},
      {"no cursors", rmCursors, nullptr, nullptr, 1, 0, 0, 39, {9, 14, 19, 29, 39}},
      {"selected", rmSelected, nullptr, nullptr, 12, 22, 12, 22, {14, 19, 29}},
      {"selection from 39", rmSelected, nullptr, nullptr, 39, 39, 39, 39, {}},
      {"nothing selected", rmSelected, nullptr, nullptr, 1, 0, 0, 39, {9, 14, 19, 29, 39}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Clears the previous case's selection before each case is set up.
    Traces.DeselectAll();
    if (c.SelStart <= c.SelEnd) Traces.SelectAll(c.SelStart, c.SelEnd);
    // BuildRows reads the selection through this callback in selected-range mode.
    List.ViewSelection = [this](int64_t& S, int64_t& E) { Traces.SelectionBounds(S, E); };
    List.RangeMode = c.Mode;
    List.FromCursor = c.From;
    List.ToCursor = c.To;
    List.BuildRows();
    EXPECT_EQ(List.RangeBegin, c.Begin);
    EXPECT_EQ(List.RangeEnd, c.End);
    EXPECT_EQ(List.RowTimes, c.Rows);
  }
}

// A runs to 39 but B to 24, so rows stop at 24, the earliest end among the traces.
TEST_F(StateListTest, RowsEndWhereAnyTraceEndsAndNeedATraceColumn) {
  TWaveForm* a = Signal("A", {9, 19, 29, 39});
  TWaveForm* shortB = Signal("B", {14, 24});
  FixedColumns();
  List.BuildRows();
  EXPECT_EQ(List.RowCount(), 0);  // only the fixed columns

  List.AddTraceColumn(a, 99);
  List.AddTraceColumn(shortB, 99);
  List.BuildRows();
  EXPECT_EQ(List.RowTimes, (std::vector<int64_t>{9, 14, 19, 24}));

  // An empty trace lists nothing at all.
  List.AddTraceColumn(Signal("Empty", {}), 99);
  List.BuildRows();
  EXPECT_EQ(List.RowCount(), 0);
}

// The cursors sit at the int64 extremes. With both at the maximum, no rows are expected, so
// building must not step past the largest value and wrap.
TEST_F(StateListTest, ExtremeRangesStopWithoutOverflow) {
  TWaveForm* a = Signal("A", {9, std::numeric_limits<int64_t>::max()});
  List.AddTraceColumn(a, 0);
  TCursor* lo = Cursors.Add("lo", 0, 0, std::numeric_limits<int64_t>::min());
  TCursor* hi = Cursors.Add("hi", 0, 0, std::numeric_limits<int64_t>::max());
  List.RangeMode = rmCursors;
  List.FromCursor = lo;
  List.ToCursor = hi;
  List.BuildRows();
  EXPECT_EQ(List.RowTimes, (std::vector<int64_t>{9, std::numeric_limits<int64_t>::max()}));
  List.FromCursor = hi;
  List.BuildRows();
  EXPECT_EQ(List.RowCount(), 0);
}

// Rows are the union 999, 1499, 1999 and 2999. Each export line ends in a trailing tab and CRLF.
TEST_F(StateListTest, ExportIsTabbedWithCrLfAndCountsFromCaptureStart) {
  TWaveForm* a = Signal("A", {999, 1999, 2999});
  TWaveForm* bus = Bus("Data", {1499, 2999}, {0x41, 0xFFFFFFFF});
  FixedColumns();
  List.AddTraceColumn(a, 99);
  List.AddTraceColumn(bus, 99);
  TimeBase.TimeOrigin = 1000;  // the drawn times move, the exported ones do not
  List.RefreshList();

  EXPECT_EQ(List.ExportText(),
            "Sample#\tTime\tA\tData\t\r\n"
            "0\t999ps\t0\tv65\t\r\n"
            "1\t1.499ns\t1\tv65\t\r\n"
            "2\t1.999ns\t1\tv4294967295\t\r\n"
            "3\t2.999ns\t0\tv4294967295\t\r\n");
  // Drawn times subtract TimeOrigin: 999 - 1000 gives -1ps, and 2999 - 1000 gives 1.999ns.
  EXPECT_EQ(List.CellText(*List.Columns[1], 0, false), "-1ps");
  EXPECT_EQ(List.CellText(*List.Columns[1], 3, false), "1.999ns");
  EXPECT_EQ(List.CellText(*List.Columns[1], 4, false), "");  // past the rows

  // The bus's radix picks the decoder's text; an empty trace column gives empty cells.
  bus->Radix = 1;
  // WriteText gives lines without CRLF; index 0 is the header.
  EXPECT_EQ(List.WriteText()[1], "0\t999ps\t0\td65\t");
}

TEST_F(StateListTest, CellsLookUpTheirRunInAnyOrder) {
  // Drawing asks for rows as the list scrolls, back as well as forward.
  TWaveForm* a = Signal("A", {9, 19, 29, 39, 49});
  List.AddTraceColumn(a, 0);
  List.BuildRows();
  const TStateListColumn& c = *List.Columns[0];
  // Rows are visited backwards, repeated and out of order. Signal values alternate from 0, so even
  // rows read "0" and odd rows read "1".
  const int order[] = {4, 0, 3, 3, 1, 2, 0, 4};
  for (int row : order) EXPECT_EQ(List.CellText(c, row, false), row % 2 ? "1" : "0") << row;
}

TEST_F(StateListTest, HexRowNumbersWhenTheColumnBaseIsZero) {
  std::vector<int64_t> ends;
  // Twelve runs ending at 9, 19, … 119 make twelve rows, plus the header, for thirteen lines.
  for (int i = 0; i < 12; ++i) ends.push_back(i * 10 + 9);
  List.AddFixedColumn(ckSampleNumber);
  List.AddTraceColumn(Signal("S", ends), 99);
  List.RefreshList();
  List.Columns[0]->Base = 0;
  auto lines = List.WriteText();
  ASSERT_EQ(lines.size(), 13u);
  // With Base 0, sample numbers are written in hex: 9, then A for 10 and B for 11.
  EXPECT_EQ(lines[10], "9\t1\t");
  EXPECT_EQ(lines[11], "A\t0\t");
  EXPECT_EQ(lines[12], "B\t1\t");
  EXPECT_EQ(List.CellText(*List.Columns[0], 11, false), "11");  // drawn in decimal
  List.Columns[0]->Base = 1;
  EXPECT_EQ(List.WriteText()[12], "11\t1\t");
}

TEST_F(StateListTest, NoTraceColumnsExportsTheHeaderOnly) {
  FixedColumns();
  List.RefreshList();
  EXPECT_EQ(List.ExportText(), "Sample#\tTime\t\r\n");
  // A list with no columns has no sections, so its export is only the line terminator.
  TStateList empty{Traces, Cursors, TimeBase};
  empty.RefreshList();
  EXPECT_TRUE(empty.Sections.empty());
  EXPECT_EQ(empty.ExportText(), "\r\n");
}

TEST_F(StateListTest, DeletedTraceEmptiesItsCellsThenLeavesAtRefresh) {
  TWaveForm* a = Signal("A", {9, 19});
  TWaveForm* b = Signal("B", {4, 19});
  FixedColumns();
  List.AddTraceColumn(a, 99);
  List.AddTraceColumn(b, 99);
  List.RefreshList();
  // Deleting the trace turns its column into ckRemoved with TraceId 0 at once, while rows and
  // sections wait for a refresh.
  Traces.Delete(Traces.IndexOf(a));

  // Until the next refresh the section stays, with empty cells.
  auto lines = List.WriteText();
  EXPECT_EQ(lines[0], "Sample#\tTime\tA\tB\t");
  EXPECT_EQ(lines[1], "0\t4ps\t\t0\t");
  EXPECT_EQ(List.Columns[2]->ColumnKind, ckRemoved);
  EXPECT_EQ(List.Columns[2]->TraceId, 0u);

  List.RefreshList();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Sample#", "Time", "B"}));
  EXPECT_EQ(List.ExportText(), "Sample#\tTime\tB\t\r\n0\t4ps\t0\t\r\n1\t19ps\t1\t\r\n");
  // After the refresh the removed column has no section (SectionID -1) but remains in Columns.
  EXPECT_EQ(List.Columns.size(), 4u);  // kept until the arrange dialog cuts it away
  EXPECT_EQ(List.Columns[2]->SectionID, -1);
}

TEST_F(StateListTest, ColumnOfADeletedTraceIsNotTakenOverByANewTrace) {
  TWaveForm* a = Signal("A", {9, 19});
  TWaveForm* b = Signal("B", {4, 19});
  FixedColumns();
  List.AddTraceColumn(a, 99);
  List.AddTraceColumn(b, 99);
  List.RefreshList();
  const uint32_t gone = a->Id;
  Traces.Delete(Traces.IndexOf(a));
  // A new trace, possibly at the freed address, with changes of its own.
  TWaveForm* fresh = Signal("New", {2, 6, 19});
  // A different id keeps the removed column from matching the new trace, even at a reused address.
  EXPECT_NE(fresh->Id, gone);

  // Drawn before any refresh: the column shows nothing, not the new trace.
  const TStateListColumn& column = *List.Columns[2];
  EXPECT_EQ(List.ColumnTrace(column), nullptr);
  for (int row = 0; row < List.RowCount(); ++row) EXPECT_EQ(List.CellText(column, row, false), "") << row;
  EXPECT_EQ(List.WriteText()[1], "0\t4ps\t\t0\t");

  // Refreshed: the column is gone from header and rows; the new trace makes no rows.
  List.RefreshList();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Sample#", "Time", "B"}));
  // Only B's change times make rows; the unlisted new trace adds none.
  EXPECT_EQ(List.RowTimes, (std::vector<int64_t>{4, 19}));
  EXPECT_EQ(List.Columns[2]->ColumnKind, ckRemoved);

  // Only asked for, the new trace gets a column of its own.
  List.AddTraceColumn(fresh, 99);
  EXPECT_EQ(List.Columns.size(), 5u);
  List.RefreshList();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Sample#", "Time", "B", "New"}));
  // Once listed, its changes at 2 and 6 merge with B's 4 and 19.
  EXPECT_EQ(List.RowTimes, (std::vector<int64_t>{2, 4, 6, 19}));
}

TEST_F(StateListTest, RemovedColumnBeforeRefreshGivesEmptyCells) {
  TWaveForm* a = Signal("A", {9, 19});
  FixedColumns();
  List.AddTraceColumn(a, 99);
  List.RefreshList();
  // The column leaves Columns immediately, but the section and rows stay until a refresh, so its
  // cells print empty.
  List.RemoveTraceColumn(a);
  EXPECT_EQ(List.Columns.size(), 2u);
  EXPECT_EQ(List.WriteText()[1], "0\t9ps\t\t");
  List.RemoveTraceColumn(nullptr);  // does not touch the fixed columns
  EXPECT_EQ(List.Columns.size(), 2u);
}

TEST_F(StateListTest, HiddenFixedColumnsLeaveHeaderAndExport) {
  TWaveForm* a = Signal("A", {9, 19});
  FixedColumns();
  List.AddTraceColumn(a, 99);
  // A hidden fixed column loses its header section and its export cells, yet stays in Columns.
  List.TimeColumnVisible = false;
  List.RefreshList();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Sample#", "A"}));
  EXPECT_EQ(List.ExportText(), "Sample#\tA\t\r\n0\t0\t\r\n1\t1\t\r\n");
  List.SampleNumberColumnVisible = false;
  List.TimeColumnVisible = true;
  List.BuildHeader();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Time", "A"}));
  // The Time column's default width is 100, against 50 for the other columns.
  EXPECT_EQ(List.Sections[0].Width, 100);
  EXPECT_EQ(List.Columns[0]->SectionID, -1);
  EXPECT_EQ(List.Columns[1]->SectionID, List.Sections[0].ID);
  EXPECT_NE(List.Sections[0].ID, List.Sections[1].ID);
}

TEST_F(StateListTest, AddColumnMovesOrInserts) {
  TWaveForm* a = Signal("A", {});
  TWaveForm* b = Signal("B", {});
  TWaveForm* c = Signal("C", {});
  a->Radix = 2;
  a->LineColor = 0x123456;
  auto order = [this] {
    std::string s;
    for (const auto& col : List.Columns)
      s += col->ColumnKind == ckSampleNumber ? 'S' : col->ColumnKind == ckTime ? 'T' : List.ColumnTrace(*col)->Data->Name[0];
    return s;
  };
  // Sample# is always placed before Time, whichever is added first.
  List.AddFixedColumn(ckTime);  // alone: appended
  List.AddFixedColumn(ckSampleNumber);
  EXPECT_EQ(order(), "ST");
  struct Step {
    TWaveForm* Trace;
    int Position;
    const char* Expected;
  };
  // Position 99 appends; a negative position also appends. Other positions insert at that index,
  // or move a trace already listed there.
  const Step steps[] = {
      {a, 99, "STA"},  {b, -1, "STAB"}, {c, 2, "STCAB"}, {b, 2, "STBCA"},
      {b, 99, "STCAB"}, {a, -5, "STCBA"}, {a, 0, "ASTCB"},
  };
  for (const Step& s : steps) {
    List.AddTraceColumn(s.Trace, s.Position);
    EXPECT_EQ(order(), s.Expected) << s.Trace->Data->Name << " at " << s.Position;
  }
  // Re-adding fixed columns moves them back to the front in S, T order, without duplicating them.
  List.AddFixedColumn(ckSampleNumber);  // back to its place
  List.AddFixedColumn(ckTime);
  EXPECT_EQ(order(), "STACB");
  EXPECT_EQ(List.Columns.size(), 5u);

  const TStateListColumn& colA = *List.Columns[2];
  // A new trace column copies the trace's Radix into Base and its LineColor into Color.
  EXPECT_EQ(colA.Base, 2);
  EXPECT_EQ(colA.Color, 0x123456u);
  EXPECT_EQ(colA.Width, 50);
  EXPECT_EQ(List.Columns[0]->Width, 50);
  EXPECT_EQ(List.Columns[1]->Width, 100);
  EXPECT_EQ(List.Columns[1]->Base, 1);

  List.RemoveTraceColumn(c);
  EXPECT_EQ(order(), "STAB");

  // A trace of another page: its id names one of ours, yet it makes no column.
  TWaveFormList other;
  TWaveForm* stranger = other.AddSignal();
  ASSERT_EQ(stranger->Id, a->Id);
  List.AddTraceColumn(stranger, 0);
  EXPECT_EQ(order(), "STAB");
}

TEST_F(StateListTest, SelectionFiresOnClickWithTheRowInterval) {
  TWaveForm* a = Signal("A", {9, 19, 29});
  List.AddTraceColumn(a, 0);
  TCursor* from = Cursors.Add("f", 0, 0, 5);
  List.RangeMode = rmCursors;
  List.FromCursor = from;
  List.RefreshList();
  ASSERT_EQ(List.RowTimes, (std::vector<int64_t>{9, 19, 29}));

  std::vector<std::array<int64_t, 3>> clicks;
  // OnClick gets the row, the previous row's time (or the range start, 5, for row 0) and the row's
  // own time.
  List.OnClick = [&](TStateList*, int Row, int64_t Beg, int64_t End) { clicks.push_back({Row, Beg, End}); };
  List.SetSelRow(0);
  List.SetSelRow(2);
  List.SetSelRow(-1);
  // Row -1 is also stored without an event.
  List.SetSelRow(3);  // past the rows: stored, no event
  EXPECT_EQ(clicks, (std::vector<std::array<int64_t, 3>>{{0, 5, 9}, {2, 19, 29}}));
  EXPECT_EQ(List.SelRow, 3);

  // Refresh keeps a row that still exists and drops one that does not, silently.
  List.SelRow = 2;
  List.RefreshList();
  EXPECT_EQ(List.SelRow, 2);
  a->Data->RunEnds = {9, 19};
  // With two runs left, row 2 no longer exists, so the refresh resets SelRow to -1 without calling
  // OnClick.
  List.RefreshList();
  EXPECT_EQ(List.SelRow, -1);
  EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(StateListTest, SelectRowAtTime) {
  List.AddTraceColumn(Signal("A", {9, 19, 29}), 0);
  EXPECT_FALSE(List.SelectRowAtTime(5));  // no rows yet
  List.RefreshList();
  int clicks = 0;
  List.OnClick = [&](TStateList*, int, int64_t, int64_t) { ++clicks; };
  const struct {
    int64_t Time;
    bool Found;
    int Row;
  } cases[] = {{-1, false, -1}, {0, true, 0}, {9, true, 0}, {10, true, 1}, {29, true, 2}, {30, false, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(List.SelectRowAtTime(c.Time), c.Found) << c.Time;
    EXPECT_EQ(List.SelRow, c.Row) << c.Time;
  }
  // Selecting by time never fires OnClick.
  EXPECT_EQ(clicks, 0);
}

TEST_F(StateListTest, ChangedBusIsDecodedBeforeListing) {
  TWaveForm* bus = Bus("Bus", {100}, {1});
  auto* decoder = static_cast<TFakeDecoder*>(bus->Decoder.get());
  decoder->NewEnds = {4, 8};
  List.AddTraceColumn(bus, 0);
  // BuildRows alone does not decode, even with a fake decoder waiting.
  List.BuildRows();
  EXPECT_EQ(decoder->Decodes, 0);
  EXPECT_EQ(List.RowTimes, (std::vector<int64_t>{100}));
  bus->Data->SourcesChanged = true;
  // RefreshList decodes only because SourcesChanged is set, which gives runs ending at 4 and 8
  // with values 16 and 17.
  List.RefreshList();
  EXPECT_EQ(decoder->Decodes, 1);
  EXPECT_EQ(List.RowTimes, (std::vector<int64_t>{4, 8}));
  EXPECT_EQ(List.WriteText()[2], "v17\t");
}

TEST_F(StateListTest, AfterLoadResolvesStoredNumbers) {
  TWaveForm* a = Signal("A", {9, 19, 29});
  Signal("B", {29});
  Cursors.Add("one", 0, 0, 0);
  TCursor* two = Cursors.Add("two", 0, 0, 15);
  List.ViewSelection = [this](int64_t& S, int64_t& E) { Traces.SelectionBounds(S, E); };
  // As the reader leaves it: kinds and stored numbers, no references.
  for (auto [kind, index] : {std::pair{ckSampleNumber, -1}, {ckTime, -1}, {ckTrace, 0}, {ckTrace, 7}, {ckTrace, -1}}) {
    auto c = std::make_unique<TStateListColumn>();
    c->ColumnKind = kind;
    // Index 0 names trace A; 7 is past the two traces, and -1 names none. Both of those resolve to
    // ckRemoved.
    c->StoredTraceIndex = index;
    List.Columns.push_back(std::move(c));
  }
  List.RangeMode = rmSelected;
  List.RangeBegin = 12;
  List.RangeEnd = 22;
  // Cursor index 1 is "two"; 5 is past the two cursors, so ToCursor stays null.
  List.StoredFromIndex = 1;
  List.StoredToIndex = 5;
  // Past the two rows AfterLoad builds, so it is reset to -1.
  List.SelRow = 4;
  List.AfterLoad();

  EXPECT_EQ(List.Columns[2]->TraceId, a->Id);
  EXPECT_EQ(List.Columns[3]->ColumnKind, ckRemoved);
  EXPECT_EQ(List.Columns[4]->ColumnKind, ckRemoved);
  EXPECT_EQ(List.FromCursor, two);
  EXPECT_EQ(List.ToCursor, nullptr);
  EXPECT_EQ(List.RangeBegin, 12);  // the stored range is the selection now
  EXPECT_EQ(List.RangeEnd, 22);
  EXPECT_TRUE(Traces[1]->Selected);
  // 12 to 22 covers the runs ending at 19 and 29, so those are the rows, with only A listed.
  EXPECT_EQ(List.RowTimes, (std::vector<int64_t>{19, 29}));
  EXPECT_EQ(List.SelRow, -1);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Sample#", "Time", "A"}));
}

TEST_F(StateListTest, AfterLoadKeepsReferencesMadeInCode) {
  TWaveForm* a = Signal("A", {9});
  List.AddTraceColumn(a, 0);
  TCursor* c = Cursors.Add("c", 0, 0, 3);
  List.FromCursor = c;
  List.RangeMode = rmCursors;
  // References already set are kept; in cursor mode RangeBegin comes from FromCursor's time, 3.
  List.AfterLoad();
  EXPECT_EQ(List.Columns[0]->TraceId, a->Id);
  EXPECT_EQ(List.FromCursor, c);
  EXPECT_EQ(List.RangeBegin, 3);
}

}  // namespace
