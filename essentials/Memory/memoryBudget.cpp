#include "essentials/Memory/memoryBudget.h"
#include <malloc.h>

constinit thread_local MemoryBudget *MemoryBudgetDetail::InForce = nullptr;

MemoryBudget::MemoryBudget(long long limit) : _limit(limit), _previous(MemoryBudgetDetail::InForce)
{
  MemoryBudgetDetail::InForce = this;
}

MemoryBudget::~MemoryBudget() { MemoryBudgetDetail::InForce = _previous; }

MemoryBudgetPause::MemoryBudgetPause() : _paused(MemoryBudgetDetail::InForce) { MemoryBudgetDetail::InForce = nullptr; }

MemoryBudgetPause::~MemoryBudgetPause() { MemoryBudgetDetail::InForce = _paused; }

bool ChargeHeapBlock(void *mem)
{
  MemoryBudget *budget = MemoryBudget::Current();
  return !budget || !mem || budget->Charge(static_cast<long long>(malloc_usable_size(mem)));
}

void ReleaseHeapBlock(void *mem)
{
  MemoryBudget *budget = MemoryBudget::Current();
  if (budget && mem) budget->Release(static_cast<long long>(malloc_usable_size(mem)));
}
