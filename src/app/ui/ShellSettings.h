#pragma once
// The per-user settings of the main window: recent files, the last news
// version read, the window's bounds and state, and the layout of docks and
// tool bars. Read once when the main window is created, written once when it
// closes.
//
// Layout in the store:
//   "Recent File List"  "File0", "File1", ... newest first; "MaxItemCount"
//   "MainForm"          "NewsVer", "Left", "Top", "Width", "Height",
//                       "WindowState" (0 normal, 2 maximised)
//   "Bar Manager"       "Layout": the QMainWindow::saveState() blob
//   "Capture"           "RecordToDisk" (true/false), "RecordFile": Run Analyzer's
//                       "Record to disk" setting

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>

struct TShellSettings {
  QStringList RecentFiles;           // newest first, at most MaxRecent entries, no duplicates, no empty names
  int MaxRecent = 5;
  QString NewsVersion = "0.0.0.0";  // four dot-separated numbers
  QRect NormalGeometry;              // the window's normal (restored) client bounds; null = the design default
  bool Maximized = false;
  QByteArray WindowState;            // QMainWindow::saveState(): docks and tool bars
  bool RecordToDisk = false;         // Run Analyzer streams its captures to RecordFile
  QString RecordFile;
};

// The window's design bounds (client area), relative to the first screen,
// for a screen of DesignScreen.
inline constexpr QRect DesignBounds{177, 93, 736, 418};
inline constexpr QSize DesignScreen{1024, 768};

// The design bounds grown with Screen in proportion (never shrunk below them)
// and kept on it: the first start's bounds.
QRect DesignBoundsOn(const QRect& Screen);

// NativeFormat, user scope, "KORVANTE", "OLM-USB Suite\\Logic Analyzer Demo":
// on Windows HKCU\Software\KORVANTE\OLM-USB Suite\Logic Analyzer Demo, an ini
// file elsewhere.
std::unique_ptr<QSettings> OpenShellSettings();

// Missing, damaged or out-of-range values give their defaults, each value on
// its own; the four window bounds count as one value.
TShellSettings LoadShellSettings(QSettings& Store);
void SaveShellSettings(QSettings& Store, const TShellSettings& S);

// Bounds to show the window at. R is kept when a screen holds at least 50 x 50
// pixels of its top strip (where the title bar is), so the user can still grab
// it; otherwise the first start's size is centred on the first screen. A null
// or empty R gives the first start's bounds on the first screen.
QRect OnScreen(const QRect& R, const QList<QRect>& Screens);

// Normal bounds stored for a window that is maximised when it closes: 66 % of
// the screen, at a sixth of its width and height from its top left corner.
QRect MaximizedNormalBounds(const QRect& Screen);
