#include "engine/Evaluator/instructionStorage.h"
#include "essentials/Memory/memoryBudget.h"
#include <new>

namespace
{
#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;
#elif defined(__has_feature)
constexpr bool Sanitized = __has_feature(address_sanitizer);
#else
constexpr bool Sanitized = false;
#endif

constexpr size_t Granule = 8;
constexpr size_t MaxBlock = 128;
constexpr size_t SlabBytes = 64 * 1024;

struct FreeBlock
{
  FreeBlock *next;
};

// A slab begins with the link to the slab made before it.
struct Slab
{
  Slab *previous;
};

struct SizeClass
{
  FreeBlock *free = nullptr;
  char *next = nullptr; // the unused rest of the last slab
  char *end = nullptr;
};

// Plain data without destructors: instructions that static objects hold
// may be freed during the program's exit.
SizeClass Classes[MaxBlock / Granule];
Slab *LastSlab = nullptr;
size_t LiveBlocks = 0;

size_t Rounded(size_t size) { return (size + Granule - 1) / Granule * Granule; }

// Larger instructions take the heap, and all do under the address
// sanitizer, which then sees each one's life.
bool FromHeap(size_t block) { return Sanitized || block > MaxBlock; }

void FreeAllSlabs()
{
  while (Slab *slab = LastSlab)
  {
    LastSlab = slab->previous;
    ::operator delete(slab);
  }
  for (SizeClass &c : Classes) c = SizeClass();
}
} // namespace

void *InstructionStorage::Alloc(size_t size)
{
  const size_t block = Rounded(size);
  if (FromHeap(block)) return BudgetedNew(size);
  // Each block is charged to the budget in force, as a heap block would be.
  ChargeMemory(block);
  SizeClass &c = Classes[block / Granule - 1];
  void *mem;
  if (c.free)
  {
    mem = c.free;
    c.free = c.free->next;
  }
  else
  {
    if (static_cast<size_t>(c.end - c.next) < block)
    {
      Slab *slab = static_cast<Slab *>(::operator new(SlabBytes, std::nothrow));
      if (!slab)
      {
        ReleaseMemory(block);
        throw std::bad_alloc();
      }
      slab->previous = LastSlab;
      LastSlab = slab;
      c.next = reinterpret_cast<char *>(slab) + sizeof(Slab);
      c.end = reinterpret_cast<char *>(slab) + SlabBytes;
    }
    mem = c.next;
    c.next += block;
  }
  ++LiveBlocks;
  return mem;
}

void InstructionStorage::Free(void *mem, size_t size)
{
  if (!mem) return;
  const size_t block = Rounded(size);
  if (FromHeap(block))
  {
    BudgetedDelete(mem, size);
    return;
  }
  ReleaseMemory(block);
  SizeClass &c = Classes[block / Granule - 1];
  FreeBlock *freed = static_cast<FreeBlock *>(mem);
  freed->next = c.free;
  c.free = freed;
  if (--LiveBlocks == 0) FreeAllSlabs();
}
