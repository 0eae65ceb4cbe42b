#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>
#include "essentials/Memory/largeBlocks.h"

// Storage of picture size that is not cleared when it is made. Clearing a
// buffer that is then written whole touches every page once more, on one
// thread, before the work starts: NewUncleared and UnclearedVector are for
// buffers written whole before anything reads them. NewCleared is for those
// a reader may fill only in part; calloc takes fresh pages from the system
// as they come, already zero, without clearing them again. Blocks of picture
// size come from AllocateBlock (huge pages where they can be had); those
// written whole at once are populated at once (see PopulateBlock).
// NewUnpopulated is for a buffer that a decoder fills as its data arrives:
// its pages are backed as they are written (or populated by the decoder a
// part at a time), so a file that claims more than it holds costs only what
// it filled.

// Arrays of plain values on the C heap; null when memory is short.
struct FreeHeapArray
{
  void operator()(void *p) const noexcept { FreeBlock(p); }
};
template <class T> using HeapArray = std::unique_ptr<T[], FreeHeapArray>;

template <class T> HeapArray<T> NewUnpopulated(size_t count)
{
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>, "plain values only");
  static_assert(alignof(T) <= alignof(std::max_align_t), "malloc's alignment");
  if (count > SIZE_MAX / sizeof(T)) return nullptr;
  return HeapArray<T>(static_cast<T *>(AllocateBlock(count * sizeof(T))));
}

template <class T> HeapArray<T> NewUncleared(size_t count)
{
  HeapArray<T> array = NewUnpopulated<T>(count);
  PopulateBlock(array.get(), count * sizeof(T));
  return array;
}

template <class T> HeapArray<T> NewCleared(size_t count)
{
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>, "plain values only");
  return HeapArray<T>(static_cast<T *>(std::calloc(count > 0 ? count : 1, sizeof(T))));
}

// An allocator whose resize leaves new elements uninitialised.
template <class T> struct UninitializedAllocator : std::allocator<T>
{
  using value_type = T;
  template <class U> struct rebind
  {
    using other = UninitializedAllocator<U>;
  };
  UninitializedAllocator() = default;
  template <class U> UninitializedAllocator(const UninitializedAllocator<U> &) noexcept {}
  T *allocate(size_t n)
  {
    static_assert(alignof(T) <= alignof(std::max_align_t), "malloc's alignment");
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    void *p = AllocateBlock(n * sizeof(T));
    if (!p) throw std::bad_alloc();
    return static_cast<T *>(p);
  }
  void deallocate(T *p, size_t) noexcept { FreeBlock(p); }
  template <class U> void construct(U *p) noexcept { ::new (static_cast<void *>(p)) U; }
  template <class U, class... Args> void construct(U *p, Args &&...args)
  {
    ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
  }
};

template <class T> using UnclearedVector = std::vector<T, UninitializedAllocator<T>>;
