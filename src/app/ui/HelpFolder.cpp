#include "app/ui/HelpFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

// The installed folder, relative to the program's; the build sets it from the
// install layout.
#ifndef OLM_HELP_FROM_PROGRAM
#define OLM_HELP_FROM_PROGRAM "../share/olm-analyzer/help"
#endif

QString HelpFolder() {
  const QDir program(QCoreApplication::applicationDirPath());
  const QString beside = program.filePath("help");
  if (QFileInfo(beside).isDir()) return beside;
  return QDir::cleanPath(program.filePath(OLM_HELP_FROM_PROGRAM));
}
