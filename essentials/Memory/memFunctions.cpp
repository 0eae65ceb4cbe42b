#include "essentials/Memory/memFunctions.h"
#include "essentials/Memory/memoryBudget.h"

void *MemFunctions::New(size_t size) { return BudgetedMalloc(size); }
void MemFunctions::Delete(void *mem, size_t size) { BudgetedFree(mem, size); }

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
