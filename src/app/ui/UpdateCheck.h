#pragma once
// "Check For Update": asks our web server whether a newer version of the
// program exists (the interactive check, shown as lines in this window) and
// whether there is a news item the user has not seen yet. Both checks wait for
// their request, so their callers see a plain synchronous call. The window is
// made once at start-up and reads the running program's version then.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>
#include <string>

#include "app/UpdateInfo.h"

class QNetworkAccessManager;
class QPlainTextEdit;

class TCheckForUpdateForm : public QDialog {
  Q_OBJECT
public:
  explicit TCheckForUpdateForm(QWidget* Parent = nullptr);

  // Fixed at build time (OLM_UPDATE_FILE_URL, OLM_NEWS_FILE_URL); empty means
  // no server is configured.
  QString UpdateFileURL, NewsFileURL;
  QString ProductKey = "olmanalyzer";
  int TimeoutMs = 10000;     // a request that transfers nothing for this long fails
  qint64 MaxBody = 1 << 20;  // the information files are tiny; anything beyond is cut off

  // Opens a web page; only http and https addresses ever reach it.
  std::function<bool(const QUrl&)> OpenUrl;

  // The running program: version from the build, date of the program file.
  TFileInfo LocalInfo;
  // What the last interactive check read from the server.
  TFileInfo RemoteInfo;
  // The version of the news entry read last, "a.b.c.d".
  QString NewsVersionText;

  QPlainTextEdit* InfoMemo = nullptr;

  // Shows the window and reports in it; true when the check ran to the end,
  // whether a newer version exists or not.
  bool CheckForUpdate();
  // Opens the news page when the news entry is newer than SeenVersion (empty
  // means 0.0.0.0); an empty Url means NewsFileURL. True when a page was opened.
  // A failure shows a message box unless Silent.
  bool CheckNews(const QString& Url, const QString& SeenVersion, bool Silent);

  QStringList Lines() const { return FLines; }

protected:
  void hideEvent(QHideEvent* Event) override;

private:
  QNetworkAccessManager* Network = nullptr;
  QStringList FLines;
  bool Busy = false;  // a check is waiting for its request

  void AddLine(const QString& Line);
  void AppendToLastLine(const QString& Text);
  // One GET; the body (cut at MaxBody), or nothing on a network error, an HTTP
  // error status or a time-out.
  std::optional<std::string> Get(const QUrl& Url);
  // The address of an entry when it may be opened (http or https).
  static std::optional<QUrl> OpenableUrl(const std::string& Text);
};
