#pragma once
#include <cstddef>

// The memory hook: every allocation of the engine libraries' containers goes
// through the installed object. The default is the C runtime heap.
class MemFunctions
{
public:
  virtual ~MemFunctions() = default;
  virtual void *NewAt(size_t size, const char *file, int line);
  virtual void *New(size_t size);
  virtual void DeleteAt(void *mem, const char *file, int line);
  virtual void Delete(void *mem);
  virtual void *ReallocAt(void *mem, size_t size, const char *file, int line);
  virtual void *Realloc(void *mem, size_t size);
  // Grow or shrink a block without moving it; false when that is not possible.
  virtual bool ResizeInPlace(void *mem, size_t size);
};

extern MemFunctions *MemFunctionsHook;
