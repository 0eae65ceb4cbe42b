#pragma once
#include <cstddef>
#include <new>

// A bound on the bytes that one piece of work holds (an evaluation of the
// expression language, say), as a limiting allocator gives it. While a
// budget is in force on a thread, the allocation points of the language's
// storage (its objects, string bodies, recycled blocks and the containers'
// memory hook) charge it what they take and give back what they free; an
// allocation that would pass the limit fails as when memory runs out
// (std::bad_alloc, or null from the memory hook). Frees of blocks taken
// before the budget came into force are given back too, so what it holds
// can fall below zero.
class MemoryBudget
{
  long long _limit;
  long long _held = 0;
  MemoryBudget *_previous;

public:
  // In force on this thread while it lives; the one before comes back after.
  explicit MemoryBudget(long long limit);
  ~MemoryBudget();
  MemoryBudget(const MemoryBudget &) = delete;
  MemoryBudget &operator=(const MemoryBudget &) = delete;

  long long Limit() const { return _limit; }
  long long Held() const { return _held; }
  // Takes bytes more; false, taking nothing, past the limit.
  bool Charge(long long bytes)
  {
    if (bytes > _limit - _held) return false;
    _held += bytes;
    return true;
  }
  void Release(long long bytes) { _held -= bytes; }

  // The budget in force on this thread, or null.
  static MemoryBudget *Current();
};

// No budget is in force on this thread while it lives (what an error report
// takes after the budget refused an allocation is not refused in turn).
class MemoryBudgetPause
{
  MemoryBudget *_paused;

public:
  MemoryBudgetPause();
  ~MemoryBudgetPause();
  MemoryBudgetPause(const MemoryBudgetPause &) = delete;
  MemoryBudgetPause &operator=(const MemoryBudgetPause &) = delete;
};

namespace MemoryBudgetDetail
{
// Initial-exec: one load from the thread pointer, also in a loaded module.
extern constinit thread_local MemoryBudget *InForce __attribute__((tls_model("initial-exec")));
}

inline MemoryBudget *MemoryBudget::Current() { return MemoryBudgetDetail::InForce; }

// Charges bytes to the budget in force, if any; std::bad_alloc past it.
inline void ChargeMemory(size_t bytes)
{
  MemoryBudget *budget = MemoryBudget::Current();
  if (budget && !budget->Charge(static_cast<long long>(bytes))) throw std::bad_alloc();
}
inline void ReleaseMemory(size_t bytes)
{
  if (MemoryBudget *budget = MemoryBudget::Current()) budget->Release(static_cast<long long>(bytes));
}

// The global operator new and delete, within the budget in force.
inline void *BudgetedNew(size_t size)
{
  ChargeMemory(size);
  try
  {
    return ::operator new(size);
  }
  catch (const std::bad_alloc &)
  {
    ReleaseMemory(size);
    throw;
  }
}
inline void BudgetedDelete(void *mem, size_t size)
{
  if (!mem) return;
  ReleaseMemory(size);
  ::operator delete(mem);
}

// A block of the C runtime heap, charged by its usable size: false, with
// nothing charged, past the budget.
bool ChargeHeapBlock(void *mem);
void ReleaseHeapBlock(void *mem);
