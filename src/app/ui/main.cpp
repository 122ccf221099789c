// The program: the main window, then the documents named on the command line.

#include <QApplication>
#include <QTimer>

#include "app/ui/MainForm.h"
#include "app/ui/OpenDemoFilesForm.h"
#include "app/ui/UpdateCheck.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setOrganizationName("KORVANTE");
  QApplication::setApplicationName("Logic Analyzer Demo");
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
  for (const QString& name : files) form.OpenFile(name);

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
