#pragma once
#include <cstddef>
#include "essentials/Memory/memoryBudget.h"

// A standard allocator over the budgeted heap, for the standard containers
// of the expression language (the compiler's tables), which then count
// against the memory budget in force as the language's own storage does.
template <class T>
struct BudgetedAllocator
{
  using value_type = T;
  BudgetedAllocator() = default;
  template <class U>
  BudgetedAllocator(const BudgetedAllocator<U> &) noexcept {}
  T *allocate(size_t n)
  {
    if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T *>(BudgetedNew(n * sizeof(T)));
  }
  void deallocate(T *mem, size_t n) noexcept { BudgetedFree(mem, n * sizeof(T)); }
  template <class U>
  bool operator==(const BudgetedAllocator<U> &) const noexcept { return true; }
};
