/*
 * Keeps a stack of budgets per thread, linked through _previous: construction puts one in force
 * and destruction brings back the one before. Budgets and pauses must therefore end in reverse
 * order of their start, on the same thread.
 */
#include "essentials/Memory/memoryBudget.h"

constinit thread_local MemoryBudget *MemoryBudgetDetail::InForce = nullptr;

MemoryBudget::MemoryBudget(long long limit) : _limit(limit), _previous(MemoryBudgetDetail::InForce)
{
  MemoryBudgetDetail::InForce = this;
}

MemoryBudget::~MemoryBudget() { MemoryBudgetDetail::InForce = _previous; }

MemoryBudgetPause::MemoryBudgetPause() : _paused(MemoryBudgetDetail::InForce) { MemoryBudgetDetail::InForce = nullptr; }

MemoryBudgetPause::~MemoryBudgetPause() { MemoryBudgetDetail::InForce = _paused; }
