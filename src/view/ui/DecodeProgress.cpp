#include "view/ui/DecodeProgress.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QThread>
#include <memory>

#include "model/BusDecoding.h"

void WaitForDecodingWithProgress(QWidget* Window, TBusDecoding& Decoding) {
  if (Decoding.Done()) return;
  QElapsedTimer clock;
  clock.start();
  const bool updates = Window && Window->updatesEnabled();
  if (Window) Window->setUpdatesEnabled(false);
  std::unique_ptr<QProgressDialog> progress;
  while (!Decoding.Done()) {
    if (!progress && clock.elapsed() >= 500) {
      // One bus gives no steps to count: the bar just shows that work goes on.
      const int steps = Decoding.Total() > 1 ? Decoding.Total() : 0;
      progress = std::make_unique<QProgressDialog>("Decoding buses...", QString(), 0, steps, Window);
      progress->setWindowTitle("Decoding");
      progress->setCancelButton(nullptr);
      progress->setMinimumDuration(0);
      progress->setWindowModality(Qt::ApplicationModal);
      progress->show();
    }
    if (progress && Decoding.Total() > 1) progress->setValue(Decoding.Finished());
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QThread::msleep(15);
  }
  if (Window) Window->setUpdatesEnabled(updates);
}
