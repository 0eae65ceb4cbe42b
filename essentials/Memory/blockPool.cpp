#include "essentials/Memory/blockPool.h"
#include <sys/mman.h>
#include <algorithm>
#include <iterator>
#include <new>
#include "essentials/Memory/largeBlocks.h"

namespace
{
uintptr_t AlignUp(uintptr_t value, size_t align) { return (value + align - 1) & ~uintptr_t(align - 1); }
} // namespace

BlockPool::~BlockPool()
{
  for (const auto &[base, size] : _regions) munmap(base, size);
}

void *BlockPool::Allocate(size_t bytes, bool mayMap)
{
  // No region of half the address space can be mapped; the bound keeps the
  // roundings below from wrapping.
  if (bytes > SIZE_MAX / 2) return nullptr;
  const size_t size = AlignUp(std::max<size_t>(bytes, 1), Grain);
  std::lock_guard<std::mutex> hold(_lock);
  try
  {
    // The first range that holds the block, else (when allowed) a new region.
    for (bool mapped = false;; mapped = true)
    {
      for (auto range = _free.begin(); range != _free.end(); ++range)
        if (range->second.size >= size) return Take(range, size);
      if (mapped || !mayMap || !MapRegion(size)) return nullptr;
    }
  }
  catch (const std::bad_alloc &)
  {
    return nullptr;
  }
}

BlockPool::Entries::node_type BlockPool::NewEntry(uintptr_t at, size_t size, uintptr_t region)
{
  Entries one;
  one.emplace(at, Range{size, region});
  return one.extract(one.begin());
}

void *BlockPool::Take(Entries::iterator range, size_t size)
{
  const uintptr_t start = range->first, rest = range->second.size - size, region = range->second.region;
  // The rest of the range stays free. Its entry is made first, so that
  // nothing has changed when there is no memory for it; the range's own
  // entry becomes the block's.
  auto tail = rest > 0 ? NewEntry(start + size, rest, region) : Entries::node_type();
  auto entry = _free.extract(range);
  entry.mapped().size = size;
  _used.insert(std::move(entry));
  if (tail) _free.insert(std::move(tail));
  return reinterpret_cast<void *>(start);
}

bool BlockPool::Free(void *block)
{
  std::lock_guard<std::mutex> hold(_lock);
  auto used = _used.find(reinterpret_cast<uintptr_t>(block));
  if (used == _used.end()) return false;
  // The block's entry moves to the free ranges (no allocation), joined with
  // the free neighbours of its region.
  auto entry = _used.extract(used);
  auto next = _free.lower_bound(entry.key());
  if (next != _free.end() && next->second.region == entry.mapped().region &&
      next->first == entry.key() + entry.mapped().size)
  {
    entry.mapped().size += next->second.size;
    next = _free.erase(next);
  }
  if (next != _free.begin())
  {
    auto prev = std::prev(next);
    if (prev->second.region == entry.mapped().region && prev->first + prev->second.size == entry.key())
    {
      prev->second.size += entry.mapped().size;
      return true;
    }
  }
  _free.insert(next, std::move(entry));
  return true;
}

size_t BlockPool::MappedBytes()
{
  std::lock_guard<std::mutex> hold(_lock);
  size_t total = 0;
  for (const auto &region : _regions) total += region.second;
  return total;
}

bool BlockPool::MapRegion(size_t size)
{
  const size_t regionSize = AlignUp(std::max(size, RegionMin), HugePageSize);
  // Mapped with a huge page to spare, then cut to start on one.
  const size_t span = regionSize + HugePageSize;
  _regions.reserve(_regions.size() + 1);
  auto entry = NewEntry(0, regionSize, 0);
  void *mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return false;
  const uintptr_t first = reinterpret_cast<uintptr_t>(mapped), base = AlignUp(first, HugePageSize);
  const uintptr_t end = base + regionSize, spanEnd = first + span;
  if (base > first) munmap(mapped, base - first);
  if (spanEnd > end) munmap(reinterpret_cast<void *>(end), spanEnd - end);
  // Only advice: where huge pages are off, small pages serve.
  madvise(reinterpret_cast<void *>(base), regionSize, MADV_HUGEPAGE);
  _regions.emplace_back(reinterpret_cast<void *>(base), regionSize);
  entry.key() = base;
  entry.mapped().region = base;
  _free.insert(std::move(entry));
  return true;
}
