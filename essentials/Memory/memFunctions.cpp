#include "essentials/Memory/memFunctions.h"
#include <cstdlib>

void *MemFunctions::NewAt(size_t size, const char *, int) { return New(size); }
void *MemFunctions::New(size_t size) { return malloc(size); }
void MemFunctions::DeleteAt(void *mem, const char *, int) { Delete(mem); }
void MemFunctions::Delete(void *mem) { free(mem); }
void *MemFunctions::ReallocAt(void *mem, size_t size, const char *, int) { return Realloc(mem, size); }
void *MemFunctions::Realloc(void *mem, size_t size) { return realloc(mem, size); }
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
