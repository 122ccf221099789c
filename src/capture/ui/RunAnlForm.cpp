/*
 * Runs the capture setup dialog. It builds the controls and keeps a device list: a paced simulated
 * device, plus libsigrok devices that a background scan finds and that open the first time they
 * are chosen. It starts a TCaptureJob from the settings the controls hold. The scan thread reports
 * through a shared TScanState that ScanTimer polls every 100 ms; while a job runs, Timer shows its
 * sample count and the task window's callbacks read its progress and end. Outside the destructor a
 * job ends only in StopRun, whichever of the Stop button, the timer, the task window or hiding the
 * dialog calls it first.
 */
#include "capture/ui/RunAnlForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "widgets/ui/MessageBoxes.h"
#include "widgets/ui/TaskForm.h"
#include "capture/CaptureSettings.h"
#include "capture/CaptureSpool.h"
#include "capture/SigrokDevice.h"
#include "capture/SimulatedDevice.h"
#include "widgets/ui/DesignScale.h"
#include "file/SpooledCapture.h"

// What a scan found; the scanning thread fills it in and may outlive the
// dialog, so it shares the state instead of touching the dialog.
struct TRunAnlForm::TScanState {
  // Guards Done and Found, which the scan thread writes and ScanTick reads.
  std::mutex Lock;
  // Signalled when Done is set; only the destructor waits on it, while ScanTick polls.
  std::condition_variable Ended;
  bool Done = false;
  std::vector<TSigrokDeviceRef> Found;
};

namespace {

QString Text(const std::string& S) { return QString::fromStdString(S); }
// Converts a file name to the bytes of the local file-name encoding; SetRecordToDisk reverses it
// with QFile::decodeName.
std::string FileBytes(const QString& Name) { return QFile::encodeName(Name).toStdString(); }

QLabel* Caption(const QString& Text, QWidget* Buddy, QWidget* Parent) {
  auto* label = new QLabel(Text, Parent);
  label->setBuddy(Buddy);
  return label;
}

}  // namespace

TRunAnlForm::TRunAnlForm(QWidget* Parent, bool ScanDevices) : QDialog(Parent), ScanOnShow(ScanDevices) {
  setObjectName("RunAnlForm");
  setWindowTitle("Run Analyzer");

  DeviceCombo = new QComboBox(this);
  DeviceCombo->setObjectName("DeviceCombo");
  // Long device names do not widen the dialog past about 18 characters.
  DeviceCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  DeviceCombo->setMinimumContentsLength(18);
  RescanBtn = new QPushButton("Rescan", this);
  RescanBtn->setAutoDefault(false);
  ModeCombo = new QComboBox(this);
  ModeCombo->setObjectName("ModeCombo");
  for (const TCaptureModeInfo& m : kCaptureModes) ModeCombo->addItem(m.Name);
  ClockCombo = new QComboBox(this);
  ClockCombo->setObjectName("ClockCombo");
  for (const std::string& c : SampleClockTexts()) ClockCombo->addItem(Text(c));
  ClockCombo->setCurrentIndex(kDefaultClockIndex);
  BufferEdit = new QLineEdit("1000000", this);
  BufferEdit->setObjectName("BufferEdit");
  // The filter checks the buffer value when the focus leaves the field.
  BufferEdit->installEventFilter(this);
  TriggerCombo = new QComboBox(this);
  TriggerCombo->setObjectName("TriggerCombo");
  for (const char* t : kTriggerTexts) TriggerCombo->addItem(t);

  auto* grid = new QGridLayout;
  grid->addWidget(Caption("Device", DeviceCombo, this), 0, 0);
  grid->addWidget(DeviceCombo, 0, 1);
  grid->addWidget(RescanBtn, 0, 2);
  grid->addWidget(Caption("Mode", ModeCombo, this), 1, 0);
  grid->addWidget(ModeCombo, 1, 1);
  grid->addWidget(Caption("Sample Clock", ClockCombo, this), 2, 0);
  grid->addWidget(ClockCombo, 2, 1);
  BufferCaption = Caption("Buffer, Samples", BufferEdit, this);
  grid->addWidget(BufferCaption, 3, 0);
  grid->addWidget(BufferEdit, 3, 1);
  grid->addWidget(Caption("Trigger Input", TriggerCombo, this), 4, 0);
  grid->addWidget(TriggerCombo, 4, 1);
  RecordBox = new QCheckBox("Record to disk", this);
  RecordBox->setObjectName("RecordBox");
  RecordFileEdit = new QLineEdit(this);
  RecordFileEdit->setObjectName("RecordFileEdit");
  RecordFileEdit->setPlaceholderText("Document file (.olm)");
  RecordBrowseBtn = new QPushButton("...", this);
  RecordBrowseBtn->setAutoDefault(false);
  RecordBrowseBtn->setToolTip("Choose the document file the capture is recorded to");
  grid->addWidget(RecordBox, 5, 0);
  grid->addWidget(RecordFileEdit, 5, 1);
  grid->addWidget(RecordBrowseBtn, 5, 2);
  grid->setColumnStretch(1, 1);

  ChannelsGroup = new QGroupBox(" Channels ", this);
  auto* boxes = new QGridLayout(ChannelsGroup);
  for (int c = 0; c < 16; ++c) {
    ChannelBoxes[c] = new QCheckBox(QString("Ch%1").arg(c), ChannelsGroup);
    ChannelBoxes[c]->setChecked(true);
    boxes->addWidget(ChannelBoxes[c], c / 8, c % 8);
  }

  RunBtn = new QPushButton("Run", this);
  RunBtn->setObjectName("RunBtn");
  OKBtn = new QPushButton("OK", this);
  CancelBtn = new QPushButton("Cancel", this);
  // Cancel is pressed without leaving the buffer field, so a bad value there
  // does not stand in its way.
  CancelBtn->setFocusPolicy(Qt::TabFocus);
  for (QPushButton* b : {RunBtn, OKBtn, CancelBtn}) b->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(RunBtn);
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);

  StatusBar = new QStatusBar(this);
  StatusBar->setSizeGripEnabled(false);
  const int widths[3] = {50, 80, 200};
  for (int i = 0; i < 3; ++i) {
    // Panel 0 shows the mode or channel count, panel 1 the sample count or scan state, and panel 2
    // the run state.
    StatusPanels[i] = new QLabel(this);
    StatusPanels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusPanels[i]->setFixedWidth(DesignPx(widths[i], this));
    StatusBar->addWidget(StatusPanels[i]);
  }
  StatusPanels[2]->setText("Stopped");

  auto* body = new QVBoxLayout;
  body->addLayout(grid);
  body->addWidget(ChannelsGroup);
  body->addLayout(buttons);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* margins = new QWidget(this);
  margins->setLayout(body);
  outer->addWidget(margins);
  outer->addWidget(StatusBar);
  // The dialog's size follows its contents and cannot be changed by the user.
  outer->setSizeConstraint(QLayout::SetFixedSize);

  Timer = new QTimer(this);
  Timer->setInterval(TimerMs);
  ScanTimer = new QTimer(this);
  ScanTimer->setInterval(100);
  TaskForm = new TTaskForm(this);
  TaskForm->TaskKind = 1;
  // The task window calls this repeatedly and sees the end only once Running is false, so a
  // finished job must go through StopRun. The Running check in the posted call skips it when
  // another path stopped the run first.
  TaskForm->IsDone = [this] {
    // The end is taken in outside the task window's step, which may show a box.
    if (Running && Job && Job->Done())
      QTimer::singleShot(0, this, [this] {
        if (Running) StopRun();
      });
    return !Running;
  };
  // With no job, progress reads as complete.
  TaskForm->Progress = [this] { return Job ? Job->Progress() : 1.0; };
  TaskForm->Break = [this] {
    if (Job) Job->Stop();
  };
  TaskForm->OnFinished = [this](int Kind, int Errors, bool Break, const std::string& DeviceText) {
    if (OnTaskFinished) OnTaskFinished(Kind, Errors, Break, DeviceText);
  };

  // Paced, so a capture from the simulated device takes as long as its clock says.
  Devices.push_back({SimulatedName, {}, std::make_shared<TSimulatedDevice>(DemoPattern(), true)});
  FillDeviceChoice(0);
  // Runs before the signals are connected, so setting up the combos fires no slot.
  ApplyDevice();

  connect(DeviceCombo, &QComboBox::currentIndexChanged, this, &TRunAnlForm::DeviceChanged);
  connect(RescanBtn, &QPushButton::clicked, this, &TRunAnlForm::Rescan);
  connect(ModeCombo, &QComboBox::currentIndexChanged, this, &TRunAnlForm::ModeChanged);
  connect(ClockCombo, &QComboBox::currentIndexChanged, this, &TRunAnlForm::ClockChanged);
  connect(RecordBox, &QCheckBox::toggled, this, &TRunAnlForm::RecordChanged);
  connect(RecordBrowseBtn, &QPushButton::clicked, this, &TRunAnlForm::ChooseRecordFile);
  // Sets the record fields' initial enabled state and the buffer caption.
  RecordChanged();
  connect(RunBtn, &QPushButton::clicked, this, &TRunAnlForm::RunClick);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(Timer, &QTimer::timeout, this, &TRunAnlForm::TimerTick);
  connect(ScanTimer, &QTimer::timeout, this, &TRunAnlForm::ScanTick);
}

TRunAnlForm::~TRunAnlForm() {
  // The timers are stopped and the task window, whose callbacks capture this, is detached before
  // the job is ended.
  Timer->stop();
  ScanTimer->stop();
  TaskForm->Detach();
  if (Job) {
    Job->Stop();
    Job->Finish();
    Job.reset();
  }
  if (Scan) {
    // A scan usually ends at once; one that hangs in a driver is left behind
    // rather than holding up the program.
    std::unique_lock<std::mutex> lock(Scan->Lock);
    // After 500 ms the wait gives up; the thread holds its own shared_ptr to the state, so the
    // state lives until the thread is done with it.
    Scan->Ended.wait_for(lock, std::chrono::milliseconds(500), [this] { return Scan->Done; });
  }
}

uint16_t TRunAnlForm::ChannelMask() const {
  uint16_t mask = 0;
  for (int c = 0; c < 16; ++c)
    if (ChannelBoxes[c]->isChecked()) mask = static_cast<uint16_t>(mask | 1u << c);
  return mask;
}

int TRunAnlForm::ModeIndex() const { return ModeCombo->currentIndex(); }

std::shared_ptr<TCaptureDevice> TRunAnlForm::Device() const {
  // An index past the list gives no device.
  return CurrentDevice < static_cast<int>(Devices.size()) ? Devices[CurrentDevice].Device : nullptr;
}

bool TRunAnlForm::OwnModes() const {
  const auto device = Device();
  // No device counts as one with its own modes, so the dialog's mode list and 16 channel boxes
  // apply.
  return !device || device->Description().OwnModes;
}

void TRunAnlForm::SetDevices(std::vector<std::shared_ptr<TCaptureDevice>> Given) {
  // Clearing ScanOnShow and setting Injected block later scans, and ScanTick drops the result of a
  // scan already running.
  ScanOnShow = false;
  Injected = true;
  Devices.clear();
  for (auto& d : Given)
    if (d) Devices.push_back({Text(d->Description().Name), {}, std::move(d)});
  if (Devices.empty())
    Devices.push_back({SimulatedName, {}, std::make_shared<TSimulatedDevice>(DemoPattern(), true)});
  EnableDeviceChoice();
  FillDeviceChoice(0);
  ApplyDevice();
}

void TRunAnlForm::FillDeviceChoice(int Select) {
  // Blocking signals keeps DeviceChanged out of the refill; CurrentDevice is set here instead, and
  // callers apply a changed device themselves.
  const QSignalBlocker block(DeviceCombo);
  DeviceCombo->clear();
  for (const TDeviceEntry& e : Devices) DeviceCombo->addItem(e.Name);
  CurrentDevice = Select;
  DeviceCombo->setCurrentIndex(Select);
}

void TRunAnlForm::DeviceChanged(int Index) {
  // An index of -1 from a cleared combo, any out-of-range index and the current device itself do
  // nothing.
  if (Index < 0 || Index >= static_cast<int>(Devices.size()) || Index == CurrentDevice) return;
  TDeviceEntry& entry = Devices[Index];
  // A scanned libsigrok device opens the first time it is chosen and stays open in its entry for
  // later choices.
  if (!entry.Device && !entry.DeviceName.empty()) {
    std::string error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
      entry.Device = OpenSigrokDevice(entry.DeviceName, error);
    } catch (const std::exception& e) {
      error = e.what();
    }
    QApplication::restoreOverrideCursor();
    // On failure the choice returns to entry 0 with signals blocked, so this handler is not
    // re-entered; if entry 0 was already current, nothing else changes.
    if (!entry.Device) {
      if (error.empty()) error = "The device could not be opened";
      {
        const QSignalBlocker block(DeviceCombo);
        DeviceCombo->setCurrentIndex(0);
      }
      Index = 0;
      ShowMessageBox(this, "Error", Text(error), QMessageBox::Critical);
    }
  }
  if (Index == CurrentDevice) return;
  CurrentDevice = Index;
  ApplyDevice();
}

void TRunAnlForm::ApplyDevice() {
  const auto device = Device();
  const TDeviceDescription* info = device ? &device->Description() : nullptr;
  const bool own = OwnModes();
  ModeCombo->setEnabled(own);

  // The clock list: the dialog's own, or the device's rates; the chosen clock
  // stays when the new list has it, else the nearest one not above it.
  std::vector<std::string> clocks;
  // Devices without a rate list use the dialog's own clocks.
  if (!info || info->SampleRates.empty())
    clocks = SampleClockTexts();
  else
    for (uint64_t hz : info->SampleRates) clocks.push_back(ClockRateText(hz));
  uint64_t previous = 0;
  // previous stays 0 when the current text does not parse.
  ClockHzOf(ClockCombo->currentText().toStdString(), previous);
  int select = -1;
  for (size_t i = 0; i < clocks.size() && select < 0; ++i)
    if (Text(clocks[i]) == ClockCombo->currentText()) select = static_cast<int>(i);
  // Without an exact match, the highest rate not above the previous one wins: from 10 MHz, with
  // rates of 1, 5 and 20 MHz, 5 MHz is chosen.
  if (select < 0) {
    uint64_t best = 0;
    for (size_t i = 0; i < clocks.size(); ++i) {
      uint64_t hz = 0;
      if (ClockHzOf(clocks[i], hz) && hz <= previous && hz > best) {
        best = hz;
        select = static_cast<int>(i);
      }
    }
  }
  // When every rate is above the previous clock, or it did not parse, the last entry is taken.
  if (select < 0) select = clocks.empty() ? -1 : static_cast<int>(clocks.size()) - 1;
  {
    // The refill runs without signals, and one explicit ClockChanged then updates SamplePeriod for
    // the final choice.
    const QSignalBlocker block(ClockCombo);
    ClockCombo->clear();
    for (const std::string& c : clocks) ClockCombo->addItem(Text(c));
    ClockCombo->setCurrentIndex(select);
  }
  ClockChanged();

  for (int c = 0; c < 16; ++c) {
    // Channel names come from the device only when it does not use the dialog's modes.
    const bool named = !own && info && c < static_cast<int>(info->ChannelNames.size());
    ChannelBoxes[c]->setText(named ? Text(info->ChannelNames[c]) : QString("Ch%1").arg(c));
  }
  EnableChannels();
}

void TRunAnlForm::EnableChannels() {
  const auto device = Device();
  // No device counts as 16 channels.
  const int count = device ? static_cast<int>(device->Description().ChannelNames.size()) : 16;
  const bool own = OwnModes();
  const bool wide = ModeIndex() % 2 == 1;  // the x16 modes
  // With the dialog's modes Ch0-Ch7 are always usable and Ch8-Ch15 only in the odd modes;
  // otherwise only the device's first count boxes are usable.
  for (int c = 0; c < 16; ++c) ChannelBoxes[c]->setEnabled(own ? c < 8 || wide : c < count);
  // Panel 0 shows the mode name from its sixth character on, or the device's channel count capped
  // at 16; a ModeIndex of -1 reads as mode 0.
  if (own)
    StatusPanels[0]->setText(QString::fromLatin1(kCaptureModes[std::max(0, ModeIndex())].Name).mid(5).trimmed());
  else
    StatusPanels[0]->setText(QString("%1 ch").arg(std::min(count, 16)));
}

void TRunAnlForm::ModeChanged(int Index) {
  // showEvent sets DeviceModeCode again from the current mode.
  DeviceModeCode = DeviceModeCodeOf(Index);
  EnableChannels();
}

void TRunAnlForm::ClockChanged() {
  float period = 0;
  // SamplePeriod keeps its old value when the clock text does not parse.
  if (SamplePeriodOf(ClockCombo->currentText().toStdString(), period)) SamplePeriod = period;
}

void TRunAnlForm::Rescan() {
  // Only one scan runs at a time; none starts during a job or after SetDevices.
  if (Scan || Running || Injected) return;
  Scan = std::make_shared<TScanState>();
  // Scan is set before EnableDeviceChoice, so the device combo and Rescan are disabled for the
  // scan.
  EnableDeviceChoice();
  // Panel 1 may hold the last sample count; it is saved here and put back when the scan ends.
  ScanNote = StatusPanels[1]->text();
  StatusPanels[1]->setText("Scanning...");
  // The detached thread holds a copy of the shared state, not the dialog. It sets Done under the
  // lock whether ScanSigrokDevices returns or throws.
  std::thread([State = Scan] {
    std::vector<TSigrokDeviceRef> found;
    try {
      found = ScanSigrokDevices();
    } catch (const std::exception&) {
      // A driver that fails to scan finds nothing.
    }
    std::lock_guard<std::mutex> lock(State->Lock);
    State->Found = std::move(found);
    State->Done = true;
    State->Ended.notify_all();
  }).detach();
  ScanTimer->start();
}

void TRunAnlForm::ScanTick() {
  std::vector<TSigrokDeviceRef> found;
  {
    std::lock_guard<std::mutex> lock(Scan->Lock);
    // Until Done is set the tick does nothing and the timer keeps running.
    if (!Scan->Done) return;
    found = std::move(Scan->Found);
  }
  Scan.reset();
  ScanTimer->stop();
  EnableDeviceChoice();
  // The panel is restored only if nothing else wrote to it during the scan.
  if (StatusPanels[1]->text() == "Scanning...") StatusPanels[1]->setText(ScanNote);
  if (Injected) return;  // the devices were given meanwhile

  // Devices that need no opening come first and stay; found devices that were
  // open already stay open; the choice stays on the same device.
  const TDeviceEntry chosen = Devices[CurrentDevice];
  std::vector<TDeviceEntry> next;
  for (const TDeviceEntry& e : Devices)
    if (e.DeviceName.empty()) next.push_back(e);
  // A found device starts unopened unless an earlier entry has the same DeviceName; then it takes
  // that entry's device, so a device opened before the scan stays open.
  for (const TSigrokDeviceRef& ref : found) {
    TDeviceEntry entry{Text(ref.Name), ref.DeviceName, nullptr};
    for (const TDeviceEntry& e : Devices)
      if (e.DeviceName == ref.DeviceName) entry.Device = e.Device;
    next.push_back(entry);
  }
  int select = -1;
  // The match needs both DeviceName and Name. Entries that need no opening are always in next, so
  // only a libsigrok choice can be missing.
  for (size_t i = 0; i < next.size() && select < 0; ++i)
    if (next[i].DeviceName == chosen.DeviceName && next[i].Name == chosen.Name) select = static_cast<int>(i);
  if (select < 0 && !chosen.DeviceName.empty()) {
    next.push_back(chosen);  // not found again, but open: keep it
    select = static_cast<int>(next.size()) - 1;
  }
  Devices = std::move(next);
  // With no match the first entry is chosen; ApplyDevice is not called here.
  FillDeviceChoice(std::max(select, 0));
}

TRecordToDisk TRunAnlForm::RecordToDisk() const {
  // The file name is trimmed and stored in the file-name encoding.
  return {RecordBox->isChecked(), FileBytes(RecordFileEdit->text().trimmed())};
}

void TRunAnlForm::SetRecordToDisk(const TRecordToDisk& Setting) {
  RecordBox->setChecked(Setting.On);
  RecordFileEdit->setText(QFile::decodeName(Setting.File.c_str()));
  RecordChanged();
}

void TRunAnlForm::RecordChanged() {
  const bool on = RecordBox->isChecked();
  // The file fields are usable only with recording on and no run going; SetRunning calls this to
  // refresh them.
  RecordFileEdit->setEnabled(on && !Running);
  RecordBrowseBtn->setEnabled(on && !Running);
  // On disk there is no buffer: the field counts the samples to keep.
  BufferCaption->setText(on ? "Samples to record" : "Buffer, Samples");
  BufferEdit->setPlaceholderText(on ? "until Stop" : QString());
}

void TRunAnlForm::ChooseRecordFile() {
  const QString current = RecordFileEdit->text().trimmed();
  // AskRecordFile, when set, is asked instead of the save dialog.
  QString name = AskRecordFile ? AskRecordFile(current)
                               : QFileDialog::getSaveFileName(this, "Record to Disk", current, "Documents (*.olm)");
  if (name.isEmpty()) return;
  // A name without a suffix gets .olm: capture becomes capture.olm, while capture.bin stays as it
  // is.
  if (QFileInfo(name).suffix().isEmpty()) name += ".olm";
  RecordFileEdit->setText(name);
}

bool TRunAnlForm::CheckBuffer() {
  // Clearing CheckPending makes a still-queued focus-out check do nothing.
  CheckPending = false;
  const std::string text = BufferEdit->text().toStdString();
  uint32_t samples = 0;
  std::string message;
  // With recording on, the text is checked against the stream limit; with the dialog's modes,
  // against the mode's buffer; otherwise against the device's maximum. The recording path leaves
  // samples at 0, and RunClick sets JobSettings.Samples itself.
  if (RecordBox->isChecked()) {
    message = CheckStreamSamplesText(text, StreamLimit);
  } else if (OwnModes()) {
    message = CheckBufferText(text, ModeIndex(), samples);
  } else {
    const TDeviceDescription& info = Device()->Description();
    message = CheckBufferText(text, info.Name, info.MaxSamples, samples);
  }
  if (message.empty()) {
    JobSettings.Samples = samples;
    return true;
  }
  // CheckingBuffer stays set while the message box and the refocus move the focus, so eventFilter
  // queues no second check and no repeated box.
  CheckingBuffer = true;
  ShowMessageBox(this, "Error", Text(message), QMessageBox::Critical);
  BufferEdit->setFocus(Qt::OtherFocusReason);
  CheckingBuffer = false;
  return false;
}

bool TRunAnlForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == BufferEdit && Event->type() == QEvent::FocusOut && !CheckingBuffer) {
    // Leaving the field for another control of the dialog, not the dialog
    // losing the focus to another window or a popup.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(Event)->reason();
    // A focus that goes to another window or a popup, or leaves a hidden dialog, triggers no
    // check.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && isVisible()) {
      // Checked once the focus has settled; a Run pressed meanwhile checks it itself.
      CheckPending = true;
      QTimer::singleShot(0, this, [this] {
        if (CheckPending && isVisible()) CheckBuffer();
      });
    }
  }
  return QDialog::eventFilter(Watched, Event);
}

void TRunAnlForm::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  // A spontaneous show, such as restoring a minimized window, keeps the run state; only a show by
  // the program resets it.
  if (Event->spontaneous()) return;
  Running = false;
  Accepted = false;
  ClockChanged();
  DeviceModeCode = DeviceModeCodeOf(ModeIndex());
  // The automatic scan runs only on the first showing; later scans come from the Rescan button.
  if (ScanOnShow && !Scanned) {
    Scanned = true;
    Rescan();
  }
}

void TRunAnlForm::hideEvent(QHideEvent* Event) {
  // OK, Cancel or hide() end a running acquisition; a spontaneous hide such as minimizing does
  // not.
  if (!Event->spontaneous() && Running) StopRun();
  QDialog::hideEvent(Event);
}

void TRunAnlForm::SetRunning(bool Now) {
  // Running is set first, because RecordChanged and EnableDeviceChoice read it.
  Running = Now;
  RunBtn->setText(Now ? "Stop" : "Run");
  StatusPanels[2]->setText(Now ? "Running..." : "Stopped");
  // The settings belong to the acquisition while it runs.
  for (QWidget* w :
       std::initializer_list<QWidget*>{ModeCombo, ClockCombo, BufferEdit, TriggerCombo, ChannelsGroup, RecordBox})
    w->setEnabled(!Now && (w != ModeCombo || OwnModes()));
  RecordChanged();
  EnableDeviceChoice();
}

void TRunAnlForm::EnableDeviceChoice() {
  // While a scan runs, opening a device would wait for it.
  DeviceCombo->setEnabled(!Running && !Scan);
  // Rescan also stays off once SetDevices has given the devices.
  RescanBtn->setEnabled(!Running && !Scan && !Injected);
}

void TRunAnlForm::RunClick() {
  if (Running) {
    StopRun();
    return;
  }
  // CheckBuffer runs first and sets JobSettings.Samples from the field; with recording on, that
  // value is replaced below by the stream limit capped at UINT32_MAX.
  if (!CheckBuffer()) return;
  const bool toDisk = RecordBox->isChecked();
  const std::string file = FileBytes(RecordFileEdit->text().trimmed());
  if (toDisk) {
    if (const std::string message = CheckRecordFile(file); !message.empty()) {
      ShowMessageBox(this, "Error", Text(message), QMessageBox::Critical);
      RecordFileEdit->setFocus(Qt::OtherFocusReason);
      return;
    }
    // A device that needs a limit of its own gets one from the count.
    JobSettings.Samples = static_cast<uint32_t>(std::min<uint64_t>(StreamLimit, UINT32_MAX));
  }
  uint64_t hz = 0;
  // The rate is parsed from the combo's text; a text that gives no rate ends Run before anything
  // starts.
  if (!ClockHzOf(ClockCombo->currentText().toStdString(), hz)) {
    ShowMessageBox(this, "Error", "Incorrect sample clock", QMessageBox::Critical);
    return;
  }
  // An empty combo's -1 index becomes 0.
  JobSettings.Mode = std::max(0, ModeIndex());
  JobSettings.ClockHz = hz;
  JobSettings.Trigger = std::max(0, TriggerCombo->currentIndex());
  JobSettings.ChannelMask = ChannelMask();

  // Timer starts the 500 ms polls of the sample count and of Done.
  Timer->start();
  SetRunning(true);
  Accepted = true;
  if (SampleFrequencyMHz == 0) SampleFrequencyMHz = 10.33;
  HasResult = false;
  // Result and HasResult are reset before the job starts; StopRun sets them again.
  Result = {};
  ResultOnDisk = toDisk;
  RecordedFile.clear();
  StatusPanels[1]->setText("0");
  QString range = QString("%1 samples").arg(JobSettings.Samples);
  if (toDisk) {
    // Spool is created before Job, which gets a reference to it; StopRun resets Job first and
    // Spool after.
    Spool = std::make_unique<TCaptureSpool>(file);
    SpoolWritten = false;
    Job = std::make_unique<TCaptureJob>(Device(), JobSettings, *Spool, StreamLimit);
    // The document is written on the job's thread, while the task window runs.
    Job->AfterCapture = [this] {
      std::string error;
      // Runs on the job's thread. StopRun reads SpoolWritten after Finish returns, and a non-empty
      // return is the error text.
      SpoolWritten = SaveSpooledCapture(*Spool, error);
      return error;
    };
    // The default StreamLimit of UINT64_MAX means no limit.
    range = StreamLimit == UINT64_MAX ? QString("to disk until stopped") : QString("%1 samples to disk").arg(StreamLimit);
  } else {
    Job = std::make_unique<TCaptureJob>(Device(), JobSettings);
  }
  Job->Start();
  TaskForm->Start(DeviceCombo->currentText(), range, "Capturing");
}

void TRunAnlForm::TimerTick() {
  // Every 500 ms panel 1 gets the count; a job that ended by itself is stopped here unless the
  // task window's path got there first.
  if (!Job) return;
  StatusPanels[1]->setText(QString::number(Job->SamplesSoFar()));
  if (Job->Done()) StopRun();
}

void TRunAnlForm::StopRun() {
  // Every ending path calls this, and the Running guard lets only the first one act.
  if (!Running) return;
  Timer->stop();
  SetRunning(false);
  if (Job) {
    Job->Stop();
    // Finish hands back the result, with its error text, sample count and rate.
    Result = Job->Finish();
    Job.reset();
    // RecordedFile is set only when the document was written.
    if (Spool && SpoolWritten) RecordedFile = QFile::decodeName(Spool->DocumentFile().c_str());
    Spool.reset();
    HasResult = true;
    // A result without a rate keeps the previous SampleFrequencyMHz.
    if (Result.RateMHz > 0) SampleFrequencyMHz = Result.RateMHz;
    StatusPanels[1]->setText(QString::number(Result.Samples));
  }
  const bool failed = HasResult && !Result.Error.empty();
  TaskForm->ErrorCount = failed ? 1 : 0;
  TaskForm->Poll();  // the task window takes in the end now
  // The error box comes after Poll, so the task window has already taken in the end and the error
  // count.
  if (failed) ShowMessageBox(this, "Error", Text(Result.Error), QMessageBox::Critical);
}
