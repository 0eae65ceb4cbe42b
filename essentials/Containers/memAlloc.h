#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include "essentials/Memory/memFunctions.h"

// Allocators of AutoArray. Each may raise the element count it is asked for
// (an inline buffer is taken whole); Free is told the bytes of the capacity
// the storage was taken for.

// Storage through the memory hook.
struct MemAllocD
{
  static int Grow(int capacity) { return capacity / 2 > 32 ? capacity / 2 : 32; }
  void *Alloc(int &count, size_t elemSize);
  void Free(void *mem, size_t bytes) { if (mem) MemFunctionsHook->Delete(mem, bytes); }
};

// Uses a buffer owned by the caller (a local array, say) until it is too
// small. The size is negated while the array uses the buffer.
class MemAllocInline
{
  void *_buffer = nullptr;
  int _size = 0;

public:
  MemAllocInline() = default;
  MemAllocInline(void *buffer, int sizeBytes) : _buffer(buffer), _size(sizeBytes) {}
  ~MemAllocInline();
  static int Grow(int capacity) { return MemAllocD::Grow(capacity); }
  void *Alloc(int &count, size_t elemSize);
  void Free(void *mem, size_t bytes);
  bool BufferInUse() const { return _size < 0; }
};

// A buffer of N elements inside the array object itself.
template <class T, int N>
class MemAllocLocal
{
  alignas(T) unsigned char _local[N * sizeof(T)];
  bool _inUse = false;

public:
  static int Grow(int capacity) { return capacity / 2 > 1 ? capacity / 2 : 1; }
  void *Alloc(int &count, size_t)
  {
    if (count == 0) return nullptr;
    if (!_inUse && count <= N)
    {
      _inUse = true;
      count = N;
      return _local;
    }
    void *mem = MemFunctionsHook->New(static_cast<size_t>(count) * sizeof(T));
    if (!mem) throw std::bad_alloc();
    return mem;
  }
  void Free(void *mem, size_t bytes)
  {
    if (mem == _local) _inUse = false;
    else if (mem) MemFunctionsHook->Delete(mem, bytes);
  }
  // The buffer holds any capacity up to N in place.
  bool ResizeInPlace(void *mem, size_t bytes) const { return mem == _local && bytes <= N * sizeof(T); }
};
