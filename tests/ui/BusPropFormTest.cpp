// The Bus Properties dialog: the shared dialog cases played with its real
// controls, and what only the Qt form has: its controls and captions, the
// check on OK, the dialog's results and the frames as pages of P1.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>

#include "widgets/ui/DialogRunner.h"
#include "widgets/ui/ListPair.h"
#include "model/WaveFormList.h"
#include "protocols/ASerProt.h"
#include "ui/BusDialogCases.h"
#include "protocols/ui/BusPropForm.h"
#include "ui/UiTest.h"
#include "widgets/ui/ColorCombo.h"
#include "protocols/WaveFormBus.h"

namespace {

QStringList Items(const QComboBox* Combo) {
  QStringList s;
  for (int i = 0; i < Combo->count(); ++i) s << Combo->itemText(i);
  return s;
}

// A click on a row, as the user makes it: the list must be on show.
void ClickRow(QListWidget* List, int Row) {
  ASSERT_TRUE(List->isVisible());
  ASSERT_LT(Row, List->count());
  List->scrollToItem(List->item(Row));
  QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, List->visualItemRect(List->item(Row)).center());
}

// Replaces the text of an editable combo box the way the user types it.
void Type(QComboBox* Combo, const QString& Text) {
  Combo->lineEdit()->selectAll();
  QTest::keyClick(Combo->lineEdit(), Qt::Key_Backspace);
  QTest::keyClicks(Combo->lineEdit(), Text);
}

}  // namespace

// The form on show, worked with the mouse where the user would click.
struct TFormAdapter {
  using TDialog = TBusPropForm;

  static std::unique_ptr<TDialog> Make() {
    TestApp();
    auto form = std::make_unique<TBusPropForm>();
    form->show();
    QApplication::processEvents();
    return form;
  }
  static std::string InfoText(TDialog& D) { return D.ProtocolInfoText->text().toLatin1().toStdString(); }
  static TSettingsFrame* FrontFrame(TDialog& D) { return dynamic_cast<TSettingsFrame*>(D.P1->currentWidget()); }
  static void ChooseProtocol(TDialog& D, int Index) { D.ProtocolSelectBox().setCurrentIndex(Index); }
  static void ClickGroupList(TDialog& D, int Index) { ClickRow(&D.GroupFrame().ProtocolList(), Index); }
  static void PickParallel(TDialog& D, bool Chosen, int Row) {
    TListPair& lists = *D.ParallelFrame().Lists;
    ClickRow(Chosen ? lists.SelWaveFormListBox : lists.WaveFormListBox, Row);
  }
  static void PressParallel(TDialog& D, TParallelButton Button) {
    TListPair& lists = *D.ParallelFrame().Lists;
    QPushButton* buttons[] = {lists.AddBtn, lists.RemoveBtn, lists.UpBtn, lists.DownBtn, lists.ReverseOrderButton};
    buttons[Button]->click();
  }
};

INSTANTIATE_TYPED_TEST_SUITE_P(BusPropForm, BusDialogCases, TFormAdapter);

namespace {

// A page with the signals CLK, RxD and SDA, and the form on show.
struct TFormPage {
  TWaveFormList List;
  std::vector<TWaveForm*> S;
  std::unique_ptr<TBusPropForm> Owned = TFormAdapter::Make();
  TBusPropForm& F = *Owned;

  TFormPage() {
    for (const char* name : {"CLK", "RxD", "SDA"}) {
      S.push_back(List.AddSignal());
      S.back()->Data->Name = name;
    }
  }
};

TEST(BusPropForm, ControlsAndCaptions) {
  TFormPage page;
  TBusPropForm& f = page.F;
  // Made at the group level with nothing chosen.
  EXPECT_EQ(BusDialogCaseData::Texts(f.ProtocolSelectBox()), BusDialogCaseData::GroupLevel);
  EXPECT_EQ(f.ProtocolSelectBox().currentIndex(), -1);
  EXPECT_EQ(f.Shown(), nullptr);

  f.PrepareDialog(page.List, nullptr);
  EXPECT_EQ(f.windowTitle(), "Bus Properties");
  EXPECT_TRUE(f.isModal());
  EXPECT_EQ(f.ProtocolGroupBox->title(), " Protocol ");
  EXPECT_EQ(f.SettingsGroupBox->title(), " Settings ");
  EXPECT_EQ(f.NameLabel->text(), "Name");
  EXPECT_EQ(f.ColorLabel->text(), "Color");
  EXPECT_EQ(f.DisplayLabel->text(), "Display");
  EXPECT_EQ(f.BaseLabel->text(), "Base");
  EXPECT_EQ(Items(f.DisplayCombo), (QStringList{"Literal", "Analog"}));
  EXPECT_EQ(Items(f.BaseComboBox), (QStringList{"Hexadecimal", "Decimal", "Binary"}));
  EXPECT_FALSE(f.ProtocolSelectBox().isEditable());
  EXPECT_EQ(f.OKBtn->text(), "OK");
  EXPECT_EQ(f.CancelBtn->text(), "Cancel");
  EXPECT_TRUE(f.OKBtn->isDefault());
  EXPECT_EQ(f.ProtocolInfoText->toolTip(), "Select a protocol");

  // The frames, in their order, are the pages of P1.
  ASSERT_EQ(f.P1->count(), 7);
  EXPECT_EQ(f.P1->widget(6), &f.ParamsFrame());  // for any declared parameters
  const QWidget* frames[] = {&f.GroupFrame(), &f.MWFrame(),   &f.I2CFrame(),
                             &f.SPIFrame(),   &f.ASerFrame(), &f.ParallelFrame()};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(f.P1->widget(i), frames[i]) << i;

  for (TFourLineSettingsFrame* frame : std::initializer_list<TFourLineSettingsFrame*>{&f.MWFrame(), &f.SPIFrame()}) {
    EXPECT_EQ(frame->CLKLabel->text(), "CLK");
    EXPECT_EQ(frame->DILabel->text(), "DI");
    EXPECT_EQ(frame->DOLabel->text(), "DO");
    EXPECT_EQ(frame->CSLabel->text(), "CS");
  }
  EXPECT_EQ(f.I2CFrame().SCLLabel->text(), "SCL");
  EXPECT_EQ(f.I2CFrame().SDALabel->text(), "SDA");

  TSerialSettingsFrame& a = f.ASerFrame();
  EXPECT_EQ(a.RxDLabel->text(), "Signal");
  EXPECT_EQ(a.BaudRateLabel->text(), "Baud Rate");
  EXPECT_EQ(a.DataBitsLabel->text(), "Data Bits");
  EXPECT_EQ(a.ParityLabel->text(), "Parity");
  EXPECT_EQ(a.StopBitsLabel->text(), "Stop Bits");
  EXPECT_EQ(Items(a.BaudRateCombo), (QStringList{"115200", "57600", "38400", "19200", "14400", "9600", "7200", "4800",
                                                 "2400", "1800", "1200", "600", "300", "150", "134", "110", "75"}));
  EXPECT_EQ(Items(a.DataBitsCombo), (QStringList{"8", "7", "6", "5", "4"}));
  EXPECT_EQ(Items(a.ParityCombo), (QStringList{"None", "Odd", "Even", "Mark", "Space", "Ignore"}));
  EXPECT_EQ(Items(a.StopBitsCombo), (QStringList{"1", "2"}));
  EXPECT_EQ(a.BaudRateCombo->currentText(), "9600");
  EXPECT_EQ(a.DataBitsCombo->currentText(), "8");
  EXPECT_EQ(a.ParityCombo->currentText(), "None");
  EXPECT_EQ(a.StopBitsCombo->currentText(), "1");
  // Any rate, data and stop bit count may be typed; parity is one of the list.
  EXPECT_TRUE(a.BaudRateCombo->isEditable());
  EXPECT_TRUE(a.DataBitsCombo->isEditable());
  EXPECT_TRUE(a.StopBitsCombo->isEditable());
  EXPECT_FALSE(a.ParityCombo->isEditable());
  EXPECT_EQ(a.LSBFirstRadio->text(), "LSB First");
  EXPECT_EQ(a.MSBFirstRadio->text(), "MSB First");
  EXPECT_TRUE(a.LSBFirstRadio->isChecked());

  const TListPair& lists = *f.ParallelFrame().Lists;
  EXPECT_EQ(lists.ReverseOrderButton->text(), "Order");
  EXPECT_EQ(lists.ReverseOrderButton->toolTip(), "Reverse Signal Order");
}

// Only the frame in front is on show, and it is the page P1 shows.
TEST(BusPropForm, OneFrameInFront) {
  TFormPage page;
  TBusPropForm& f = page.F;
  f.PrepareDialog(page.List, nullptr);
  const struct {
    const char* Protocol;
    int Page;
    const char* Info;
  } cases[] = {
      {"miwi_93c46", 1, "Microwire 128 x 8"}, {"i2cx_i2c", 2, "I2C Protocol"},
      {"spix_spi", 3, "SPI Protocol"},        {"aser_1", 4, "Asynchronous Serial Protocol"},
      {"para_1", 5, "Parallel Protocol"},     {"gprospi", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Protocol);
    ASSERT_TRUE(f.SelectProtocol(c.Protocol));
    EXPECT_EQ(f.P1->currentIndex(), c.Page);
    for (int i = 0; i < f.P1->count(); ++i) EXPECT_EQ(f.P1->widget(i)->isVisible(), i == c.Page) << i;
    EXPECT_EQ(f.ProtocolInfoText->text(), c.Info);
    EXPECT_EQ(f.ProtocolInfoText->toolTip(), c.Info);
  }
}

// Every entry shown calls SetProtocolInfoText once.
class TInfoRecordingForm : public TBusPropForm {
public:
  std::vector<std::string> Infos;
  void SetProtocolInfoText(const std::string& Text) override {
    Infos.push_back(Text);
    TBusPropForm::SetProtocolInfoText(Text);
  }
};

// A choice of the user shows the entries the navigation shows, each once: the
// combo's own changes while it is refilled show nothing.
TEST(BusPropForm, EachChoiceShowsItsEntriesOnce) {
  TestApp();
  TWaveFormList list;
  TInfoRecordingForm f;
  f.show();
  f.PrepareDialog(list, nullptr);
  ASSERT_EQ(f.Infos, (std::vector<std::string>{"Select a protocol"}));
  auto gesture = [&](const std::function<void()>& Do) {
    f.Infos.clear();
    Do();
    return f.Infos;
  };
  using TInfos = std::vector<std::string>;
  // The group's list is shown again before the combo moves to the member level.
  EXPECT_EQ(gesture([&] { TFormAdapter::ClickGroupList(f, f.GroupFrame().ProtocolList().IndexOfText("93C66 X 8")); }),
            (TInfos{"Select a protocol", "Microwire 512 x 8"}));
  EXPECT_EQ(gesture([&] { TFormAdapter::ChooseProtocol(f, f.ProtocolSelectBox().IndexOfText("93S66")); }),
            (TInfos{"Microwire 256 x 16"}));
  // "..." shows itself (no text), then "All Protocols".
  EXPECT_EQ(gesture([&] { TFormAdapter::ChooseProtocol(f, 0); }), (TInfos{"", "Select a protocol"}));
  EXPECT_EQ(gesture([&] { TFormAdapter::ChooseProtocol(f, f.ProtocolSelectBox().IndexOfText("SPI Protocol")); }),
            (TInfos{""}));
  EXPECT_EQ(gesture([&] { f.SelectProtocol("aser_1"); }), (TInfos{"Asynchronous Serial Protocol"}));
}

// A text the serial decoder cannot take keeps the dialog open with what was
// typed, and leaves the bus being edited as it was; once corrected, OK closes
// the dialog and the bus takes the new settings.
TEST(BusPropForm, InvalidSerialSettingsKeepTheDialogOpen) {
  const struct {
    const char* Field;
    QComboBox* TSerialSettingsFrame::*Combo;
    const char* Typed;
    const char* Corrected;
    float BaudRate;  // the settings the bus takes once corrected
    int DataBits, StopBits;
  } cases[] = {
      {"baud rate", &TSerialSettingsFrame::BaudRateCombo, "96OO", "2400", 2400, 8, 1},
      {"data bits", &TSerialSettingsFrame::DataBitsCombo, "eight", "7", 9600, 7, 1},
      {"stop bits", &TSerialSettingsFrame::StopBitsCombo, "1.5", "2", 9600, 8, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Field);
    TFormPage page;
    TBusPropForm& f = page.F;
    f.hide();
    TWaveForm* bus = page.List.AddBusTrace();
    bus->Decoder = ProtocolRegistry().FindByName("aser_1")->CreateForBus(bus);
    auto* decoder = dynamic_cast<TASerProt*>(bus->Decoder.get());
    ASSERT_NE(decoder, nullptr);
    decoder->BaudRate = 9600;
    decoder->DataBits = 8;
    decoder->StopBits = 1;
    bus->Data->Sources = {page.S[1]};
    f.PrepareDialog(page.List, bus);

    TBoxRecorder boxes;
    bool openAfterError = false;
    QString shownAfterError;
    const TDialogRunner previous = SetDialogRunner([&](QDialog& D) {
      D.show();
      QComboBox* combo = f.ASerFrame().*c.Combo;
      Type(combo, c.Typed);
      f.OKBtn->click();
      openAfterError = D.isVisible() && D.result() != QDialog::Accepted;
      shownAfterError = combo->currentText();
      EXPECT_EQ(f.ProtocolSelectBox().SelectedObject(), ProtocolRegistry().FindByName("aser_1"));
      // The check made no change to the bus.
      EXPECT_EQ(bus->Decoder.get(), decoder);
      EXPECT_EQ(decoder->BaudRate, 9600.0f);
      EXPECT_EQ(decoder->DataBits, 8);
      EXPECT_EQ(bus->Data->Sources, (std::vector<TWaveForm*>{page.S[1]}));
      Type(combo, c.Corrected);
      f.OKBtn->click();
      return D.result() == QDialog::Accepted;
    });
    const bool ok = RunDialog(f);
    SetDialogRunner(previous);

    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Caption, "Error");
    EXPECT_EQ(boxes.Boxes[0].Text, QString("'%1' is not a valid integer value").arg(c.Typed));
    EXPECT_EQ(boxes.Boxes[0].Icon, QMessageBox::Critical);
    EXPECT_TRUE(openAfterError);
    EXPECT_EQ(shownAfterError, c.Typed);
    EXPECT_EQ(page.List.Count(), 4);

    ASSERT_TRUE(ok);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.CheckValue(), "");
    SetBusSetup(*bus, f.Value());
    auto* now = dynamic_cast<TASerProt*>(bus->Decoder.get());
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->BaudRate, c.BaudRate);
    EXPECT_EQ(now->DataBits, c.DataBits);
    EXPECT_EQ(now->StopBits, c.StopBits);
    EXPECT_EQ(bus->Data->Sources, (std::vector<TWaveForm*>{page.S[1]}));
  }
}

// OK accepts what needs no check (a group entry, a clocked decoder), Return
// presses OK, Cancel and Escape reject; none of them shows a message.
TEST(BusPropForm, OKAndCancelResults) {
  const struct {
    const char* Gesture;
    const char* Protocol;
    std::function<void(TBusPropForm&)> Close;
    bool Accepted;
  } cases[] = {
      {"OK on a group entry", "gproall", [](TBusPropForm& F) { F.OKBtn->click(); }, true},
      {"OK on I2C", "i2cx_i2c", [](TBusPropForm& F) { F.OKBtn->click(); }, true},
      {"Return in the name", "spix_spi", [](TBusPropForm& F) { QTest::keyClick(F.NameEdit, Qt::Key_Return); }, true},
      {"Cancel", "aser_1", [](TBusPropForm& F) { F.CancelBtn->click(); }, false},
      {"Escape", "para_1", [](TBusPropForm& F) { QTest::keyClick(F.NameEdit, Qt::Key_Escape); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Gesture);
    TFormPage page;
    TBusPropForm& f = page.F;
    f.hide();
    f.PrepareDialog(page.List, nullptr);
    f.SelectProtocol(c.Protocol);
    TBoxRecorder boxes;
    const TDialogRunner previous = SetDialogRunner([&](QDialog& D) {
      D.show();
      f.NameEdit->setFocus();
      c.Close(f);
      EXPECT_FALSE(D.isVisible());
      return D.result() == QDialog::Accepted;
    });
    EXPECT_EQ(RunDialog(f), c.Accepted);
    SetDialogRunner(previous);
    EXPECT_TRUE(boxes.Boxes.empty());
    EXPECT_EQ(page.List.Count(), 3);  // the dialog itself makes no bus
  }
}

// The parallel frame's buttons keep their state when the dialog is prepared
// again; a double click in the bus's list disables "<<", not ">>".
TEST(BusPropForm, ParallelButtonsKeepTheirState) {
  TFormPage page;
  TBusPropForm& f = page.F;
  f.PrepareDialog(page.List, nullptr);
  f.SelectProtocol("para_1");
  TListPair& lists = *f.ParallelFrame().Lists;
  ClickRow(lists.WaveFormListBox, 0);
  ASSERT_TRUE(lists.AddBtn->isEnabled());
  f.PrepareDialog(page.List, nullptr);
  f.SelectProtocol("para_1");
  EXPECT_TRUE(lists.AddBtn->isEnabled());
  EXPECT_EQ(f.ParallelFrame().WaveFormListBox().ItemIndex(), -1);
  EXPECT_EQ(f.ParallelFrame().WaveFormListBox().Count(), 3);

  ClickRow(lists.WaveFormListBox, 1);
  lists.AddBtn->click();
  EXPECT_FALSE(lists.AddBtn->isEnabled());
  ClickRow(lists.WaveFormListBox, 0);
  ASSERT_TRUE(lists.AddBtn->isEnabled());
  QListWidget* sel = lists.SelWaveFormListBox;
  const QPoint at = sel->visualItemRect(sel->item(0)).center();
  QTest::mouseClick(sel->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(sel->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(sel->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(sel->count(), 0);
  EXPECT_EQ(f.ParallelFrame().WaveFormListBox().ItemText(2), "RxD");
  EXPECT_FALSE(lists.RemoveBtn->isEnabled());
  EXPECT_TRUE(lists.AddBtn->isEnabled());
}

// The frame for any declared parameters: a control of each kind, captions
// with units, help as tool tips, values as text both ways.
TEST(BusPropForm, ParamsFrameShowsAnyDeclaredList) {
  TFormPage page;
  TParamsSettingsFrame& frame = page.F.ParamsFrame();
  const TParamList params = {
      LineParam("clk", "Clock", "The clock line."),
      NumberParam("rate", "Rate", "100", "Bits per second.", 1, 1000000, "bps", {"100", "400"}),
      ChoiceParam("order", "Order", "msb", "Bit order.", {"msb", "lsb"}),
      FlagParam("inverted", "Inverted", false, "Active low."),
      TextParam("note", "Note", "none", "Any text."),
      LineParam("data", "Data", "The data lines.", true),
  };
  ASSERT_TRUE(frame.Declare(params));
  EXPECT_FALSE(frame.Declare(params));  // the same list keeps its controls

  auto* clk = qobject_cast<QComboBox*>(frame.Control("clk"));
  auto* rate = qobject_cast<QComboBox*>(frame.Control("rate"));
  auto* order = qobject_cast<QComboBox*>(frame.Control("order"));
  auto* inverted = qobject_cast<QCheckBox*>(frame.Control("inverted"));
  auto* note = qobject_cast<QLineEdit*>(frame.Control("note"));
  auto* data = qobject_cast<TListPair*>(frame.Control("data"));
  ASSERT_TRUE(clk && rate && order && inverted && note && data);
  EXPECT_FALSE(clk->isEditable());
  EXPECT_TRUE(rate->isEditable());
  EXPECT_EQ(Items(rate), (QStringList{"100", "400"}));
  EXPECT_FALSE(order->isEditable());
  EXPECT_EQ(Items(order), (QStringList{"msb", "lsb"}));
  EXPECT_EQ(inverted->text(), "Inverted");
  EXPECT_EQ(rate->toolTip(), "Bits per second.");
  QStringList captions;
  for (QLabel* l : frame.findChildren<QLabel*>()) captions << l->text();
  EXPECT_TRUE(captions.contains("Rate (bps)")) << captions.join(", ").toStdString();
  EXPECT_TRUE(captions.contains("Clock"));

  for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
           {"rate", "12345"}, {"order", "lsb"}, {"inverted", "1"}, {"note", "x y"}}) {
    frame.SetText(name, text);
    EXPECT_EQ(frame.Text(name), text) << name;
  }
  ASSERT_NE(frame.Lines("clk"), nullptr);
  EXPECT_EQ(frame.SpareLines("clk"), nullptr);
  ASSERT_NE(frame.Lines("data"), nullptr);
  ASSERT_NE(frame.SpareLines("data"), nullptr);
  EXPECT_EQ(frame.Lines("rate"), nullptr);
  page.List.FillSignalCombo(*frame.Lines("clk"));
  EXPECT_EQ(frame.Lines("clk")->Count(), 3);

  // Another list replaces the controls.
  ASSERT_TRUE(frame.Declare({FlagParam("fast", "Fast", true, "")}));
  EXPECT_EQ(frame.Control("rate"), nullptr);
  EXPECT_NE(frame.Control("fast"), nullptr);
  EXPECT_EQ(frame.findChildren<QComboBox*>().size(), 0);
}

}  // namespace
