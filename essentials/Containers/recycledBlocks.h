#pragma once
#include <cstddef>
#include <new>
#include "essentials/Memory/memoryBudget.h"

// Storage for small objects that are made and freed in great numbers (the
// expression language's numbers, frames and contexts): a freed block is
// kept in a list and handed out again for the next object of its size
// instead of going back to the heap. At most KeptBlocks blocks of a size
// are kept. One thread, like the objects that use it. Every block handed
// out counts against the memory budget in force as a heap block of its size
// does, kept or not.
template <size_t Size>
class RecycledBlocks
{
  struct Block
  {
    Block *next;
  };
  static_assert(Size >= sizeof(Block));
  static constexpr int KeptBlocks = 256;
  static inline Block *_kept = nullptr;
  static inline int _count = 0;

public:
  static void *Alloc(size_t size)
  {
    if (size != Size || !_kept) return BudgetedNew(size);
    if (!ChargeBlock(0, size)) throw std::bad_alloc();
    Block *block = _kept;
    _kept = block->next;
    --_count;
    return block;
  }
  static void Free(void *mem, size_t size)
  {
    if (!mem) return;
    if (size != Size || _count >= KeptBlocks)
    {
      BudgetedFree(mem, size);
      return;
    }
    ChargeBlock(size, 0);
    Block *block = static_cast<Block *>(mem);
    block->next = _kept;
    _kept = block;
    ++_count;
  }
};

// Gives a class (and the classes derived from it) recycled storage; a
// derived class of another size takes the heap as before. A class whose
// other base has an operator new of its own (RefCountPlain) picks these with
// using-declarations.
template <class T>
class Recycled
{
public:
  static void *operator new(size_t size) { return RecycledBlocks<sizeof(T)>::Alloc(size); }
  static void operator delete(void *mem, size_t size) { RecycledBlocks<sizeof(T)>::Free(mem, size); }
};
