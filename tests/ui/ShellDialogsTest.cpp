// The about box and the "Open Demo Files" window: their fixed texts, where
// their links lead, the product list and how the demo window closes.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "Version.h"
#include "app/ui/AboutForm.h"
#include "app/ui/HelpFolder.h"
#include "app/ui/OpenDemoFilesForm.h"
#include "ui/UiTest.h"
#include "widgets/ui/DesignScale.h"

namespace {

// The label drawn onto a mid-grey background, so white and black both show.
QImage Rendered(QLabel& Label) {
  QImage image(Label.size(), QImage::Format_RGB32);
  image.fill(QColor(128, 128, 128));
  Label.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

// Pixels of colour Near (each channel within 40), and how many of them have
// a white pixel one to the right and one down.
struct TShadowCount {
  int Text = 0, Shadowed = 0;
};

TShadowCount CountShadow(const QImage& Image, QColor Near) {
  auto close = [](QRgb P, QColor C) {
    return std::abs(qRed(P) - C.red()) < 40 && std::abs(qGreen(P) - C.green()) < 40 &&
           std::abs(qBlue(P) - C.blue()) < 40;
  };
  TShadowCount c;
  for (int y = 0; y + 1 < Image.height(); ++y)
    for (int x = 0; x + 1 < Image.width(); ++x)
      if (close(Image.pixel(x, y), Near)) {
        ++c.Text;
        if (close(Image.pixel(x + 1, y + 1), Qt::white)) ++c.Shadowed;
      }
  return c;
}

void Click(QWidget* Widget) { QTest::mouseClick(Widget, Qt::LeftButton, {}, Widget->rect().center()); }

void ClickRow(QListWidget* List, int Row) {
  QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, List->visualItemRect(List->item(Row)).center());
}

class AboutFormTest : public ::testing::Test {
protected:
  AboutFormTest() {
    Form.OpenUrl = [this](const QUrl& Url) {
      Opened.push_back(Url);
      return true;
    };
  }
  QApplication& App = TestApp();  // before any widget
  TAboutForm Form;
  std::vector<QUrl> Opened;
};

TEST_F(AboutFormTest, ShowsProductVersionAndTitles) {
  EXPECT_EQ(Form.windowTitle(), "About");
  EXPECT_EQ(Form.size(), DesignPx(QSize(371, 251), &Form));
  EXPECT_EQ(Form.ProductLabel->text(), "OLM - USB Logic Analyzer Demo");
  EXPECT_TRUE(Form.ProductLabel->font().bold());
  const QString version = QString("Version %1.%2 Build %3.%4")
                              .arg(OLM_VERSION_MAJOR)
                              .arg(OLM_VERSION_MINOR)
                              .arg(OLM_VERSION_PATCH)
                              .arg(OLM_VERSION_BUILD);
  EXPECT_EQ(Form.VersionLabel->text(), version);
  EXPECT_EQ(Form.ProductsTitle->text(), "Installed  products:");
  EXPECT_EQ(Form.InfoTitle->text(), "Produict Information:");
  EXPECT_TRUE(Form.InfoMemo->isReadOnly());
  EXPECT_FALSE(Form.LegalLabel->text().isEmpty());
  EXPECT_TRUE(Form.OKBtn->isDefault());
  EXPECT_EQ(Form.OKBtn->text(), "OK");
}

// Both shadowed labels draw their text in their colour with a white copy one
// pixel right and down; without the shadow no text pixel has white there.
TEST_F(AboutFormTest, NameAndVersionCarryAWhiteShadow) {
  Form.show();
  const struct {
    QLabel* Label;
    QColor Color;
  } cases[] = {{Form.ProductLabel, Qt::black}, {Form.VersionLabel, Qt::blue}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label->text().toStdString());
    const TShadowCount count = CountShadow(Rendered(*c.Label), c.Color);
    EXPECT_GT(count.Text, 20);
    EXPECT_GT(count.Shadowed, count.Text / 4);
  }
}

TEST_F(AboutFormTest, LinksOpenMailAndWebAddresses) {
  struct {
    QString Mail, Web;
    const char *MailUrl, *WebUrl;
  } cases[] = {
      {"", "", "mailto:support@korvante.com", "http://www.korvante.com"},  // the defaults
      {"help@example.org", "example.org/olm", "mailto:help@example.org", "http://example.org/olm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.MailUrl);
    if (!c.Mail.isEmpty()) Form.SupportMail = c.Mail;
    if (!c.Web.isEmpty()) Form.WebAddress = c.Web;
    Form.show();
    EXPECT_EQ(Form.MailLink->text(), Form.SupportMail);
    EXPECT_EQ(Form.WebLink->text(), Form.WebAddress);
    EXPECT_EQ(Form.MailLink->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(Form.WebLink->cursor().shape(), Qt::PointingHandCursor);
    Opened.clear();
    Click(Form.MailLink);
    Click(Form.WebLink);
    ASSERT_EQ(Opened.size(), 2u);
    EXPECT_EQ(Opened[0], QUrl(c.MailUrl));
    EXPECT_EQ(Opened[1], QUrl(c.WebUrl));
    Form.hide();
  }
}

TEST_F(AboutFormTest, DefaultProductIsThisProgram) {
  Form.show();
  ASSERT_EQ(Form.ProductsListBox->count(), 1);
  ClickRow(Form.ProductsListBox, 0);
  const QString info = Form.InfoMemo->toPlainText();
  EXPECT_TRUE(info.contains("OLM - USB Logic Analyzer Demo")) << info.toStdString();
  EXPECT_TRUE(info.contains(OLM_VERSION_TEXT)) << info.toStdString();
}

// Each show lists the products as they are then and starts with an empty
// memo; a click shows the clicked entry's information.
TEST_F(AboutFormTest, ClickedProductFillsTheMemo) {
  Form.InstalledProducts = {{"Analyzer", "Analyzer 1.0"}, {"Driver", "Driver 2.3\nUSB"}};
  Form.InfoMemo->setPlainText("left over");
  Form.show();
  ASSERT_EQ(Form.ProductsListBox->count(), 2);
  EXPECT_EQ(Form.ProductsListBox->item(0)->text(), "Analyzer");
  EXPECT_EQ(Form.ProductsListBox->item(1)->text(), "Driver");
  EXPECT_TRUE(Form.InfoMemo->toPlainText().isEmpty());

  ClickRow(Form.ProductsListBox, 1);
  EXPECT_EQ(Form.InfoMemo->toPlainText(), "Driver 2.3\nUSB");
  ClickRow(Form.ProductsListBox, 0);
  EXPECT_EQ(Form.InfoMemo->toPlainText(), "Analyzer 1.0");

  Form.hide();
  Form.InstalledProducts.push_back({"Cable", "Cable"});
  Form.show();
  EXPECT_EQ(Form.ProductsListBox->count(), 3);
  EXPECT_TRUE(Form.InfoMemo->toPlainText().isEmpty());
}

class OpenDemoFilesTest : public ::testing::Test {
protected:
  OpenDemoFilesTest() {
    Form.OpenFile = [this](const QString& Path) { Opened.push_back(Path); };
    Form.OnClosed = [this] { ++Closed; };
  }
  QApplication& App = TestApp();  // before any widget
  TOpenDemoFilesForm Form;
  QStringList Opened;
  int Closed = 0;
};

// Caption and file name of each link, as the user sees them and as the help folder holds them.
const struct {
  const char *Caption, *File;
} DemoLinks[] = {
    {"I2C Protocol Decoder Sample", "i2c_sample.olm"},
    {"SPI 0,0 Protocol Decoder Sample", "spi_sample.olm"},
    {"Microwire 93C46 x 16  Protocol Sample", "mw_93c46_x16_sample.olm"},
    {"Asynchronous Serial Protocol Sample", "async_serial_sample.olm"},
    {"Paralel Bus  Protocol Sample", "parallel_bus_sample.olm"},
};

TEST_F(OpenDemoFilesTest, ShowsFiveLinksTheHintAndClose) {
  EXPECT_EQ(Form.windowTitle(), "Open Demo Files");
  EXPECT_FALSE(Form.isModal());
  EXPECT_TRUE(Form.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(Form.size(), DesignPx(QSize(384, 165), &Form));
  ASSERT_EQ(Form.FileLinks.size(), std::size(DemoLinks));
  for (size_t i = 0; i < std::size(DemoLinks); ++i) {
    const QLabel* link = Form.FileLinks[i];
    EXPECT_EQ(link->text(), DemoLinks[i].Caption);
    EXPECT_TRUE(link->font().underline()) << i;
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::blue)) << i;
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor) << i;
  }
  EXPECT_EQ(Form.HintLabel->text(), "Open the file. Click on the waveform window and zoom in using mouse wheel ");
  EXPECT_EQ(Form.CloseBtn->text(), "Close");
  EXPECT_TRUE(Form.CloseBtn->isDefault());
  EXPECT_EQ(Form.HelpFolder, HelpFolder());
}

// The help folder beside the program wins (a build folder, Windows); without
// one, the program looks where it was installed.
TEST(HelpFolder, BesideTheProgramOrInstalled) {
  const QDir program(QCoreApplication::applicationDirPath());
  ASSERT_FALSE(program.exists("help")) << "the test expects no help folder beside it";
  EXPECT_EQ(HelpFolder(), QDir::cleanPath(program.filePath("../share/olm-analyzer/help")));
  ASSERT_TRUE(program.mkdir("help"));
  EXPECT_EQ(HelpFolder(), program.filePath("help"));
  program.rmdir("help");
}

// Each link opens its own file from the help folder and leaves the window
// open, active again after the opened document took the focus.
TEST_F(OpenDemoFilesTest, EachLinkOpensItsFileAndTakesTheFocusBack) {
  QWidget main;
  main.show();
  Form.HelpFolder = "/data/olm/help";
  Form.OpenFile = [&](const QString& Path) {
    Opened.push_back(Path);
    main.activateWindow();
    QApplication::setActiveWindow(&main);
  };
  Form.show();
  for (size_t i = 0; i < std::size(DemoLinks); ++i) {
    SCOPED_TRACE(DemoLinks[i].Caption);
    Opened.clear();
    Click(Form.FileLinks[i]);
    ASSERT_EQ(Opened.size(), 1);
    EXPECT_EQ(Opened[0], QString("/data/olm/help/") + DemoLinks[i].File);
    EXPECT_TRUE(Form.isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Form, 1000));
  }
  EXPECT_EQ(Closed, 0);
}

// A press that leaves the link before the button is released opens nothing.
TEST_F(OpenDemoFilesTest, ReleaseOutsideTheLinkOpensNothing) {
  Form.show();
  QLabel* link = Form.FileLinks[0];
  QTest::mousePress(link, Qt::LeftButton, {}, link->rect().center());
  QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(link->width() + 5, link->height() / 2));
  EXPECT_TRUE(Opened.isEmpty());
}

// Close, Escape and the title bar all close the window and hand the focus
// to the main window exactly once.
TEST_F(OpenDemoFilesTest, EveryWayOfClosingRunsOnClosedOnce) {
  const struct {
    const char* Way;
    void (*Do)(TOpenDemoFilesForm&);
  } cases[] = {
      {"Close button", [](TOpenDemoFilesForm& F) { Click(F.CloseBtn); }},
      {"Escape", [](TOpenDemoFilesForm& F) { QTest::keyClick(&F, Qt::Key_Escape); }},
      {"title bar", [](TOpenDemoFilesForm& F) { F.close(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Way);
    Closed = 0;
    Form.show();
    c.Do(Form);
    EXPECT_FALSE(Form.isVisible());
    EXPECT_EQ(Closed, 1);
  }
}

}  // namespace
