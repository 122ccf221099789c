#pragma once
// "Run Analyzer": the capture setup dialog. It picks the device (the
// simulated OLM-USB or an analyzer libsigrok finds), the mode, sample clock,
// buffer size, trigger and channels, and runs the acquisition on a worker
// thread while a task window shows how far it came. Made once by the main
// window; its choices keep their values between showings. The main window
// reads the result after the dialog closed with OK.
//
// With "Record to disk" the capture streams to a document file as it arrives
// (TCaptureSpool); the buffer field then counts the samples to keep, empty
// for no limit, and the result is the written file.

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/CaptureJob.h"
#include "capture/CaptureSettings.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTimer;
class TCaptureSpool;
class TTaskForm;

class TRunAnlForm : public QDialog {
  Q_OBJECT
public:
  // ScanDevices: look for libsigrok devices when first shown; without it
  // only the simulated device is offered until SetDevices gives others.
  explicit TRunAnlForm(QWidget* Parent = nullptr, bool ScanDevices = true);
  ~TRunAnlForm() override;

  static constexpr const char* SimulatedName = "OLM-USB (simulated)";
  static constexpr int TimerMs = 500;

  QComboBox* DeviceCombo = nullptr;
  QPushButton* RescanBtn = nullptr;
  QComboBox* ModeCombo = nullptr;
  QComboBox* ClockCombo = nullptr;
  QLineEdit* BufferEdit = nullptr;
  QComboBox* TriggerCombo = nullptr;
  QGroupBox* ChannelsGroup = nullptr;
  QCheckBox* ChannelBoxes[16] = {};
  QLabel* BufferCaption = nullptr;
  QCheckBox* RecordBox = nullptr;  // "Record to disk"
  QLineEdit* RecordFileEdit = nullptr;  // the document the capture goes to
  QPushButton* RecordBrowseBtn = nullptr;
  QPushButton* RunBtn = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QStatusBar* StatusBar = nullptr;
  QLabel* StatusPanels[3] = {};
  QTimer* Timer = nullptr;
  TTaskForm* TaskForm = nullptr;

  bool Running = false;
  bool Accepted = false;  // Run was pressed since the dialog was last shown
  float SamplePeriod = 1.0f;
  int DeviceModeCode = 5;
  double SampleFrequencyMHz = 0;
  bool HasResult = false;
  TCaptureResult Result;
  bool ResultOnDisk = false;  // the result was recorded to disk (its buffer is empty)
  QString RecordedFile;       // the document it was written to; empty when nothing was

  // Asks where a capture recorded to disk goes, starting from Current; an
  // empty answer keeps the field as it is. The tests answer it themselves.
  std::function<QString(const QString& Current)> AskRecordFile;
  // The "Record to disk" setting, which the main window keeps.
  TRecordToDisk RecordToDisk() const;
  void SetRecordToDisk(const TRecordToDisk& Setting);

  // Bit i set when box Ch<i> is ticked, whether it is enabled or not.
  uint16_t ChannelMask() const;
  int ModeIndex() const;

  // Replaces the device choice with these devices (the first one chosen) and
  // turns scanning off; the tests bring their own devices this way.
  void SetDevices(std::vector<std::shared_ptr<TCaptureDevice>> Devices);
  // The device the acquisition will use.
  std::shared_ptr<TCaptureDevice> Device() const;
  // Looks for libsigrok devices off the GUI thread; the choice fills in when
  // the scan is done.
  void Rescan();
  bool Scanning() const { return Scan != nullptr; }

  // Checks the buffer field; shows the message and returns false when it
  // does not pass.
  bool CheckBuffer();
  // The Run button: starts the acquisition, or stops it when running.
  void RunClick();
  // Ends the acquisition and keeps what arrived.
  void StopRun();
  // The task window reports each finished acquisition here.
  std::function<void(int Kind, int ErrorCount, bool UserBreak, const std::string& DeviceText)> OnTaskFinished;

protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  struct TDeviceEntry {
    QString Name;
    std::string DeviceName;  // empty for a device that needs no opening
    std::shared_ptr<TCaptureDevice> Device;
  };
  struct TScanState;

  void FillDeviceChoice(int Select);
  void DeviceChanged(int Index);
  void ApplyDevice();
  void ModeChanged(int Index);
  void ClockChanged();
  void EnableChannels();
  void RecordChanged();
  void ChooseRecordFile();
  void TimerTick();
  void ScanTick();
  void SetRunning(bool Now);
  void EnableDeviceChoice();
  bool OwnModes() const;

  std::vector<TDeviceEntry> Devices;
  int CurrentDevice = 0;
  bool ScanOnShow = true;
  bool Injected = false;  // the devices came from SetDevices
  bool CheckPending = false;  // the buffer field was left; its check is due
  bool Scanned = false;
  std::shared_ptr<TScanState> Scan;
  QTimer* ScanTimer = nullptr;
  QString ScanNote;  // the samples panel's text before the scan
  std::unique_ptr<TCaptureSpool> Spool;  // declared before Job, which uses it
  bool SpoolWritten = false;
  uint64_t StreamLimit = UINT64_MAX;
  std::unique_ptr<TCaptureJob> Job;
  TCaptureSettings JobSettings;
  bool CheckingBuffer = false;
};
