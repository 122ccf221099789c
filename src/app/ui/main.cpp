// The program: the main window, then the documents named on the command line.

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "Version.h"
#include "app/ui/MainForm.h"
#include "app/ui/OpenDemoFilesForm.h"
#include "app/ui/UpdateCheck.h"
#include "file/RunMarksCache.h"
#include "widgets/ui/AppIcon.h"

namespace {

const char* const Usage =
    "Usage: olm-analyzer [FILE...]\n"
    "Shows logic analyzer captures on a common time axis, decodes buses and measures them.\n"
    "\n"
    "  FILE       a document (.olm) to open, or a value change dump (.vcd) or sigrok\n"
    "             session (.sr) to import; each opens as a page of its own. Without\n"
    "             files, the Open Demo Files window offers the sample documents.\n"
    "  --help     this text\n"
    "  --version  the program's version\n"
    "\n"
    "Qt's own options, such as -platform and -style, are understood too.\n"
    "OLM_SCREENSHOT=FILE.png saves a picture of the window once it is laid out, then quits.\n";

}  // namespace

int main(int argc, char** argv) {
  // Answered before any window system is needed, so they work anywhere.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(Usage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("olm-analyzer %s\n", OLM_VERSION_TEXT);
      return 0;
    }
  }
  QApplication app(argc, argv);
  QApplication::setOrganizationName("KORVANTE");
  QApplication::setApplicationName("Logic Analyzer Demo");
  QApplication::setApplicationVersion(OLM_VERSION_TEXT);
  // The desktop entry's name, so a desktop matches the windows to it.
  QGuiApplication::setDesktopFileName("com.korvante.OlmAnalyzer");
  QApplication::setWindowIcon(AppIcon());
  // The marks that let a long capture be drawn whole without reading it all
  // are kept in the user's cache, shared with the olm tool.
  SetRunMarksFolder(DefaultRunMarksFolder());
  TMainForm form;
  form.LoadSettings();
  // The silent news check runs before the window first shows; an item not
  // seen yet opens once.
  if (form.CheckForUpdateForm->CheckNews("", form.NewsVersion, true))
    form.NewsVersion = form.CheckForUpdateForm->NewsVersionText;
  form.show();
  // The sample documents are offered on top of the window, unless documents
  // were named to open (a file opened from the desktop).
  const QStringList files = QApplication::arguments().mid(1);
  TOpenDemoFilesForm demo(&form);
  demo.OpenFile = [&form](const QString& Path) { form.OpenFile(Path); };
  demo.OnClosed = [&form] {
    form.raise();
    form.activateWindow();
  };
  if (files.isEmpty()) demo.show();
  for (const QString& name : files) form.OpenOrImport(name);

  // OLM_SCREENSHOT=file.png saves a picture of the window once it is laid
  // out and quits: a look at the program without a screen grabber.
  const QString shot = qEnvironmentVariable("OLM_SCREENSHOT");
  if (!shot.isEmpty()) {
    QTimer::singleShot(800, &form, [&form, shot] {
      form.grab().save(shot);
      QApplication::quit();
    });
  }
  return QApplication::exec();
}
