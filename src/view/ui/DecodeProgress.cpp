#include "view/ui/DecodeProgress.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QProgressDialog>
#include <QThread>
#include <memory>

#include "model/BusDecoding.h"

namespace {

// Keeps every window open while buses are written: closing one could delete
// the document being decoded.
class TCloseBlocker : public QObject {
public:
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() != QEvent::Close) return false;
    Event->ignore();
    return true;
  }
};

}  // namespace

void WaitForDecodingWithProgress(QWidget* Window, TBusDecoding& Decoding) {
  if (Decoding.Done()) return;
  QElapsedTimer clock;
  clock.start();
  const bool updates = Window && Window->updatesEnabled();
  if (Window) Window->setUpdatesEnabled(false);
  TCloseBlocker blocker;
  QCoreApplication::instance()->installEventFilter(&blocker);
  std::unique_ptr<QProgressDialog> progress;
  while (!Decoding.Done()) {
    if (!progress && clock.elapsed() >= 500) {
      // One bus gives no steps to count: the bar just shows that work goes on.
      const int steps = Decoding.Total() > 1 ? Decoding.Total() : 0;
      progress = std::make_unique<QProgressDialog>("Decoding buses...", "Cancel", 0, steps, Window);
      progress->setWindowTitle("Decoding");
      // Cancel asks the decoders to stop; the window stays until they have.
      progress->setAutoReset(false);
      progress->setAutoClose(false);
      QObject::connect(progress.get(), &QProgressDialog::canceled, [&Decoding] { Decoding.Cancel(); });
      progress->setMinimumDuration(0);
      progress->setWindowModality(Qt::ApplicationModal);
      progress->show();
    }
    if (progress && Decoding.Total() > 1) progress->setValue(Decoding.Finished());
    // Once the window shows, its Cancel button takes clicks; it is modal, so
    // no other window does.
    QCoreApplication::processEvents(progress ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    QThread::msleep(15);
  }
  QCoreApplication::instance()->removeEventFilter(&blocker);
  if (!Window) return;
  Window->setUpdatesEnabled(updates);
  // What was uncovered while painting was off (a dialog closed just before,
  // say) was passed over, and update() does not bring it back under X11:
  // paint the window now.
  if (updates) Window->repaint();
}
