/*
 * Frees memory item by item until the amount is reached, and keeps the registered objects sorted
 * by priority.
 */
#include "essentials/freeOnDemand.h"

size_t MemoryFreeOnDemandHelper::Free(size_t amount)
{
  size_t freed = 0;
  while (freed < amount)
  {
    size_t one = FreeOneItem();
    if (one == 0) break;
    freed += one;
  }
  return freed;
}

// The largest size_t serves as no limit: Free stops when FreeOneItem answers 0.
size_t MemoryFreeOnDemandHelper::FreeAll() { return Free(static_cast<size_t>(-1)); }

// Built ahead of statics with default priority, so their constructors can register.
__attribute__((init_priority(101))) FreeOnDemandListType FreeOnDemandList;

void RegisterMemoryFreeOnDemand(IMemoryFreeOnDemand *object)
{
  float priority = object->Priority();
  for (IMemoryFreeOnDemand *m = FreeOnDemandList.First(); m; m = FreeOnDemandList.Next(m))
  {
    if (m->Priority() > priority)
    {
      m->InsertBefore(object);
      return;
    }
  }
  FreeOnDemandList.Add(object);
}
