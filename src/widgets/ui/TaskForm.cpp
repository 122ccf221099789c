/*
 * Builds a frameless tool window that follows a task through its hooks. Start fills the labels,
 * centres the window and starts the poll timer, either directly or through showEvent. Each tick
 * calls Poll, which maps the Progress hook onto the bar and calls Finished once IsDone holds.
 * Finished stops the timer, writes the outcome, reports through OnFinished and starts HideTimer,
 * which hides the window after LingerMs. The Timer's active state is the Busy flag that Cancel,
 * Poll and Finished all test, and Detach stops both timers and drops every hook.
 */
#include "widgets/ui/TaskForm.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "widgets/ui/DesignScale.h"

// A break takes precedence over errors: with UserBreak set and 3 errors, the result is Status + "
// User Break".
QString FinishedTaskStatus(const QString& Status, bool UserBreak, int ErrorCount) {
  if (UserBreak) return Status + " User Break";
  if (ErrorCount != 0) return Status + " " + QString::number(ErrorCount) + " Errors Found";
  return Status + " Success";
}

TTaskForm::TTaskForm(QWidget* Owner) : QWidget(Owner, Qt::Tool | Qt::FramelessWindowHint) {
  setObjectName("TaskForm");
  setFixedSize(DesignPx(QSize(197, 101), this));
  // Without a title bar the window draws its own edge.
  auto* edge = new QFrame(this);
  edge->setFrameStyle(QFrame::Panel | QFrame::Raised);
  // rect() is read after setFixedSize, so the frame covers the final size.
  edge->setGeometry(rect());

  DeviceCaption = new QLabel("Device:", this);
  DeviceCaption->setGeometry(DesignPx(QRect(8, 6, 46, 15), this));
  DeviceLabel = new QLabel(this);
  DeviceLabel->setObjectName("DeviceLabel");
  DeviceLabel->setGeometry(DesignPx(QRect(56, 6, 133, 15), this));
  RangeCaption = new QLabel("Range:", this);
  RangeCaption->setGeometry(DesignPx(QRect(8, 22, 46, 15), this));
  RangeLabel = new QLabel(this);
  RangeLabel->setObjectName("RangeLabel");
  RangeLabel->setGeometry(DesignPx(QRect(56, 22, 133, 15), this));
  StatusLine = new QLabel(this);
  StatusLine->setObjectName("StatusLine");
  StatusLine->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  StatusLine->setGeometry(DesignPx(QRect(8, 40, 181, 18), this));
  ProgressBar = new QProgressBar(this);
  ProgressBar->setRange(ProgressMin, ProgressMax);
  ProgressBar->setValue(ProgressMin);
  ProgressBar->setTextVisible(false);
  ProgressBar->setGeometry(DesignPx(QRect(8, 62, 181, 8), this));
  CancelBtn = new QPushButton("Cancel", this);
  CancelBtn->setGeometry(DesignPx(QRect(61, 74, 75, 23), this));
  connect(CancelBtn, &QPushButton::clicked, this, [this] {
    // Once the task has finished the timer is stopped, so a late Cancel changes nothing. UserBreak
    // is set before Break runs, so the outcome reads as a break.
    if (!Busy()) return;
    UserBreak = true;
    if (Break) Break();
  });

  Timer = new QTimer(this);
  Timer->setInterval(PollMs);
  connect(Timer, &QTimer::timeout, this, &TTaskForm::Poll);
  HideTimer = new QTimer(this);
  HideTimer->setSingleShot(true);
  HideTimer->setInterval(LingerMs);
  connect(HideTimer, &QTimer::timeout, this, [this] {
    hide();
    ProgressBar->setValue(ProgressMin);
  });
}

// Detaching stops both timers and drops the hooks, so none of them runs against a dying window.
TTaskForm::~TTaskForm() { Detach(); }

void TTaskForm::Start(const QString& Device, const QString& Range, const QString& Status) {
  HideTimer->stop();
  Reset();
  Tick = 0;
  ErrorCount = 0;
  DeviceLabel->setText(Device);
  RangeLabel->setText(Range);
  SetStatus(Status);
  if (QWidget* owner = parentWidget()) {
    QRect placed(QPoint(), size());
    // The window is centred on the owner's top-level window, including its frame.
    placed.moveCenter(owner->window()->frameGeometry().center());
    move(placed.topLeft());
  }
  if (isVisible()) {
    // Shown still from the last task: begin again as a new showing would.
    UserBreak = false;
    // show() on a window that is already visible sends no show event, so the timer is restarted
    // here.
    Timer->start();
    raise();
  } else {
    show();
  }
}

void TTaskForm::SetStatus(const QString& Status) {
  StatusText = Status;
  StatusLine->setText(Status);
}

void TTaskForm::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // Spontaneous shows come from the window system, such as a restore, and must not restart a
  // finished task or clear its break.
  if (Event->spontaneous()) return;
  UserBreak = false;
  Timer->start();
}

bool TTaskForm::Busy() const { return Timer->isActive(); }

void TTaskForm::Poll() {
  // A hook may open a message box whose event loop runs this timer again.
  if (Polling || !Busy()) return;
  Polling = true;
  ++Tick;
  if (Progress) {
    // For example, a progress of 0.25 gives -100 + lround(0.25 * 200) = -50. Values outside 0 to 1
    // are clamped first.
    const double p = std::clamp(Progress(), 0.0, 1.0);
    ProgressBar->setValue(ProgressMin + static_cast<int>(std::lround(p * (ProgressMax - ProgressMin))));
  }
  // When no IsDone hook is set, the task counts as done at its first poll.
  const bool done = !IsDone || IsDone();
  Polling = false;
  // Busy is checked again because a hook may have stopped the timer, for example through Detach,
  // and then nothing is reported.
  if (done && Busy()) Finished();
}

void TTaskForm::Finished() {
  Timer->stop();
  StatusLine->setText(FinishedTaskStatus(StatusText, UserBreak, ErrorCount));
  ProgressBar->setValue(ProgressMax);
  // The device text goes out through toStdString, which encodes it as UTF-8.
  if (OnFinished) OnFinished(TaskKind, ErrorCount, UserBreak, DeviceLabel->text().toStdString());
  HideTimer->start();
}

void TTaskForm::Reset() { ProgressBar->setValue(ProgressMin); }

void TTaskForm::Detach() {
  Timer->stop();
  HideTimer->stop();
  IsDone = nullptr;
  Progress = nullptr;
  Break = nullptr;
  OnFinished = nullptr;
}
