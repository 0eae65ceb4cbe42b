#include "essentials/Memory/largeBlocks.h"
#include <malloc.h>
#include <sys/mman.h>
#include <cstdint>
#include <cstdlib>

void *AllocateBlock(size_t bytes)
{
  if (bytes < LargeBlockMin) return std::malloc(bytes > 0 ? bytes : 1);
  if (bytes > SIZE_MAX - HugePageSize) return nullptr;
  const size_t rounded = (bytes + HugePageSize - 1) & ~(HugePageSize - 1);
  void *block = nullptr;
  if (posix_memalign(&block, HugePageSize, rounded) != 0) return nullptr;
  // Only advice: a block the kernel cannot back with huge pages works as it is.
  madvise(block, rounded, MADV_HUGEPAGE);
  return block;
}

void KeepHeapForOneJob()
{
  mallopt(M_ARENA_MAX, 1);
  // Blocks up to the largest threshold glibc takes come from the heap, and
  // the heap is never trimmed.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, INT32_MAX);
}
