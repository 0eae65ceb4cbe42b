/*
 * Supplies array storage from the memory hook or, for the inline allocator, from the caller's
 * buffer while it is free and large enough.
 */
#include "essentials/Containers/memAlloc.h"
#include "essentials/appFrame.h"
#include <limits>

static size_t CheckedBytes(int count, size_t elemSize)
{
  // Dividing the limit avoids the overflow that multiplying first could cause.
  if (count < 0 || elemSize == 0 ||
      static_cast<size_t>(count) > std::numeric_limits<size_t>::max() / elemSize)
    throw std::bad_alloc();
  return static_cast<size_t>(count) * elemSize;
}

void *MemAllocD::Alloc(int &count, size_t elemSize)
{
  if (count == 0) return nullptr;
  void *mem = MemFunctionsHook->New(CheckedBytes(count, elemSize));
  if (!mem) throw std::bad_alloc();
  return mem;
}

MemAllocInline::~MemAllocInline()
{
  if (_size < 0)
    ReportAssertionFailed("Memory/memAlloc", 339, "_size>=0");
  _buffer = nullptr;
}

void *MemAllocInline::Alloc(int &count, size_t elemSize)
{
  if (count == 0) return nullptr;
  size_t bytes = CheckedBytes(count, elemSize);
  if (_size >= 0 && bytes <= static_cast<size_t>(_size))
  {
    // A 100-byte buffer with 8-byte elements raises a count of 3 to 12.
    int whole = static_cast<int>(static_cast<size_t>(_size) / elemSize);
    if (count < whole) count = whole;
    // While negative, the size sends further requests to the hook, as when an array grows and
    // still holds its old block.
    _size = -_size;
    return _buffer;
  }
  void *mem = MemFunctionsHook->New(bytes);
  if (!mem) throw std::bad_alloc();
  return mem;
}

void MemAllocInline::Free(void *mem, size_t bytes)
{
  // Restoring the sign makes the buffer available again.
  if (mem && mem == _buffer && _size < 0) _size = -_size;
  else if (mem) MemFunctionsHook->Delete(mem, bytes);
}
