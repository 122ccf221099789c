#pragma once
// The small borderless window that shows a device task while it runs: which
// device, what range, a status line, a progress bar and "Cancel". The task
// itself runs elsewhere (a worker thread); the window only polls it through
// its hooks on a 100 ms timer, so it is not modal and the program stays
// responsive. When the task is done the status line tells the outcome, the
// window reports it, stays a moment and hides.

#include <QString>
#include <QWidget>
#include <functional>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The status line of a finished task: Status followed by " User Break",
// " N Errors Found" or " Success".
QString FinishedTaskStatus(const QString& Status, bool UserBreak, int ErrorCount);

class TTaskForm : public QWidget {
  Q_OBJECT
public:
  // Owner: the window the task form is centred on and stays above.
  explicit TTaskForm(QWidget* Owner);
  ~TTaskForm() override;

  static constexpr int ProgressMin = -100;
  static constexpr int ProgressMax = 100;
  static constexpr int PollMs = 100;
  static constexpr int LingerMs = 1500;  // the outcome stays this long before the window hides

  int TaskKind = 1;  // as the "Messages" line names it: 1 = "Reading: "
  bool UserBreak = false;
  int ErrorCount = 0;
  int Tick = 0;  // timer steps since the task began

  // The hooks into the task: whether it is done, how far it is (0 ... 1), and
  // how to break it off. Break only asks; the task ends on its own.
  std::function<bool()> IsDone;
  std::function<double()> Progress;
  std::function<void()> Break;
  // Runs once when the task is done, with the device label's text.
  std::function<void(int Kind, int ErrorCount, bool UserBreak, const std::string& DeviceText)> OnFinished;

  QLabel* DeviceCaption = nullptr;
  QLabel* DeviceLabel = nullptr;
  QLabel* RangeCaption = nullptr;
  QLabel* RangeLabel = nullptr;
  QLabel* StatusLine = nullptr;
  QProgressBar* ProgressBar = nullptr;
  QPushButton* CancelBtn = nullptr;
  QTimer* Timer = nullptr;

  // Shows the window for a new task, centred on its owner.
  void Start(const QString& Device, const QString& Range, const QString& Status);
  // The text the status line starts with and the outcome is appended to.
  void SetStatus(const QString& Status);
  QString Status() const { return StatusText; }
  // One timer step: the progress, and the outcome once the task is done.
  // The owner may call it to take notice of the end at once.
  void Poll();
  // True from Start until the task is done.
  bool Busy() const;
  // Forgets the task without reporting it (the owner goes away).
  void Detach();

protected:
  void showEvent(QShowEvent* Event) override;

private:
  void Finished();
  void Reset();

  QString StatusText;
  QTimer* HideTimer = nullptr;
  bool Polling = false;
};
