// The shell's settings: how they are laid out in the store, what a damaged
// store gives, and where the window is put on the screens at hand.

#include <gtest/gtest.h>

#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolBar>
#include <functional>
#include <map>
#include <optional>
#include <ostream>

#include "app/ui/ShellSettings.h"
#include "ui/UiTest.h"

// Compares the eight fields these tests set and read, so EXPECT_EQ can compare whole settings
// values at once.
static bool operator==(const TShellSettings& A, const TShellSettings& B) {
  return A.RecentFiles == B.RecentFiles && A.MaxRecent == B.MaxRecent && A.NewsVersion == B.NewsVersion &&
         A.NormalGeometry == B.NormalGeometry && A.Maximized == B.Maximized && A.WindowState == B.WindowState &&
         A.RecordToDisk == B.RecordToDisk && A.RecordFile == B.RecordFile;
}

// Lets gtest print a failing settings value readably. The window state is shown as hex because the
// blob holds zero bytes, and a null rectangle is marked so "no bounds" stands out from a real one.
static void PrintTo(const TShellSettings& S, std::ostream* Out) {
  const QRect& r = S.NormalGeometry;
  *Out << "{Recent [" << S.RecentFiles.join(" | ").toStdString() << "], MaxRecent " << S.MaxRecent << ", News "
       << S.NewsVersion.toStdString() << ", Bounds " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height()
       << (r.isNull() ? " (null)" : "") << ", Maximized " << S.Maximized << ", State "
       << S.WindowState.toHex().toStdString() << ", Record to disk " << S.RecordToDisk << " "
       << S.RecordFile.toStdString() << "}";
}

// Prints a rectangle as "x,y wxh" for the OnScreen and MaximizedNormalBounds expectations.
static void PrintTo(const QRect& R, std::ostream* Out) {
  *Out << R.x() << "," << R.y() << " " << R.width() << "x" << R.height();
}

namespace {

// An ini file in a temporary folder stands in for the user's store.
struct TStore {
  // The folder and its file are removed when the store goes out of scope, so no test sees another
  // test's values.
  QTemporaryDir Dir;
  QString Path() const { return Dir.filePath("shell.ini"); }
  // Each call makes a new QSettings on the file, so Load reads what is on disk rather than what an
  // earlier object holds. The object goes away at the end of the calling expression, and QSettings
  // writes its changes when destroyed.
  std::unique_ptr<QSettings> Open() const { return std::make_unique<QSettings>(Path(), QSettings::IniFormat); }

  TShellSettings Load() const { return LoadShellSettings(*Open()); }
  void Save(const TShellSettings& S) const { SaveShellSettings(*Open(), S); }

  // Writes the file as a user or another program might have left it.
  void WriteText(const QString& Text) const {
    QFile file(Path());
    // An ASSERT in a void helper returns from WriteText only; the test goes on and then fails at
    // its next check.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The QFile closes and flushes when it leaves scope, before the next Load opens the path.
    file.write(Text.toUtf8());
  }
};

// A main window with a hidden dock and a tool bar, so its saved state is a
// real blob with zero bytes in it.
struct TShell {
  // Members are built in declaration order, so the application exists before the window that needs
  // it.
  QApplication& App = TestApp();
  QMainWindow Window;
  // The dock and the tool bar are children of Window and are deleted with it.
  QDockWidget* Messages = new QDockWidget("Messages", &Window);
  QToolBar* Bar = new QToolBar("Standard", &Window);
  TShell() {
    // saveState and restoreState match docks and tool bars by object name; without names,
    // restoreState cannot put them back.
    Messages->setObjectName("Messages");
    Messages->setWidget(new QTextEdit);
    Bar->setObjectName("Standard");
    Window.addDockWidget(Qt::BottomDockWidgetArea, Messages);
    Window.addToolBar(Qt::TopToolBarArea, Bar);
  }
};

TEST(ShellSettings, RoundTripKeepsEveryValue) {
  TStore store;
  TShell shell;
  // Moving the bar and hiding the dock make this state differ from a fresh shell's, so the checks
  // on the restored shell prove something.
  shell.Window.addToolBar(Qt::LeftToolBarArea, shell.Bar);
  shell.Messages->hide();

  TShellSettings s;
  // Names an ini file has to quote or escape.
  s.RecentFiles = {"/data/run, second.olm", "C:\\captures\\bus=spi.olm", "@ByteArray(x);y.olm",
                   QString::fromUtf8("/data/Messung \u00fcber Nacht.olm"), "/data/[plain].olm", "/data/six.olm"};
  s.MaxRecent = 6;
  // The last part is the largest unsigned 32-bit value, the edge that a damaged value of
  // 4294967296 crosses further down.
  s.NewsVersion = "2.0.13.4294967295";
  s.NormalGeometry = QRect(-1500, 40, 1000, 700);  // on a screen left of the primary one
  s.Maximized = true;
  s.WindowState = shell.Window.saveState();
  // Proves the blob really carries zero bytes, so the round trip shows they survive the ini store.
  ASSERT_TRUE(s.WindowState.contains('\0'));
  s.RecordToDisk = true;
  s.RecordFile = QString::fromUtf8("/data/Nacht \u00fcber, lang=1.olm");
  store.Save(s);

  const TShellSettings loaded = store.Load();  // a new store object reads the file
  EXPECT_EQ(loaded, s);

  // A fresh shell, so the hidden dock and the left tool bar can come only from the loaded blob.
  TShell restored;
  ASSERT_TRUE(restored.Window.restoreState(loaded.WindowState));
  EXPECT_TRUE(restored.Messages->isHidden());
  EXPECT_EQ(restored.Window.toolBarArea(restored.Bar), Qt::LeftToolBarArea);

  // Saving "no bounds of our own" over stored ones brings the design bounds back.
  s.NormalGeometry = QRect();
  s.Maximized = false;
  store.Save(s);
  EXPECT_EQ(store.Load(), s);
}

TEST(ShellSettings, FirstRunGivesTheDefaults) {
  TStore store;
  const TShellSettings s = store.Load();
  EXPECT_EQ(s, TShellSettings{});
  EXPECT_TRUE(s.RecentFiles.isEmpty());
  EXPECT_EQ(s.NewsVersion, "0.0.0.0");
  // With one 1920x1080 screen, the design bounds 736x418 at 177,93 are scaled by 1.40625, the
  // smaller of 1920/1024 and 1080/768. That gives 1035x588 (587.8 rounded) at 249,131.
  EXPECT_EQ(OnScreen(s.NormalGeometry, {QRect(0, 0, 1920, 1080)}), QRect(249, 131, 1035, 588));
  EXPECT_FALSE(s.Maximized);
  EXPECT_TRUE(s.WindowState.isEmpty());
}

// A valid store, and what it loads as.
using TIni = std::map<QString, std::map<QString, QString>>;

// Group names appear as QSettings writes spaces in ini sections, so "Recent File List" is the
// section "Recent%20File%20List". WindowState 2 loads as maximised and "@ByteArray(abc)" as the
// bytes "abc". ValidSettings leaves MaxRecent at its default, so the ASSERT below holds only if 5
// is that default.
TIni ValidIni() {
  return {{"Recent%20File%20List", {{"MaxItemCount", "5"}, {"File0", "/data/a.olm"}, {"File1", "/data/b.olm"}}},
          {"MainForm",
           {{"NewsVer", "1.2.3.4"},
            {"Left", "100"},
            {"Top", "50"},
            {"Width", "800"},
            {"Height", "600"},
            {"WindowState", "2"}}},
          {"Bar%20Manager", {{"Layout", "@ByteArray(abc)"}}}};
}

// Fields not set here keep their defaults, as a store without them loads.
TShellSettings ValidSettings() {
  TShellSettings s;
  s.RecentFiles = {"/data/a.olm", "/data/b.olm"};
  s.NewsVersion = "1.2.3.4";
  s.NormalGeometry = QRect(100, 50, 800, 600);
  s.Maximized = true;
  s.WindowState = "abc";
  return s;
}

// Writes the text directly instead of through QSettings, so damaged values reach the file exactly
// as given, without QSettings quoting or escaping them.
QString IniText(const TIni& Ini) {
  QString text;
  for (const auto& [section, values] : Ini) {
    text += "[" + section + "]\n";
    for (const auto& [key, value] : values) text += key + "=" + value + "\n";
    text += "\n";
  }
  return text;
}

TEST(ShellSettings, DamagedValuesFallBackOneByOne) {
  TStore store;
  store.WriteText(IniText(ValidIni()));
  // The undamaged file loads as expected, so each case below differs from it by one value only.
  ASSERT_EQ(store.Load(), ValidSettings());

  struct TCase {
    const char* Section;
    const char* Key;
    std::optional<QString> Raw;  // nullopt: the value is missing
    // Edits the valid settings into what the damaged store should load as.
    std::function<void(TShellSettings&)> Expect;
  };
  // One bad part of the bounds drops the whole rectangle, not only that coordinate.
  const auto noBounds = [](TShellSettings& S) { S.NormalGeometry = QRect(); };
  const auto normal = [](TShellSettings& S) { S.Maximized = false; };
  const auto noNews = [](TShellSettings& S) { S.NewsVersion = "0.0.0.0"; };
  const auto onlyB = [](TShellSettings& S) { S.RecentFiles = {"/data/b.olm"}; };
  // MaxItemCount 0, 21 and "many" all load as the default, so the accepted counts lie between
  // them. A count of 1 also cuts the list to File0. A File0 that is empty, repeats File1, or is a
  // list or a byte array is dropped, leaving only File1's name.
  const TCase cases[] = {
      {"MainForm", "Width", "-800", noBounds},
      {"MainForm", "Width", "0", noBounds},
      {"MainForm", "Height", "99999", noBounds},
      {"MainForm", "Height", "tall", noBounds},
      {"MainForm", "Height", std::nullopt, noBounds},
      {"MainForm", "Left", "1, 2", noBounds},  // an ini list, not a number
      {"MainForm", "Left", "", noBounds},
      {"MainForm", "Top", "-40000", noBounds},
      {"MainForm", "Top", "@ByteArray(50)", noBounds},
      {"MainForm", "WindowState", "7", normal},
      {"MainForm", "WindowState", "max", normal},
      {"MainForm", "WindowState", "1", normal},  // minimised opens normal
      {"MainForm", "NewsVer", "", noNews},
      {"MainForm", "NewsVer", "1.2.3", noNews},
      {"MainForm", "NewsVer", "1.2.3.4.5", noNews},
      {"MainForm", "NewsVer", "1..3.4", noNews},
      {"MainForm", "NewsVer", "1.2.3.x", noNews},
      {"MainForm", "NewsVer", "-1.2.3.4", noNews},
      {"MainForm", "NewsVer", "1.2.3.4294967296", noNews},
      {"MainForm", "NewsVer", "\"1, 2, 3, 4\"", noNews},
      {"Recent%20File%20List", "MaxItemCount", "0", [](TShellSettings&) {}},
      {"Recent%20File%20List", "MaxItemCount", "21", [](TShellSettings&) {}},
      {"Recent%20File%20List", "MaxItemCount", "many", [](TShellSettings&) {}},
      {"Recent%20File%20List", "MaxItemCount", "1", [](TShellSettings& S) {
         S.MaxRecent = 1;
         S.RecentFiles = {"/data/a.olm"};
       }},
      {"Recent%20File%20List", "File0", "", onlyB},
      {"Recent%20File%20List", "File0", "/data/b.olm", onlyB},  // a name is listed once
      {"Recent%20File%20List", "File0", "/x, /y", onlyB},     // an ini list, not a name
      {"Recent%20File%20List", "File0", "@ByteArray(/a)", onlyB},
      {"Bar%20Manager", "Layout", "abc", [](TShellSettings& S) { S.WindowState.clear(); }},
      {"Bar%20Manager", "Layout", "@Rect(1 2 3 4)", [](TShellSettings& S) { S.WindowState.clear(); }},
  };
  for (const TCase& c : cases) {
    // A fresh copy for each case, so exactly one value is damaged at a time.
    TIni ini = ValidIni();
    if (c.Raw)
      ini[c.Section][c.Key] = *c.Raw;
    else
      ini[c.Section].erase(c.Key);
    // WriteText truncates, so nothing from the previous case stays in the file.
    store.WriteText(IniText(ini));
    TShellSettings expected = ValidSettings();
    c.Expect(expected);
    EXPECT_EQ(store.Load(), expected) << c.Section << "/" << c.Key << " = " << c.Raw.value_or("(missing)").toStdString();
  }
}

TEST(ShellSettings, RecentFilesNewestFirstUpToTheMaximum) {
  {  // three files opened in a run
    TStore store;
    TShellSettings s;
    s.RecentFiles = {"/data/third.olm", "/data/second.olm", "/data/first.olm"};
    store.Save(s);
    // A plain QSettings on the same file shows the raw layout; beginGroup takes the unescaped
    // group name.
    const auto raw = store.Open();
    raw->beginGroup("Recent File List");
    EXPECT_EQ(raw->value("File0").toString(), "/data/third.olm");
    EXPECT_EQ(raw->value("File1").toString(), "/data/second.olm");
    EXPECT_EQ(raw->value("File2").toString(), "/data/first.olm");
    // Only as many numbered keys are written as there are files.
    EXPECT_FALSE(raw->contains("File3"));
    EXPECT_EQ(store.Load().RecentFiles, s.RecentFiles);
  }
  {  // numbers past the maximum are left from earlier runs
    TStore store;
    // With MaxItemCount 3, File0 to File2 are read, so File3 and File7 are ignored. Without a
    // count, the default of 5 reads File0 to File4 and skips the missing numbers, which gives /a,
    // /c and /e; File5 and File7 lie past the limit.
    store.WriteText("[Recent%20File%20List]\nMaxItemCount=3\nFile0=/a\nFile1=/b\nFile3=/d\nFile7=/h\n");
    EXPECT_EQ(store.Load().RecentFiles, QStringList({"/a", "/b"}));
    store.WriteText("[Recent%20File%20List]\nFile0=/a\nFile2=/c\nFile4=/e\nFile5=/f\nFile7=/h\n");
    EXPECT_EQ(store.Load().RecentFiles, QStringList({"/a", "/c", "/e"}));
  }
  {  // a list that breaks the rules is stored as the list it stands for
    TStore store;
    TShellSettings s;
    s.MaxRecent = 3;
    // The empty name and the repeated /a are dropped, and the rest is cut to three, so /d is never
    // written as File3.
    s.RecentFiles = {"/a", "", "/a", "/b", "/c", "/d"};
    store.Save(s);
    EXPECT_FALSE(store.Open()->contains("Recent File List/File3"));
    EXPECT_EQ(store.Load().RecentFiles, QStringList({"/a", "/b", "/c"}));
  }
}

TEST(ShellSettings, MaximisedWindowKeepsTwoThirdsOfTheScreenAsNormalBounds) {
  const struct {
    QRect Screen, Expected;
  } cases[] = {
      {{0, 0, 1920, 1080}, {320, 180, 1267, 713}},
      {{1920, -200, 1280, 1024}, {1920 + 213, -200 + 170, 845, 676}},  // a second screen
      {{0, 0, 1400, 1025}, {233, 170, 924, 676}},                       // 676.5: halves go to even
      {{0, 0, 1366, 768}, {227, 128, 902, 507}},
  };
  // Every case fits left and top of a sixth of the screen rounded down, and sides of 0.66 of it
  // rounded to nearest. For example, 1920x1080 gives 320,180 and 1267.2 → 1267, 712.8 → 713, and
  // 1366/6 = 227.7 → 227.
  for (const auto& c : cases) EXPECT_EQ(MaximizedNormalBounds(c.Screen), c.Expected) << c.Screen.width();

  TStore store;
  TShellSettings s;
  s.Maximized = true;
  s.NormalGeometry = MaximizedNormalBounds(QRect(0, 0, 1920, 1080));
  // Maximised bounds are stored like any others, and the state is stored as 2, the value that
  // loads as maximised.
  store.Save(s);
  const auto raw = store.Open();
  raw->beginGroup("MainForm");
  EXPECT_EQ(raw->value("Left").toInt(), 320);
  EXPECT_EQ(raw->value("Top").toInt(), 180);
  EXPECT_EQ(raw->value("Width").toInt(), 1267);
  EXPECT_EQ(raw->value("Height").toInt(), 713);
  EXPECT_EQ(raw->value("WindowState").toInt(), 2);
  EXPECT_EQ(store.Load(), s);
}

TEST(ShellSettings, OnScreenKeepsOnlyBoundsTheUserCanReach) {
  const QRect primary(0, 0, 1920, 1080), second(1920, 0, 1280, 1024);
  const QList<QRect> both{primary, second};
  // The design bounds were made for a 1024 x 768 screen: on a larger one the
  // first start grows with it (x 1.40625 here, the smaller of the two ratios).
  const QRect centred(442, 246, 1035, 588);
  // A kept rectangle must show more than a 20 pixel sliver and keep its top on a screen. The
  // corner case lies inside the screens' bounding box but on neither screen. A null rectangle is
  // scaled and then pushed inside: on 800x600 no scaling happens and x = 800 - 736 = 64. On the
  // 1280x1024 screen the factor is 1.25, giving 920x523 at 221,116 from its left edge.
  const struct {
    const char* Name;
    QRect R;
    QList<QRect> Screens;
    QRect Expected;
  } cases[] = {
      {"on the first", {100, 100, 800, 600}, both, {100, 100, 800, 600}},
      {"partly on the second", {3100, 900, 800, 600}, both, {3100, 900, 800, 600}},
      {"off every screen", {5000, 5000, 800, 600}, both, centred},
      {"where a screen was unplugged", {3100, 900, 800, 600}, {primary}, centred},
      {"a 20 pixel sliver", {-780, 100, 800, 600}, both, centred},
      {"title strip above the screens", {100, -40, 800, 600}, both, centred},
      {"in the corner below the smaller screen", {1950, 1040, 400, 300}, both, centred},
      {"null", {}, both, {249, 131, 1035, 588}},
      {"null, first screen on the right", {}, {second, primary}, {1920 + 221, 116, 920, 523}},
      {"null, a design-sized screen", {}, {{0, 0, 1024, 768}}, {177, 93, 736, 418}},
      {"null, small first screen", {}, {{0, 0, 800, 600}}, {64, 93, 736, 418}},
      {"off a screen smaller than the design", {5000, 5000, 800, 600}, {{0, 0, 640, 400}}, {0, 0, 640, 400}},
      {"no screens known", {5000, 5000, 800, 600}, {}, {5000, 5000, 800, 600}},
  };
  for (const auto& c : cases) EXPECT_EQ(OnScreen(c.R, c.Screens), c.Expected) << c.Name;
}

TEST(ShellSettings, OpensTheProgramsStoreOfTheUser) {
  TestApp();
  // Point the user scope at a folder of the test, never at the real settings.
  static QTemporaryDir home;
  // The temporary folder is static, so it outlives the test while the redirected user path still
  // points at it.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
  {
    // The block ends the first store, which writes the file before a second one reads it.
    const auto store = OpenShellSettings();
    EXPECT_EQ(store->format(), QSettings::NativeFormat);
    EXPECT_EQ(store->scope(), QSettings::UserScope);
    EXPECT_EQ(store->organizationName(), "KORVANTE");
    EXPECT_EQ(store->applicationName(), "OLM-USB Suite\\Logic Analyzer Demo");
    TShellSettings s;
    s.RecentFiles = {"/data/a.olm"};
    SaveShellSettings(*store, s);
    EXPECT_EQ(store->status(), QSettings::NoError);
    // The file lies under the temporary home, so the redirection took hold and the real settings
    // were not touched.
    EXPECT_TRUE(store->fileName().startsWith(home.path())) << store->fileName().toStdString();
  }
  EXPECT_EQ(LoadShellSettings(*OpenShellSettings()).RecentFiles, QStringList({"/data/a.olm"}));
}

}  // namespace
