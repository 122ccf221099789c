#include <gtest/gtest.h>

#include "base/TimeBase.h"
#include "measure/Measurement.h"
#include "model/WaveFormList.h"
#include "view/Cursor.h"

namespace {

constexpr int64_t kAt = 50;  // the time the value tests sample at

class MeasurementTest : public ::testing::Test {
protected:
  TWaveFormList Traces;
  TCursorList Cursors;
  TTimeBase TimeBase;
  TMeasurementList List{TimeBase, Traces};

  // A signal whose level at kAt is '0', '1' or ' ' (no data there).
  TWaveForm* Level(char L) {
    TWaveForm* t = Traces.AddSignal();
    if (L == '0') t->Data->RunEnds = {100};
    if (L == '1') t->Data->RunEnds = {10, 100};
    if (L == ' ') t->Data->RunEnds = {10};
    return t;
  }
  // Signals from a level text written most significant first, as the value
  // reads: "10" makes entry 0 = '0' and entry 1 = '1'; 'x' is an unresolved entry.
  std::vector<TWaveForm*> Signals(const std::string& MsbFirst) {
    std::vector<TWaveForm*> out;
    for (auto it = MsbFirst.rbegin(); it != MsbFirst.rend(); ++it) out.push_back(*it == 'x' ? nullptr : Level(*it));
    return out;
  }
  static std::vector<uint32_t> Ids(const std::vector<TWaveForm*>& Traces) {
    std::vector<uint32_t> out;
    for (const TWaveForm* t : Traces) out.push_back(t ? t->Id : 0);
    return out;
  }
};

TEST_F(MeasurementTest, ValueTexts) {
  const struct {
    const char* Levels;  // most significant first
    const char* Hex;
    const char* Dec;
    const char* Bin;
  } cases[] = {
      {"", "N/A", "0", ""},
      {"1", "1h", "1", "1b"},
      {"101", "5h", "5", "101b"},
      {"011", "3h", "3", "011b"},
      {"1010", "Ah", "10", "1010b"},
      {"10100101", "A5h", "165", "10100101b"},
      {"101011", "A3h", "43", "101011b"},  // grouped from the most significant signal
      {"10101", "A1h", "21", "10101b"},    // the last digit is the least significant signal alone
      {"1111111111111111", "FFFFh", "65535", "1111111111111111b"},
      // An unresolved entry clears the digits so far and is not counted.
      {"1010x", "N/A", "N/A", "1010xb"},
      {"x1010", "Ah", "N/A", "1010xb"},
      {"11x0101", "D1h", "N/A", "110101xb"},
      // No data: the digits so far are cleared, the blank still counts in its group.
      {"1 01", "5h", "N/A", "1 01b"},
      {"1010 101", "5h", "N/A", "1010 101b"},
      {"10 1", "5h", "N/A", "10 1b"},
      {"    ", "0h", "N/A", "    b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("levels \"") + c.Levels + "\"");
    const auto s = Ids(Signals(c.Levels));
    EXPECT_EQ(List.HexText(s, kAt), c.Hex);
    EXPECT_EQ(List.DecimalText(s, kAt), c.Dec);
    EXPECT_EQ(List.BinaryText(s, kAt), c.Bin);
  }
}

TEST_F(MeasurementTest, CaptionsAndValuesInBothStyles) {
  TCursor* a = Cursors.Add("A", 0, 0, 1'500);
  TCursor* b = Cursors.Add("B", 0, 0, 4'000);
  TimeBase.TimeOrigin = 500;
  const auto signals = Signals("10");
  const struct {
    TCursor* First;
    TCursor* Second;
    uint8_t Kind;
    const char* Names;
    const char* Value;
  } cases[] = {
      {a, b, mkTimeInterval, "A - B", "-2.500ns"},  // From earlier than To
      {b, a, mkTimeInterval, "B - A", "2.500ns"},
      {a, a, mkTimeInterval, "A - A", "0ps"},
      {a, a, mkCursorTime, "A", "1.000ns"},  // from the origin
      {b, b, mkValueHex, "B", "0h"},         // no data at 4,000: blanks, still a digit
      {a, a, mkValueDec, "A", "N/A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Names);
    TMeasurementList list{TimeBase, Traces};
    list.AddMeasurement(c.First, c.Second, &signals, c.Kind);
    EXPECT_EQ(list.Items[0].Caption, std::string(c.Names) + " = " + c.Value);
    EXPECT_EQ(list.Items[0].Measurement->ValueText, c.Value);
    list.SetListStyle(true);
    EXPECT_EQ(list.Items[0].Caption, c.Names);
    EXPECT_EQ(list.Items[0].ValueColumn, c.Value);
    list.SetListStyle(false);
    EXPECT_EQ(list.Items[0].Caption, std::string(c.Names) + " = " + c.Value);
  }
}

TEST_F(MeasurementTest, ValueMeasurementSamplesAtTheCursor) {
  TCursor* c = Cursors.Add("C", 0, 0, kAt);
  const auto s = Signals("1x0");
  TMeasurement* hex = List.AddMeasurement(c, c, &s, mkValueHex);
  TMeasurement* bin = List.AddMeasurement(c, c, &s, mkValueBin);
  EXPECT_EQ(hex->Signals, Ids(s));
  EXPECT_EQ(List.Items[0].Caption, "C = 2h");
  EXPECT_EQ(List.Items[1].Caption, "C = 10xb");
  c->SetTime(5);  // every signal is low there
  EXPECT_EQ(List.Items[1].Caption, "C = 00xb");
  EXPECT_EQ(bin->ValueText, "00xb");
}

TEST_F(MeasurementTest, CursorMovesUpdateEveryUserOnEitherSide) {
  TCursor* a = Cursors.Add("A", 0, 0, 1'000);
  TCursor* b = Cursors.Add("B", 0, 0, 3'000);
  TCursor* other = Cursors.Add("O", 0, 0, 0);
  List.AddMeasurement(a, b, nullptr, mkTimeInterval);
  List.AddMeasurement(b, a, nullptr, mkTimeInterval);
  List.AddMeasurement(b, b, nullptr, mkCursorTime);
  List.AddMeasurement(other, other, nullptr, mkCursorTime);
  List.SetListStyle(true);
  int repaints = 0;
  List.OnRepaint = [&] { ++repaints; };

  b->SetTime(6'000);
  EXPECT_EQ(List.Items[0].ValueColumn, "-5.000ns");
  EXPECT_EQ(List.Items[1].ValueColumn, "5.000ns");
  EXPECT_EQ(List.Items[2].ValueColumn, "6.000ns");
  EXPECT_EQ(List.Items[3].ValueColumn, "0ps");

  // A cursor becoming the origin updates its own measurements.
  b->OnOrigin = [this](int64_t T) { TimeBase.TimeOrigin = T; };
  b->SetIsOrigin(true);
  EXPECT_EQ(List.Items[2].ValueColumn, "0ps");
  b->SetTime(7'000);
  EXPECT_EQ(List.Items[2].ValueColumn, "0ps");
  EXPECT_EQ(List.Items[0].ValueColumn, "-6.000ns");
  EXPECT_EQ(repaints, 0);

  // Renaming shows at the next update.
  a->Name = "Start";
  List.CursorMoved(a, a->Time);
  EXPECT_EQ(List.Items[0].Caption, "Start - B");
  EXPECT_EQ(List.Items[3].Caption, "O");
}

TEST_F(MeasurementTest, EditReplacesCursorsKindAndSignals) {
  TCursor* a = Cursors.Add("A", 0, 0, kAt);
  TCursor* b = Cursors.Add("B", 0, 0, 0);
  const auto first = Signals("11");
  TMeasurement* m = List.AddMeasurement(a, b, nullptr, mkTimeInterval);
  EXPECT_TRUE(List.EditMeasurement(m, a, &first, mkValueDec, a));
  EXPECT_EQ(List.Items[0].Caption, "A = 3");
  // Without a list the signals stay.
  EXPECT_TRUE(List.EditMeasurement(m, b, nullptr, mkValueBin, b));
  EXPECT_EQ(List.Items[0].Caption, "B = 00b");
  // The new cursor now drives it.
  b->SetTime(kAt);
  EXPECT_EQ(List.Items[0].Caption, "B = 11b");
  EXPECT_FALSE(List.EditMeasurement(nullptr, a, nullptr, mkCursorTime, a));
}

TEST_F(MeasurementTest, DeleteSelectedKeepsTheRestAndTheFocus) {
  TCursor* a = Cursors.Add("A", 0, 0, 0);
  for (int i = 0; i < 4; ++i) List.AddMeasurement(a, a, nullptr, mkCursorTime);
  TMeasurement* keep1 = List.Items[1].Measurement.get();
  TMeasurement* keep3 = List.Items[3].Measurement.get();
  List.Items[0].Selected = List.Items[2].Selected = true;
  List.FocusedIndex = 3;
  List.DeleteSelectedMeasurements();
  ASSERT_EQ(List.Count(), 2);
  EXPECT_EQ(List.IndexOf(keep1), 0);
  EXPECT_EQ(List.IndexOf(keep3), 1);
  EXPECT_EQ(List.FocusedIndex, 1);
  List.Items[1].Selected = true;
  List.DeleteSelectedMeasurements();
  EXPECT_EQ(List.FocusedIndex, -1);
  a->SetTime(9);  // the freed measurements are not updated
  EXPECT_EQ(List.Items[0].Caption, "A = 9ps");
}

TEST_F(MeasurementTest, RemovedTraceLeavesTheSignalList) {
  TCursor* c = Cursors.Add("C", 0, 0, kAt);
  const auto s = Signals("11");
  List.AddMeasurement(c, c, &s, mkValueDec);
  List.AddMeasurement(c, c, &s, mkValueHex);
  List.AddMeasurement(c, c, &s, mkValueBin);
  List.RemoveTrace(s[0]->Id);
  EXPECT_EQ(List.Items[0].Measurement->Signals, std::vector<uint32_t>{s[1]->Id});
  EXPECT_EQ(List.Items[0].Caption, "C = 1");
  List.RemoveTrace(s[1]->Id);
  EXPECT_EQ(List.Items[0].Caption, "C = 0");
  EXPECT_EQ(List.Items[1].Caption, "C = N/A");
  EXPECT_EQ(List.Items[2].Caption, "C = ");
}

TEST_F(MeasurementTest, DeletedSignalIsNotTakenOverByANewTrace) {
  TCursor* c = Cursors.Add("C", 0, 0, kAt);
  const auto s = Signals("11");
  // The same signals with entry 0 unresolved from the start: what a missing trace reads as.
  const std::vector<TWaveForm*> missing{nullptr, s[1]};
  const uint8_t kinds[] = {mkValueBin, mkValueDec, mkValueHex};
  for (uint8_t kind : kinds) List.AddMeasurement(c, c, &s, kind);
  for (uint8_t kind : kinds) List.AddMeasurement(c, c, &missing, kind);
  // A trace of another page: its id is 1 too, which names s[0] here.
  TWaveFormList other;
  const std::vector<TWaveForm*> stranger{other.AddSignal()};
  ASSERT_EQ(stranger[0]->Id, s[0]->Id);
  List.AddMeasurement(c, c, &stranger, mkValueBin);
  EXPECT_EQ(List.Items[0].Caption, "C = 11b");
  EXPECT_EQ(List.Items[6].Caption, "C = xb");

  // The page deletes s[0] without telling the list, and a new low trace
  // follows, possibly at the freed address.
  const uint32_t gone = s[0]->Id;
  Traces.Delete(Traces.IndexOf(s[0]));
  EXPECT_NE(Level('0')->Id, gone);
  List.SetListStyle(false);  // recomputes every value
  const char* const expected[] = {"C = 1xb", "C = N/A", "C = 1h"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(List.Items[i].Caption, expected[i]) << i;
    EXPECT_EQ(List.Items[i].Caption, List.Items[i + 3].Caption) << i;
  }
  EXPECT_EQ(List.Items[0].Measurement->Signals, (std::vector<uint32_t>{gone, s[1]->Id}));  // kept until told

  // Told late, the list still finds the entry by its id; unresolved entries stay.
  List.RemoveTrace(gone);
  List.RemoveTrace(0);
  EXPECT_EQ(List.Items[0].Caption, "C = 1b");
  EXPECT_EQ(List.Items[3].Caption, "C = 1xb");
}

TEST_F(MeasurementTest, DeletedCursorLeavesAnEmptyValue) {
  TCursor* a = Cursors.Add("A", 0, 0, 1'000);
  TCursor* b = Cursors.Add("B", 0, 0, 2'000);
  Cursors.OnDelete = [this](TCursor* C) { List.RemoveCursor(C); };
  TMeasurement* interval = List.AddMeasurement(a, b, nullptr, mkTimeInterval);
  TMeasurement* single = List.AddMeasurement(a, a, nullptr, mkCursorTime);
  List.AddMeasurement(b, b, nullptr, mkCursorTime);
  Cursors.Delete(a);

  EXPECT_EQ(interval->FirstCursor, nullptr);
  EXPECT_EQ(interval->SecondCursor, b);
  EXPECT_EQ(single->FirstCursor, nullptr);
  EXPECT_EQ(single->SecondCursor, nullptr);
  EXPECT_EQ(List.Items[0].Caption, "A - B = ");
  EXPECT_EQ(interval->ValueText, "");
  EXPECT_EQ(List.Items[1].Caption, "A = ");

  // The remaining cursor still moves its measurements; the orphan stays as it is.
  b->SetTime(3'000);
  EXPECT_EQ(List.Items[0].Caption, "A - B = ");
  EXPECT_EQ(List.Items[2].Caption, "B = 3.000ns");
  EXPECT_EQ(List.UpdateItem(0), "A - B = ");
  EXPECT_EQ(List.UpdateItem(7), "");
}

}  // namespace
