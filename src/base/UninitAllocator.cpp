#include "base/UninitAllocator.h"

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
