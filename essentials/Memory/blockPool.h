#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

// Blocks carved from regions of address space mapped for the pool alone and
// advised for huge pages. The heap cannot give that: a range of it that was
// touched once (and freed) keeps its small pages for good, and small blocks
// scattered over the heap each fault their own pages in. Here the blocks lie
// side by side, so a 2 MiB page faulted in once serves several of them (a
// block need not start on one: every huge-page range of a region can be
// backed by one), and a freed block goes back to its region for the next
// taker, whose first touch then costs nothing. First fit by address, so the
// pages touched already are taken first. Regions stay mapped until the pool
// goes.
class BlockPool
{
public:
  // Blocks start on a multiple of this (and sizes are rounded up to it), so
  // that blocks written by different threads do not share a cache line.
  static constexpr size_t Grain = 64;
  // The least a region maps (of address space; only what is touched costs
  // memory).
  static constexpr size_t RegionMin = size_t(8) << 20;

  BlockPool() = default;
  BlockPool(const BlockPool &) = delete;
  BlockPool &operator=(const BlockPool &) = delete;
  ~BlockPool();

  // A block of at least bytes, its bytes not cleared. Null when no region
  // can be mapped or the size is past any region, and when a new region
  // would be needed but mayMap is false.
  void *Allocate(size_t bytes, bool mayMap = true);
  // Gives a block back; false (and nothing done) when it is not one of this
  // pool's blocks.
  bool Free(void *block);
  // Bytes of all regions mapped so far.
  size_t MappedBytes();

private:
  struct Range
  {
    size_t size;
    uintptr_t region; // free ranges of different regions are never joined
  };
  using Entries = std::map<uintptr_t, Range>; // by address
  // An entry made apart, to be moved into a map without allocating there.
  static Entries::node_type NewEntry(uintptr_t at, size_t size, uintptr_t region);
  void *Take(Entries::iterator range, size_t size);
  bool MapRegion(size_t size);

  std::mutex _lock;
  Entries _free, _used;
  std::vector<std::pair<void *, size_t>> _regions;
};
