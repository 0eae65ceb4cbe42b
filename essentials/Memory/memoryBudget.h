#pragma once
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <new>

// A bound on the bytes that one piece of work holds (an evaluation of the
// expression language, say), as a limiting allocator gives it. While a
// budget is in force on a thread, every block of the language's storage (its
// objects, string bodies, recycled blocks and the containers' memory hook)
// is charged through ChargeBlock below, by the one rule of BlockCost, and
// given back when freed; an allocation that would pass the limit fails as
// when memory runs out (std::bad_alloc, or null from the memory hook). Frees
// of blocks taken before the budget came into force are given back too, so
// what it holds can fall below zero.
class MemoryBudget
{
  long long _limit;
  long long _held = 0;
  long long _refuseIn = 0; // charges until the refused one; 0: none
  MemoryBudget *_previous;

public:
  // In force on this thread while it lives; the one before comes back after.
  explicit MemoryBudget(long long limit);
  ~MemoryBudget();
  MemoryBudget(const MemoryBudget &) = delete;
  MemoryBudget &operator=(const MemoryBudget &) = delete;

  long long Held() const { return _held; }
  // Takes bytes more; false, taking nothing, past the limit.
  bool Charge(long long bytes)
  {
    long long room;
    if (__builtin_sub_overflow(_limit, _held, &room)) room = LLONG_MAX;
    if (bytes > room) return false;
    if (_refuseIn && --_refuseIn == 0) return false;
    _held += bytes;
    return true;
  }
  void Release(long long bytes) { _held -= bytes; }

  // An allocator that fails once, for tests: the n-th charge from now on
  // (n >= 1) is refused whatever its size; 0 refuses none.
  void RefuseCharge(long long n) { _refuseIn = n; }
  // True while the charge named by RefuseCharge is still to come.
  bool RefusalPending() const { return _refuseIn != 0; }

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

// What a block of size bytes costs a budget, wherever it comes from (the
// heap, a list of recycled blocks): what the C heap sets aside for it, the
// size and one word of bookkeeping in steps of 16 bytes, at least 32. One
// rule in every build, so that a budget refuses at the same point with and
// without the address sanitizer.
constexpr long long BlockCost(size_t size)
{
  if (size == 0) return 0;
  if (size > (static_cast<size_t>(-1) >> 2)) return LLONG_MAX; // beyond any budget
  const size_t chunk = (size + 8 + 15) & ~static_cast<size_t>(15);
  return static_cast<long long>(chunk < 32 ? 32 : chunk);
}

// Charges the budget in force, if any, for a block that changes from
// oldSize to newSize bytes (0: no block): false, charging nothing, when the
// growth passes the budget.
inline bool ChargeBlock(size_t oldSize, size_t newSize)
{
  MemoryBudget *budget = MemoryBudget::Current();
  if (!budget) return true;
  const long long change = BlockCost(newSize) - BlockCost(oldSize);
  if (change > 0) return budget->Charge(change);
  budget->Release(-change);
  return true;
}

// The allocation entry of the language's storage: blocks of the C heap
// within the budget in force. Null, with nothing charged, past the budget or
// when the heap has no room.
inline void *BudgetedMalloc(size_t size) noexcept
{
  if (!ChargeBlock(0, size)) return nullptr;
  void *mem = malloc(size ? size : 1);
  if (!mem) ChargeBlock(size, 0);
  return mem;
}
inline void BudgetedFree(void *mem, size_t size) noexcept
{
  if (!mem) return;
  ChargeBlock(size, 0);
  free(mem);
}

// BudgetedMalloc failing with std::bad_alloc.
inline void *BudgetedNew(size_t size)
{
  void *mem = BudgetedMalloc(size);
  if (!mem) throw std::bad_alloc();
  return mem;
}
