#include "base/MappedFile.h"

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <mutex>

namespace {

// The mappings the fault handler may repair, kept in a fixed table that the
// handler reads without locks: a slot is filled before its mapping is used
// and emptied before it is unmapped.
struct TSlot {
  std::atomic<uintptr_t> Begin{0}, End{0};
  std::atomic<std::atomic<bool>*> Damaged{nullptr};
};
std::array<TSlot, 1024> Slots;
std::mutex SlotsLock;  // for filling and emptying; the handler takes none
struct sigaction Previous;

void OnBusError(int Signal, siginfo_t* Info, void* Context) {
  const auto at = reinterpret_cast<uintptr_t>(Info->si_addr);
  for (TSlot& slot : Slots) {
    const uintptr_t begin = slot.Begin.load(std::memory_order_acquire);
    if (begin == 0 || at < begin || at >= slot.End.load(std::memory_order_acquire)) continue;
    // A page of the file is gone: zeros take its place, and the read that
    // faulted runs again over them.
    const uintptr_t page = at & ~static_cast<uintptr_t>(sysconf(_SC_PAGESIZE) - 1);
    void* zeros = mmap(reinterpret_cast<void*>(page), static_cast<size_t>(sysconf(_SC_PAGESIZE)), PROT_READ,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zeros == MAP_FAILED) break;
    if (std::atomic<bool>* damaged = slot.Damaged.load(std::memory_order_acquire)) damaged->store(true);
    return;
  }
  // Not ours: whoever handled the signal before decides.
  if (Previous.sa_flags & SA_SIGINFO) {
    Previous.sa_sigaction(Signal, Info, Context);
  } else if (Previous.sa_handler != SIG_DFL && Previous.sa_handler != SIG_IGN) {
    Previous.sa_handler(Signal);
  } else {
    signal(Signal, SIG_DFL);
    raise(Signal);
  }
}

void InstallHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &Previous);
  });
}

}  // namespace

std::shared_ptr<TMappedFile> TMappedFile::Open(const std::string& Path) {
  const int fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info {};
  void* bytes = MAP_FAILED;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    bytes = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  if (bytes == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  // The view reads a few run ends here and there (a pixel column of a long
  // capture spans many pages): without read-ahead a look at the whole capture
  // reads those pages only. Whoever reads a stretch through asks for it
  // (WillRead).
  posix_madvise(bytes, static_cast<size_t>(info.st_size), POSIX_MADV_RANDOM);
  std::shared_ptr<TMappedFile> file(new TMappedFile);
  file->Descriptor = fd;
  file->Bytes = static_cast<const uint8_t*>(bytes);
  file->Length = static_cast<uint64_t>(info.st_size);
  InstallHandler();
  std::lock_guard lock(SlotsLock);
  for (size_t i = 0; i < Slots.size(); ++i) {
    if (Slots[i].Begin.load() != 0) continue;
    Slots[i].Damaged.store(&file->WasDamaged, std::memory_order_release);
    Slots[i].End.store(reinterpret_cast<uintptr_t>(bytes) + file->Length, std::memory_order_release);
    Slots[i].Begin.store(reinterpret_cast<uintptr_t>(bytes), std::memory_order_release);
    file->Slot = static_cast<int>(i);
    return file;
  }
  // More mappings than the handler can guard: read this file instead.
  return nullptr;
}

TMappedFile::~TMappedFile() {
  if (Slot >= 0) {
    std::lock_guard lock(SlotsLock);
    Slots[static_cast<size_t>(Slot)].Begin.store(0, std::memory_order_release);
    Slots[static_cast<size_t>(Slot)].Damaged.store(nullptr, std::memory_order_release);
  }
  if (Bytes) munmap(const_cast<uint8_t*>(Bytes), static_cast<size_t>(Length));
  if (Descriptor >= 0) close(Descriptor);
}

bool TMappedFile::ReadAt(uint64_t Offset, void* To, size_t Size) const {
  if (Offset > Length || Size > Length - Offset) return false;
  auto* to = static_cast<char*>(To);
  while (Size > 0) {
    const ssize_t got = pread(Descriptor, to, Size, static_cast<off_t>(Offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    to += got;
    Offset += static_cast<uint64_t>(got);
    Size -= static_cast<size_t>(got);
  }
  return true;
}

void TMappedFile::WillRead(const void* Bytes, uint64_t Size, bool Alone) {
  if (!Bytes || Size == 0) return;
  static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t begin = reinterpret_cast<uintptr_t>(Bytes) & ~(page - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(Bytes) + Size;
  // Read ahead of the reader, as for any file read in order; memory that is
  // no mapping of a file just says so.
  posix_madvise(reinterpret_cast<void*>(begin), end - begin, POSIX_MADV_SEQUENTIAL);
#ifdef MADV_HUGEPAGE
  // Where the system keeps files in large pages, pages read from the disk for
  // this come in 2 MB at a time and are mapped so: a fault per 2 MB instead
  // of per few KB, for this reader and for the next one that maps the file.
  constexpr uintptr_t huge = uintptr_t{2} << 20;
  const uintptr_t first = (begin + huge - 1) & ~(huge - 1), last = end & ~(huge - 1);
  if (Alone && last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

#else

// Without mmap the files are read.
std::shared_ptr<TMappedFile> TMappedFile::Open(const std::string&) { return nullptr; }
TMappedFile::~TMappedFile() = default;
void TMappedFile::WillRead(const void*, uint64_t, bool) {}
bool TMappedFile::ReadAt(uint64_t, void*, size_t) const { return false; }

#endif
