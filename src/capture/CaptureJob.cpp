/*
 * Runs one acquisition, either on a worker thread from Start or on the caller in Finish when it
 * was never started. Run turns exceptions into error text, finishes the recorder and calls
 * AfterCapture before it marks the job done. Finish then hands out the recorder's results.
 */
#include "capture/CaptureJob.h"

#include <exception>

TCaptureJob::TCaptureJob(std::shared_ptr<TCaptureDevice> TheDevice, const TCaptureSettings& TheSettings)
    : Device(std::move(TheDevice)), Settings(TheSettings) {}

TCaptureJob::TCaptureJob(std::shared_ptr<TCaptureDevice> TheDevice, const TCaptureSettings& TheSettings,
                         TCaptureSink& Sink, uint64_t SampleLimit)
    : TCaptureJob(std::move(TheDevice), TheSettings) {
  Recorder.StreamTo(&Sink, SampleLimit);
}

TCaptureJob::~TCaptureJob() {
  Stop();
  if (Worker.joinable()) Worker.join();
}

void TCaptureJob::Start() {
  // A job that is already running or finished is not started again.
  if (Worker.joinable() || IsDone.load()) return;
  Worker = std::thread([this] { Run(); });
}

void TCaptureJob::Run() {
  try {
    Error = Device->Acquire(Settings, Recorder, StopRequested);
  } catch (const std::bad_alloc&) {
    Error = "Not enough memory for the capture";
  } catch (const std::exception& e) {
    Error = e.what();
  }
  Recorder.Finish();
  if (AfterCapture) {
    std::string after;
    try {
      after = AfterCapture();
    } catch (const std::bad_alloc&) {
      after = "Not enough memory for the capture";
    } catch (const std::exception& e) {
      after = e.what();
    }
    // Both texts are kept when both are non-empty, with the device's error first and a newline
    // between them.
    Error = Error.empty() ? after : after.empty() ? Error : Error + "\n" + after;
  }
  // This is set last, so Done turns true only after AfterCapture has returned.
  IsDone.store(true);
}

TCaptureResult TCaptureJob::Finish() {
  if (!Worker.joinable() && !IsDone.load()) Run();  // never started: run here
  if (Worker.joinable()) Worker.join();
  TCaptureResult r;
  r.Format = Recorder.Format();
  r.RateMHz = Recorder.RateMHz();
  r.Samples = Recorder.Recorded();
  r.Triggered = Recorder.Triggered();
  // A stop that came after the buffer was full does not count as stopped.
  r.Stopped = StopRequested.load() && !Recorder.Full();
  r.Error = Error;
  r.Buffer = Recorder.TakeBuffer();
  return r;
}
