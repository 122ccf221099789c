#include "app/ui/OpenDemoFilesForm.h"

#include "app/ui/HelpFolder.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPushButton>

#include "widgets/ui/DesignScale.h"

// The captions are the ones users have seen for years, spelling and spacing included.
const std::array<TOpenDemoFilesForm::TSample, TOpenDemoFilesForm::SampleCount> TOpenDemoFilesForm::Samples = {{
    {"I2C Protocol Decoder Sample", "i2c_sample.olm"},
    {"SPI 0,0 Protocol Decoder Sample", "spi_sample.olm"},
    {"Microwire 93C46 x 16  Protocol Sample", "mw_93c46_x16_sample.olm"},
    {"Asynchronous Serial Protocol Sample", "async_serial_sample.olm"},
    {"Paralel Bus  Protocol Sample", "parallel_bus_sample.olm"},
}};

TDemoLinkLabel::TDemoLinkLabel(const QString& Text, QWidget* Parent) : QLabel(Text, Parent) {
  setCursor(Qt::PointingHandCursor);
  QFont f = font();
  f.setUnderline(true);
  setFont(f);
  SetHot(false);
}

void TDemoLinkLabel::SetHot(bool Hot) {
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, Hot ? Qt::red : Qt::blue);
  setPalette(pal);
}

void TDemoLinkLabel::enterEvent(QEnterEvent* Event) {
  SetHot(true);
  QLabel::enterEvent(Event);
}

void TDemoLinkLabel::leaveEvent(QEvent* Event) {
  SetHot(false);
  QLabel::leaveEvent(Event);
}

void TDemoLinkLabel::mouseReleaseEvent(QMouseEvent* Event) {
  QLabel::mouseReleaseEvent(Event);
  // A press that is dragged off the label before release is no click.
  if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()) && OnClick) OnClick();
}

TOpenDemoFilesForm::TOpenDemoFilesForm(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle("Open Demo Files");
  setModal(false);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setFixedSize(DesignPx(QSize(384, 165), this));
  // The window colour (usually white) rather than the dialog grey, like a page of links.
  QPalette pal = palette();
  pal.setColor(QPalette::Window, pal.color(QPalette::Base));
  setPalette(pal);
  setAutoFillBackground(true);

  HelpFolder = ::HelpFolder();

  for (int i = 0; i < SampleCount; ++i) {
    FileLinks[size_t(i)] = new TDemoLinkLabel(Samples[size_t(i)].Caption, this);
    FileLinks[size_t(i)]->setGeometry(DesignPx(QRect(24, 6 + i * 18, 336, 18), this));
    FileLinks[size_t(i)]->OnClick = [this, i] { OpenSample(i); };
  }

  HintLabel = new QLabel("Open the file. Click on the waveform window and zoom in using mouse wheel ", this);
  // Wider fonts than the one the window was laid out for wrap the hint rather than cut it.
  HintLabel->setWordWrap(true);
  HintLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  HintLabel->setGeometry(DesignPx(QRect(10, 100, 364, 32), this));

  CloseBtn = new QPushButton("Close", this);
  CloseBtn->setDefault(true);
  CloseBtn->setGeometry(DesignPx(QRect(299, 134, 75, 25), this));
  // Close, Escape and the title bar's close button all end in reject, and so in finished.
  connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(this, &QDialog::finished, this, [this] {
    if (OnClosed) OnClosed();
  });
}

void TOpenDemoFilesForm::OpenSample(int Index) {
  if (Index < 0 || Index >= SampleCount) return;
  QString folder = HelpFolder;
  if (!folder.isEmpty() && !folder.endsWith('/')) folder += '/';
  if (OpenFile) OpenFile(folder + Samples[size_t(Index)].File);
  // Opening a document activates the main window; come back on top for the next sample.
  raise();
  activateWindow();
}
