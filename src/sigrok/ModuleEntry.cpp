// The module's entry: its calls, as the program's table takes them.
#include "sigrok/SigrokModule.h"

// Exported unmangled with default visibility so the program's loader can find it by name with
// dlsym and call it once.
extern "C" __attribute__((visibility("default"))) const TSigrokModule* OlmSigrokModule() {
  // Built once, on the first call; the program checks its version field before it uses any other
  // entry.
  static const TSigrokModule module = {
      kSigrokModuleVersion,
      ScanSigrokDevices,
      OpenSigrokDevice,
      SrdDecoders,
      SrdVersion,
      [](std::function<void(const TSrdAnnotation&)> OnAnnotation) -> void* {
        // The run goes out as an opaque pointer, and only the DeleteRun entry frees it.
        auto* run = new TSrdRun;
        run->OnAnnotation = std::move(OnAnnotation);
        return run;
      },
      [](void* Run) { delete static_cast<TSrdRun*>(Run); },
      [](void* Run, const std::vector<TSrdStackEntry>& Stack, uint64_t SampleRateHz, unsigned UnitSize) {
        return static_cast<TSrdRun*>(Run)->Start(Stack, SampleRateHz, UnitSize);
      },
      [](void* Run, uint64_t First, const uint8_t* Samples, uint64_t Count) {
        return static_cast<TSrdRun*>(Run)->Send(First, Samples, Count);
      },
      [](void* Run) { return static_cast<TSrdRun*>(Run)->Finish(); },
  };
  return &module;
}
