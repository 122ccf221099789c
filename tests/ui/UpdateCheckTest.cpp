// The update and news checks against a small HTTP server of the test's own on
// 127.0.0.1; web pages "open" through a recording opener.

#include <gtest/gtest.h>

#include <QNetworkProxy>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

#include "app/ui/UpdateCheck.h"
#include "ui/UiTest.h"

namespace {

// Answers every request with Status and Body, or never answers at all.
class TTestServer {
public:
  // The status code goes into the reply line next to a fixed reason phrase, so a client can only
  // go by the code. Failures uses 404 and NewsFailures uses 500 here.
  int Status = 200;
  QByteArray Body;
  // False leaves each request unanswered with its socket open, so the client has to give up on its
  // own timeout. The Failures test shortens that timeout with TimeoutMs.
  bool Answer = true;
  // A path is appended only when a reply is actually sent, so requests left unanswered while
  // Answer is false are not counted.
  QStringList Paths;  // the paths requested, in order

  TTestServer() {
    TestApp();
    // Port 0 lets the system pick a free port, and Url reads it back through serverPort. No fixed
    // port is needed, so the tests cannot collide with other listeners.
    Server.listen(QHostAddress::LocalHost, 0);
    // The server is the connection's context object, so the lambda and its captured this stop
    // being called once the server is destroyed.
    QObject::connect(&Server, &QTcpServer::newConnection, &Server, [this] { Accept(); });
  }
  QString Url(const QString& Path) const { return QString("http://127.0.0.1:%1%2").arg(Server.serverPort()).arg(Path); }

private:
  QTcpServer Server;

  // The loop drains every pending connection, because one newConnection signal can stand for
  // several sockets that are already waiting.
  void Accept() {
    while (QTcpSocket* socket = Server.nextPendingConnection()) {
      // Each socket gets its own buffer, held by the lambda through the shared pointer. A request
      // can arrive split over several readyRead signals, and the buffer collects the pieces.
      auto request = std::make_shared<QByteArray>();
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
        *request += socket->readAll();
        // The server waits for the blank line that ends the request headers and ignores any
        // request body. With Answer false it never replies.
        if (!request->contains("\r\n\r\n") || !Answer) return;
        // The path is the second space-separated token of the request line, so "GET /update.txt
        // HTTP/1.1" gives "/update.txt".
        Paths << QString::fromLatin1(request->split(' ').value(1));
        // Content-Length taken from Body and "Connection: close" tell the client exactly where the
        // body ends, even for the 1 MiB body in LongBodyIsCut.
        socket->write(QString("HTTP/1.1 %1 X\r\nContent-Type: text/plain\r\nContent-Length: %2\r\n"
                              "Connection: close\r\n\r\n")
                          .arg(Status)
                          .arg(Body.size())
                          .toLatin1() +
                      Body);
        // disconnectFromHost closes the socket only after the written reply has been sent.
        socket->disconnectFromHost();
      });
    }
  }
};

// Builds one block in the tagged format the form reads: a version, a fixed release date and a URL
// between [olmanalyzer] markers.
QByteArray Entry(const char* Version, const char* Url = "https://example.com/new") {
  return QByteArray("[olmanalyzer]<ver>") + Version + "</ver><date>2024-05-01</date><url>" + Url +
         "</url>[/olmanalyzer]\n";
}

class UpdateCheck : public ::testing::Test {
protected:
  // Members are built in the order they are declared, so the application exists before the server
  // socket and the form widget. They are destroyed in reverse order, so the previous message box
  // handler is restored last.
  TBoxRecorder Boxes;  // first: it makes the application
  TTestServer Server;
  TCheckForUpdateForm Form;
  QStringList Opened;
  bool OpenResult = true;

  // SetUp runs after the members are constructed, so the server's port is already known when the
  // two URLs are built.
  void SetUp() override {
    // Requests go straight to our server, whatever the machine's proxy settings.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    Form.UpdateFileURL = Server.Url("/update.txt");
    Form.NewsFileURL = Server.Url("/news.txt");
    Form.LocalInfo.Version = {1, 0, 0, 0};
    Form.LocalInfo.Date = "1/1/24";
    // Replacing the opener means no browser is started. Each URL is recorded, and OpenResult
    // stands in for whether the system managed to open it.
    Form.OpenUrl = [this](const QUrl& Url) {
      Opened << Url.toString();
      return OpenResult;
    };
  }
};

// The first line of every check's output; the form appends " OK" or " Failed" to it.
const QString Connecting = "Connecting to update server...";
const QString UpToDate = "Your OLM-USB Logic Analyzer Demo software is up to date";

}  // namespace

TEST_F(UpdateCheck, ComparesWithTheLocalVersion) {
  struct TCase {
    std::array<uint32_t, 4> Local;
    const char* Remote;
    QStringList Tail;  // the lines after the local version line
    bool Opens;
  };
  const TCase cases[] = {
      {{1, 0, 0, 0}, "1.0.1.0", {"New Version:", "v1.0.1.0, Release Date: 2024-05-01"}, true},
      {{1, 0, 1, 0}, "1.0.0.5", {UpToDate}, false},  // the release number decides
      {{2, 0, 0, 0}, "1.5.0.0", {UpToDate}, false},
      {{1, 2, 3, 4}, "1.2.3.4", {UpToDate}, false},
  };
  Form.LocalInfo.Date = "3/4/24";
  // One window for all: each check starts from a clear text.
  for (const TCase& c : cases) {
    Opened.clear();
    Server.Body = "[olmscope]<ver>99.0.0.0</ver>[/olmscope]\n" + Entry(c.Remote);
    Form.LocalInfo.Version = c.Local;
    // True means an entry was found and compared, whether or not it turned out to be newer.
    EXPECT_TRUE(Form.CheckForUpdate()) << c.Remote;
    const QStringList expected =
        QStringList{Connecting + " OK", "Current Version:",
                    "v" + QString::fromStdString(VersionText(c.Local)) + ", Release Date: 3/4/24"} +
        c.Tail;
    EXPECT_EQ(Form.Lines(), expected) << c.Remote;
    EXPECT_EQ(Form.InfoMemo->toPlainText(), expected.join('\n')) << c.Remote;
    // Only the first case, where the remote version is newer, opens the entry's URL.
    EXPECT_EQ(Opened, c.Opens ? QStringList{"https://example.com/new"} : QStringList{}) << c.Remote;
  }
  // Each check makes exactly one request, to the update path.
  EXPECT_EQ(Server.Paths, QStringList(4, "/update.txt"));
  EXPECT_TRUE(Form.isVisible());
  EXPECT_FALSE(Form.isModal());
  EXPECT_EQ(Form.windowTitle(), "Check For Update");
  // RemoteInfo keeps the version parsed by the last check, here from the fourth case.
  EXPECT_EQ(VersionText(Form.RemoteInfo.Version), "1.2.3.4");
}

TEST_F(UpdateCheck, Failures) {
  struct TCase {
    const char* Name;
    int Status;
    QByteArray Body;
    bool Answer;
    QStringList Lines;
  };
  const QString local = "v1.0.0.0, Release Date: 1/1/24";
  // Keys are matched case-sensitively, so the upper-case block counts as missing. A malformed
  // remote version marks the local version line " Failed". HTTP errors and timeouts fail already
  // at the connecting line.
  const TCase cases[] = {
      {"entry under an upper-case key",
       200,
       "[OLMANALYZER]<ver>2.0.0.0</ver>[/OLMANALYZER]",
       true,
       {Connecting + " OK", "Current Version:", local, "Can't Find Update Information"}},
      {"malformed version",
       200,
       Entry("2.0.x.0"),
       true,
       {Connecting + " OK", "Current Version:", local + " Failed", "Try again later"}},
      {"HTTP error", 404, Entry("2.0.0.0"), true, {Connecting + " Failed", "Try again later"}},
      {"server never answers", 200, Entry("2.0.0.0"), false, {Connecting + " Failed", "Try again later"}},
  };
  // 300 ms bounds the wait in the case where the server never answers.
  Form.TimeoutMs = 300;
  for (const TCase& c : cases) {
    Server.Status = c.Status;
    Server.Body = c.Body;
    Server.Answer = c.Answer;
    EXPECT_FALSE(Form.CheckForUpdate()) << c.Name;
    EXPECT_EQ(Form.Lines(), c.Lines) << c.Name;
  }
  EXPECT_TRUE(Opened.isEmpty());
}

TEST_F(UpdateCheck, OnlyWebAddressesAreOpened) {
  Server.Body = Entry("2.0.0.0", "file:///etc/passwd");
  EXPECT_TRUE(Form.CheckForUpdate());
  // mid(3) skips the connecting line and the two current-version lines. The refusal is written to
  // the window instead of being opened.
  EXPECT_EQ(Form.Lines().mid(3), (QStringList{"New Version:", "v2.0.0.0, Release Date: 2024-05-01",
                                              "Refused to open file:///etc/passwd: only http and https "
                                              "addresses are opened"}));
  EXPECT_TRUE(Opened.isEmpty());
}

TEST_F(UpdateCheck, LongBodyIsCut) {
  Form.MaxBody = 4096;
  // What fits is read as usual ...
  Server.Body = Entry("2.0.0.0") + QByteArray(1 << 20, ' ');
  EXPECT_TRUE(Form.CheckForUpdate());
  EXPECT_EQ(Opened, QStringList{"https://example.com/new"});
  // ... and an entry past the cut is not seen.
  Server.Body = QByteArray(8192, ' ') + Entry("2.0.0.0");
  EXPECT_FALSE(Form.CheckForUpdate());
  EXPECT_EQ(Form.Lines().last(), "Can't Find Update Information");
}

TEST_F(UpdateCheck, NoServerConfigured) {
  Form.UpdateFileURL.clear();
  EXPECT_FALSE(Form.CheckForUpdate());
  EXPECT_EQ(Form.Lines(), QStringList{"No update server is configured"});
  // With no update URL configured, nothing is requested at all.
  EXPECT_TRUE(Server.Paths.isEmpty());
}

TEST_F(UpdateCheck, NewsOpensWhatWasNotSeen) {
  struct TCase {
    const char* Seen;
    const char* News;
    bool Opens;
  };
  // News opens only when its version is strictly newer than the seen one. An empty seen version
  // counts as nothing seen.
  const TCase cases[] = {
      {"1.0.0.0", "1.0.0.0", false},  // seen already: the start-up leaves it alone
      {"1.0.0.0", "1.0.0.1", true},
      {"2.0.0.0", "1.9.9.9", false},
      {"", "0.0.0.1", true},  // first run: nothing seen yet
      {"0.0.0.0", "0.0.0.0", false},
  };
  for (const TCase& c : cases) {
    Opened.clear();
    Server.Body = Entry(c.News, "https://example.com/news");
    // An empty first argument means NewsFileURL is used, as the recorded paths confirm. False
    // means not silent, and the result is true only when the page was opened.
    EXPECT_EQ(Form.CheckNews("", c.Seen, false), c.Opens) << c.Seen << " " << c.News;
    // NewsVersionText holds the fetched version even when the page is not opened.
    EXPECT_EQ(Form.NewsVersionText, c.News);
    EXPECT_EQ(Opened, c.Opens ? QStringList{"https://example.com/news"} : QStringList{}) << c.Seen;
  }
  EXPECT_EQ(Server.Paths, QStringList(5, "/news.txt"));
  EXPECT_TRUE(Boxes.Boxes.empty());
  EXPECT_TRUE(Form.Lines().isEmpty());  // the news check does not write in the window
}

TEST_F(UpdateCheck, NewsFailures) {
  // A port nobody listens on.
  QTcpServer closed;
  // Listening on port 0 and closing again yields a port number with no listener behind it.
  closed.listen(QHostAddress::LocalHost, 0);
  const QString refused = QString("http://127.0.0.1:%1/news.txt").arg(closed.serverPort());
  closed.close();

  struct TCase {
    const char* Name;
    QString Url;
    int Status;
    QByteArray Body;
    const char* Seen;
  };
  // A URL given as the first argument overrides NewsFileURL. The test server answers any path.
  const QString url = Server.Url("/other.txt");
  // A seen version with only two parts, "1.0", counts as malformed just like a malformed fetched
  // version.
  const TCase cases[] = {
      {"connection refused", refused, 200, Entry("2.0.0.0"), "1.0.0.0"},
      {"HTTP error", url, 500, Entry("2.0.0.0"), "1.0.0.0"},
      {"malformed version", url, 200, Entry("2.x.0.0"), "1.0.0.0"},
      {"malformed seen version", url, 200, Entry("2.0.0.0"), "1.0"},
      {"not a web address", url, 200, Entry("2.0.0.0", "file:///bin/sh"), "1.0.0.0"},
  };
  // Each failure runs twice. Silent must raise no box; otherwise exactly one critical error box
  // appears.
  for (const bool silent : {true, false}) {
    for (const TCase& c : cases) {
      Boxes.Boxes.clear();
      Server.Status = c.Status;
      Server.Body = c.Body;
      EXPECT_FALSE(Form.CheckNews(c.Url, c.Seen, silent)) << c.Name;
      if (silent) {
        EXPECT_TRUE(Boxes.Boxes.empty()) << c.Name;
      } else {
        ASSERT_EQ(Boxes.Boxes.size(), 1u) << c.Name;
        EXPECT_EQ(Boxes.Boxes[0].Caption, "Error");
        EXPECT_EQ(Boxes.Boxes[0].Text, "Connecting to KORVANTE Web Site Failed");
        EXPECT_EQ(Boxes.Boxes[0].Icon, QMessageBox::Critical);
      }
    }
  }
  EXPECT_TRUE(Opened.isEmpty());
}

TEST_F(UpdateCheck, NewsQuietCases) {
  // A page the system could not open: false, no box.
  Server.Body = Entry("2.0.0.0");
  // An opener that reports failure makes CheckNews return false, and still no box is shown.
  OpenResult = false;
  EXPECT_FALSE(Form.CheckNews("", "1.0.0.0", false));
  EXPECT_EQ(Opened.size(), 1);
  EXPECT_TRUE(Boxes.Boxes.empty());

  // No entry for us, and no news server (nothing is asked then): quiet at
  // start-up, a message when the user asked.
  const struct {
    const char* Name;
    QByteArray Body;
    bool Server;
    const char* Message;
  } cases[] = {
      {"no entry", "[olmscope]<ver>2.0.0.0</ver>[/olmscope]", true, "There is no news"},
      {"no server", Entry("2.0.0.0"), false, "No news server is configured"},
  };
  for (const auto& c : cases) {
    Server.Body = c.Body;
    // Clearing the URL lasts for the rest of the test. The "no server" case is therefore listed
    // last, so the "no entry" case still reaches the server.
    if (!c.Server) Form.NewsFileURL.clear();
    const int asked = Server.Paths.size();
    Boxes.Boxes.clear();
    EXPECT_FALSE(Form.CheckNews("", "1.0.0.0", true)) << c.Name;
    EXPECT_TRUE(Boxes.Boxes.empty()) << c.Name;
    EXPECT_FALSE(Form.CheckNews("", "1.0.0.0", false)) << c.Name;
    ASSERT_EQ(Boxes.Boxes.size(), 1u) << c.Name;
    EXPECT_EQ(Boxes.Boxes[0].Text, c.Message);
    EXPECT_EQ(Boxes.Boxes[0].Icon, QMessageBox::Information);
    // With a server, each call makes one request, silent or not, so two per case. Without a
    // server, none are made.
    EXPECT_EQ(Server.Paths.size(), asked + (c.Server ? 2 : 0)) << c.Name;
  }
}
