// appicon: writes the program's icon files for the desktop into an icon
// theme folder, from the same drawing as the window icon. Run by the build:
//
//   appicon THEME_DIR NAME
//
// writes THEME_DIR/hicolor/SIZExSIZE/apps/NAME.png for the usual sizes and
// THEME_DIR/hicolor/scalable/apps/NAME.svg.
//
// Exit status: 0 written, 1 a file could not be written, 2 usage error.

#include <QDir>
#include <QSaveFile>
#include <cstdio>

#include "widgets/ui/AppIcon.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("Usage: appicon THEME_DIR NAME\n", stderr);
    return 2;
  }
  const QString theme = QString::fromLocal8Bit(argv[1]) + "/hicolor/", name = QString::fromLocal8Bit(argv[2]);
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    const QString folder = theme + QString("%1x%1/apps").arg(size);
    if (!QDir().mkpath(folder) || !AppIconImage(size).save(folder + "/" + name + ".png")) {
      std::fprintf(stderr, "appicon: cannot write %s\n", qPrintable(folder + "/" + name + ".png"));
      return 1;
    }
  }
  const QString folder = theme + "scalable/apps";
  QSaveFile svg(folder + "/" + name + ".svg");
  if (!QDir().mkpath(folder) || !svg.open(QIODevice::WriteOnly) || svg.write(AppIconSvg().toUtf8()) < 0 ||
      !svg.commit()) {
    std::fprintf(stderr, "appicon: cannot write %s\n", qPrintable(svg.fileName()));
    return 1;
  }
  return 0;
}
