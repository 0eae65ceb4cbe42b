#include "essentials/Memory/memFunctions.h"
#include "essentials/Memory/memoryBudget.h"
#include <cstdlib>
#include <malloc.h>

void *MemFunctions::NewAt(size_t size, const char *, int) { return New(size); }
// The heap's blocks count against the memory budget in force by their usable
// size; a block past the budget is not handed out.
void *MemFunctions::New(size_t size)
{
  void *mem = malloc(size);
  if (ChargeHeapBlock(mem)) return mem;
  free(mem);
  return nullptr;
}
void MemFunctions::DeleteAt(void *mem, const char *, int) { Delete(mem); }
void MemFunctions::Delete(void *mem)
{
  ReleaseHeapBlock(mem);
  free(mem);
}
void *MemFunctions::ReallocAt(void *mem, size_t size, const char *, int) { return Realloc(mem, size); }
void *MemFunctions::Realloc(void *mem, size_t size)
{
  MemoryBudget *budget = MemoryBudget::Current();
  if (!budget) return realloc(mem, size);
  // Refused when the growth would pass the budget; charged by the change of
  // the usable size.
  const long long before = mem ? static_cast<long long>(malloc_usable_size(mem)) : 0;
  if (static_cast<long long>(size) - before > budget->Limit() - budget->Held()) return nullptr;
  void *moved = realloc(mem, size);
  if (moved) budget->Release(before - static_cast<long long>(malloc_usable_size(moved)));
  return moved;
}
bool MemFunctions::ResizeInPlace(void *, size_t) { return false; }

// Built at compile time and never destroyed: containers freed at exit still
// reach it.
namespace
{
union ImmortalMem
{
  MemFunctions object;
  constexpr ImmortalMem() : object() {}
  ~ImmortalMem() {}
};
constinit ImmortalMem DefaultMemFunctions;
} // namespace

MemFunctions *MemFunctionsHook = &DefaultMemFunctions.object;
