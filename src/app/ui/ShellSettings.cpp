/*
 * Reads and writes the main window's persistent settings: the recent file list, the news version,
 * the normal window bounds and maximised state, the tool bar layout and the capture options.
 * Loading checks each stored value's type and range and keeps the TShellSettings value when a
 * check fails. Saving applies the same limits, so the next load accepts what was written. The
 * geometry helpers then place the loaded bounds on the screens present now.
 */
#include "app/ui/ShellSettings.h"

#include <QVariant>
#include <algorithm>
#include <limits>
#include <optional>

namespace {

const QString RecentGroup = QStringLiteral("Recent File List");
const QString MainGroup = QStringLiteral("MainForm");
const QString BarGroup = QStringLiteral("Bar Manager");
const QString CaptureGroup = QStringLiteral("Capture");

// Written when S.MaxRecent lies outside 1..MaxMaxRecent.
constexpr int DefaultMaxRecent = 5;
constexpr int MaxMaxRecent = 20;
// Written when S.NewsVersion fails IsVersion.
const QString DefaultNewsVersion = QStringLiteral("0.0.0.0");

// Window coordinates and sizes beyond this are damage, not a desktop.
constexpr qlonglong MaxCoordinate = 32767;
// Side in pixels of the part of the title strip that must lie on one screen.
constexpr int UsablePart = 50;
// Any other stored state, such as minimised, loads as not maximised.
constexpr int StateNormal = 0, StateMaximized = 2;

QString FileKey(int I) { return QStringLiteral("File%1").arg(I); }

// The registry hands back numbers, an ini file hands back text; anything
// else (a list, a blob) is no number.
std::optional<qlonglong> ReadInt(const QSettings& Store, const QString& Key) {
  const QVariant V = Store.value(Key);
  switch (V.typeId()) {
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
    return V.toLongLong();
  case QMetaType::ULongLong:
    // A value above the qlonglong maximum would turn negative, so it counts as no number.
    if (V.toULongLong() > static_cast<qulonglong>(std::numeric_limits<qlonglong>::max())) return std::nullopt;
    return V.toLongLong();
  case QMetaType::QString: {
    bool ok = false;
    // Base 10 with an ok check: "12" gives 12, while "12px" and "" give nothing.
    const qlonglong n = V.toString().toLongLong(&ok, 10);
    if (ok) return n;
    return std::nullopt;
  }
  default:
    return std::nullopt;
  }
}

std::optional<QString> ReadString(const QSettings& Store, const QString& Key) {
  const QVariant V = Store.value(Key);
  // A number stored under the key is not converted to text.
  if (V.typeId() != QMetaType::QString) return std::nullopt;
  return V.toString();
}

// Four decimal parts of at most 32 bits each, as the update check reads them.
bool IsVersion(const QString& Text) {
  const QStringList parts = Text.split(QLatin1Char('.'));
  if (parts.size() != 4) return false;
  for (const QString& part : parts) {
    // Ten digits cover every 32-bit value, so toULongLong below cannot overflow.
    if (part.isEmpty() || part.size() > 10) return false;
    if (!std::all_of(part.begin(), part.end(), [](QChar C) { return C >= u'0' && C <= u'9'; })) return false;
    if (part.toULongLong() > std::numeric_limits<quint32>::max()) return false;
  }
  return true;
}

bool InRange(std::optional<qlonglong> V, qlonglong Low, qlonglong High) { return V && *V >= Low && *V <= High; }

QRect ReadBounds(const QSettings& Store) {
  const auto left = ReadInt(Store, "Left"), top = ReadInt(Store, "Top");
  const auto width = ReadInt(Store, "Width"), height = ReadInt(Store, "Height");
  // All four values must be present and in range, otherwise the invalid QRect means no saved
  // bounds.
  if (!InRange(left, -MaxCoordinate, MaxCoordinate) || !InRange(top, -MaxCoordinate, MaxCoordinate) ||
      !InRange(width, 1, MaxCoordinate) || !InRange(height, 1, MaxCoordinate))
    return {};
  return QRect(int(*left), int(*top), int(*width), int(*height));
}

// Halves go to the even number, like the program's other screen arithmetic.
int SixtySixPercent(int Length) {
  // 1366 gives 90156, so 901 rest 56, which rounds to 902. 1075 gives 70950, so 709 rest 50; 709
  // is odd, which makes it 710.
  const qlonglong scaled = qlonglong(Length) * 66;
  qlonglong result = scaled / 100;
  const qlonglong rest = scaled % 100;
  if (rest > 50 || (rest == 50 && result % 2 != 0)) ++result;
  return int(result);
}

// Moves R so that as much of it as possible lies on Screen, and shrinks it
// when it is larger than the screen.
QRect Fit(QRect R, const QRect& Screen) {
  // Shrinking first keeps each clamp's upper bound at or above its lower bound, as std::clamp
  // requires.
  R.setSize(R.size().boundedTo(Screen.size()));
  R.moveLeft(std::clamp(R.left(), Screen.left(), Screen.left() + Screen.width() - R.width()));
  R.moveTop(std::clamp(R.top(), Screen.top(), Screen.top() + Screen.height() - R.height()));
  return R;
}

bool IsUsable(const QRect& R, const QRect& Screen) {
  // Only the top strip must show at least 50 by 50 pixels on one screen.
  const QRect titleStrip(R.left(), R.top(), R.width(), UsablePart);
  const QRect visible = titleStrip & Screen;
  return visible.width() >= UsablePart && visible.height() >= UsablePart;
}

}  // namespace

std::unique_ptr<QSettings> OpenShellSettings() {
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, "KORVANTE",
                                     "OLM-USB Suite\\Logic Analyzer Demo");
}

TShellSettings LoadShellSettings(QSettings& Store) {
  TShellSettings S;

  Store.beginGroup(RecentGroup);
  // A missing or out-of-range maximum keeps the default.
  if (const auto max = ReadInt(Store, "MaxItemCount"); InRange(max, 1, MaxMaxRecent)) S.MaxRecent = int(*max);
  // Entries beyond the maximum are left over from earlier runs.
  for (int i = 0; i < S.MaxRecent; ++i) {
    const auto name = ReadString(Store, FileKey(i));
    // Empty names and repeated names are dropped.
    if (name && !name->isEmpty() && !S.RecentFiles.contains(*name)) S.RecentFiles.append(*name);
  }
  Store.endGroup();

  Store.beginGroup(MainGroup);
  if (const auto news = ReadString(Store, "NewsVer"); news && IsVersion(*news)) S.NewsVersion = *news;
  S.NormalGeometry = ReadBounds(Store);
  // A window closed while minimised opens normal.
  S.Maximized = ReadInt(Store, "WindowState") == StateMaximized;
  Store.endGroup();

  const QVariant layout = Store.value(BarGroup + "/Layout");
  if (layout.typeId() == QMetaType::QByteArray) S.WindowState = layout.toByteArray();

  Store.beginGroup(CaptureGroup);
  // Only the exact text "true" turns recording on.
  S.RecordToDisk = Store.value("RecordToDisk").toString() == "true";
  if (const auto file = ReadString(Store, "RecordFile")) S.RecordFile = *file;
  Store.endGroup();
  return S;
}

void SaveShellSettings(QSettings& Store, const TShellSettings& S) {
  const int max = S.MaxRecent >= 1 && S.MaxRecent <= MaxMaxRecent ? S.MaxRecent : DefaultMaxRecent;

  Store.beginGroup(RecentGroup);
  Store.setValue("MaxItemCount", max);
  // Higher numbers from earlier runs stay; loading never reads past the maximum.
  QStringList written;
  for (const QString& name : S.RecentFiles) {
    if (written.size() == max) break;
    if (name.isEmpty() || written.contains(name)) continue;
    // Keys are renumbered from File0 with no gaps, skipping empty and repeated names.
    Store.setValue(FileKey(int(written.size())), name);
    written.append(name);
  }
  Store.endGroup();

  Store.beginGroup(MainGroup);
  Store.setValue("NewsVer", IsVersion(S.NewsVersion) ? S.NewsVersion : DefaultNewsVersion);
  if (S.NormalGeometry.isValid()) {
    Store.setValue("Left", S.NormalGeometry.left());
    Store.setValue("Top", S.NormalGeometry.top());
    Store.setValue("Width", S.NormalGeometry.width());
    Store.setValue("Height", S.NormalGeometry.height());
  } else {
    // No bounds of our own: the next run starts at the design bounds again.
    for (const char* key : {"Left", "Top", "Width", "Height"}) Store.remove(key);
  }
  Store.setValue("WindowState", S.Maximized ? StateMaximized : StateNormal);
  Store.endGroup();

  Store.setValue(BarGroup + "/Layout", S.WindowState);

  Store.beginGroup(CaptureGroup);
  Store.setValue("RecordToDisk", S.RecordToDisk ? "true" : "false");
  Store.setValue("RecordFile", S.RecordFile);
  Store.endGroup();
  // Writes the store out now rather than waiting for QSettings to do so.
  Store.sync();
}

QRect DesignBoundsOn(const QRect& Screen) {
  // The scale is never below 1; a screen twice DesignScreen in both directions gives 2.
  const double scale = std::max(1.0, std::min(double(Screen.width()) / DesignScreen.width(),
                                               double(Screen.height()) / DesignScreen.height()));
  const QRect scaled(qRound(DesignBounds.left() * scale), qRound(DesignBounds.top() * scale),
                     qRound(DesignBounds.width() * scale), qRound(DesignBounds.height() * scale));
  return Fit(scaled.translated(Screen.topLeft()), Screen);
}

QRect OnScreen(const QRect& R, const QList<QRect>& Screens) {
  if (Screens.isEmpty()) return R.isValid() ? R : DesignBounds;
  const QRect& first = Screens.front();
  // Invalid bounds mean none were saved, so the design bounds on the first screen are used.
  if (!R.isValid()) return DesignBoundsOn(first);
  if (std::any_of(Screens.begin(), Screens.end(), [&](const QRect& Screen) { return IsUsable(R, Screen); }))
    return R;
  // Bounds on no screen are replaced by design-sized bounds centred on the first screen.
  QRect centred(QPoint(), DesignBoundsOn(first).size());
  centred.moveCenter(first.center());
  return centred;
}

QRect MaximizedNormalBounds(const QRect& Screen) {
  // The window starts one sixth of the screen in from the top-left corner and covers 66 percent of
  // each dimension.
  return QRect(Screen.left() + Screen.width() / 6, Screen.top() + Screen.height() / 6,
               SixtySixPercent(Screen.width()), SixtySixPercent(Screen.height()));
}
