#include "base/UninitAllocator.h"

#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

}  // namespace

void* AllocateLarge(size_t Bytes) {
#if defined(__linux__)
  if (Bytes >= kHugePage) {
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
  // Fresh anonymous pages: calloc would clear a block that it takes from the
  // heap, page by page, before anything is stored in it.
  if (Bytes >= kHugePage) {
    void* block = mmap(nullptr, Bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    return block;
  }
#endif
  // Aligned for any table of cache-line sized entries.
  void* block = ::operator new(Bytes ? Bytes : 1, std::align_val_t{64});
  std::memset(block, 0, Bytes);
  return block;
}

void FreeZeroed(void* Block, size_t Bytes) {
#if defined(__linux__)
  if (Bytes >= kHugePage) {
    if (Block) munmap(Block, Bytes);
    return;
  }
#endif
  ::operator delete(Block, std::align_val_t{64});
}
