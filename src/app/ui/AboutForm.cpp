/*
 * A modal about dialog whose constructor places every child at a fixed design position scaled
 * through DesignPx. It fills InstalledProducts with one entry for this build and points both link
 * labels at OpenUrl. Each time the dialog is shown, the link texts are reloaded from SupportMail
 * and WebAddress, and the product list is rebuilt from InstalledProducts with an empty memo.
 * Clicking a list row puts that entry's Value into the memo. TShadowLabel paints its text twice to
 * make a shadow, and TAboutLinkLabel runs OnClick on a left release inside itself.
 */
#include "app/ui/AboutForm.h"

#include <QDesktopServices>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

#include "Version.h"
#include "widgets/ui/AppIcon.h"
#include "widgets/ui/DesignScale.h"

namespace {

// The program's logo: its icon, drawn rather than loaded so the about box
// needs no image file beside the program.
class TLogo : public QWidget {
public:
  using QWidget::QWidget;

protected:
  // The icon is scaled to the widget's whole rectangle, so the geometry set on the logo alone
  // decides its size.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    PaintAppIcon(p, QRectF(rect()));
  }
};

}  // namespace

TShadowLabel::TShadowLabel(const QString& Text, QWidget* Parent) : QLabel(Text, Parent) {}

void TShadowLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(font());
  const QRect r = contentsRect().adjusted(0, 0, -1, -1);  // room for the shadow's extra pixel
  // The shadow is drawn first and the text on top; swapping the two passes would cover the text
  // with the shadow.
  p.setPen(ShadowColor);
  p.drawText(r.translated(1, 1), int(alignment()), text());
  p.setPen(TextColor);
  p.drawText(r, int(alignment()), text());
}

TAboutLinkLabel::TAboutLinkLabel(QWidget* Parent) : QLabel(Parent) {
  setCursor(Qt::PointingHandCursor);
  QFont f = font();
  f.setUnderline(true);
  setFont(f);
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, Qt::blue);
  setPalette(pal);
}

void TAboutLinkLabel::mouseReleaseEvent(QMouseEvent* Event) {
  QLabel::mouseReleaseEvent(Event);
  // Only a release that lands inside the label counts, so pressing and then dragging off cancels
  // the click as a button would; an empty OnClick does nothing.
  if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()) && OnClick) OnClick();
}

TAboutForm::TAboutForm(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle("About");
  setModal(true);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  // Every geometry below also goes through DesignPx with this dialog, so sizes and positions scale
  // together.
  setFixedSize(DesignPx(QSize(371, 251), this));

  // The link lambdas call through this member when clicked, so replacing OpenUrl after
  // construction still takes effect.
  OpenUrl = [](const QUrl& Url) { return QDesktopServices::openUrl(Url); };
  // The entry's Value has three lines: the name, the version text and the compile date of this
  // file.
  InstalledProducts.push_back(
      {ProductName, QString("%1\nVersion %2\nBuilt %3").arg(ProductName, OLM_VERSION_TEXT, __DATE__)});

  Logo = new TLogo(this);
  Logo->setGeometry(DesignPx(QRect(10, 10, 64, 64), this));

  ProductLabel = new TShadowLabel(ProductName, this);
  QFont bold = ProductLabel->font();
  bold.setBold(true);
  ProductLabel->setFont(bold);
  ProductLabel->setGeometry(DesignPx(QRect(86, 10, 277, 22), this));

  VersionLabel = new TShadowLabel(VersionText(), this);
  VersionLabel->TextColor = Qt::blue;
  VersionLabel->setGeometry(DesignPx(QRect(86, 34, 277, 18), this));

  LegalLabel = new QLabel(
      "Copyright \u00A9 KORVANTE. All rights reserved. This demo program is provided "
      "as is, without warranty of any kind.",
      this);
  LegalLabel->setWordWrap(true);
  LegalLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  LegalLabel->setGeometry(DesignPx(QRect(86, 54, 277, 44), this));

  MailLink = new TAboutLinkLabel(this);
  MailLink->setGeometry(DesignPx(QRect(86, 100, 277, 18), this));
  // SupportMail is read at click time rather than captured, so a later change to the address is
  // the one opened.
  MailLink->OnClick = [this] { OpenUrl(QUrl("mailto:" + SupportMail)); };
  WebLink = new TAboutLinkLabel(this);
  WebLink->setGeometry(DesignPx(QRect(86, 118, 277, 18), this));
  WebLink->OnClick = [this] { OpenUrl(QUrl("http://" + WebAddress)); };

  ProductsTitle = new QLabel("Installed  products:", this);
  ProductsTitle->setGeometry(DesignPx(QRect(10, 140, 150, 16), this));
  ProductsListBox = new QListWidget(this);
  ProductsListBox->setGeometry(DesignPx(QRect(10, 158, 150, 83), this));
  ProductsTitle->setBuddy(ProductsListBox);

  InfoTitle = new QLabel("Produict Information:", this);
  InfoTitle->setGeometry(DesignPx(QRect(168, 140, 193, 16), this));
  InfoMemo = new QPlainTextEdit(this);
  InfoMemo->setReadOnly(true);
  InfoMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  InfoMemo->setGeometry(DesignPx(QRect(168, 158, 193, 50), this));
  InfoTitle->setBuddy(InfoMemo);

  OKBtn = new QPushButton("OK", this);
  OKBtn->setDefault(true);
  OKBtn->setGeometry(DesignPx(QRect(286, 216, 75, 25), this));
  // OK is also the cancel button: Escape reaches QDialog::reject, which closes the same way.
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  // The row index maps straight into InstalledProducts, because FillProducts adds the items in the
  // vector's order.
  connect(ProductsListBox, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* Item) { ShowProductInfo(ProductsListBox->row(Item)); });

  MailLink->setText(SupportMail);
  WebLink->setText(WebAddress);
}

// Each arg fills the lowest remaining placeholder, so the four numbers land in order: major,
// minor, patch, build.
QString TAboutForm::VersionText() {
  return QString("Version %1.%2 Build %3.%4")
      .arg(OLM_VERSION_MAJOR)
      .arg(OLM_VERSION_MINOR)
      .arg(OLM_VERSION_PATCH)
      .arg(OLM_VERSION_BUILD);
}

void TAboutForm::FillProducts() {
  // Clearing first keeps repeated shows from adding the entries again.
  ProductsListBox->clear();
  for (const TInstalledProduct& product : InstalledProducts) ProductsListBox->addItem(product.Name);
  // After a refill no row is chosen, so the memo starts empty until a click.
  InfoMemo->clear();
}

void TAboutForm::ShowProductInfo(int Row) {
  // A row of -1 or one past the end gives empty text instead of indexing out of the vector.
  const bool valid = Row >= 0 && Row < int(InstalledProducts.size());
  InfoMemo->setPlainText(valid ? InstalledProducts[size_t(Row)].Value : QString());
}

void TAboutForm::showEvent(QShowEvent* Event) {
  // The addresses may have been changed since the box was made.
  MailLink->setText(SupportMail);
  WebLink->setText(WebAddress);
  FillProducts();
  // The base handler runs last, after the texts and list are already up to date.
  QDialog::showEvent(Event);
}
