#include "base/UninitAllocator.h"

#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

}  // namespace

// Blocks from half a huge page up lie in huge pages: on some machines the
// first write to each 4 KiB page costs several microseconds, so even a 1 MiB
// buffer filled once pays more for its pages than for its contents.
void* AllocateLarge(size_t Bytes) {
#if defined(__linux__)
  if (Bytes >= kHugePage / 2) {
    const size_t rounded = (Bytes + kHugePage - 1) / kHugePage * kHugePage;
    if (void* block = std::aligned_alloc(kHugePage, rounded)) {
      madvise(block, rounded, MADV_HUGEPAGE);
      return block;
    }
    throw std::bad_alloc();
  }
#endif
  if (void* block = std::malloc(Bytes ? Bytes : 1)) return block;
  throw std::bad_alloc();
}

void FreeLarge(void* Block, size_t) { std::free(Block); }

void* AllocateZeroed(size_t Bytes) {
#if defined(__linux__)
  if (Bytes >= kHugePage / 2) {
    void* block = AllocateLarge(Bytes);
    std::memset(block, 0, Bytes);
    return block;
  }
#endif
  void* block = ::operator new(Bytes ? Bytes : 1, std::align_val_t{64});
  std::memset(block, 0, Bytes);
  return block;
}

void FreeZeroed(void* Block, size_t Bytes) {
#if defined(__linux__)
  if (Bytes >= kHugePage / 2) {
    FreeLarge(Block, Bytes);
    return;
  }
#endif
  ::operator delete(Block, std::align_val_t{64});
}
