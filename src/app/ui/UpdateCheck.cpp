/*
 * Runs two checks against addresses fixed at build time. Both fetch a small text through Get,
 * which waits in a local event loop until the reply ends, then pick the product's entry with
 * ProductEntry and ReadEntry and compare versions with IsOlderVersion. The update check writes its
 * progress as lines into the read-only memo, and FLines mirrors those lines so the last one can be
 * extended. The news check reports only through message boxes and by opening a page. Busy is set
 * while Get waits, and a check started meanwhile returns false at once.
 */
#include "app/ui/UpdateCheck.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "Version.h"
#include "widgets/ui/DesignScale.h"
#include "widgets/ui/MessageBoxes.h"

// The server addresses are chosen when the program is configured.
#ifndef OLM_UPDATE_FILE_URL
#define OLM_UPDATE_FILE_URL ""
#endif
#ifndef OLM_NEWS_FILE_URL
#define OLM_NEWS_FILE_URL ""
#endif

namespace {

// Converts through UTF-8, as QString::fromStdString does, for server text and version lines.
QString Text(const std::string& S) { return QString::fromStdString(S); }

}  // namespace

TCheckForUpdateForm::TCheckForUpdateForm(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle("Check For Update");
  setModal(false);
  InfoMemo = new QPlainTextEdit(this);
  InfoMemo->setReadOnly(true);
  InfoMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(InfoMemo);
  resize(DesignPx(QSize(440, 200), this));

  Network = new QNetworkAccessManager(this);
  UpdateFileURL = QString::fromUtf8(OLM_UPDATE_FILE_URL);
  NewsFileURL = QString::fromUtf8(OLM_NEWS_FILE_URL);
  // A public member that can be replaced; by default the desktop's handler for the address opens
  // it.
  OpenUrl = [](const QUrl& Url) { return QDesktopServices::openUrl(Url); };

  // "+ 0" keeps this compiling when the project version has fewer than four parts.
  LocalInfo.Name = ProductKey.toLower().toStdString();
  LocalInfo.Version = {uint32_t(OLM_VERSION_MAJOR + 0), uint32_t(OLM_VERSION_MINOR + 0),
                       uint32_t(OLM_VERSION_PATCH + 0), uint32_t(OLM_VERSION_BUILD + 0)};
  // The date shown for the running program is the program file's last change, in the locale's
  // short format.
  const QDateTime modified = QFileInfo(QCoreApplication::applicationFilePath()).lastModified();
  LocalInfo.Date = QLocale().toString(modified.date(), QLocale::ShortFormat).toStdString();
  LocalInfo.Url = UpdateFileURL.toStdString();
}

void TCheckForUpdateForm::hideEvent(QHideEvent* Event) {
  QDialog::hideEvent(Event);
  // Hands the focus back to the parent window when this non-modal window is hidden.
  if (parentWidget()) parentWidget()->activateWindow();
}

void TCheckForUpdateForm::AddLine(const QString& Line) {
  FLines << Line;
  InfoMemo->appendPlainText(Line);
}

void TCheckForUpdateForm::AppendToLastLine(const QString& Append) {
  // With no line yet, it simply adds one.
  if (FLines.isEmpty()) return AddLine(Append);
  FLines.last() += Append;
  // The memo cannot extend its last line, so its whole text is rebuilt from FLines.
  InfoMemo->setPlainText(FLines.join('\n'));
}

std::optional<std::string> TCheckForUpdateForm::Get(const QUrl& Url) {
  QNetworkRequest request(Url);
  // This fails only a request that stays silent for TimeoutMs; the guard below bounds the whole
  // request.
  request.setTransferTimeout(TimeoutMs);
  request.setHeader(QNetworkRequest::UserAgentHeader, "OLM-USB Logic Analyzer Demo/" OLM_VERSION_TEXT);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  QNetworkReply* reply = Network->get(request);

  QByteArray body;
  bool cut = false;
  auto drain = [&] {
    // Reads no more than the room left under MaxBody, so body never grows past it.
    if (reply->isOpen() && body.size() < MaxBody) body += reply->read(MaxBody - body.size());
    // Once MaxBody bytes are in and more could follow, the request is aborted; cut then lets the
    // body count as good despite the error that the abort leaves.
    if (!cut && body.size() >= MaxBody && (!reply->isFinished() || reply->bytesAvailable() > 0)) {
      cut = true;  // what we have is all we read; no need to fetch the rest
      reply->abort();
    }
  };
  QEventLoop loop;
  connect(reply, &QNetworkReply::readyRead, &loop, drain);
  connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // The transfer time-out only watches for silence; this bounds a server that
  // trickles a byte now and then.
  QTimer guard;
  guard.setSingleShot(true);
  connect(&guard, &QTimer::timeout, reply, &QNetworkReply::abort);
  // Four times the silence time-out, clamped so the product fits an int: with 10000 ms the whole
  // request may take 40000 ms.
  guard.start(std::min(TimeoutMs, 0x7FFFFFFF / 4) * 4);
  // Waiting here keeps the checks synchronous for their callers; user input
  // stays out so no second check or command starts meanwhile.
  Busy = true;
  // A reply that has already finished emits no further finished signal, so the loop is skipped
  // rather than left running until the guard fires.
  if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  Busy = false;
  guard.stop();
  // Picks up data that arrived with the final signal.
  drain();

  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // No status means a transfer without HTTP, which counts as OK; any status outside 200 to 299
  // fails, even with a body.
  const bool httpOk = !status.isValid() || (status.toInt() >= 200 && status.toInt() < 300);
  const bool ok = httpOk && (cut || reply->error() == QNetworkReply::NoError);
  reply->deleteLater();
  if (!ok) return std::nullopt;
  return body.toStdString();
}

std::optional<QUrl> TCheckForUpdateForm::OpenableUrl(const std::string& Address) {
  // The address comes from a server: only web pages are handed to the system,
  // never a local file or program.
  const QUrl url(Text(Address));
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https")) return std::nullopt;
  return url;
}

bool TCheckForUpdateForm::CheckForUpdate() {
  // A check already waiting in Get returns false at once and leaves the window untouched.
  if (Busy) return false;
  show();
  activateWindow();
  FLines.clear();
  InfoMemo->clear();
  if (UpdateFileURL.isEmpty()) {
    AddLine("No update server is configured");
    return false;
  }
  AddLine("Connecting to update server...");
  // The connecting line gets " OK" or " Failed" appended, so the result reads on one line.
  if (const std::optional<std::string> body = Get(QUrl(UpdateFileURL))) {
    AppendToLastLine(" OK");
    AddLine("Current Version:");
    AddLine(Text(VersionLine(LocalInfo)));
    const std::string entry = ProductEntry(*body, ProductKey.toStdString());
    if (entry.empty()) {
      AddLine("Can't Find Update Information");
      return false;
    }
    // Reset so that nothing from an earlier check survives a partial read.
    RemoteInfo = TFileInfo{};
    RemoteInfo.Name = ProductKey.toLower().toStdString();
    if (ReadEntry(entry, RemoteInfo)) {
      // Only a newer server version counts; otherwise the program is reported up to date.
      if (IsOlderVersion(LocalInfo.Version, RemoteInfo.Version)) {
        AddLine("New Version:");
        AddLine(Text(VersionLine(RemoteInfo)));
        // Whether the browser came up is not reported: the address is on screen.
        if (const std::optional<QUrl> url = OpenableUrl(RemoteInfo.Url))
          OpenUrl(*url);
        else
          AddLine("Refused to open " + Text(RemoteInfo.Url) + ": only http and https addresses are opened");
      } else {
        AddLine("Your OLM-USB Logic Analyzer Demo software is up to date");
      }
      return true;
    }
  }
  // Reached both on a failed request and on an entry that ReadEntry rejects.
  AppendToLastLine(" Failed");
  AddLine("Try again later");
  return false;
}

bool TCheckForUpdateForm::CheckNews(const QString& Url, const QString& SeenVersion, bool Silent) {
  const QString address = Url.isEmpty() ? NewsFileURL : Url;
  if (Busy) return false;
  // Asked for by the user, the check always answers.
  auto tell = [&](const char* Text) {
    if (!Silent)
      ShowMessageBox(parentWidget() ? parentWidget() : this, "KORVANTE News", Text, QMessageBox::Information);
  };
  // With no address configured, only a non-silent check says so.
  if (address.isEmpty()) {
    tell("No news server is configured");
    return false;
  }
  // failed stays true unless both the entry and SeenVersion parse; a newer entry whose address is
  // refused sets it again.
  bool failed = true;
  bool opened = false;
  if (const std::optional<std::string> body = Get(QUrl(address))) {
    const std::string entry = ProductEntry(*body, ProductKey.toStdString());
    if (entry.empty()) {
      tell("There is no news");
      return false;
    }
    TFileInfo news;
    std::array<uint32_t, 4> seen{};
    if (ReadEntry(entry, news)) {
      // Set as soon as the entry reads, even when nothing opens; main stores it as seen only when
      // CheckNews returns true.
      NewsVersionText = Text(VersionText(news.Version));
      if (ParseVersion(SeenVersion.toStdString(), seen)) {
        failed = false;
        if (IsOlderVersion(seen, news.Version)) {
          // A page that did not open is offered again next time, without a box.
          if (const std::optional<QUrl> url = OpenableUrl(news.Url))
            opened = OpenUrl(*url);
          else
            failed = true;
        }
      }
    }
  }
  // The error box covers every failure except an empty entry, which returned above with its own
  // message.
  if (failed && !Silent)
    ShowMessageBox(parentWidget() ? parentWidget() : this, "Error", "Connecting to KORVANTE Web Site Failed",
                   QMessageBox::Critical);
  // True only when OpenUrl reported the page open, so a refused or failed open leaves the item to
  // be offered again.
  return opened;
}
