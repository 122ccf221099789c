// Analyzer > Run Analyzer: the capture setup dialog's rules, the task window
// and a capture all the way into a page of the main window.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include "app/Document.h"
#include "app/ui/MainForm.h"
#include "widgets/ui/DesignScale.h"
#include "widgets/ui/TaskForm.h"
#include "capture/CaptureSettings.h"
#include "capture/SimulatedDevice.h"
#include "capture/ui/RunAnlForm.h"
#include "ui/UiTest.h"
#include "app/ui/AnlForm.h"

namespace {

// A device that delivers a few samples and then waits until it is stopped;
// with Fail set it ends at once with that error instead.
class TWaitingDevice : public TCaptureDevice {
public:
  // Filled in by the constructor and read by the dialog through Description(); tests change its
  // name, rates, channel names and sample limit before handing the device to SetDevices.
  TDeviceDescription Info;
  // Error text Acquire returns right after feeding its samples; when empty, Acquire instead waits
  // for Stop and returns no error.
  std::string Fail;
  // Copy of the settings from the last Acquire call, for tests to compare with the dialog's
  // choices.
  TCaptureSettings Seen;
  // Atomic because Acquire runs in the capture job while tests poll this count from the GUI thread
  // through WaitUntil.
  std::atomic<int> Runs{0};

  // Sixteen channel names Ch0 to Ch15 with OwnModes set; with this the dialog keeps its own mode,
  // clock and channel choices, and mode changes move DeviceModeCode, while DeviceWithItsOwnLayout
  // clears OwnModes and gets the device's own rates and names instead.
  TWaitingDevice() {
    Info.Name = "Waiting analyzer";
    Info.OwnModes = true;
    for (int c = 0; c < 16; ++c) Info.ChannelNames.push_back("Ch" + std::to_string(c));
  }
  const TDeviceDescription& Description() const override { return Info; }
  // Begins the recording at 25.0, the rate RunAndStopKeepWhatArrived later reads back as
  // SampleFrequencyMHz, and feeds six bytes, which the error test counts as 6 samples; then it
  // either returns Fail at once or sleeps in 2 ms steps until Stop is set.
  std::string Acquire(const TCaptureSettings& Settings, TCaptureRecorder& Recorder,
                      const std::atomic<bool>& Stop) override {
    // Written before Runs is raised, so a test that has waited for Runs to reach 1 also finds
    // these settings filled in; swapping the two lines would let it read Seen too early.
    Seen = Settings;
    ++Runs;
    Recorder.Begin(Settings.Mode, 25.0, Settings.Samples, Settings.Trigger, Settings.ChannelMask);
    const uint8_t samples[] = {0x00, 0x01, 0x03, 0x02, 0x00, 0x01};
    Recorder.Feed(samples, sizeof samples, 1);
    // Returning only after Feed leaves the six samples in the recorder, which is why the error
    // test still expects them in Result.Samples.
    if (!Fail.empty()) return Fail;
    while (!Stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return {};
  }
};

// The setup dialog shown as RunDialog would show it, with message boxes
// answered by the test.
struct TDialogFixture {
  // Declared first, so it is built before the form and destroyed after it, and records any message
  // box the form shows during its whole life.
  TBoxRecorder Boxes;
  // The scanning tests pass true and see a scan begin on show; here false is passed and the device
  // list comes only from SetDevices.
  TRunAnlForm Form{nullptr, false};
  // Shared so the test keeps a handle to the very device the form uses, to set Fail and to read
  // Seen and Runs.
  std::shared_ptr<TWaitingDevice> Waiting = std::make_shared<TWaitingDevice>();

  TDialogFixture() {
    // Replaces the form's device list with the waiting device alone before the first showing.
    Form.SetDevices({Waiting});
    Form.show();
    QApplication::processEvents();
  }
  ~TDialogFixture() { Form.hide(); }

  // Types Text into the buffer field and moves on to the next control.
  void LeaveBuffer(const QString& Text) {
    // Focus changes take effect only in an active window; without waiting for activation the field
    // might never lose focus and the buffer check that runs on leaving it would not happen.
    Form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    // Focus goes into the field first, then the text is set, then focus moves to the trigger
    // combo; that move out of the field triggers the check, and processEvents lets a resulting box
    // be recorded before the caller looks.
    Form.BufferEdit->setFocus(Qt::TabFocusReason);
    Form.BufferEdit->setText(Text);
    Form.TriggerCombo->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
  }
  // Collects the texts of all recorded boxes, used in failure messages and in whole-list
  // comparisons.
  QStringList BoxTexts() const {
    QStringList texts;
    for (const auto& b : Boxes.Boxes) texts << b.Text;
    return texts;
  }
};

// QTest::qWaitFor keeps processing events until Condition holds or Ms milliseconds pass, and
// returns whether it held; 10 s by default, longer for scans and recordings.
bool WaitUntil(const std::function<bool()>& Condition, int Ms = 10000) { return QTest::qWaitFor(Condition, Ms); }

}  // namespace

// Without SetDevices the form's first device is the built-in simulated one; the defaults checked
// here are the starting point the later tests change.
TEST(RunAnlForm, ChoicesAndDefaults) {
  TBoxRecorder boxes;
  TRunAnlForm form(nullptr, false);
  form.show();
  EXPECT_EQ(form.windowTitle(), "Run Analyzer");
  EXPECT_EQ(form.DeviceCombo->itemText(0), "OLM-USB (simulated)");
  EXPECT_EQ(LabelOf(form.DeviceCombo), "Device");
  QStringList modes, clocks, triggers;
  for (int i = 0; i < form.ModeCombo->count(); ++i) modes << form.ModeCombo->itemText(i);
  for (int i = 0; i < form.ClockCombo->count(); ++i) clocks << form.ClockCombo->itemText(i);
  for (int i = 0; i < form.TriggerCombo->count(); ++i) triggers << form.TriggerCombo->itemText(i);
  EXPECT_EQ(modes, (QStringList{"Mode A x 8 ", "Mode A x16", "Mode B x 8 ", "Mode B x16"}));
  EXPECT_EQ(clocks, (QStringList{"48MHz", "30MHz", "24MHz", "16MHz", "15MHz", "12MHz", "10MHz", "8MHz", "6MHz",
                                 "5MHz", "4MHz", "3MHz", "2MHz", "1MHz", "800kHz", "600kHz", "500kHz", "400kHz",
                                 "300kHz", "200kHz"}));
  EXPECT_EQ(triggers, (QStringList{"Disable", "Rise edge", "Fall edge", "High State", "Low State"}));
  EXPECT_EQ(form.ModeCombo->currentText(), "Mode A x 8 ");
  EXPECT_EQ(form.ClockCombo->currentText(), "10MHz");
  EXPECT_EQ(form.BufferEdit->text(), "1000000");
  EXPECT_EQ(form.TriggerCombo->currentText(), "Disable");
  EXPECT_EQ(form.ChannelsGroup->title(), " Channels ");
  EXPECT_EQ(form.DeviceModeCode, 5);
  // 9.999984e-8 is 0.9999984 / 10e6, the formula the clock test uses, applied to the default 10MHz
  // clock.
  EXPECT_FLOAT_EQ(form.SamplePeriod, 9.999984e-8f) << "read from the clock on show";
  EXPECT_EQ(form.ChannelMask(), 0xFFFF);
  // In Mode A x 8 only the first eight channel boxes are enabled; the rest stay ticked though
  // disabled, and ChannelMask still reports all 16 bits as 0xFFFF.
  for (int c = 0; c < 16; ++c) EXPECT_EQ(form.ChannelBoxes[c]->isEnabled(), c < 8) << c;
  // Widths go through DesignPx so the checks hold at any screen scale.
  EXPECT_EQ(form.StatusPanels[0]->width(), DesignPx(50, &form));
  EXPECT_EQ(form.StatusPanels[1]->width(), DesignPx(80, &form));
  EXPECT_EQ(form.StatusPanels[2]->width(), DesignPx(200, &form));
  EXPECT_EQ(form.StatusPanels[2]->text(), "Stopped");
  EXPECT_FALSE(form.Running);
  EXPECT_FALSE(form.Accepted);
  form.hide();
}

// Each mode has its own sample limit: one above it gives the limit message, text that is not a
// whole number (or 99999999999) gives Incorrect value, and a negative number is reported against
// the limit rather than as incorrect.
TEST(RunAnlForm, BufferLimitsOfTheFourModes) {
  struct TCase {
    int Mode;
    const char* Text;
    const char* Message;  // empty: passes
  };
  const TCase cases[] = {
      {0, "3200000", ""},
      {0, "3200001", "Max buffer size for MODE A x 8 is 3200000"},
      {1, "2666666", ""},
      {1, "2666667", "Max buffer size for MODE A x16 is 2666666"},
      {2, "16000000", ""},
      {2, "16000001", "Max buffer size for MODE B x 8 is 16000000"},
      {3, "8000000", ""},
      {3, "8000001", "Max buffer size for MODE B x16 is 8000000"},
      {2, "-1", "Max buffer size for MODE B x 8 is 16000000"},
      {3, "-8000000", "Max buffer size for MODE B x16 is 8000000"},
      {0, "12x", "Incorrect value"},
      {0, "", "Incorrect value"},
      {1, "99999999999", "Incorrect value"},
  };
  TDialogFixture f;
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Text) + " in mode " + std::to_string(c.Mode));
    // Cleared for each case so only the box raised by this case's leave is counted.
    f.Boxes.Boxes.clear();
    f.Form.ModeCombo->setCurrentIndex(c.Mode);
    f.LeaveBuffer(c.Text);
    // An empty Message string marks a case that must pass with no box at all.
    if (*c.Message) {
      ASSERT_EQ(f.Boxes.Boxes.size(), 1u);
      EXPECT_EQ(f.Boxes.Boxes[0].Text, c.Message);
      EXPECT_EQ(f.Boxes.Boxes[0].Caption, "Error");
      EXPECT_EQ(f.Boxes.Boxes[0].Icon, QMessageBox::Critical);
      EXPECT_TRUE(f.Form.BufferEdit->hasFocus()) << "the focus goes back to the field";
    } else {
      EXPECT_TRUE(f.Boxes.Boxes.empty()) << f.BoxTexts().join("|").toStdString();
    }
    EXPECT_EQ(f.Form.BufferEdit->text(), c.Text) << "the value is left as typed";
  }
}

// Pressing Run performs the same limit check as leaving the field; 2666667 is one over the Mode A
// x16 limit, so no run starts and the device's Runs stays 0.
TEST(RunAnlForm, RunWithABadBufferDoesNotStart) {
  TDialogFixture f;
  f.Form.ModeCombo->setCurrentIndex(cfModeA16);
  f.Form.BufferEdit->setText("2666667");
  Press(f.Form, "Run");
  QApplication::processEvents();
  EXPECT_EQ(f.BoxTexts(), QStringList{"Max buffer size for MODE A x16 is 2666666"});
  EXPECT_FALSE(f.Form.Running);
  EXPECT_FALSE(f.Form.Accepted);
  EXPECT_EQ(f.Waiting->Runs, 0);
  EXPECT_EQ(f.Form.RunBtn->text(), "Run");
}

// Unticking boxes 3 and 9 in x16 and going back to x 8 disables boxes 8 to 15 but keeps their
// ticks, so the mask is 0xFFFF & ~0x208 = 0xFDF7, with bit 9 still cleared.
TEST(RunAnlForm, HiddenChannelsKeepTheirTicksAndStayInTheMask) {
  TDialogFixture f;
  f.Form.ModeCombo->setCurrentIndex(cfModeA16);
  EXPECT_EQ(f.Form.DeviceModeCode, 6);
  for (int c = 8; c < 16; ++c) EXPECT_TRUE(f.Form.ChannelBoxes[c]->isEnabled()) << c;
  f.Form.ChannelBoxes[3]->click();
  f.Form.ChannelBoxes[9]->click();

  f.Form.ModeCombo->setCurrentIndex(cfModeA8);
  EXPECT_EQ(f.Form.DeviceModeCode, 5);
  for (int c = 8; c < 16; ++c) EXPECT_FALSE(f.Form.ChannelBoxes[c]->isEnabled()) << c;
  EXPECT_FALSE(f.Form.ChannelBoxes[9]->isChecked());
  EXPECT_TRUE(f.Form.ChannelBoxes[10]->isChecked());
  EXPECT_EQ(f.Form.ChannelMask(), 0xFFFF & ~(1 << 3 | 1 << 9)) << "disabled boxes still count";

  f.Form.ModeCombo->setCurrentIndex(cfModeB8);
  EXPECT_EQ(f.Form.DeviceModeCode, 1);
  f.Form.ModeCombo->setCurrentIndex(cfModeB16);
  EXPECT_EQ(f.Form.DeviceModeCode, 2);
  EXPECT_TRUE(f.Form.ChannelBoxes[15]->isEnabled());
}

// Changing the clock text updates SamplePeriod at once: 0.9999984 / 200e3 = 4.999992e-6.
TEST(RunAnlForm, ClockSetsTheSamplePeriod) {
  TDialogFixture f;
  f.Form.ClockCombo->setCurrentText("200kHz");
  EXPECT_FLOAT_EQ(f.Form.SamplePeriod, 4.999992e-6f);
  f.Form.ClockCombo->setCurrentText("48MHz");
  EXPECT_FLOAT_EQ(f.Form.SamplePeriod, static_cast<float>(0.9999984 / 48e6));
}

TEST(RunAnlForm, RunAndStopKeepWhatArrived) {
  TDialogFixture f;
  f.Form.ModeCombo->setCurrentIndex(cfModeB8);
  f.Form.ClockCombo->setCurrentText("2MHz");
  f.Form.BufferEdit->setText("5000");
  f.Form.TriggerCombo->setCurrentIndex(trFallEdge);
  // Clicking box 2 unticks it, so the mask the device receives is 0xFFFF & ~(1 << 2) = 0xFFFB.
  f.Form.ChannelBoxes[2]->click();
  // SampleFrequencyMHz is 0 before any run; Run sets it to 10.33, and after stopping it holds the
  // 25.0 that TWaitingDevice passes to Recorder.Begin.
  ASSERT_EQ(f.Form.SampleFrequencyMHz, 0);

  Press(f.Form, "Run");
  EXPECT_TRUE(f.Form.Running);
  EXPECT_TRUE(f.Form.Accepted);
  EXPECT_EQ(f.Form.RunBtn->text(), "Stop");
  EXPECT_EQ(f.Form.StatusPanels[2]->text(), "Running...");
  EXPECT_DOUBLE_EQ(f.Form.SampleFrequencyMHz, 10.33) << "the first run starts from the default rate";
  EXPECT_TRUE(f.Form.Timer->isActive());
  EXPECT_TRUE(f.Form.TaskForm->isVisible());
  EXPECT_EQ(f.Form.TaskForm->DeviceLabel->text(), "Waiting analyzer");
  EXPECT_EQ(f.Form.TaskForm->RangeLabel->text(), "5000 samples");
  // Acquire runs off the GUI thread, so the test waits for Runs to reach 1 before reading Seen;
  // the clock text 2MHz arrives as 2000000 Hz.
  ASSERT_TRUE(WaitUntil([&] { return f.Waiting->Runs == 1; }));
  EXPECT_EQ(f.Waiting->Seen.Mode, cfModeB8);
  EXPECT_EQ(f.Waiting->Seen.ClockHz, 2000000u);
  EXPECT_EQ(f.Waiting->Seen.Samples, 5000u);
  EXPECT_EQ(f.Waiting->Seen.Trigger, trFallEdge);
  EXPECT_EQ(f.Waiting->Seen.ChannelMask, 0xFFFB);

  // It does not finish by itself: still running after a few timer steps.
  QTest::qWait(700);
  // The waiting device never returns on its own, so after 700 ms of timer steps the form must
  // still be running.
  EXPECT_TRUE(f.Form.Running);

  // The flags, the timer and the button text are checked right after the press, with no wait, so
  // Stop must have taken effect by the time Press returns.
  Press(f.Form, "Stop");
  EXPECT_FALSE(f.Form.Running);
  EXPECT_FALSE(f.Form.Timer->isActive());
  EXPECT_EQ(f.Form.RunBtn->text(), "Run");
  EXPECT_EQ(f.Form.StatusPanels[2]->text(), "Stopped");
  // A stopped run still leaves a result: Stopped is set and the samples fed before the stop are
  // kept.
  ASSERT_TRUE(f.Form.HasResult);
  EXPECT_TRUE(f.Form.Result.Stopped);
  EXPECT_EQ(f.Form.Result.Format, cfModeB8);
  EXPECT_GT(f.Form.Result.Samples, 0u);
  EXPECT_DOUBLE_EQ(f.Form.SampleFrequencyMHz, 25.0) << "the acquisition's own rate";
  EXPECT_EQ(f.Form.TaskForm->StatusLine->text(), "Capturing Success");
  EXPECT_TRUE(f.Boxes.Boxes.empty());

  // Showing the dialog again forgets the run, not the choices.
  f.Form.hide();
  // Showing again resets Accepted but keeps the buffer and mode chosen before.
  f.Form.show();
  EXPECT_FALSE(f.Form.Accepted);
  EXPECT_EQ(f.Form.BufferEdit->text(), "5000");
  EXPECT_EQ(f.Form.ModeCombo->currentIndex(), cfModeB8);
}

// Cancel during a run hides the dialog, stops the capture and still keeps a result, while the
// dialog's result is Rejected.
TEST(RunAnlForm, ClosingWhileRunningStopsTheAcquisition) {
  TDialogFixture f;
  f.Form.BufferEdit->setText("1000");
  Press(f.Form, "Run");
  ASSERT_TRUE(f.Form.Running);
  Press(f.Form, "Cancel");
  EXPECT_FALSE(f.Form.isVisible());
  EXPECT_FALSE(f.Form.Running);
  EXPECT_FALSE(f.Form.Timer->isActive());
  EXPECT_EQ(f.Form.StatusPanels[2]->text(), "Stopped");
  EXPECT_TRUE(f.Form.HasResult);
  EXPECT_EQ(f.Form.result(), QDialog::Rejected);
}

// The form is destroyed while Acquire sleeps; a use_count of 1 afterwards shows the job released
// its share of the device, so destruction stopped and joined it.
TEST(RunAnlForm, DestroyedWhileRunningStopsAndJoinsTheJob) {
  TBoxRecorder boxes;
  auto device = std::make_shared<TWaitingDevice>();
  {
    TRunAnlForm form(nullptr, false);
    form.SetDevices({device});
    form.show();
    Press(form, "Run");
    ASSERT_TRUE(WaitUntil([&] { return device->Runs == 1; }));
  }
  EXPECT_EQ(device.use_count(), 1) << "the job let go of the device";
}

// Fail makes Acquire return the text at once; it must appear in one Error box, in Result.Error, in
// the task status line and as one error in the finish report.
TEST(RunAnlForm, DeviceErrorIsShownAndCountedForTheTask) {
  TDialogFixture f;
  f.Waiting->Fail = "The analyzer went away";
  std::vector<std::tuple<int, int, bool, std::string>> reports;
  // The report carries the task kind, the error count, whether the user broke off and the device
  // name; here the expected tuple is (1, 1, false, "Waiting analyzer").
  f.Form.OnTaskFinished = [&](int Kind, int Errors, bool Break, const std::string& Device) {
    reports.emplace_back(Kind, Errors, Break, Device);
  };
  Press(f.Form, "Run");
  ASSERT_TRUE(WaitUntil([&] { return !f.Form.Running; }));
  ASSERT_EQ(f.Boxes.Boxes.size(), 1u);
  EXPECT_EQ(f.Boxes.Boxes[0].Caption, "Error");
  EXPECT_EQ(f.Boxes.Boxes[0].Text, "The analyzer went away");
  EXPECT_EQ(f.Form.Result.Error, "The analyzer went away");
  EXPECT_EQ(f.Form.Result.Samples, 6u) << "what came before the error stays";
  EXPECT_EQ(f.Form.TaskForm->StatusLine->text(), "Capturing 1 Errors Found");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], std::make_tuple(1, 1, false, std::string("Waiting analyzer")));
}

// With OwnModes false the mode combo is disabled, the clocks come from SampleRates, the channel
// boxes take the device's names and count, and MaxSamples becomes the buffer limit.
TEST(RunAnlForm, DeviceWithItsOwnLayout) {
  TDialogFixture f;
  auto own = std::make_shared<TWaitingDevice>();
  own->Info.Name = "Demo device (demo)";
  own->Info.OwnModes = false;
  own->Info.SampleRates = {24000000, 1500000, 500000, 20};
  own->Info.ChannelNames = {"D0", "D1", "D2", "D3"};
  own->Info.MaxSamples = 5000;
  f.Form.SetDevices({std::make_shared<TSimulatedDevice>(), own});
  f.Form.DeviceCombo->setCurrentIndex(1);

  EXPECT_EQ(f.Form.Device(), own);
  EXPECT_FALSE(f.Form.ModeCombo->isEnabled());
  // Of 24MHz, 1.5MHz, 500kHz and 20Hz the highest at or below the 10MHz default is 1.5MHz, so that
  // one is chosen.
  QStringList clocks;
  for (int i = 0; i < f.Form.ClockCombo->count(); ++i) clocks << f.Form.ClockCombo->itemText(i);
  EXPECT_EQ(clocks, (QStringList{"24MHz", "1.5MHz", "500kHz", "20Hz"}));
  EXPECT_EQ(f.Form.ClockCombo->currentText(), "1.5MHz") << "the nearest rate not above 10MHz";
  EXPECT_FLOAT_EQ(f.Form.SamplePeriod, static_cast<float>(0.9999984 / 1.5e6));
  // Boxes beyond the device's four channels are disabled and keep the dialog's own Ch names.
  for (int c = 0; c < 16; ++c) {
    EXPECT_EQ(f.Form.ChannelBoxes[c]->isEnabled(), c < 4) << c;
    EXPECT_EQ(f.Form.ChannelBoxes[c]->text(), c < 4 ? QString("D%1").arg(c) : QString("Ch%1").arg(c));
  }
  // 5001 is one over MaxSamples 5000, and the message names the device by its Name rather than by
  // a mode.
  f.LeaveBuffer("5001");
  EXPECT_EQ(f.BoxTexts(), QStringList{"Max buffer size for Demo device (demo) is 5000"});
  f.Boxes.Boxes.clear();
  f.LeaveBuffer("5000");
  EXPECT_TRUE(f.Boxes.Boxes.empty());

  // Back on the simulated device the dialog's own choices return.
  f.Form.DeviceCombo->setCurrentIndex(0);
  // Switching back restores the enabled mode combo, the 20 clock choices and the Ch names.
  EXPECT_TRUE(f.Form.ModeCombo->isEnabled());
  EXPECT_EQ(f.Form.ClockCombo->count(), 20);
  EXPECT_EQ(f.Form.ChannelBoxes[0]->text(), "Ch0");
  EXPECT_TRUE(f.Form.ChannelBoxes[5]->isEnabled());
}

// The real libsigrok scan: it runs off the GUI thread, and libsigrok's own
// demonstration device is always found.
TEST(RunAnlForm, ScanFindsTheLibsigrokDemoDevice) {
  // Passing true starts a real scan on the first showing; the device combo and Rescan stay
  // disabled until it ends, given up to 30 s here.
  TBoxRecorder boxes;
  TRunAnlForm form(nullptr, true);
  form.show();
  EXPECT_TRUE(form.Scanning()) << "the scan begins with the first showing";
  EXPECT_FALSE(form.DeviceCombo->isEnabled());
  EXPECT_FALSE(form.RescanBtn->isEnabled());
  ASSERT_TRUE(WaitUntil([&] { return !form.Scanning(); }, 30000));
  EXPECT_TRUE(form.DeviceCombo->isEnabled());
  EXPECT_TRUE(form.RescanBtn->isEnabled());
  ASSERT_GE(form.DeviceCombo->count(), 1);
  EXPECT_EQ(form.DeviceCombo->itemText(0), "OLM-USB (simulated)");
  // Index 0 holds the simulated entry, so the search for a demo device starts at 1.
  int demo = -1;
  for (int i = 1; i < form.DeviceCombo->count(); ++i)
    if (form.DeviceCombo->itemText(i).contains("(demo)")) demo = i;
  ASSERT_GT(demo, 0) << "no demo device among " << form.DeviceCombo->count() - 1 << " found";

  form.DeviceCombo->setCurrentIndex(demo);
  // Choosing the demo device must open it without raising an error box.
  ASSERT_TRUE(boxes.Boxes.empty()) << boxes.Boxes[0].Text.toStdString();
  ASSERT_NE(form.Device(), nullptr);
  EXPECT_FALSE(form.Device()->Description().OwnModes);
  EXPECT_FALSE(form.ModeCombo->isEnabled());
  EXPECT_GT(form.ClockCombo->count(), 0);

  // A short capture from it ends by itself.
  form.BufferEdit->setText("1000");
  // Unlike TWaitingDevice, this device ends the capture by itself once the 1000 samples are in.
  Press(form, "Run");
  ASSERT_TRUE(form.Running);
  ASSERT_TRUE(WaitUntil([&] { return !form.Running; }, 20000));
  EXPECT_TRUE(form.HasResult);
  EXPECT_EQ(form.Result.Error, "");
  EXPECT_EQ(form.Result.Samples, 1000u);
  EXPECT_TRUE(boxes.Boxes.empty());

  // A second scan keeps the open device chosen.
  const auto opened = form.Device();
  // The rescan must keep the same open device selected, compared by pointer.
  Press(form, "Rescan");
  ASSERT_TRUE(WaitUntil([&] { return !form.Scanning(); }, 30000));
  EXPECT_EQ(form.Device(), opened);
  EXPECT_TRUE(form.DeviceCombo->currentText().contains("(demo)"));
  form.hide();
}

// Destroying the form while its scan is under way must take under 2 s.
TEST(RunAnlForm, GoingAwayMidScanDoesNotWait) {
  TBoxRecorder boxes;
  const auto began = std::chrono::steady_clock::now();
  {
    TRunAnlForm form(nullptr, true);
    form.show();
    ASSERT_TRUE(form.Scanning());
  }
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2));
}

// Each rate is formatted by ClockRateText and parsed back by ClockHzOf to the same Hz; rates such
// as 1000500 and 1234567 come out as kHz with fraction digits rather than MHz.
TEST(ClockRateText, WritesRatesAsTheClockChoiceDoes) {
  const std::pair<uint64_t, const char*> cases[] = {
      {24000000, "24MHz"}, {500000, "500kHz"}, {1500000, "1.5MHz"}, {1000500, "1000.5kHz"},
      {200, "200Hz"},      {1250, "1.25kHz"},  {2000000000, "2GHz"}, {1234567, "1234.567kHz"}};
  for (const auto& [hz, text] : cases) {
    EXPECT_EQ(ClockRateText(hz), text);
    uint64_t back = 0;
    EXPECT_TRUE(ClockHzOf(text, back)) << text;
    EXPECT_EQ(back, hz) << text << " reads back";
  }
}

// ---- the task window --------------------------------------------------------

namespace {

// Owned by a main window; its callbacks read the fixture's Done and Progress and count Break
// calls, and its finish report goes to ReportTaskResult, which writes the main form's Messages
// text.
struct TTaskFixture {
  TBoxRecorder Boxes;
  TMainForm Main;
  TTaskForm Task{&Main};
  bool Done = false;
  double Progress = 0;
  int Breaks = 0;

  TTaskFixture() {
    Main.resize(800, 600);
    Main.show();
    Task.IsDone = [this] { return Done; };
    Task.Progress = [this] { return Progress; };
    Task.Break = [this] { ++Breaks; };
    Task.OnFinished = [this](int Kind, int Errors, bool Break, const std::string& Device) {
      Main.ReportTaskResult(Kind, Errors, Break, Device);
    };
  }
};

}  // namespace

TEST(TaskForm, ShowsProgressAndTheOutcomeThenHides) {
  TTaskFixture f;
  EXPECT_EQ(f.Task.size(), DesignPx(QSize(197, 101), &f.Task));
  EXPECT_TRUE(f.Task.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(f.Task.ProgressBar->minimum(), -100);
  EXPECT_EQ(f.Task.ProgressBar->maximum(), 100);
  // The bar runs from -100 to 100 and rests at -100 while idle.
  EXPECT_EQ(f.Task.ProgressBar->value(), -100);
  f.Task.Start("OLM-USB", "10 samples", "Reading");
  EXPECT_TRUE(f.Task.isVisible());
  EXPECT_FALSE(f.Task.isModal());
  EXPECT_EQ(f.Task.geometry().center(), f.Main.frameGeometry().center()) << "centred on its owner";
  EXPECT_EQ(f.Task.StatusLine->text(), "Reading");

  // Progress 0.5 maps to -100 + 0.5 * 200 = 0 on the bar; the 250 ms wait lets at least one timer
  // tick read it.
  f.Progress = 0.5;
  QTest::qWait(250);
  EXPECT_EQ(f.Task.ProgressBar->value(), 0);
  EXPECT_GE(f.Task.Tick, 1);
  EXPECT_TRUE(f.Task.Busy());

  // With ErrorCount 3 and Done set, the next poll ends the task; the outcome stays visible for a
  // moment, then the window hides within 3 s and the bar returns to -100.
  f.Task.ErrorCount = 3;
  f.Done = true;
  ASSERT_TRUE(WaitUntil([&] { return !f.Task.Busy(); }, 1000));
  EXPECT_EQ(f.Task.StatusLine->text(), "Reading 3 Errors Found");
  EXPECT_EQ(f.Task.ProgressBar->value(), 100);
  EXPECT_EQ(f.Main.Messages->toPlainText(), "Reading:  3 Errors Found");
  EXPECT_TRUE(f.Task.isVisible()) << "the outcome stays a moment";
  ASSERT_TRUE(WaitUntil([&] { return !f.Task.isVisible(); }, 3000));
  EXPECT_EQ(f.Task.ProgressBar->value(), -100);
  EXPECT_EQ(f.Breaks, 0);
}

// Cancel sets UserBreak and calls Break once, but the task stays busy until IsDone returns true;
// Poll is called directly here instead of waiting for the timer.
TEST(TaskForm, CancelBreaksTheTaskOff) {
  TTaskFixture f;
  f.Task.Start("OLM-USB", "10 samples", "Reading");
  Press(f.Task, "Cancel");
  EXPECT_TRUE(f.Task.UserBreak);
  EXPECT_EQ(f.Breaks, 1);
  EXPECT_TRUE(f.Task.Busy()) << "the task ends by itself, not by the window";
  f.Done = true;
  f.Task.Poll();
  EXPECT_EQ(f.Task.StatusLine->text(), "Reading User Break");
  EXPECT_EQ(f.Main.Messages->toPlainText(), "Reading: User Break");

  // A new task starts without the old break.
  f.Done = false;
  // Start clears UserBreak, so the next outcome reads Success.
  f.Task.Start("OLM-USB", "10 samples", "Reading");
  EXPECT_FALSE(f.Task.UserBreak);
  EXPECT_TRUE(f.Task.Busy());
  f.Done = true;
  f.Task.Poll();
  EXPECT_EQ(f.Task.StatusLine->text(), "Reading Success");
}

// ---- through the main window ------------------------------------------------

namespace {

// The main window with message boxes recorded and dialogs answered; Dir is a temporary folder for
// saved and recorded files.
struct TMainFixture {
  TBoxRecorder Boxes;
  // Declared before Form so it exists whenever the form shows a dialog; the tests set Act to drive
  // the Run Analyzer dialog and read Shown for the dialogs it saw.
  TDialogUser User;
  TMainForm Form;
  QTemporaryDir Dir;

  TMainFixture() {
    Form.resize(1000, 700);
    Form.show();
    QApplication::processEvents();
  }
  // The form keeps one dialog and reuses it for each showing, as
  // NothingChangesWithoutARunOrWithCancel checks.
  TRunAnlForm& Dialog() { return *Form.RunAnlForm; }
};

}  // namespace

// Mode A x 8 yields 8 traces and B x16 yields 16; Act must wait for the run to finish before OK,
// or the page would get no capture.
TEST(RunAnalyzer, CaptureFillsTheCurrentPage) {
  struct TCase {
    int Mode;
    int Traces;
  };
  for (TCase c : {TCase{cfModeA8, 8}, TCase{cfModeB16, 16}}) {
    SCOPED_TRACE(c.Mode);
    TMainFixture f;
    // The cancel test passes true here instead of false and can break a capture off part way.
    f.Dialog().SetDevices({std::make_shared<TSimulatedDevice>(DemoPattern(), false)});
    ASSERT_TRUE(f.Form.RunAnalyzerAction->isEnabled());
    f.User.Act = [&](QDialog& D) {
      ASSERT_EQ(&D, &f.Dialog());
      f.Dialog().ModeCombo->setCurrentIndex(c.Mode);
      f.Dialog().ClockCombo->setCurrentText("48MHz");
      f.Dialog().BufferEdit->setText("20000");
      Press(D, "Run");
      ASSERT_TRUE(WaitUntil([&] { return !f.Dialog().Running; }));
      Press(D, "OK");
    };
    f.Form.RunAnalyzerAction->trigger();
    ASSERT_EQ(f.User.Shown.size(), 1u);
    ASSERT_EQ(f.Form.PageControl->count(), 1) << "a page is made for the capture";
    TDocument& doc = f.Form.CurrentPage->Doc;
    EXPECT_EQ(doc.Traces.Count(), c.Traces);
    EXPECT_GT(doc.Traces.EndTime, 0);
    EXPECT_FALSE(doc.EditHistory.CanUndo || doc.EditHistory.CanRedo);
    EXPECT_FALSE(doc.ViewHistory.CanUndo || doc.ViewHistory.CanRedo);
    EXPECT_EQ(f.Form.Messages->toPlainText(), "Reading: Success");
    EXPECT_DOUBLE_EQ(f.Dialog().SampleFrequencyMHz, 48.0);
    EXPECT_TRUE(f.Boxes.Boxes.empty()) << f.Boxes.Boxes[0].Text.toStdString();
  }
}

TEST(RunAnalyzer, ASecondCaptureReplacesTheFirstAndItsEdits) {
  TMainFixture f;
  f.Dialog().SetDevices({std::make_shared<TSimulatedDevice>(DemoPattern(), false)});
  int mode = cfModeA8;
  f.User.Act = [&](QDialog& D) {
    f.Dialog().ModeCombo->setCurrentIndex(mode);
    f.Dialog().BufferEdit->setText("2000");
    Press(D, "Run");
    ASSERT_TRUE(WaitUntil([&] { return !f.Dialog().Running; }));
    Press(D, "OK");
  };
  f.Form.RunAnalyzerAction->trigger();
  TAnlForm* page = f.Form.CurrentPage;
  ASSERT_NE(page, nullptr);
  TDocument& doc = page->Doc;
  ASSERT_EQ(doc.Traces.Count(), 8);
  // Edits and view steps on the first capture.
  doc.Window.ZoomIn(0);
  doc.Traces[0]->SetSelection(true, 0, 10);
  doc.SetSelectedLevels(true);
  ASSERT_TRUE(doc.EditHistory.CanUndo);
  ASSERT_TRUE(doc.ViewHistory.CanUndo);

  // The second capture, in mode B x 8, goes into the same page and its eight traces but clears
  // both histories and marks the document modified.
  mode = cfModeB8;
  f.Form.RunAnalyzerAction->trigger();
  EXPECT_EQ(f.Form.PageControl->count(), 1) << "the capture goes into the open page";
  EXPECT_EQ(f.Form.CurrentPage, page);
  EXPECT_EQ(doc.Traces.Count(), 8) << "the channels' traces are reused";
  EXPECT_FALSE(doc.EditHistory.CanUndo) << "the old steps describe samples that are gone";
  EXPECT_FALSE(doc.ViewHistory.CanUndo);
  EXPECT_TRUE(doc.Modified);
  EXPECT_EQ(f.Form.Messages->toPlainText(), "Reading: Success\nReading: Success");
}

// OK without Run still makes a page, but with EndTime 0; a later Run then Cancel leaves that page
// untouched.
TEST(RunAnalyzer, NothingChangesWithoutARunOrWithCancel) {
  TMainFixture f;
  f.Dialog().SetDevices({std::make_shared<TSimulatedDevice>(DemoPattern(), false)});
  // OK without Run.
  f.User.Act = [](QDialog& D) { Press(D, "OK"); };
  f.Form.RunAnalyzerAction->trigger();
  ASSERT_EQ(f.Form.PageControl->count(), 1);
  TDocument& doc = f.Form.CurrentPage->Doc;
  const int traces = doc.Traces.Count();
  EXPECT_EQ(doc.Traces.EndTime, 0);
  // Run, then Cancel: the capture is not taken.
  f.User.Act = [&](QDialog& D) {
    f.Dialog().BufferEdit->setText("2000");
    Press(D, "Run");
    ASSERT_TRUE(WaitUntil([&] { return !f.Dialog().Running; }));
    Press(D, "Cancel");
  };
  f.Form.RunAnalyzerAction->trigger();
  EXPECT_EQ(doc.Traces.Count(), traces);
  EXPECT_EQ(doc.Traces.EndTime, 0);
  EXPECT_EQ(f.User.Shown.size(), 2u);
  EXPECT_EQ(f.User.Shown[0], f.User.Shown[1]) << "one dialog for every showing";
}

TEST(RunAnalyzer, CancelledHalfWayCaptureSavesAndOpensAgain) {
  TMainFixture f;
  f.Dialog().SetDevices({std::make_shared<TSimulatedDevice>(DemoPattern(), true)});
  TTaskForm* task = f.Dialog().TaskForm;
  f.User.Act = [&](QDialog& D) {
    f.Dialog().ModeCombo->setCurrentIndex(cfModeB8);
    f.Dialog().ClockCombo->setCurrentText("200kHz");
    f.Dialog().BufferEdit->setText("1000000");  // five seconds at this clock
    Press(D, "Run");
    ASSERT_TRUE(task->isVisible());
    // Waits for the bar to leave -100, so the capture is under way before it is broken off.
    ASSERT_TRUE(WaitUntil([&] { return task->ProgressBar->value() > -100; }));
    // Cancel on the task window, not on the dialog, breaks the capture; the result is partial,
    // Stopped with fewer than 1,000,000 samples.
    Press(*task, "Cancel");
    ASSERT_TRUE(WaitUntil([&] { return !f.Dialog().Running; }, 3000)) << "the break ends the capture soon";
    Press(D, "OK");
  };
  f.Form.RunAnalyzerAction->trigger();
  const TCaptureResult& result = f.Dialog().Result;
  EXPECT_TRUE(result.Stopped);
  EXPECT_GT(result.Samples, 0u);
  EXPECT_LT(result.Samples, 1000000u);
  EXPECT_EQ(task->StatusLine->text(), "Capturing User Break");
  EXPECT_EQ(f.Form.Messages->toPlainText(), "Reading: User Break");

  TAnlForm* page = f.Form.CurrentPage;
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->Doc.Traces.Count(), 8);
  const QString name = f.Dir.filePath("capture.olm");
  // The save prompt is answered with a fixed name in the temporary folder.
  f.Form.AskSaveFileName = [&](const QString&) { return name; };
  ASSERT_TRUE(f.Form.Save(page));
  // Opening the saved file must give a new page whose channels, runs and EndTime match the partial
  // capture.
  ASSERT_TRUE(f.Form.OpenFile(name));
  TAnlForm* again = f.Form.CurrentPage;
  ASSERT_NE(again, page);
  ASSERT_EQ(again->Doc.Traces.Count(), 8);
  for (int t = 0; t < 8; ++t) {
    EXPECT_EQ(again->Doc.Traces[t]->Data->Channel, page->Doc.Traces[t]->Data->Channel) << t;
    EXPECT_EQ(again->Doc.Traces[t]->Data->RunEnds, page->Doc.Traces[t]->Data->RunEnds) << t;
  }
  EXPECT_EQ(again->Doc.Traces.EndTime, page->Doc.Traces.EndTime);
  EXPECT_TRUE(f.Boxes.Boxes.empty());
}

// Recorded to disk, a capture longer than the mode's buffer (16,000,000
// samples in mode B x 8) opens from its file on a page of its own, named after
// it and unmodified, in place of the empty page made for the dialog; the
// setting stays for the next capture.
TEST(RunAnalyzer, RecordToDiskOpensTheWrittenDocument) {
  TMainFixture f;
  f.Dialog().SetDevices({std::make_shared<TSimulatedDevice>(DemoPattern(), false)});
  const QString file = f.Dir.filePath("night run.olm");
  // The chooser returns a name without extension; the dialog adds .olm, as the check after "..."
  // shows.
  f.Dialog().AskRecordFile = [&](const QString&) { return f.Dir.filePath("night run"); };
  f.User.Act = [&](QDialog& D) {
    f.Dialog().ModeCombo->setCurrentIndex(cfModeB8);
    f.Dialog().ClockCombo->setCurrentText("48MHz");
    f.Dialog().RecordBox->setChecked(true);
    EXPECT_EQ(f.Dialog().BufferCaption->text(), "Samples to record");
    Press(D, "...");
    EXPECT_EQ(f.Dialog().RecordFileEdit->text(), file) << "the document's extension is added";
    // 17,000,000 is above the 16,000,000 buffer of mode B x 8, which is allowed only because the
    // capture is recorded to disk.
    f.Dialog().BufferEdit->setText("17000000");
    Press(D, "Run");
    EXPECT_FALSE(f.Dialog().RecordFileEdit->isEnabled()) << "the settings belong to the capture while it runs";
    ASSERT_TRUE(WaitUntil([&] { return !f.Dialog().Running; }, 60000));
    Press(D, "OK");
  };
  f.Form.RunAnalyzerAction->trigger();
  ASSERT_TRUE(f.Boxes.Boxes.empty()) << f.Boxes.Boxes[0].Text.toStdString();
  EXPECT_EQ(f.Dialog().Result.Samples, 17000000u);
  ASSERT_EQ(f.Form.PageControl->count(), 1);
  EXPECT_EQ(f.Form.PageControl->tabText(0), "night run");
  const TDocument& doc = f.Form.CurrentPage->Doc;
  EXPECT_FALSE(doc.Modified);
  EXPECT_EQ(doc.Traces.Count(), 8);
  // 17,000,000 / 48,000,000 is about 0.354 s; counted in picoseconds that is about
  // 354,166,666,667, just above the bound.
  EXPECT_GT(doc.Traces.EndTime, 350000000000) << "17,000,000 samples at 48 MHz";
  EXPECT_TRUE(doc.Traces[7]->Data->RunEnds.IsView()) << "its runs lie in the mapped file";
  EXPECT_EQ(QDir(f.Dir.path()).entryList(QDir::Files), QStringList{"night run.olm"}) << "no spool file is left";
  EXPECT_EQ(f.Form.Messages->toPlainText(), "Reading: Success");
  // RecordToDisk keeps On and the file after the capture, for the next one.
  const TRecordToDisk kept = f.Dialog().RecordToDisk();
  EXPECT_TRUE(kept.On);
  EXPECT_EQ(QString::fromStdString(kept.File), file);
}

// A file that cannot take the capture is refused before anything runs; one
// that fails while recording says why; either way the open page stays as it
// was and nothing is left on disk.
TEST(RunAnalyzer, RecordToDiskSaysWhatIsWrong) {
  TMainFixture f;
  f.Dialog().SetDevices({std::make_shared<TSimulatedDevice>(DemoPattern(), false)});
  // A left-over ".ch00.part" file for busy.olm makes creating the capture's spool file fail with
  // "File exists"; since no other case leaves anything, this file is the only one in the folder
  // after each case.
  const std::string part = (f.Dir.filePath("busy.olm") + ".ch00.part").toStdString();
  std::ofstream(part) << "left over";
  const struct {
    QString File;
    QString Samples;
    std::string Message;
    bool Runs;
  } cases[] = {
      {"", "1000", "Choose the file the capture is recorded to", false},
      {f.Dir.filePath("capture.vcd"), "1000",
       "A capture is recorded to a document (.olm): \"" + f.Dir.filePath("capture.vcd").toStdString() + "\" is none",
       false},
      {f.Dir.filePath("gone/capture.olm"), "1000",
       "The folder \"" + f.Dir.filePath("gone").toStdString() + "\" does not exist", false},
      {f.Dir.filePath("capture.olm"), "1e6", "Incorrect value", false},
      {f.Dir.filePath("busy.olm"), "1000",
       "Cannot create the file \"" + part + "\" for the capture: File exists", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    f.Boxes.Boxes.clear();
    f.User.Act = [&](QDialog& D) {
      f.Dialog().RecordBox->setChecked(true);
      f.Dialog().RecordFileEdit->setText(c.File);
      f.Dialog().BufferEdit->setText(c.Samples);
      Press(D, "Run");
      // Only the busy.olm case starts a run, which then fails; the other cases are refused when
      // Run is pressed.
      if (c.Runs) {
        ASSERT_TRUE(WaitUntil([&] { return !f.Dialog().Running; }));
      }
      EXPECT_FALSE(f.Dialog().Running);
      Press(D, "OK");
    };
    f.Form.RunAnalyzerAction->trigger();
    ASSERT_FALSE(f.Boxes.Boxes.empty());
    // The last box is checked because it holds the reason for the refusal or failure.
    EXPECT_EQ(f.Boxes.Boxes.back().Text.toStdString(), c.Message);
    ASSERT_EQ(f.Form.PageControl->count(), 1);
    EXPECT_EQ(f.Form.CurrentPage->Doc.Traces.EndTime, 0) << "the open page stays as it was";
    EXPECT_EQ(QDir(f.Dir.path()).entryList(QDir::Files), QStringList{"busy.olm.ch00.part"});
  }
}
