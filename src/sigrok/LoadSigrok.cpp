// The program's side of the module (SigrokModule.h): the module is loaded at
// the first call, and every call of capture/SigrokDevice.h and
// protocols/SrdLibrary.h goes on to it. Without the module, the calls answer
// as a program built without the libraries would, with the reason.
#include "sigrok/SigrokModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace {

// The folder of the running program, and the build tree, with links resolved.
std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t size = readlink("/proc/self/exe", path, sizeof path - 1);
  if (size <= 0) return {};
  const std::string program(path, static_cast<size_t>(size));
  return program.substr(0, program.rfind('/'));
}

std::string BuildTree() {
  char path[PATH_MAX];
  return realpath(OLM_BUILD_TREE, path) ? path : OLM_BUILD_TREE;
}

// The module of an installed program lies in its own library folder; a
// program of the build tree that has none there loads the one built with it.
// Nothing else is looked at: no search path, no folder the user is in.
std::string ModulePath() {
  const std::string folder = ProgramFolder();
  const std::string installed = folder + "/" OLM_SIGROK_MODULE_FROM_PROGRAM;
  const std::string tree = BuildTree() + "/";
  if (access(installed.c_str(), F_OK) != 0 && folder.compare(0, tree.size(), tree) == 0) return OLM_BUILD_MODULE;
  return installed;
}

struct TLoaded {
  const TSigrokModule* Module = nullptr;
  std::string Error;  // why there is none
};

const TLoaded& Loaded() {
  static const TLoaded loaded = [] {
    TLoaded l;
    // It stays loaded: objects it made (devices, runs) live on in the program.
    const std::string path = ModulePath();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = dlerror();
      l.Error = "the analyzer and decoder library module did not load: " + (why ? std::string(why) : path);
      return l;
    }
    using TEntry = const TSigrokModule* (*)();
    const auto entry = reinterpret_cast<TEntry>(dlsym(handle, OLM_SIGROK_MODULE_ENTRY));
    const TSigrokModule* module = entry ? entry() : nullptr;
    if (!module || module->Version != kSigrokModuleVersion) {
      l.Error = path + " belongs to another build of this program";
      return l;
    }
    l.Module = module;
    return l;
  }();
  return loaded;
}

}  // namespace

std::vector<TSigrokDeviceRef> ScanSigrokDevices() {
  const TLoaded& l = Loaded();
  return l.Module ? l.Module->ScanSigrokDevices() : std::vector<TSigrokDeviceRef>{};
}

std::shared_ptr<TCaptureDevice> OpenSigrokDevice(const std::string& DeviceName, std::string& Error) {
  const TLoaded& l = Loaded();
  if (l.Module) return l.Module->OpenSigrokDevice(DeviceName, Error);
  Error = DeviceName + ": " + l.Error;
  return nullptr;
}

const std::vector<TSrdDecoder>& SrdDecoders(std::string* Error) {
  const TLoaded& l = Loaded();
  if (l.Module) return l.Module->SrdDecoders(Error);
  static const std::vector<TSrdDecoder> none;
  if (Error) *Error = l.Error;
  return none;
}

std::string SrdVersion() {
  const TLoaded& l = Loaded();
  return l.Module ? l.Module->SrdVersion() : std::string();
}

struct TSrdRun::TImpl {
  void* Run = nullptr;  // the module's
};

TSrdRun::TSrdRun() : Impl(new TImpl) {
  if (const TSigrokModule* module = Loaded().Module)
    Impl->Run = module->NewRun([this](const TSrdAnnotation& A) {
      if (OnAnnotation) OnAnnotation(A);
    });
}

TSrdRun::~TSrdRun() {
  if (Impl->Run) Loaded().Module->DeleteRun(Impl->Run);
  delete Impl;
}

std::string TSrdRun::Start(const std::vector<TSrdStackEntry>& Stack, uint64_t SampleRateHz, unsigned UnitSize) {
  Unit = UnitSize;
  return Impl->Run ? Loaded().Module->StartRun(Impl->Run, Stack, SampleRateHz, UnitSize) : Loaded().Error;
}

std::string TSrdRun::Send(uint64_t First, const uint8_t* Samples, uint64_t Count) {
  return Impl->Run ? Loaded().Module->SendRun(Impl->Run, First, Samples, Count) : Loaded().Error;
}

std::string TSrdRun::Finish() { return Impl->Run ? Loaded().Module->FinishRun(Impl->Run) : Loaded().Error; }
