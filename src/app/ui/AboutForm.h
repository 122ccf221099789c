#pragma once
// The about box: product name, logo, version of this build, the support and
// web links, and the list of installed products with their information.
// Made once at start-up and shown modally from Help > About.

#include <QDialog>
#include <QLabel>
#include <QString>
#include <QUrl>
#include <functional>
#include <vector>

class QListWidget;
class QPlainTextEdit;
class QPushButton;

// A label whose text is drawn twice: a white copy one pixel right and down,
// then the label's own colour on top, so the text stands out on any background.
class TShadowLabel : public QLabel {
  Q_OBJECT
public:
  explicit TShadowLabel(const QString& Text, QWidget* Parent = nullptr);

  QColor TextColor = Qt::black;
  QColor ShadowColor = Qt::white;

protected:
  void paintEvent(QPaintEvent* Event) override;
};

// A label that looks and acts like a link: blue, underlined, hand cursor; a
// left click runs OnClick.
class TAboutLinkLabel : public QLabel {
  Q_OBJECT
public:
  explicit TAboutLinkLabel(QWidget* Parent = nullptr);

  std::function<void()> OnClick;

protected:
  void mouseReleaseEvent(QMouseEvent* Event) override;
};

class TAboutForm : public QDialog {
  Q_OBJECT
public:
  explicit TAboutForm(QWidget* Parent = nullptr);

  struct TInstalledProduct {
    QString Name, Value;
  };

  static constexpr const char* ProductName = "OLM - USB Logic Analyzer Demo";

  // Where users reach us; the link labels show them.
  QString SupportMail = "support@korvante.com";
  QString WebAddress = "www.korvante.com";
  // Opens the mail and web links; the tests replace it.
  std::function<bool(const QUrl&)> OpenUrl;
  // Name and information text of each installed product; this program is
  // the one entry unless the caller changes the list.
  std::vector<TInstalledProduct> InstalledProducts;

  TShadowLabel* ProductLabel = nullptr;
  QWidget* Logo = nullptr;
  QLabel* LegalLabel = nullptr;
  TAboutLinkLabel* MailLink = nullptr;
  TAboutLinkLabel* WebLink = nullptr;
  TShadowLabel* VersionLabel = nullptr;
  QLabel* ProductsTitle = nullptr;
  QListWidget* ProductsListBox = nullptr;
  QLabel* InfoTitle = nullptr;
  QPlainTextEdit* InfoMemo = nullptr;
  QPushButton* OKBtn = nullptr;

  // "Version a.b Build c.d" from the numbers of this build.
  static QString VersionText();
  // Refills the product list from InstalledProducts and clears the memo; runs on every show.
  void FillProducts();
  // Puts the information of entry Row into the memo (empty for no entry).
  void ShowProductInfo(int Row);

protected:
  void showEvent(QShowEvent* Event) override;
};
