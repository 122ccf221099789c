#pragma once
// An allocator whose value-less construction leaves plain data uninitialised:
// a vector that is about to be overwritten (read from a file, filled by a
// device) is sized without first being zero-filled.

#include <memory>
#include <new>
#include <type_traits>
#include <vector>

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

  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

using TByteBuffer = std::vector<uint8_t, TUninitAllocator<uint8_t>>;
