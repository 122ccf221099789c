// Texts cut off by the room their widgets give them. Every dialog and form
// is laid out offscreen in the font at hand and filled with the values a user
// typically sees; then each caption, button, check box, radio button, group
// title, combo box text and header section is measured against the space
// its widget leaves for it. The same again in a larger font, and (a second
// run of the binary, see CMakeLists.txt) at twice the pixels. With
// OLM_GRAB_DIR set, every window checked is also saved there as a picture.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QToolBar>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Document.h"
#include "app/ui/AboutForm.h"
#include "app/ui/CustomizeForm.h"
#include "app/ui/ImportForm.h"
#include "app/ui/MainForm.h"
#include "app/ui/OpenDemoFilesForm.h"
#include "app/ui/UpdateCheck.h"
#include "capture/ui/RunAnlForm.h"
#include "measure/ui/MeasurementDialogs.h"
#include "protocols/Protocol.h"
#include "protocols/ProtocolList.h"
#include "protocols/ui/BusPropForm.h"
#include "statelist/ui/ArrangeColumnsForm.h"
#include "ui/UiTest.h"
#include "view/TimeText.h"
#include "view/ui/CursorDialogs.h"
#include "view/ui/NamesGrid.h"
#include "view/ui/SignalPropForm.h"
#include "view/ui/VisibilityForm.h"
#include "widgets/ui/DesignScale.h"
#include "widgets/ui/TaskForm.h"

namespace {

// A text wider (or taller) than the room it is given.
struct TMisfit {
  QString Widget, Text;
  int Needed = 0, Given = 0;
};

QString Describe(const QWidget* W) {
  return QString::fromLatin1(W->metaObject()->className()) + (W->objectName().isEmpty() ? "" : " " + W->objectName());
}

// The text as drawn: "&&" shows one ampersand, a single one marks the mnemonic.
QString Shown(QString Text) {
  Text.replace("&&", QString(QChar(0xE000)));
  Text.remove('&');
  return Text.replace(QChar(0xE000), '&');
}

// Width of the widest line.
int TextWidth(const QFontMetrics& Metrics, const QString& Text) {
  int width = 0;
  for (const QString& line : Shown(Text).split('\n')) width = std::max(width, Metrics.horizontalAdvance(line));
  return width;
}

class TFitCheck {
public:
  std::vector<TMisfit> Misfits;

  void Need(const QWidget* W, const QString& Text, int Needed, int Given) {
    if (Needed > Given) Misfits.push_back({Describe(W), Text, Needed, Given});
  }

  void Label(const QLabel* L) {
    const QString text = L->text();
    if (text.isEmpty() || L->textFormat() == Qt::RichText ||
        (L->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
      return;
    const QFontMetrics fm = L->fontMetrics();
    QRect room = L->contentsRect().adjusted(L->margin(), L->margin(), -L->margin(), -L->margin());
    // A framed label indents its text by half an "x" unless told otherwise.
    int indent = L->indent();
    if (indent < 0) indent = L->frameWidth() > 0 ? fm.horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    room.setWidth(room.width() - indent);
    if (L->wordWrap()) {
      const QRect wrapped = fm.boundingRect(room, int(L->alignment()) | Qt::TextWordWrap, text);
      Need(L, text, wrapped.height(), room.height());
      return;
    }
    // A label with a buddy shows its "&" as the underlined shortcut.
    const int flags = int(L->alignment()) | (L->buddy() ? Qt::TextShowMnemonic : 0);
    const QRect needed = fm.boundingRect(room, flags, text);
    Need(L, text, needed.width(), room.width());
    Need(L, text, needed.height(), room.height());
  }

  void Button(const QAbstractButton* B) {
    const QString text = B->text();
    if (text.isEmpty()) return;
    QStyleOptionButton option;
    option.initFrom(B);
    option.text = text;
    option.icon = B->icon();
    option.iconSize = B->iconSize();
    QStyle::SubElement contents;
    if (qobject_cast<const QCheckBox*>(B)) {
      contents = QStyle::SE_CheckBoxContents;
    } else if (qobject_cast<const QRadioButton*>(B)) {
      contents = QStyle::SE_RadioButtonContents;
    } else if (auto* push = qobject_cast<const QPushButton*>(B)) {
      contents = QStyle::SE_PushButtonContents;
      if (push->isDefault()) option.features |= QStyleOptionButton::DefaultButton;
      if (push->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
    } else {
      return;  // tool buttons show icons
    }
    const QRect room = B->style()->subElementRect(contents, &option, B);
    const int icon = option.icon.isNull() ? 0 : option.iconSize.width() + 4;
    Need(B, text, TextWidth(B->fontMetrics(), text) + icon, room.width());
  }

  void GroupBox(const QGroupBox* G) {
    const QString title = G->title();
    if (title.isEmpty()) return;
    QStyleOptionGroupBox option;
    option.initFrom(G);
    option.text = title;
    option.textAlignment = G->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (G->isFlat()) option.features |= QStyleOptionFrame::Flat;
    // The title starts past the frame's margin; the same margin is kept on the right.
    const QRect label = G->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, G);
    Need(G, title, 2 * label.left() + TextWidth(G->fontMetrics(), title), G->width());
  }

  void ComboBox(const QComboBox* C) {
    const QString text = C->currentText();
    if (text.isEmpty()) return;
    const int width = TextWidth(C->fontMetrics(), text);
    if (const QLineEdit* edit = C->lineEdit()) {
      // A line edit keeps 2 pixels clear on either side of its text.
      const QMargins m = edit->textMargins();
      Need(C, text, width + 4, edit->contentsRect().width() - m.left() - m.right());
      return;
    }
    QStyleOptionComboBox option;
    option.initFrom(C);
    option.frame = C->hasFrame();
    option.currentText = text;
    option.currentIcon = C->itemIcon(C->currentIndex());
    option.iconSize = C->iconSize();
    const QRect field = C->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, C);
    // The label is drawn a pixel in from either side, after the icon and 4 pixels.
    const int icon = option.currentIcon.isNull() ? 0 : option.iconSize.width() + 4;
    Need(C, text, width + 2 + icon, field.width());
  }

  void Header(const QHeaderView* H) {
    if (H->orientation() != Qt::Horizontal || !H->model()) return;
    QStyleOptionHeader option;
    option.initFrom(H);
    const int margin = H->style()->pixelMetric(QStyle::PM_HeaderMargin, &option, H);
    for (int i = 0; i < H->count(); ++i) {
      if (H->isSectionHidden(i)) continue;
      const QString text = H->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
      if (text.isEmpty()) continue;
      Need(H, text, TextWidth(H->fontMetrics(), text) + 2 * margin, H->sectionSize(i));
    }
  }

  // The grid draws each trace's name itself, a few pixels into its cell.
  void NamesGrid(const TNamesGrid* G) {
    for (int row = 0; row < G->rowCount() && row < G->Doc.Traces.Count(); ++row) {
      const QString name = QString::fromLatin1(G->Doc.Traces[row]->Data->DisplayName().c_str());
      Need(G, name, TextWidth(G->fontMetrics(), name) + TNamesGrid::NameInset, G->columnWidth(0));
    }
  }

  void Widget(const QWidget* W) {
    if (auto* l = qobject_cast<const QLabel*>(W)) Label(l);
    if (auto* b = qobject_cast<const QAbstractButton*>(W)) Button(b);
    if (auto* g = qobject_cast<const QGroupBox*>(W)) GroupBox(g);
    if (auto* c = qobject_cast<const QComboBox*>(W)) ComboBox(c);
    if (auto* h = qobject_cast<const QHeaderView*>(W)) Header(h);
    if (auto* g = dynamic_cast<const TNamesGrid*>(W)) NamesGrid(g);
  }
};

// Every text of Window that its widget cuts off; hidden widgets are passed over.
std::vector<TMisfit> CutOffTexts(QWidget& Window) {
  TFitCheck check;
  check.Widget(&Window);
  for (const QWidget* w : Window.findChildren<QWidget*>())
    if (w->isVisibleTo(&Window)) check.Widget(w);
  return check.Misfits;
}

// Checks Window as it is now; State says what the case did to it.
using TCheck = std::function<void(QWidget& Window, const QString& State)>;

void Show(QWidget& Window) {
  Window.show();
  QApplication::processEvents();
}

QString Latin1(const std::string& S) { return QString::fromLatin1(S.c_str()); }

// Signals with the names a capture gives them, two cursors and a bus.
struct TSampleDocument {
  TDocument Doc;
  TSampleDocument() {
    for (int i = 0; i < 4; ++i) {
      TWaveForm* t = Doc.AddSignal();
      t->Data->Channel = i;
      t->Data->RunEnds = {1'000, 3'000, 10'000};
    }
    Doc.Traces.AddBusTrace()->Data->Name = "Bus1";
    Doc.AddCursor("Cursor1", 0, 0xFF, 2'000);
    Doc.AddCursor("Cursor2", 0, 0xFF00, 5'000);
  }
};

// A mouse time as the status bar shows one: to the picosecond, with its unit.
const QString LongTime = Latin1(Norm(3'143'325'012'850));

struct TWindowCase {
  const char* Name;
  std::function<void(const TCheck&)> Run;
};

const std::vector<TWindowCase>& WindowCases() {
  static const std::vector<TWindowCase> cases = {
      {"About",
       [](const TCheck& Check) {
         TAboutForm form;
         Show(form);
         Check(form, "");
       }},
      {"Open Demo Files",
       [](const TCheck& Check) {
         TOpenDemoFilesForm form;
         Show(form);
         Check(form, "");
       }},
      {"Check For Update",
       [](const TCheck& Check) {
         TCheckForUpdateForm form;
         Show(form);
         Check(form, "");
       }},
      {"Import",
       [](const TCheck& Check) {
         TImportForm form;
         Show(form);
         Check(form, "before");
         form.ShowNotes("/tmp/capture.sr", "No sample rate stated.");
         Check(form, "after");
       }},
      {"Run Analyzer",
       [](const TCheck& Check) {
         TRunAnlForm form(nullptr, false);
         Show(form);
         form.StatusPanels[1]->setText("Scanning...");
         form.StatusPanels[2]->setText("Running...");
         for (int mode = 0; mode < form.ModeCombo->count(); ++mode) {
           form.ModeCombo->setCurrentIndex(mode);
           Check(form, form.ModeCombo->currentText());
         }
       }},
      {"Task window",
       [](const TCheck& Check) {
         QWidget owner;
         Show(owner);
         TTaskForm task(&owner);
         task.IsDone = [] { return false; };
         task.Start(TRunAnlForm::SimulatedName, "16000000 samples", "Capturing");
         QApplication::processEvents();
         Check(task, "running");
         task.ErrorCount = 1;
         task.IsDone = [] { return true; };
         task.Poll();
         Check(task, "finished");
         task.Detach();
       }},
      {"Time Interval",
       [](const TCheck& Check) {
         TSampleDocument s;
         TTimeIntervalForm form;
         form.Fill(s.Doc);
         Show(form);
         Check(form, "");
       }},
      {"Value At",
       [](const TCheck& Check) {
         TSampleDocument s;
         TValueAtForm form;
         form.Fill(s.Doc);
         Show(form);
         Check(form, "");
       }},
      {"Arrange Columns",
       [](const TCheck& Check) {
         TSampleDocument s;
         TArrangeColumnStateListForm form;
         form.Fill(s.Doc);
         Show(form);
         Check(form, "");
       }},
      {"Place Cursor",
       [](const TCheck& Check) {
         TPlaceCursorForm form;
         Show(form);
         Check(form, "");
       }},
      {"Insert Comment",
       [](const TCheck& Check) {
         TInsCommentForm form;
         Show(form);
         Check(form, "");
       }},
      {"Go To Time",
       [](const TCheck& Check) {
         TGotoTimeForm form;
         Show(form);
         Check(form, "");
       }},
      {"Select Cursor",
       [](const TCheck& Check) {
         TMoreCursorsForm form;
         form.Fill({"Cursor1", "Cursor2"});
         Show(form);
         Check(form, "");
       }},
      {"Select Comment",
       [](const TCheck& Check) {
         TMoreCommentsForm form;
         form.Fill({"Comment1"});
         Show(form);
         Check(form, "");
       }},
      {"Signal Properties",
       [](const TCheck& Check) {
         TSampleDocument s;
         TSignalPropForm form;
         form.Preset(*s.Doc.Traces[0]);
         Show(form);
         Check(form, "");
         form.ChannelComboBox->setCurrentIndex(form.ChannelComboBox->count() - 1);
         Check(form, "not connected");
       }},
      {"Signal/Bus Visibility",
       [](const TCheck& Check) {
         TSampleDocument s;
         TSignalBusVisibilityForm form;
         form.Fill(s.Doc.Traces);
         Show(form);
         Check(form, "");
       }},
      {"Bus Properties",
       [](const TCheck& Check) {
         TSampleDocument s;
         TBusPropForm form;
         form.PrepareDialog(s.Doc.Traces, nullptr);
         Show(form);
         // Every entry of the protocol list, so every caption and every frame shows once.
         for (const auto& entry : ProtocolRegistry()) {
           if (!form.SelectProtocol(entry->Name)) continue;
           QApplication::processEvents();
           Check(form, Latin1(entry->Caption));
         }
       }},
      {"Main window",
       [](const TCheck& Check) {
         TBoxRecorder boxes;
         TMainForm form;
         form.resize(1000, 700);
         Show(form);
         form.NewPage();
         QApplication::processEvents();
         for (int i = 0; i < 3; ++i) form.StatusPanels[i]->setText(LongTime);
         form.StatusPanels[3]->setText("Overwrite");
         Check(form, "new page");
       }},
      {"Customize",
       [](const TCheck& Check) {
         TBoxRecorder boxes;
         TMainForm main;  // for its commands and tool bars
         std::vector<QToolBar*> bars;
         for (QToolBar* b : main.findChildren<QToolBar*>()) bars.push_back(b);
         TCustomizeForm form(main.Actions, bars, &main);
         form.Fill();
         Show(form);
         Check(form, "");
       }},
  };
  return cases;
}

// Every window of the table, each text that does not fit a failure.
void ExpectEveryWindowHoldsItsTexts() {
  TestApp();
  const QFont font = QApplication::font();
  const QString size = QString::number(font.pointSizeF()) + " pt";
  const std::string where = (QFontInfo(font).family() + " " + size).toStdString();
  for (const TWindowCase& c : WindowCases()) {
    c.Run([&](QWidget& Window, const QString& State) {
      if (const QByteArray dir = qgetenv("OLM_GRAB_DIR"); !dir.isEmpty())
        Window.grab().save(QString::fromLocal8Bit(dir) + "/" + QString(c.Name).replace('/', '-') +
                           (State.isEmpty() ? "" : " " + QString(State).replace('/', '-')) + " " + size + ".png");
      for (const TMisfit& m : CutOffTexts(Window))
        ADD_FAILURE() << c.Name << (State.isEmpty() ? "" : " (" + State.toStdString() + ")") << " in " << where
                      << ": " << m.Widget.toStdString() << " cuts off \"" << m.Text.toStdString()
                      << "\", which needs " << m.Needed << " px and gets " << m.Given;
    });
  }
}

// The application's font, larger for as long as it lives.
struct TLargerFont {
  QFont Before = (TestApp(), QApplication::font());
  explicit TLargerFont(double Factor) {
    QFont larger = Before;
    larger.setPointSizeF(Before.pointSizeF() * Factor);
    QApplication::setFont(larger);
  }
  ~TLargerFont() { QApplication::setFont(Before); }
};

}  // namespace

TEST(TextFit, EveryWindowHoldsItsTexts) { ExpectEveryWindowHoldsItsTexts(); }

// A user who chose a larger desktop font: the fixed sizes grow with it.
TEST(TextFit, EveryWindowHoldsItsTextsInALargerFont) {
  TLargerFont font(1.5);
  ExpectEveryWindowHoldsItsTexts();
}

// The factor follows the widget's font, never shrinks the design, keeps
// neighbouring figures touching and gives every design width back unchanged.
TEST(DesignScale, FollowsTheFontAndKeepsTheDesignsProportions) {
  TestApp();
  auto sized = [](int PixelSize) {
    auto widget = std::make_unique<QWidget>();
    QFont font = widget->font();
    font.setPixelSize(PixelSize);
    widget->setFont(font);
    return widget;
  };
  const auto tiny = sized(6), normal = sized(12), large = sized(24);
  EXPECT_EQ(DesignScale(tiny.get()), 1.0) << "a font smaller than the design's leaves the design as it is";
  EXPECT_EQ(DesignPx(QRect(8, 6, 46, 15), tiny.get()), QRect(8, 6, 46, 15));
  EXPECT_GT(DesignScale(normal.get()), 1.0);
  EXPECT_NEAR(DesignScale(large.get()) / DesignScale(normal.get()), 2.0, 0.1);

  for (const QWidget* w : {tiny.get(), normal.get(), large.get()}) {
    // A caption and its field side by side, as the task window has them.
    const QRect caption = DesignPx(QRect(8, 6, 46, 15), w), field = DesignPx(QRect(54, 6, 133, 15), w);
    EXPECT_EQ(caption.right() + 1, field.left());
    for (int px = 0; px <= 400; ++px) ASSERT_EQ(ToDesignPx(DesignPx(px, w), w), px);
  }
}
