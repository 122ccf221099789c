// One acquisition on a worker thread. The caller polls the samples so far and
// whether it is done; Stop ends it early and keeps what arrived. It records
// into a buffer, or streams to a sink (see TCaptureRecorder::StreamTo).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "capture/CaptureDevice.h"

struct TCaptureResult {
  TByteBuffer Buffer;  // records of the layout Format
  int Format = 0;
  double RateMHz = 0;  // the sample frequency the records' stamps count
  uint64_t Samples = 0;
  std::string Error;   // empty when the device reported nothing wrong
  bool Stopped = false;  // ended by Stop before the buffer was full
  bool Triggered = false;
};

class TCaptureJob {
 public:
  TCaptureJob(std::shared_ptr<TCaptureDevice> Device, const TCaptureSettings& Settings);
  // Streams to Sink, which the caller keeps until Finish; the capture ends
  // after SampleLimit samples, when stopped or when the device or sink ends.
  TCaptureJob(std::shared_ptr<TCaptureDevice> Device, const TCaptureSettings& Settings, TCaptureSink& Sink,
              uint64_t SampleLimit = UINT64_MAX);
  ~TCaptureJob();  // stops and waits
  TCaptureJob(const TCaptureJob&) = delete;
  TCaptureJob& operator=(const TCaptureJob&) = delete;

  void Start();
  void Stop() { StopRequested.store(true); }
  bool Done() const { return IsDone.load(); }
  uint64_t SamplesSoFar() const { return Recorder.Recorded(); }
  double Progress() const { return Recorder.Filled(); }
  // Waits for the worker and hands over what it captured (once).
  TCaptureResult Finish();

  // Runs on the worker once the capture ended, before the job is done (a
  // streamed capture writes its document here); returns an error text. Set it
  // before Start.
  std::function<std::string()> AfterCapture;

 private:
  void Run();

  std::shared_ptr<TCaptureDevice> Device;
  TCaptureSettings Settings;
  TCaptureRecorder Recorder;
  std::atomic<bool> StopRequested{false};
  std::atomic<bool> IsDone{false};
  std::string Error;
  std::thread Worker;
};
