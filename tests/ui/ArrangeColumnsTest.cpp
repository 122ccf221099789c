// The state list's arrange-columns dialog: filled from a document, changed the
// way a user would, and its answer applied through the document.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "app/Document.h"
#include "widgets/ui/DialogRunner.h"
#include "widgets/ui/ListPair.h"
#include "statelist/ui/ArrangeColumnsForm.h"
#include "ui/UiTest.h"

namespace {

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

void ClickRow(QListWidget* List, int Row) {
  QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, List->visualItemRect(List->item(Row)).center());
}

// Signals S0, S1, S2, a bus D and S4, cursors C1, C2, C3; the state list has
// the columns D, S0 and, at first, S4, whose trace is then deleted. The time
// column is hidden and the rows run from C3 to C1.
struct TArrangeFixture {
  TDocument Doc;
  TArrangeColumnStateListForm Form{(TestApp(), nullptr)};
  TCursor* C[3] = {};

  TArrangeFixture() {
    for (const char* name : {"S0", "S1", "S2", "D", "S4"}) {
      TWaveForm* t = name[0] == 'D' ? Doc.Traces.AddBusTrace() : Doc.AddSignal();
      t->Data->Name = name;
      t->Data->RunEnds = {999, 2'999, 10'000};
    }
    for (int i = 0; i < 3; ++i) C[i] = Doc.AddCursor("C" + std::to_string(i + 1), 0, 0xFF, 1'000 * (i + 1));
    TStateList& s = Doc.StateList;
    s.AddFixedColumn(ckSampleNumber);
    s.AddFixedColumn(ckTime);
    for (int i : {3, 0, 4}) Doc.AddStateListColumn(Doc.Traces[i]);
    Doc.DeleteTrace(4);
    s.TimeColumnVisible = false;
    s.RangeMode = rmCursors;
    s.FromCursor = C[2];
    s.ToCursor = C[0];
    Doc.SetModified(false);
  }

  QStringList Captions() const {
    QStringList s;
    for (const auto& section : Doc.StateList.Sections) s << QString::fromStdString(section.Caption);
    return s;
  }
};

}  // namespace

TEST(ArrangeColumns, FillShowsTheStateListsLayout) {
  TArrangeFixture f;
  TArrangeColumnStateListForm& d = f.Form;
  EXPECT_EQ(d.windowTitle(), "Arrange Columns");
  EXPECT_EQ(d.ColumnsGroupBox->title(), " Columns ");
  EXPECT_EQ(d.RangeGroupBox->title(), " Range ");
  EXPECT_TRUE(d.OKBtn->isDefault());
  EXPECT_TRUE(d.TimeColumnCheckBox->isChecked());
  EXPECT_TRUE(d.AllRadioButton->isChecked());

  d.Fill(f.Doc);
  d.show();
  // Buses are offered too; the columns come in column order, the deleted trace nowhere.
  EXPECT_EQ(Texts(d.Columns->WaveFormListBox), (QStringList{"S1", "S2"}));
  EXPECT_EQ(Texts(d.Columns->SelWaveFormListBox), (QStringList{"D", "S0"}));
  EXPECT_FALSE(d.TimeColumnCheckBox->isChecked());
  EXPECT_TRUE(d.SampleColumnCheckBox->isChecked());
  EXPECT_TRUE(d.CursorRadioButton->isChecked());
  EXPECT_EQ(Texts(d.FromCursorCombo), (QStringList{"C1", "C2", "C3"})) << "no marker";
  EXPECT_EQ(d.FromCursorCombo->currentText(), "C3");
  EXPECT_EQ(d.ToCursorCombo->currentText(), "C1");
  EXPECT_TRUE(d.FromCursorCombo->isEnabled());
  EXPECT_TRUE(d.ToCursorCombo->isEnabled());
  d.hide();

  // Filled again from another layout, nothing of the last use stays.
  d.Columns->Choose(d.Columns->Available()[0]);
  f.Doc.StateList.RangeMode = rmSelected;
  f.Doc.StateList.TimeColumnVisible = true;
  f.Doc.StateList.SampleNumberColumnVisible = false;
  d.Fill(f.Doc);
  d.show();
  EXPECT_EQ(Texts(d.Columns->WaveFormListBox), (QStringList{"S1", "S2"}));
  EXPECT_EQ(Texts(d.Columns->SelWaveFormListBox), (QStringList{"D", "S0"}));
  EXPECT_TRUE(d.TimeColumnCheckBox->isChecked());
  EXPECT_FALSE(d.SampleColumnCheckBox->isChecked());
  EXPECT_TRUE(d.SelectedRadioButton->isChecked());
  EXPECT_EQ(d.FromCursorCombo->currentIndex(), -1);
  EXPECT_EQ(d.ToCursorCombo->currentIndex(), -1);
  EXPECT_FALSE(d.FromCursorCombo->isEnabled());
  EXPECT_FALSE(d.ToCursorCombo->isEnabled());
}

// The cursor choices count only for "From/To Cursor"; they follow each click of
// an option and each showing of the dialog.
TEST(ArrangeColumns, RangeOptionsEnableTheCursorChoices) {
  TArrangeFixture f;
  TArrangeColumnStateListForm& d = f.Form;
  d.Fill(f.Doc);
  d.show();
  const struct {
    QRadioButton* Option;
    bool Enabled;
    uint8_t Mode;
  } clicks[] = {{d.SelectedRadioButton, false, rmSelected},
                {d.CursorRadioButton, true, rmCursors},
                {d.AllRadioButton, false, rmAll},
                {d.AllRadioButton, false, rmAll},
                {d.CursorRadioButton, true, rmCursors}};
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.Option->text().toStdString());
    QTest::mouseClick(c.Option, Qt::LeftButton);
    EXPECT_EQ(d.FromCursorCombo->isEnabled(), c.Enabled);
    EXPECT_EQ(d.ToCursorCombo->isEnabled(), c.Enabled);
    const TStateListArrangement a = d.Arrangement(f.Doc);
    EXPECT_EQ(a.RangeMode, c.Mode);
    // The chosen cursors are handed back only with the cursor range.
    EXPECT_EQ(a.FromCursor, c.Mode == rmCursors ? f.C[2] : nullptr);
    EXPECT_EQ(a.ToCursor, c.Mode == rmCursors ? f.C[0] : nullptr);
  }
  d.hide();
  d.AllRadioButton->setChecked(true);
  EXPECT_TRUE(d.FromCursorCombo->isEnabled()) << "not re-evaluated before it shows";
  d.show();
  EXPECT_FALSE(d.FromCursorCombo->isEnabled());
  EXPECT_FALSE(d.ToCursorCombo->isEnabled());
}

TEST(ArrangeColumns, OkArrangementGivesTheColumns) {
  TArrangeFixture f;
  TArrangeColumnStateListForm& d = f.Form;
  TListPair& pair = *d.Columns;
  const TDialogRunner previous = SetDialogRunner([&](QDialog& D) {
    D.setResult(QDialog::Rejected);
    D.show();
    QApplication::processEvents();
    // D out, S2 in, order reversed: S2, S0.
    ClickRow(pair.SelWaveFormListBox, 0);
    pair.RemoveBtn->click();
    ClickRow(pair.WaveFormListBox, 1);
    pair.AddBtn->click();
    pair.ReverseOrderButton->click();
    d.SampleColumnCheckBox->click();
    d.TimeColumnCheckBox->click();
    QTest::mouseClick(d.CursorRadioButton, Qt::LeftButton);
    d.FromCursorCombo->setCurrentIndex(1);
    d.ToCursorCombo->setCurrentIndex(-1);
    d.OKBtn->click();
    const bool ok = D.result() == QDialog::Accepted;
    D.hide();
    return ok;
  });
  d.Fill(f.Doc);
  const bool ok = RunDialog(d);
  SetDialogRunner(previous);
  ASSERT_TRUE(ok);
  EXPECT_EQ(Texts(pair.WaveFormListBox), (QStringList{"S1", "D"}));
  f.Doc.ArrangeStateList(d.Arrangement(f.Doc));

  const TStateList& s = f.Doc.StateList;
  EXPECT_EQ(f.Captions(), (QStringList{"Time", "S2", "S0"}));
  ASSERT_EQ(s.Columns.size(), 4u) << "the columns of D and of the deleted trace are gone";
  EXPECT_EQ(s.Columns[2]->TraceId, f.Doc.Traces[2]->Id);
  EXPECT_EQ(s.Columns[3]->TraceId, f.Doc.Traces[0]->Id);
  EXPECT_FALSE(s.SampleNumberColumnVisible);
  EXPECT_TRUE(s.TimeColumnVisible);
  EXPECT_EQ(s.RangeMode, rmCursors);
  EXPECT_EQ(s.FromCursor, f.C[1]);
  EXPECT_EQ(s.ToCursor, nullptr) << "nothing chosen";
  EXPECT_TRUE(f.Doc.Modified);

  // The dialog filled from the result shows it again.
  d.Fill(f.Doc);
  EXPECT_EQ(Texts(pair.SelWaveFormListBox), (QStringList{"S2", "S0"}));
}

// Unlike the value-at dialog, a double click in the column list disables "<<"
// and leaves ">>" as it was, as the bus settings' lists do.
TEST(ArrangeColumns, DoubleClickBackDisablesRemove) {
  TArrangeFixture f;
  TArrangeColumnStateListForm& d = f.Form;
  TListPair& pair = *d.Columns;
  d.Fill(f.Doc);
  d.show();
  QApplication::processEvents();
  ClickRow(pair.WaveFormListBox, 0);
  const QListWidget* sel = pair.SelWaveFormListBox;
  // A double click as it arrives: a click, then the double click and its release.
  const QPoint at = sel->visualItemRect(sel->item(1)).center();
  QTest::mouseClick(sel->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(sel->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(sel->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(Texts(pair.WaveFormListBox), (QStringList{"S1", "S2", "S0"}));
  EXPECT_EQ(Texts(pair.SelWaveFormListBox), QStringList{"D"});
  EXPECT_TRUE(pair.AddBtn->isEnabled());
  EXPECT_FALSE(pair.RemoveBtn->isEnabled());
}
