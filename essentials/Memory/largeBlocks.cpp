#include "essentials/Memory/largeBlocks.h"
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "essentials/Memory/blockPool.h"

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace
{
// Set once by KeepHeapForOneJob and never destroyed: blocks are freed while
// the process ends.
std::atomic<BlockPool *> JobPool{nullptr};
} // namespace

void *AllocateBlock(size_t bytes)
{
  BlockPool *pool = JobPool.load(std::memory_order_acquire);
  if (pool && bytes >= LargeBlockMin) return pool->Allocate(bytes);
  // Smaller blocks fill the huge pages of regions mapped for large ones; on
  // their own (a small conversion) they would not pay for clearing one.
  if (pool && bytes >= PooledBlockMin)
    if (void *block = pool->Allocate(bytes, false)) return block;
  if (bytes < LargeBlockMin) return std::malloc(bytes > 0 ? bytes : 1);
  if (bytes > SIZE_MAX - HugePageSize) return nullptr;
  const size_t rounded = (bytes + HugePageSize - 1) & ~(HugePageSize - 1);
  void *block = nullptr;
  if (posix_memalign(&block, HugePageSize, rounded) != 0) return nullptr;
  // Only advice: a block the kernel cannot back with huge pages works as it is.
  madvise(block, rounded, MADV_HUGEPAGE);
  return block;
}

void FreeBlock(void *block)
{
  BlockPool *pool = JobPool.load(std::memory_order_acquire);
  if (pool && pool->Free(block)) return;
  std::free(block);
}

bool PopulateBlock(void *block, size_t bytes)
{
  static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t at = reinterpret_cast<uintptr_t>(block);
  if (!block || bytes < PooledBlockMin || bytes > UINTPTR_MAX - at - page) return false;
  // Populating leaves the bytes as they are, so the pages the block shares
  // with its neighbours are taken whole.
  const uintptr_t first = at & ~(page - 1), end = (at + bytes + page - 1) & ~(page - 1);
  return madvise(reinterpret_cast<void *>(first), end - first, MADV_POPULATE_WRITE) == 0;
}

namespace
{
size_t MappedBytes(size_t bytes)
{
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) & ~(page - 1);
}

void *MapBlock(size_t bytes)
{
  void *block = mmap(nullptr, MappedBytes(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}
} // namespace

void *ResizeGrowableBlock(void *block, size_t oldBytes, size_t newBytes)
{
  const bool wasMapped = block && oldBytes >= GrowableMapMin, mapped = newBytes >= GrowableMapMin;
  if (newBytes == 0)
  {
    if (wasMapped) munmap(block, MappedBytes(oldBytes));
    else std::free(block);
    return nullptr;
  }
  if (wasMapped && mapped)
  {
    void *moved = mremap(block, MappedBytes(oldBytes), MappedBytes(newBytes), MREMAP_MAYMOVE);
    return moved == MAP_FAILED ? nullptr : moved;
  }
  if (!wasMapped && !mapped) return std::realloc(block, newBytes);
  // Across the threshold: the new block takes what both hold.
  void *fresh = mapped ? MapBlock(newBytes) : std::malloc(newBytes);
  if (!fresh) return nullptr;
  if (block) memcpy(fresh, block, oldBytes < newBytes ? oldBytes : newBytes);
  if (wasMapped) munmap(block, MappedBytes(oldBytes));
  else std::free(block);
  return fresh;
}

namespace
{
// Blocks up to the largest threshold glibc takes come from the heap, and the
// heap is never trimmed.
void KeepFreedBlocks()
{
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, INT32_MAX);
}

// Jobs of HeapKeptForJob in progress.
std::atomic<int> KeptForJobs{0};
} // namespace

void ShareHeapAcrossThreads() { mallopt(M_ARENA_MAX, 1); }

void KeepHeapForOneJob()
{
  ShareHeapAcrossThreads();
  KeepFreedBlocks();
  if (!JobPool.load()) JobPool.store(new BlockPool, std::memory_order_release);
}

HeapKeptForJob::HeapKeptForJob()
{
  if (KeptForJobs.fetch_add(1) == 0 && !JobPool.load(std::memory_order_acquire)) KeepFreedBlocks();
}

HeapKeptForJob::~HeapKeptForJob()
{
  if (KeptForJobs.fetch_sub(1) != 1 || JobPool.load(std::memory_order_acquire)) return;
  // glibc's own starting thresholds.
  mallopt(M_MMAP_THRESHOLD, 128 << 10);
  mallopt(M_TRIM_THRESHOLD, 128 << 10);
  malloc_trim(0);
}
