// The signal properties and visibility dialogs, filled from a document,
// answered the way a user would and applied through the document; and the
// colour combo's "Other..." entry.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <optional>

#include "app/Document.h"
#include "widgets/ui/DialogRunner.h"
#include "view/ui/SignalPropForm.h"
#include "view/ui/VisibilityForm.h"
#include "ui/UiTest.h"
#include "widgets/ui/ColorCombo.h"

namespace {



QStringList Texts(const QComboBox* Combo) {
  QStringList s;
  for (int i = 0; i < Combo->count(); ++i) s << Combo->itemText(i);
  return s;
}

QStringList Texts(const QListWidget* List) {
  QStringList s;
  for (int i = 0; i < List->count(); ++i) s << List->item(i)->text();
  return s;
}

// 0x00BBGGRR as the 0xRRGGBB of a QColor.
QRgb Rgb(TColor C) { return (C & 0xFF) << 16 | (C & 0xFF00) | (C >> 16 & 0xFF); }

std::vector<bool> Checks(const QListWidget* List) {
  std::vector<bool> v;
  for (int i = 0; i < List->count(); ++i) v.push_back(List->item(i)->checkState() == Qt::Checked);
  return v;
}


// Answers the colour dialog for one test and records what it started from.
class TColorAnswer {
public:
  std::vector<QColor> Asked;
  std::vector<TColor> ShownWhileAsked;  // the combo's Color() during the question
  std::optional<QColor> Answer;         // empty: the user cancels

  TColorAnswer() {
    TestApp();
    Previous = TColorCombo::AskColor;
    TColorCombo::AskColor = [this](QColor& Color, QWidget* Parent) {
      Asked.push_back(Color);
      if (auto* combo = qobject_cast<TColorCombo*>(Parent)) ShownWhileAsked.push_back(combo->Color());
      if (!Answer) return false;
      Color = *Answer;
      return true;
    };
  }
  ~TColorAnswer() { TColorCombo::AskColor = Previous; }

private:
  std::function<bool(QColor&, QWidget*)> Previous;
};

// The caller of the properties dialog, as the page runs it.
void EditSignal(TDocument& Doc, TSignalPropForm& D, TWaveForm* T) {
  D.Preset(*T);
  if (RunDialog(D)) Doc.SetSignalProperties(T, D.Name(), D.Color(), D.Channel());
}

void EditVisibility(TDocument& Doc, TSignalBusVisibilityForm& D) {
  D.Fill(Doc.Traces);
  if (RunDialog(D)) Doc.SetVisibilities(D.Ticks());
}

// Signals A (channel 3, visible), B (not connected, hidden), a bus D and
// signal C (channel 12, hidden); nothing unsaved.
struct TTraceFixture {
  TDocument Doc;
  TWaveForm* A = nullptr;
  TWaveForm* B = nullptr;
  TWaveForm* D = nullptr;
  TWaveForm* C = nullptr;

  TTraceFixture() {
    TestApp();
    A = Signal("A", 3, 0x000000FF, true);
    B = Signal("B", 16, 0x00123456, false);
    D = Doc.Traces.AddBusTrace();
    D->Data->Name = "D";
    C = Signal("C", 12, 0x00008000, false);
    Doc.SetModified(false);
  }

  TWaveForm* Signal(const char* Name, int Channel, TColor Color, bool Visible) {
    TWaveForm* t = Doc.AddSignal();
    t->Data->Name = Name;
    t->Data->Channel = Channel;
    t->LineColor = Color;
    t->Visible = Visible;
    return t;
  }

  std::vector<bool> Visibility() const {
    std::vector<bool> v;
    for (int i = 0; i < Doc.Traces.Count(); ++i) v.push_back(Doc.Traces[i]->Visible);
    return v;
  }
};

}  // namespace

TEST(SignalProperties, CaptionFieldsAndChannelEntries) {
  TestApp();
  TSignalPropForm d;
  EXPECT_EQ(d.windowTitle(), "Signal Properties");
  EXPECT_EQ(LabelOf(d.NameEdit), "Name");
  EXPECT_EQ(LabelOf(d.ColorComboBox), "Color");
  EXPECT_EQ(LabelOf(d.ChannelComboBox), "Channel");
  ASSERT_NE(Button(d, "OK"), nullptr);
  ASSERT_NE(Button(d, "Cancel"), nullptr);
  EXPECT_TRUE(Button(d, "OK")->isDefault());
  EXPECT_FALSE(Button(d, "Cancel")->isDefault());
  // Three blanks after a one-digit channel, one after two digits.
  EXPECT_EQ(Texts(d.ChannelComboBox),
            QStringList({"Ch0   (Pin2)", "Ch1   (Pin3)", "Ch2   (Pin4)", "Ch3   (Pin5)", "Ch4   (Pin6)",
                         "Ch5   (Pin7)", "Ch6   (Pin8)", "Ch7   (Pin9)", "Ch8   (Pin10)", "Ch9   (Pin11)",
                         "Ch10 (Pin12)", "Ch11 (Pin13)", "Ch12 (Pin14)", "Ch13 (Pin15)", "Ch14 (Pin16)",
                         "Ch15 (Pin17)", "Not Connected"}));
}

// One form reused across the signals, as the page does: each preset replaces
// the last one completely.
TEST(SignalProperties, PresetShowsTheSignalAndReadsBack) {
  TestApp();
  TDocument doc;
  TWaveForm* t = doc.AddSignal();
  TSignalPropForm d;
  const struct {
    int Channel;
    const char* Entry;
    int ReadBack;
    const char* Name;
    TColor Color;
    const char* ColorText;
  } cases[] = {
      {0, "Ch0   (Pin2)", 0, "SDA", 0x000000FF, "Red"},
      {9, "Ch9   (Pin11)", 9, "Z\xe4hler", 0x00123456, "Custom"},
      {10, "Ch10 (Pin12)", 10, "", 0x00FF0000, "Blue"},
      {15, "Ch15 (Pin17)", 15, "CLK", 0x00654321, "Custom"},
      {-1, "Not Connected", 16, "Free", 0x00000000, "Black"},
      {16, "Not Connected", 16, "Bus-less", 0x00FFFFFF, "White"},
      {3, "Ch3   (Pin5)", 3, "Back", 0x00808080, "Gray"},  // away from "Not Connected" again
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Entry);
    t->Data->Name = c.Name;
    t->Data->Channel = c.Channel;
    t->LineColor = c.Color;
    d.Preset(*t);
    EXPECT_EQ(d.ChannelComboBox->currentText(), c.Entry);
    EXPECT_EQ(d.ColorComboBox->currentText(), c.ColorText);
    EXPECT_EQ(d.NameEdit->text(), QString::fromLatin1(c.Name));
    EXPECT_EQ(d.Name(), c.Name);
    EXPECT_EQ(d.Color(), c.Color);
    EXPECT_EQ(d.Channel(), c.ReadBack);
  }
  // Every entry the user can choose maps to its channel, the last to 16.
  for (int i = 0; i < d.ChannelComboBox->count(); ++i) {
    d.ChannelComboBox->setCurrentIndex(i);
    EXPECT_EQ(d.Channel(), i);
  }
}

TEST(SignalProperties, OkChangesTheSignalCancelNothing) {
  TTraceFixture f;
  TDialogUser user;
  TColorAnswer colour;
  TSignalPropForm d;

  // Cancel after changing every field: the document stays as it was.
  user.Act = [&](QDialog& D) {
    d.NameEdit->setText("Changed");
    d.ColorComboBox->SetColor(0x00FFFF00);
    d.ChannelComboBox->setCurrentIndex(7);
    Press(D, "Cancel");
  };
  EditSignal(f.Doc, d, f.A);
  EXPECT_EQ(f.A->Data->Name, "A");
  EXPECT_EQ(f.A->LineColor, 0x000000FFu);
  EXPECT_EQ(f.A->Data->Channel, 3);
  EXPECT_FALSE(f.Doc.Modified);

  // OK with a colour from the colour dialog and the channel typed over.
  colour.Answer = QColor(0x12, 0x34, 0x56);
  user.Act = [&](QDialog& D) {
    EXPECT_EQ(d.NameEdit->text(), "A");  // the preset, not the cancelled entry
    d.NameEdit->setText("MOSI");
    d.ColorComboBox->setCurrentIndex(d.ColorComboBox->findText("Other..."));
    d.ChannelComboBox->setCurrentIndex(d.ChannelComboBox->findText("Ch11 (Pin13)"));
    Press(D, "OK");
  };
  EditSignal(f.Doc, d, f.A);
  EXPECT_EQ(f.A->Data->Name, "MOSI");
  EXPECT_EQ(f.A->LineColor, 0x00563412u);
  EXPECT_EQ(f.A->Data->Channel, 11);
  EXPECT_TRUE(f.Doc.Modified);

  // A signal without a channel keeps "Not Connected" through OK; the others
  // are untouched.
  f.Doc.SetModified(false);
  user.Act = [&](QDialog& D) {
    EXPECT_EQ(d.ChannelComboBox->currentText(), "Not Connected");
    Press(D, "OK");
  };
  EditSignal(f.Doc, d, f.B);
  EXPECT_EQ(f.B->Data->Channel, 16);
  EXPECT_EQ(f.B->Data->Name, "B");
  EXPECT_EQ(f.B->LineColor, 0x00123456u);
  EXPECT_EQ(f.C->Data->Channel, 12);
  EXPECT_EQ(f.A->Data->Channel, 11);
  EXPECT_EQ(user.Shown.size(), 3u);
}

TEST(Visibility, FillsTicksAndAppliesThroughTheDocument) {
  TTraceFixture f;
  TDialogUser user;
  TSignalBusVisibilityForm d;
  EXPECT_EQ(d.windowTitle(), "Signal/Bus Visibility");
  ASSERT_NE(Button(d, "OK"), nullptr);
  EXPECT_TRUE(Button(d, "OK")->isDefault());
  ASSERT_NE(Button(d, "Cancel"), nullptr);

  // Resizable, and the list grows with the window.
  d.show();
  d.resize(300, 300);
  QApplication::processEvents();
  const QSize small = d.SignalBusCheckListBox->size();
  d.resize(400, 500);
  QApplication::processEvents();
  EXPECT_EQ(d.size(), QSize(400, 500));
  EXPECT_EQ(d.SignalBusCheckListBox->width() - small.width(), 100);
  EXPECT_EQ(d.SignalBusCheckListBox->height() - small.height(), 200);
  d.hide();

  // Cancel after unticking: nothing changes.
  user.Act = [&](QDialog& D) {
    EXPECT_EQ(Texts(d.SignalBusCheckListBox), QStringList({"A", "B", "D", "C"}));
    EXPECT_EQ(Checks(d.SignalBusCheckListBox), (std::vector<bool>{true, false, true, false}));
    for (int i = 0; i < d.SignalBusCheckListBox->count(); ++i)
      d.SignalBusCheckListBox->item(i)->setCheckState(Qt::Unchecked);
    Press(D, "Cancel");
  };
  EditVisibility(f.Doc, d);
  EXPECT_EQ(f.Visibility(), (std::vector<bool>{true, false, true, false}));

  // The keyboard toggles the current entry: A and D off, B on.
  user.Act = [&](QDialog& D) {
    QListWidget* list = d.SignalBusCheckListBox;
    for (int row : {0, 1, 2}) {
      list->setCurrentRow(row);
      QTest::keyClick(list, Qt::Key_Space);
    }
    EXPECT_EQ(d.Ticks(), (std::vector<bool>{false, true, false, false}));
    Press(D, "OK");
  };
  EditVisibility(f.Doc, d);
  EXPECT_EQ(f.Visibility(), (std::vector<bool>{false, true, false, false}));

  // Everything unticked: every trace hidden, and still there.
  user.Act = [&](QDialog& D) {
    EXPECT_EQ(Checks(d.SignalBusCheckListBox), (std::vector<bool>{false, true, false, false}));
    d.SignalBusCheckListBox->item(1)->setCheckState(Qt::Unchecked);
    Press(D, "OK");
  };
  EditVisibility(f.Doc, d);
  EXPECT_EQ(f.Visibility(), (std::vector<bool>(4, false)));
  ASSERT_EQ(f.Doc.Traces.Count(), 4);
  EXPECT_EQ(f.Doc.Traces[2], f.D);

  // Refilled from a shorter list, the old entries are gone.
  f.Doc.DeleteTrace(3);
  f.Doc.DeleteTrace(0);
  d.Fill(f.Doc.Traces);
  EXPECT_EQ(Texts(d.SignalBusCheckListBox), QStringList({"B", "D"}));
  EXPECT_EQ(d.Ticks(), (std::vector<bool>{false, false}));
  EXPECT_EQ(user.Shown.size(), 3u);
}

TEST(ColorCombo, OtherAsksTheColourDialog) {
  TColorAnswer answer;
  TColorCombo combo;
  combo.show();
  const int named = combo.count() - 1;
  ASSERT_EQ(combo.itemText(named), "Other...");
  combo.SetColor(0x00008080);  // Olive

  // The user picks "Other..." from the keyboard (End is the last entry).
  const auto pickOther = [&] {
    combo.setFocus();
    QTest::keyClick(&combo, Qt::Key_End);
  };

  const struct {
    std::optional<QColor> Answer;
    const char* Text;  // what the combo shows afterwards
    TColor Color;
    int Count;  // entries afterwards
  } steps[] = {
      {std::nullopt, "Olive", 0x00008080, named + 1},                   // cancelled: as before
      {QColor(0x11, 0x22, 0x33), "Custom", 0x00332211, named + 2},      // any colour: the custom entry
      {std::nullopt, "Custom", 0x00332211, named + 2},                  // cancelled from the custom entry
      {QColor(255, 255, 0), "Yellow", 0x0000FFFF, named + 2},           // a named colour is that entry
      {QColor(0x44, 0x55, 0x66), "Custom", 0x00665544, named + 2},      // the one custom entry reused
  };
  TColor before = combo.Color();
  for (const auto& s : steps) {
    SCOPED_TRACE(s.Text);
    answer.Answer = s.Answer;
    answer.Asked.clear();
    answer.ShownWhileAsked.clear();
    pickOther();
    // Asked once, starting from the colour shown, which Color() still gives.
    ASSERT_EQ(answer.Asked.size(), 1u);
    EXPECT_EQ(answer.Asked[0].rgb() & 0xFFFFFF, Rgb(before));
    EXPECT_EQ(answer.ShownWhileAsked, std::vector<TColor>{before});
    EXPECT_EQ(combo.currentText(), s.Text);
    EXPECT_EQ(combo.Color(), s.Color);
    EXPECT_EQ(combo.count(), s.Count);
    EXPECT_EQ(combo.itemText(combo.count() - 1), "Other...");
    // The choice round-trips as a caller would set it again.
    TColorCombo other;
    other.SetColor(combo.Color());
    EXPECT_EQ(other.Color(), s.Color);
    before = combo.Color();
  }

  // A caller selecting the entry is answered the same way.
  answer.Answer = QColor(0, 0, 128);
  combo.setCurrentIndex(combo.findText("Other..."));
  EXPECT_EQ(combo.currentText(), "Navy");
  EXPECT_EQ(combo.Color(), 0x00800000u);
}
