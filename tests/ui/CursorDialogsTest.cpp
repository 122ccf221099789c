// The small dialogs of cursors, comments and Go To Time, the colour combo,
// and showing dialogs through RunDialog; driven the way a user would.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <optional>

#include "widgets/ui/DialogRunner.h"
#include "ui/UiTest.h"
#include "widgets/ui/ColorCombo.h"
#include "view/ui/CursorDialogs.h"

namespace {




// Sets the font dialog's answer for one test.
class TFontAnswer {
public:
  std::vector<QFont> Asked;  // the font each call started from

  explicit TFontAnswer(std::function<bool(QFont&)> Answer) {
    Previous = TInsCommentForm::AskFont;
    TInsCommentForm::AskFont = [this, Answer](QFont& Font, QWidget*) {
      Asked.push_back(Font);
      return Answer(Font);
    };
  }
  ~TFontAnswer() { TInsCommentForm::AskFont = Previous; }

private:
  std::function<bool(QFont&, QWidget*)> Previous;
};

}  // namespace

TEST(CursorDialogs, CaptionsLabelsAndButtons) {
  TestApp();
  TPlaceCursorForm cursor;
  TInsCommentForm comment;
  TGotoTimeForm gotoTime;
  TMoreCursorsForm moreCursors;
  TMoreCommentsForm moreComments;

  const std::pair<QWidget*, QString> labels[] = {{cursor.NameEdit, "Name"},  {cursor.TimeEdit, "Time"},
                                                 {cursor.ColorBox, "Color"}, {cursor.TextColorBox, "Font Color"},
                                                 {comment.TextEdit, "Text"}, {comment.StaticText1, "Font"},
                                                 {gotoTime.TimeEdit, "Time"}};
  for (const auto& [field, text] : labels) EXPECT_EQ(LabelOf(field), text);

  const struct {
    QDialog* Dialog;
    QString Text;
    std::optional<bool> Default;  // the comment dialog names none
  } buttons[] = {{&cursor, "OK", true},    {&cursor, "Cancel", false}, {&comment, "OK", {}},
                 {&comment, "Cancel", {}}, {&gotoTime, "Go", true},    {&gotoTime, "Cancel", false}};
  for (const auto& b : buttons) {
    QPushButton* button = Button(*b.Dialog, b.Text);
    ASSERT_NE(button, nullptr) << b.Text.toStdString();
    if (b.Default) {
      EXPECT_EQ(button->isDefault(), *b.Default) << b.Text.toStdString();
    }
  }

  EXPECT_EQ(gotoTime.windowTitle(), "Go To Time");
  EXPECT_TRUE(gotoTime.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(moreCursors.windowTitle(), "Select Cursor");
  EXPECT_EQ(moreComments.windowTitle(), "Select Comment");
  EXPECT_EQ(cursor.ColorBox->Color(), 0x0000FF00u);
  EXPECT_EQ(cursor.TextColorBox->Color(), 0x00000000u);
  EXPECT_EQ(comment.StaticText1->text(), "Change Font");
  EXPECT_EQ(comment.StaticText1->cursor().shape(), Qt::PointingHandCursor);
}

// Both time dialogs read their field the same way; each is reused across the
// cases, as its caller does, so an earlier refusal must not stick.
template <class TForm>
void CheckTimeEntry(const QString& GoText) {
  TBoxRecorder boxes;
  TForm form;
  QSignalSpy accepted(&form, &QDialog::accepted);

  const std::pair<const char*, int64_t> good[] = {{"1.5us", 1'500'000},          {"0ps", 0}, {"-3ns", -3'000},
                                                  {" 250 ms ", 250'000'000'000}, {"42", 42}, {"2.5 p", 2},
                                                  {"1.5e-3 s", 1'500'000'000}};
  // Norm writes thousands separators for long times, but they are no input.
  const char* bad[] = {"", "abc", "12 parsecs", "1..2ns", "1,000.000ns", "3 sec", "99999999999 s"};

  for (const char* text : bad) {
    form.show();
    form.TimeEdit->setText(text);
    accepted.clear();
    boxes.Boxes.clear();
    Press(form, GoText);
    EXPECT_EQ(accepted.count(), 0) << text;
    EXPECT_TRUE(form.isVisible()) << text;
    EXPECT_EQ(form.TimeEdit->text(), text);
    ASSERT_EQ(boxes.Boxes.size(), 1u) << text;
    EXPECT_EQ(boxes.Boxes[0].Caption, "Error");
    EXPECT_EQ(boxes.Boxes[0].Text, "Incorect Time Value");
    EXPECT_EQ(boxes.Boxes[0].Icon, QMessageBox::Critical);
  }
  for (const auto& [text, time] : good) {
    form.show();
    form.TimeEdit->setText(text);
    accepted.clear();
    boxes.Boxes.clear();
    Press(form, GoText);
    EXPECT_EQ(accepted.count(), 1) << text;
    EXPECT_FALSE(form.isVisible()) << text;
    EXPECT_EQ(form.Time, time) << text;
    EXPECT_TRUE(boxes.Boxes.empty()) << text;
  }
}

TEST(CursorDialogs, PlaceCursorReadsTheTime) { CheckTimeEntry<TPlaceCursorForm>("OK"); }

TEST(CursorDialogs, GotoTimeReadsTheTime) { CheckTimeEntry<TGotoTimeForm>("Go"); }

TEST(CursorDialogs, CancelAndCommentOkCloseWithoutChecks) {
  TBoxRecorder boxes;
  TDialogUser user;
  TPlaceCursorForm cursor;
  TGotoTimeForm gotoTime;
  TInsCommentForm comment;

  // Cancel never looks at the field, even when it holds no time.
  cursor.TimeEdit->setText("abc");
  gotoTime.TimeEdit->setText("abc");
  user.Act = [](QDialog& D) { Press(D, "Cancel"); };
  EXPECT_FALSE(RunDialog(cursor));
  EXPECT_FALSE(RunDialog(gotoTime));
  EXPECT_FALSE(RunDialog(comment));

  user.Act = [](QDialog& D) { Press(D, "OK"); };
  comment.TextEdit->clear();
  EXPECT_TRUE(RunDialog(comment));
  EXPECT_TRUE(boxes.Boxes.empty());
}

// What a caller sees: a wrong entry is answered, corrected, then accepted.
TEST(DialogRunner, CallerGetsTheCorrectedEntry) {
  TBoxRecorder boxes;
  TDialogUser user;
  TPlaceCursorForm form;
  form.setWindowTitle("Place Cursor");
  form.NameEdit->setText("Cursor1");
  form.TimeEdit->setText("12 parsecs");
  user.Act = [&](QDialog& D) {
    Press(D, "OK");
    EXPECT_TRUE(D.isVisible());
    form.TimeEdit->setText("7 ns");
    form.ColorBox->SetColor(0x0000FF);
    Press(D, "OK");
  };
  ASSERT_TRUE(RunDialog(form));
  EXPECT_EQ(user.Shown, std::vector<QDialog*>{&form});
  EXPECT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_EQ(form.Time, 7'000);
  EXPECT_EQ(form.NameEdit->text(), "Cursor1");
  EXPECT_EQ(form.ColorBox->Color(), 0x0000FFu);
}

// Runners stack: setting one returns the one before; an empty one brings the
// real modal loop back.
TEST(DialogRunner, ReplacesAndRestoresTheModalLoop) {
  TestApp();
  TGotoTimeForm form;
  form.TimeEdit->setText("1us");
  std::vector<std::string> calls;
  const TDialogRunner before = SetDialogRunner([&](QDialog&) {
    calls.push_back("first");
    return true;
  });
  EXPECT_TRUE(RunDialog(form));
  const TDialogRunner first = SetDialogRunner([&](QDialog&) {
    calls.push_back("second");
    return false;
  });
  EXPECT_FALSE(RunDialog(form));
  ASSERT_TRUE(first);
  EXPECT_TRUE(first(form));
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "first"}));
  EXPECT_TRUE(SetDialogRunner({}));
  EXPECT_FALSE(form.isVisible());  // no runner showed it

  // The real exec: a timer plays the user, a second one keeps a broken
  // dialog from hanging the test.
  for (const auto& [button, expected] : {std::pair{"Go", true}, std::pair{"Cancel", false}}) {
    QTimer::singleShot(0, &form, [&form, button = button] { Press(form, button); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &form, &QDialog::reject);
    guard.start(5000);
    EXPECT_EQ(RunDialog(form), expected) << button;
  }
  EXPECT_EQ(form.Time, 1'000'000);
  SetDialogRunner(before);
}

TEST(ColorCombo, NamedColoursRoundTripWithTheirSwatch) {
  TestApp();
  const struct {
    const char* Name;
    TColor Color;
    QRgb Rgb;
  } colours[] = {
      {"Black", 0x000000, qRgb(0, 0, 0)},        {"Maroon", 0x000080, qRgb(128, 0, 0)},
      {"Green", 0x008000, qRgb(0, 128, 0)},      {"Olive", 0x008080, qRgb(128, 128, 0)},
      {"Navy", 0x800000, qRgb(0, 0, 128)},       {"Purple", 0x800080, qRgb(128, 0, 128)},
      {"Teal", 0x808000, qRgb(0, 128, 128)},     {"Gray", 0x808080, qRgb(128, 128, 128)},
      {"Silver", 0xC0C0C0, qRgb(192, 192, 192)}, {"Red", 0x0000FF, qRgb(255, 0, 0)},
      {"Lime", 0x00FF00, qRgb(0, 255, 0)},       {"Yellow", 0x00FFFF, qRgb(255, 255, 0)},
      {"Blue", 0xFF0000, qRgb(0, 0, 255)},       {"Fuchsia", 0xFF00FF, qRgb(255, 0, 255)},
      {"Aqua", 0xFFFF00, qRgb(0, 255, 255)},     {"White", 0xFFFFFF, qRgb(255, 255, 255)},
  };
  TColorCombo combo;
  const int named = combo.count();
  // Picked by the user: the entry's colour and its swatch.
  for (const auto& c : colours) {
    const int i = combo.findText(c.Name);
    ASSERT_GE(i, 0) << c.Name;
    combo.setCurrentIndex(i);
    EXPECT_EQ(combo.Color(), c.Color) << c.Name;
    const QImage swatch = combo.itemIcon(i).pixmap(16, 12).toImage();
    EXPECT_EQ(swatch.pixel(8, 6) & 0xFFFFFF, c.Rgb & 0xFFFFFF) << c.Name;
  }
  // Set by a caller, in the other order so that every step moves.
  for (auto c = std::rbegin(colours); c != std::rend(colours); ++c) {
    combo.SetColor(c->Color);
    EXPECT_EQ(combo.currentText(), c->Name);
    EXPECT_EQ(combo.Color(), c->Color) << c->Name;
  }
  EXPECT_EQ(combo.count(), named);  // no custom entry for a named colour
}

TEST(ColorCombo, OtherColoursRoundTripThroughOneCustomEntry) {
  TestApp();
  TColorCombo combo;
  const int named = combo.count();
  // Includes a value with a high byte, as an old document may hold.
  for (TColor c : {0x00123456u, 0x00010203u, 0xFF000005u}) {
    combo.SetColor(c);
    EXPECT_EQ(combo.Color(), c);
    EXPECT_EQ(combo.currentText(), "Custom");
    EXPECT_EQ(combo.count(), named + 1);
  }
  combo.SetColor(0x00123456);
  EXPECT_EQ(combo.itemIcon(combo.currentIndex()).pixmap(16, 12).toImage().pixel(8, 6) & 0xFFFFFF, 0x563412u);
  combo.SetColor(0x0000FF00);
  EXPECT_EQ(combo.currentText(), "Lime");
  EXPECT_EQ(combo.Color(), 0x0000FF00u);
}

TEST(CommentDialog, FontFieldTakesTheChosenFont) {
  TestApp();
  TInsCommentForm form;
  form.setWindowTitle("Insert Comment");
  form.show();
  form.Font.Color = 0x000000FF;
  form.Font.Charset = 0;
  const TFontSpec before = form.Font;
  bool confirm = false;
  TFontAnswer answer([&](QFont& Font) {
    Font = QFont("Courier New", 14);
    Font.setBold(true);
    Font.setStrikeOut(true);
    return confirm;
  });

  // Declined: nothing changes.
  QTest::mouseClick(form.StaticText1, Qt::LeftButton);
  ASSERT_EQ(answer.Asked.size(), 1u);
  EXPECT_EQ(answer.Asked[0].family(), QString::fromLatin1(before.Name.c_str()));
  EXPECT_EQ(form.StaticText1->text(), "Change Font");
  EXPECT_FALSE(form.FontChosen);
  EXPECT_EQ(form.Font.Name, before.Name);
  EXPECT_EQ(form.Font.Style, before.Style);

  // A right click is no click on the field.
  QTest::mouseClick(form.StaticText1, Qt::RightButton);
  EXPECT_EQ(answer.Asked.size(), 1u);

  confirm = true;
  QTest::mouseClick(form.StaticText1, Qt::LeftButton);
  EXPECT_TRUE(form.FontChosen);
  EXPECT_EQ(form.Font.Name, "Courier New");
  EXPECT_EQ(form.Font.Size, 14);
  EXPECT_EQ(form.Font.Style, 1 | 8);
  EXPECT_EQ(form.Font.Color, 0x000000FFu);  // the font dialog has no colour
  EXPECT_EQ(form.Font.Charset, 0);
  EXPECT_EQ(form.StaticText1->text(), "Courier New");
  EXPECT_EQ(form.StaticText1->font().family(), "Courier New");
  EXPECT_TRUE(form.StaticText1->font().bold());
  EXPECT_TRUE(form.StaticText1->font().strikeOut());
  EXPECT_TRUE(form.isVisible());  // choosing a font does not close the dialog
}

// Comment Properties shows the comment's font; a further change starts from it.
TEST(CommentDialog, ShowFontShowsTheCommentsFont) {
  TestApp();
  TInsCommentForm form;
  form.setWindowTitle("Comment Properties");
  form.show();
  TFontSpec font;
  font.Name = "Arial";
  font.Size = 10;
  font.Charset = 0;
  font.Color = 0x00FF0000;
  font.Style = 2 | 4;
  form.ShowFont(font);
  EXPECT_EQ(form.StaticText1->text(), "Arial");
  EXPECT_EQ(form.StaticText1->font().family(), "Arial");
  EXPECT_EQ(form.StaticText1->font().pointSize(), 10);
  EXPECT_TRUE(form.StaticText1->font().italic());
  EXPECT_TRUE(form.StaticText1->font().underline());
  EXPECT_FALSE(form.StaticText1->font().bold());

  TFontAnswer answer([](QFont& Font) {
    Font.setItalic(false);
    Font.setPointSize(12);
    return true;
  });
  QTest::mouseClick(form.StaticText1, Qt::LeftButton);
  ASSERT_EQ(answer.Asked.size(), 1u);
  EXPECT_EQ(answer.Asked[0].family(), "Arial");
  EXPECT_TRUE(answer.Asked[0].italic());
  EXPECT_EQ(form.Font.Name, "Arial");
  EXPECT_EQ(form.Font.Size, 12);
  EXPECT_EQ(form.Font.Style, 4);
  EXPECT_EQ(form.Font.Color, 0x00FF0000u);
}

TEST(SelectDialogs, ClickingANameChoosesIt) {
  TestApp();
  TMoreCursorsForm cursors;
  TMoreCommentsForm comments;
  for (TMoreItemsForm* form : std::initializer_list<TMoreItemsForm*>{&cursors, &comments}) {
    SCOPED_TRACE(form->windowTitle().toStdString());
    form->Fill({"Cursor1", "Z\xe4hler", "Cursor3", "Cursor4"});
    form->show();
    QApplication::processEvents();
    ASSERT_EQ(form->ListBox->count(), 4);
    EXPECT_EQ(form->ListBox->item(1)->text(), QString::fromUtf8("Zähler"));
    EXPECT_EQ(form->ListBox->geometry(), form->rect());  // fills the window

    QSignalSpy accepted(form, &QDialog::accepted);
    const QRect item = form->ListBox->visualItemRect(form->ListBox->item(2));
    QTest::mouseClick(form->ListBox->viewport(), Qt::LeftButton, {}, item.center());
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->Index, 2);

    // Reused with a shorter list: the old choice is gone.
    form->Fill({"Cursor1", "Cursor2"});
    EXPECT_EQ(form->ListBox->count(), 2);
    EXPECT_EQ(form->Index, -1);
    form->show();
    form->reject();
    EXPECT_EQ(form->Index, -1);

    // From the keyboard: Enter on the name the list shows as current, which
    // it does without selecting it.
    form->show();
    form->ListBox->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(form->ListBox->selectedItems().isEmpty());
    const int current = form->ListBox->currentRow();
    ASSERT_GE(current, 0);
    QTest::keyClick(form->ListBox, Qt::Key_Return);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->Index, current);
  }
}
