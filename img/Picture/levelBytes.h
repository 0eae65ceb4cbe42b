#pragma once
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// An allocator whose resize leaves new elements uninitialised: level data is
// written in full before it is read, and zeroing it first would touch every
// page of a large level once more, on one thread, before the work starts.
template <class T> struct UninitializedAllocator : std::allocator<T>
{
  using value_type = T;
  template <class U> struct rebind
  {
    using other = UninitializedAllocator<U>;
  };
  UninitializedAllocator() = default;
  template <class U> UninitializedAllocator(const UninitializedAllocator<U> &) noexcept {}
  template <class U> void construct(U *p) noexcept { ::new (static_cast<void *>(p)) U; }
  template <class U, class... Args> void construct(U *p, Args &&...args)
  {
    ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
  }
};

// The bytes of one level as they are made and packed.
using LevelBytes = std::vector<uint8_t, UninitializedAllocator<uint8_t>>;
