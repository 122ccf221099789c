// The measurement list and its two dialogs, driven the way a user would: the
// value-at dialog's list buttons, new and edited measurements answered through
// the dialogs, both list styles, values following the cursors, Delete.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "app/Document.h"
#include "widgets/ui/DialogRunner.h"
#include "widgets/ui/ListPair.h"
#include "measure/ui/MeasurementDialogs.h"
#include "measure/ui/MeasurementListView.h"
#include "ui/UiTest.h"

namespace {

// Entries named by one letter, the letter being the id.
std::string Letters(const QListWidget* List) {
  std::string s;
  for (int i = 0; i < List->count(); ++i) s += List->item(i)->text().toStdString();
  return s;
}

QStringList Texts(const QListWidget* List) {
  QStringList s;
  for (int i = 0; i < List->count(); ++i) s << List->item(i)->text();
  return s;
}

QStringList Texts(const QComboBox* Combo) {
  QStringList s;
  for (int i = 0; i < Combo->count(); ++i) s << Combo->itemText(i);
  return s;
}

QStringList Lines(const QTreeWidget& View, int Column = 0) {
  QStringList s;
  for (int i = 0; i < View.topLevelItemCount(); ++i) s << View.topLevelItem(i)->text(Column);
  return s;
}

QPoint RowCentre(QListWidget* List, int Row) { return List->visualItemRect(List->item(Row)).center(); }

// What a double click delivers: press and release, then the double click and its release.
void DoubleClick(QWidget* Viewport, QPoint At) {
  QTest::mouseClick(Viewport, Qt::LeftButton, {}, At);
  QTest::mouseDClick(Viewport, Qt::LeftButton, {}, At);
  QTest::mouseRelease(Viewport, Qt::LeftButton, {}, At);
}

// Answers every dialog RunDialog shows with Act; the answer is whether Act accepted it.
class TCaptionRecorder {
public:
  std::function<void(QDialog&)> Act;
  QStringList Captions;

  TCaptionRecorder() {
    TestApp();
    Previous = SetDialogRunner([this](QDialog& Dialog) {
      Captions << Dialog.windowTitle();
      Dialog.setResult(QDialog::Rejected);
      Dialog.show();
      QApplication::processEvents();
      if (Act) Act(Dialog);
      const bool ok = Dialog.result() == QDialog::Accepted;
      Dialog.hide();
      return ok;
    });
  }
  ~TCaptionRecorder() { SetDialogRunner(Previous); }

private:
  TDialogRunner Previous;
};

// Signals S0, S1, S2 that rise at 1, 3 and 5 ns, a bus D, cursors C1 at 2 ns
// and C2 at 6 ns, and the list over them, shown and unmodified.
struct TMeasureFixture {
  TDocument Doc;
  TMeasurementDialogs Dialogs;
  TMeasurementListView View{(TestApp(), Doc), Dialogs};
  TCursor* C1 = nullptr;
  TCursor* C2 = nullptr;
  TCaptionRecorder User;

  TMeasureFixture() {
    const int64_t rises[] = {1'000, 3'000, 5'000};
    for (int i = 0; i < 3; ++i) {
      TWaveForm* s = Doc.AddSignal();
      s->Data->Name = "S" + std::to_string(i);
      s->Data->RunEnds = {rises[i] - 1, 10'000};
    }
    Doc.Traces.AddBusTrace()->Data->Name = "D";
    C1 = Doc.AddCursor("C1", 0, 0xFF, 2'000);
    C2 = Doc.AddCursor("C2", 0, 0xFF, 6'000);
    Doc.SetModified(false);
    View.resize(400, 200);
    View.show();
    QApplication::processEvents();
  }

  uint32_t Id(int Trace) const { return Doc.Traces[Trace]->Id; }
  TMeasurement* Measurement(int I) { return Doc.Measurements.Items[I].Measurement.get(); }
  void Add(TCursor* First, TCursor* Second, std::vector<int> Signals, uint8_t Kind) {
    std::vector<TWaveForm*> traces;
    for (int i : Signals) traces.push_back(Doc.Traces[i]);
    Doc.AddMeasurement(First, Second, Signals.empty() ? nullptr : &traces, Kind);
  }
  QPoint ItemCentre(int Row) { return View.visualItemRect(View.topLevelItem(Row)).center(); }
  void Click(int Row, Qt::KeyboardModifiers Keys = {}) {
    QTest::mouseClick(View.viewport(), Qt::LeftButton, Keys, ItemCentre(Row));
  }
};

}  // namespace

// Each case starts a fresh value-at dialog with the given lists (one letter a
// signal) and plays the steps: "ca1" clicks available row 1, "cs0" selected
// row 0, "da"/"ds" double-click, "key" presses Down in the available list,
// the rest press the button of that caption.
TEST(ValueAtDialog, ListButtons) {
  TestApp();
  const struct {
    const char* Available;
    const char* Selected;
    QStringList Steps;
    const char* AvailableAfter;
    const char* SelectedAfter;
    bool AddOn, RemoveOn;
    int AvailableChosen, SelectedChosen;
  } cases[] = {
      {"ABC", "", {}, "ABC", "", false, false, -1, -1},
      // ">>" moves to the end and needs another click before it moves again.
      {"ABC", "", {"ca1", ">>"}, "AC", "B", false, false, -1, -1},
      {"ABC", "", {"ca0", ">>", ">>"}, "BC", "A", false, false, -1, -1},
      {"ABC", "", {"ca0", ">>", "ca1", ">>"}, "B", "AC", false, false, -1, -1},
      {"ABC", "", {"ca1"}, "ABC", "", true, false, 1, -1},
      {"ABC", "", {"da2", "da0"}, "B", "CA", false, false, -1, -1},
      {"ABC", "", {"ca0", "key"}, "ABC", "", true, false, 1, -1},
      {"ABC", "", {"ca0", ">>", "key", ">>"}, "C", "AB", false, false, -1, -1},
      // "<<" goes back to the end of the available list, not to where it came from.
      {"AB", "CD", {"cs0", "<<"}, "ABC", "D", false, false, -1, -1},
      {"AB", "CD", {"cs1", "<<", "<<"}, "ABD", "C", false, false, -1, -1},
      // A double click in the selected list disables ">>", even with an entry
      // chosen in the available list, and leaves "<<" as it was.
      {"A", "BC", {"ca0", "ds0"}, "AB", "C", false, true, 0, -1},
      {"A", "BC", {"ds1"}, "AC", "B", false, true, -1, -1},
      // Up and Down swap with the neighbour; the choice goes along.
      {"", "ABC", {"cs1", "Up"}, "", "BAC", false, true, -1, 0},
      {"", "ABC", {"cs2", "Up", "Up"}, "", "CAB", false, true, -1, 0},
      {"", "ABC", {"cs0", "Up"}, "", "ABC", false, true, -1, 0},
      {"", "ABC", {"cs0", "Down", "Down", "Down"}, "", "BCA", false, true, -1, 2},
      {"", "ABC", {"Up", "Down"}, "", "ABC", false, false, -1, -1},
      {"B", "A", {"cs0", "Up", "Down"}, "B", "A", false, true, -1, 0},
      // Order reverses; the chosen entry keeps its choice.
      {"", "ABC", {"Order"}, "", "CBA", false, false, -1, -1},
      {"", "ABCD", {"cs1", "Order"}, "", "DCBA", false, true, -1, 2},
      {"", "AB", {"Order", "Order"}, "", "AB", false, false, -1, -1},
      {"B", "A", {"Order"}, "B", "A", false, false, -1, -1},
  };
  for (const auto& c : cases) {
    const QString name = QString(c.Available) + "|" + c.Selected + " " + c.Steps.join(' ');
    SCOPED_TRACE(name.toStdString());
    TValueAtForm form;
    TListPair& pair = *form.Signals;
    for (const char* p = c.Available; *p; ++p) pair.AddAvailable(std::string(1, *p), static_cast<uint32_t>(*p));
    for (const char* p = c.Selected; *p; ++p) {
      pair.AddAvailable(std::string(1, *p), static_cast<uint32_t>(*p));
      pair.Choose(static_cast<uint32_t>(*p));
    }
    form.show();
    QApplication::processEvents();
    for (const QString& step : c.Steps) {
      QListWidget* list = step.size() == 3 && step[1] == 'a' ? pair.WaveFormListBox : pair.SelWaveFormListBox;
      if (step.size() == 3 && step[0] == 'c')
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowCentre(list, step.mid(2).toInt()));
      else if (step.size() == 3 && step[0] == 'd')
        DoubleClick(list->viewport(), RowCentre(list, step.mid(2).toInt()));
      else if (step == "key")  // the arrow keys choose as a click does
        QTest::keyClick(pair.WaveFormListBox, Qt::Key_Down);
      else
        Press(form, step);
    }
    EXPECT_EQ(Letters(pair.WaveFormListBox), c.AvailableAfter);
    EXPECT_EQ(Letters(pair.SelWaveFormListBox), c.SelectedAfter);
    EXPECT_EQ(pair.AddBtn->isEnabled(), c.AddOn);
    EXPECT_EQ(pair.RemoveBtn->isEnabled(), c.RemoveOn);
    EXPECT_EQ(ChosenRow(pair.WaveFormListBox), c.AvailableChosen);
    EXPECT_EQ(ChosenRow(pair.SelWaveFormListBox), c.SelectedChosen);
    // The ids travel with the names.
    std::vector<uint32_t> ids;
    for (const char* p = c.SelectedAfter; *p; ++p) ids.push_back(static_cast<uint32_t>(*p));
    EXPECT_EQ(pair.Chosen(), ids);
  }
}

TEST(ValueAtDialog, ControlsAndChoose) {
  TestApp();
  TValueAtForm valueAt;
  TTimeIntervalForm interval;
  EXPECT_EQ(valueAt.windowTitle(), "Value At Measurement");
  EXPECT_EQ(interval.windowTitle(), "Time Interval Measutement");
  EXPECT_EQ(Texts(valueAt.BaseCombo), (QStringList{"Hexadecimal", "Decimal", "Binary"}));
  EXPECT_EQ(valueAt.BaseCombo->currentText(), "Hexadecimal");
  EXPECT_EQ(valueAt.Signals->ReverseOrderButton->text(), "Order");
  EXPECT_EQ(valueAt.Signals->ReverseOrderButton->toolTip(), "Reverse Signal Order");
  EXPECT_TRUE(valueAt.OKBtn->isDefault());

  TListPair& pair = *valueAt.Signals;
  pair.AddAvailable("S\xE9", 7);  // names are Latin-1
  pair.AddAvailable("T", 9);
  EXPECT_FALSE(pair.Choose(8));
  EXPECT_TRUE(pair.Choose(9));
  EXPECT_FALSE(pair.Choose(9)) << "no longer available";
  EXPECT_EQ(Texts(pair.WaveFormListBox), QStringList{QString::fromUtf8("S\u00E9")});
  EXPECT_EQ(pair.Available(), std::vector<uint32_t>{7});
  EXPECT_EQ(pair.Chosen(), std::vector<uint32_t>{9});
  pair.Clear();
  EXPECT_EQ(pair.WaveFormListBox->count() + pair.SelWaveFormListBox->count(), 0);
}

TEST(MeasurementView, NewMeasurementsThroughTheDialogsInBothStyles) {
  TMeasureFixture f;
  // Interval with the dialog's first choices: C1 to C2.
  f.User.Act = [&](QDialog& D) {
    auto& d = dynamic_cast<TTimeIntervalForm&>(D);
    EXPECT_EQ(Texts(d.FromCombo), (QStringList{"C1", "C2", " X "}));
    EXPECT_EQ(Texts(d.ToCombo), (QStringList{"C1", "C2", " X "}));
    EXPECT_EQ(d.ToCombo->itemData(2).value<void*>(), &f.Doc.MarkerCursor);
    Press(D, "OK");
  };
  f.View.NewTimeInterval();
  EXPECT_TRUE(f.Doc.Modified);
  // From and To the same cursor: its time from the origin.
  f.User.Act = [&](QDialog& D) {
    auto& d = dynamic_cast<TTimeIntervalForm&>(D);
    d.FromCombo->setCurrentIndex(1);
    d.ToCombo->setCurrentIndex(1);
    Press(D, "OK");
  };
  f.View.NewTimeInterval();
  // S2 then S0 at C1 (2 ns): S2 is 0 and is bit 0, S0 is 1.
  f.User.Act = [&](QDialog& D) {
    auto& d = dynamic_cast<TValueAtForm&>(D);
    EXPECT_EQ(Texts(d.CursorCombo), (QStringList{"C1", "C2", " X "}));
    EXPECT_EQ(Texts(d.Signals->WaveFormListBox), (QStringList{"S0", "S1", "S2"})) << "no bus";
    EXPECT_EQ(d.Signals->SelWaveFormListBox->count(), 0);
    EXPECT_EQ(d.BaseCombo->currentText(), "Hexadecimal");
    d.Signals->Choose(f.Id(2));
    d.Signals->Choose(f.Id(0));
    d.BaseCombo->setCurrentText("Binary");
    Press(D, "OK");
  };
  f.View.NewValueAt();
  // The base is kept; the signals are not.
  f.User.Act = [&](QDialog& D) {
    auto& d = dynamic_cast<TValueAtForm&>(D);
    EXPECT_EQ(d.BaseCombo->currentText(), "Binary");
    EXPECT_EQ(d.Signals->SelWaveFormListBox->count(), 0);
    d.CursorCombo->setCurrentIndex(1);
    for (int i : {0, 1, 2}) d.Signals->Choose(f.Id(i));
    d.BaseCombo->setCurrentText("Decimal");
    Press(D, "OK");
  };
  f.View.NewValueAt();
  EXPECT_EQ(f.User.Captions, (QStringList{"Time Interval Measutement", "Time Interval Measutement",
                                          "Value At Measurement", "Value At Measurement"}));

  ASSERT_EQ(f.Doc.Measurements.Count(), 4);
  EXPECT_EQ(f.Measurement(0)->MeasureKind, mkTimeInterval);
  EXPECT_EQ(f.Measurement(1)->MeasureKind, mkCursorTime);
  EXPECT_EQ(f.Measurement(2)->MeasureKind, mkValueBin);
  EXPECT_EQ(f.Measurement(2)->Signals, (std::vector<uint32_t>{f.Id(2), f.Id(0)}));
  EXPECT_EQ(f.Measurement(3)->MeasureKind, mkValueDec);

  const QStringList list = {"C1 - C2 = -4.000ns", "C2 = 6.000ns", "C1 = 10b", "C2 = 7"};
  EXPECT_EQ(f.View.columnCount(), 1);
  EXPECT_TRUE(f.View.header()->isHidden());
  EXPECT_EQ(Lines(f.View), list);

  f.View.SetReportStyle(true);
  EXPECT_TRUE(f.Doc.Measurements.ReportStyle);
  EXPECT_EQ(f.View.columnCount(), 2);
  EXPECT_FALSE(f.View.header()->isHidden());
  EXPECT_EQ(f.View.headerItem()->text(0), "Measurement");
  EXPECT_EQ(f.View.headerItem()->text(1), "Value");
  EXPECT_EQ(Lines(f.View, 0), (QStringList{"C1 - C2", "C2", "C1", "C2"}));
  EXPECT_EQ(Lines(f.View, 1), (QStringList{"-4.000ns", "6.000ns", "10b", "7"}));

  f.View.SetReportStyle(false);
  EXPECT_EQ(f.View.columnCount(), 1);
  EXPECT_EQ(Lines(f.View), list);
}

TEST(MeasurementView, ValuesFollowTheCursorsInEveryStyle) {
  TMeasureFixture f;
  f.Add(f.C1, f.C2, {}, mkTimeInterval);
  f.Add(f.C2, f.C1, {}, mkTimeInterval);
  f.Add(f.C1, f.C1, {0, 1, 2}, mkValueHex);
  f.Add(f.C2, f.C2, {}, mkCursorTime);  // uses C1 nowhere

  const struct {
    bool Report;
    int64_t C1;
    QStringList Lines;
  } cases[] = {
      {false, 4'000, {"C1 - C2 = -2.000ns", "C2 - C1 = 2.000ns", "C1 = 3h", "C2 = 6.000ns"}},
      {true, 7'000, {"1.000ns", "-1.000ns", "7h", "6.000ns"}},
      {false, 500, {"C1 - C2 = -5.500ns", "C2 - C1 = 5.500ns", "C1 = 0h", "C2 = 6.000ns"}},
  };
  for (const auto& c : cases) {
    f.View.SetReportStyle(c.Report);
    f.Doc.MoveCursor(f.C1, c.C1);
    EXPECT_EQ(Lines(f.View, c.Report ? 1 : 0), c.Lines) << c.C1;
  }
}

TEST(MeasurementView, DeleteTwoSelectedLeavesTheDocumentUnmodified) {
  TMeasureFixture f;
  f.Add(f.C1, f.C2, {}, mkTimeInterval);
  f.Add(f.C2, f.C2, {}, mkCursorTime);
  f.Add(f.C1, f.C1, {0}, mkValueBin);
  f.Doc.SetModified(false);

  f.Click(0);
  f.Click(2, Qt::ControlModifier);
  const auto& items = f.Doc.Measurements.Items;
  EXPECT_TRUE(items[0].Selected);
  EXPECT_FALSE(items[1].Selected);
  EXPECT_TRUE(items[2].Selected);
  EXPECT_EQ(f.Doc.Measurements.FocusedIndex, 2);

  f.Doc.DeleteSelectedMeasurements();
  EXPECT_EQ(Lines(f.View), QStringList{"C2 = 6.000ns"});
  EXPECT_FALSE(f.Doc.Modified);
  EXPECT_TRUE(f.View.selectedItems().isEmpty());
}

TEST(MeasurementView, EditFocusedPrefillsTheDialogOfItsKind) {
  TMeasureFixture f;
  f.Add(f.C1, f.C2, {}, mkTimeInterval);
  f.Add(f.C2, f.C2, {2, 0}, mkValueHex);
  f.Doc.SetModified(false);

  // Without a focused item nothing is shown.
  f.View.EditFocusedMeasurement();
  EXPECT_TRUE(f.User.Captions.isEmpty());

  // Value-at: cursor, base and the signals in their order are preset.
  f.Click(1);
  f.User.Act = [&](QDialog& D) {
    auto& d = dynamic_cast<TValueAtForm&>(D);
    EXPECT_EQ(d.CursorCombo->currentText(), "C2");
    EXPECT_EQ(d.BaseCombo->currentText(), "Hexadecimal");
    EXPECT_EQ(Texts(d.Signals->SelWaveFormListBox), (QStringList{"S2", "S0"}));
    EXPECT_EQ(Texts(d.Signals->WaveFormListBox), (QStringList{"S1"}));
    Press(D, "Order");
    d.BaseCombo->setCurrentText("Binary");
    d.CursorCombo->setCurrentIndex(0);
    Press(D, "OK");
  };
  f.View.EditFocusedMeasurement();
  EXPECT_EQ(f.Measurement(1)->Signals, (std::vector<uint32_t>{f.Id(0), f.Id(2)}));
  EXPECT_EQ(f.Measurement(1)->MeasureKind, mkValueBin);
  EXPECT_EQ(f.Measurement(1)->FirstCursor, f.C1);
  EXPECT_EQ(f.Measurement(1)->SecondCursor, f.C1);
  EXPECT_EQ(Lines(f.View)[1], "C1 = 01b");
  EXPECT_TRUE(f.Doc.Modified);

  // A double click edits the interval; To made equal to From turns it into a cursor time.
  f.User.Act = [&](QDialog& D) {
    auto& d = dynamic_cast<TTimeIntervalForm&>(D);
    EXPECT_EQ(d.FromCombo->currentText(), "C1");
    EXPECT_EQ(d.ToCombo->currentText(), "C2");
    d.ToCombo->setCurrentIndex(0);
    Press(D, "OK");
  };
  DoubleClick(f.View.viewport(), f.ItemCentre(0));
  EXPECT_EQ(f.User.Captions.size(), 2);
  EXPECT_EQ(f.Measurement(0)->MeasureKind, mkCursorTime);
  EXPECT_EQ(Lines(f.View)[0], "C1 = 2.000ns");

  // A signal deleted since is not offered again.
  f.Doc.DeleteTrace(2);
  f.Click(1);
  f.User.Act = [&](QDialog& D) {
    EXPECT_EQ(Texts(dynamic_cast<TValueAtForm&>(D).Signals->SelWaveFormListBox), QStringList{"S0"});
    Press(D, "Cancel");
  };
  f.View.EditFocusedMeasurement();

  // A right click asks the page for its menu.
  QPoint asked;
  f.View.OnPopup = [&](const QPoint& Global) { asked = Global; };
  const QPoint at = f.ItemCentre(0);
  QContextMenuEvent menu(QContextMenuEvent::Mouse, at, f.View.viewport()->mapToGlobal(at));
  QApplication::sendEvent(f.View.viewport(), &menu);
  EXPECT_EQ(asked, f.View.viewport()->mapToGlobal(at));
}

// Cancel, or OK without what the measurement needs, changes nothing.
TEST(MeasurementView, CancelOrMissingChoiceChangesNothing) {
  const struct {
    const char* Name;
    std::function<void(TMeasureFixture&)> Command;
    std::function<void(QDialog&)> Answer;
  } cases[] = {
      {"new interval, Cancel", [](TMeasureFixture& F) { F.View.NewTimeInterval(); },
       [](QDialog& D) { Press(D, "Cancel"); }},
      {"new interval, no From",
       [](TMeasureFixture& F) { F.View.NewTimeInterval(); },
       [](QDialog& D) {
         dynamic_cast<TTimeIntervalForm&>(D).FromCombo->setCurrentIndex(-1);
         Press(D, "OK");
       }},
      {"new value, Cancel with a signal",
       [](TMeasureFixture& F) { F.View.NewValueAt(); },
       [](QDialog& D) {
         auto& d = dynamic_cast<TValueAtForm&>(D);
         d.Signals->Choose(d.Signals->Available()[0]);
         Press(D, "Cancel");
       }},
      {"new value, no signal", [](TMeasureFixture& F) { F.View.NewValueAt(); }, [](QDialog& D) { Press(D, "OK"); }},
      {"edit interval, Cancel",
       [](TMeasureFixture& F) {
         F.Click(0);
         F.View.EditFocusedMeasurement();
       },
       [](QDialog& D) {
         dynamic_cast<TTimeIntervalForm&>(D).ToCombo->setCurrentIndex(0);
         Press(D, "Cancel");
       }},
      {"edit value, every signal taken out",
       [](TMeasureFixture& F) {
         F.Click(1);
         F.View.EditFocusedMeasurement();
       },
       [](QDialog& D) {
         auto& d = dynamic_cast<TValueAtForm&>(D);
         d.Signals->Clear();
         Press(D, "OK");
       }},
      {"edit value, no cursor",
       [](TMeasureFixture& F) {
         F.Click(1);
         F.View.EditFocusedMeasurement();
       },
       [](QDialog& D) {
         dynamic_cast<TValueAtForm&>(D).CursorCombo->setCurrentIndex(-1);
         Press(D, "OK");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TMeasureFixture f;
    f.Add(f.C1, f.C2, {}, mkTimeInterval);
    f.Add(f.C1, f.C1, {0, 1}, mkValueHex);
    f.Doc.SetModified(false);
    const QStringList before = Lines(f.View);
    f.User.Act = c.Answer;
    c.Command(f);
    EXPECT_EQ(f.User.Captions.size(), 1);
    EXPECT_EQ(f.Doc.Measurements.Count(), 2);
    EXPECT_EQ(Lines(f.View), before);
    EXPECT_EQ(f.Measurement(0)->SecondCursor, f.C2);
    EXPECT_EQ(f.Measurement(1)->Signals, (std::vector<uint32_t>{f.Id(0), f.Id(1)}));
    EXPECT_FALSE(f.Doc.Modified);
  }
}
