#pragma once
// An allocator whose value-less construction leaves plain data uninitialised:
// a vector that is about to be overwritten (read from a file, filled by a
// device) is sized without first being zero-filled. Large blocks are asked
// for in huge pages where the system offers them, so filling them costs a
// page fault every 2 MiB instead of every 4 KiB.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

void* AllocateLarge(size_t Bytes);
void FreeLarge(void* Block, size_t Bytes);

// A block of zeros, aligned to 64 bytes; a large one lies in huge pages as
// AllocateLarge's do.
void* AllocateZeroed(size_t Bytes);
void FreeZeroed(void* Block, size_t Bytes);

template <class T>
struct TUninitAllocator : std::allocator<T> {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = TUninitAllocator<U>;
  };
  TUninitAllocator() = default;
  template <class U>
  TUninitAllocator(const TUninitAllocator<U>&) noexcept {}

  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(AllocateLarge(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) noexcept { FreeLarge(p, n * sizeof(T)); }

  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

template <class T, class U>
bool operator==(const TUninitAllocator<T>&, const TUninitAllocator<U>&) noexcept {
  return true;
}

using TByteBuffer = std::vector<uint8_t, TUninitAllocator<uint8_t>>;
