#pragma once
#include <cstddef>

// The memory hook: every allocation of the engine libraries' containers goes
// through the installed object. The default is the C runtime heap within the
// memory budget in force (memoryBudget.h).
class MemFunctions
{
public:
  virtual ~MemFunctions() = default;
  // Null when there is no room (or the budget refuses the block).
  virtual void *New(size_t size);
  // Frees a block that New gave for size bytes.
  virtual void Delete(void *mem, size_t size);
};

extern MemFunctions *MemFunctionsHook;
