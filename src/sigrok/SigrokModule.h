#pragma once
// The code that speaks to libsigrok (analyzers, SigrokDevice.cpp) and to
// libsigrokdecode (the decoder library, SrdLibrary.cpp). Those libraries
// bring Python, GLib and the USB stack, whose loading would cost every start
// of the program tens of milliseconds; on Linux that code is therefore built
// as a module of its own, loaded the first time the program asks for a
// device or a library decoder (LoadSigrok.cpp). The module hands over its
// calls in this table; the program's capture/SigrokDevice.h and
// protocols/SrdLibrary.h stay what the rest of the code calls.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/SigrokDevice.h"
#include "protocols/SrdLibrary.h"

// Raised when the table's layout changes, so that a module of another build
// is refused rather than called wrongly.
constexpr int kSigrokModuleVersion = 1;

struct TSigrokModule {
  int Version = kSigrokModuleVersion;
  std::vector<TSigrokDeviceRef> (*ScanSigrokDevices)();
  std::shared_ptr<TCaptureDevice> (*OpenSigrokDevice)(const std::string& DeviceName, std::string& Error);
  const std::vector<TSrdDecoder>& (*SrdDecoders)(std::string* Error);
  std::string (*SrdVersion)();
  // A TSrdRun of the module's, which hands its annotations to OnAnnotation.
  void* (*NewRun)(std::function<void(const TSrdAnnotation&)> OnAnnotation);
  void (*DeleteRun)(void* Run);
  std::string (*StartRun)(void* Run, const std::vector<TSrdStackEntry>& Stack, uint64_t SampleRateHz,
                          unsigned UnitSize);
  std::string (*SendRun)(void* Run, uint64_t First, const uint8_t* Samples, uint64_t Count);
  std::string (*FinishRun)(void* Run);
};

// The module's one exported name.
#define OLM_SIGROK_MODULE_ENTRY "OlmSigrokModule"
extern "C" const TSigrokModule* OlmSigrokModule();
