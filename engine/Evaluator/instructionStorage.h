#pragma once
#include <cstddef>

// Storage for compiled instructions, which a long script makes by the
// million: blocks of a few small sizes carved from larger slabs, with no
// header per block, so that an instruction takes its own size and no more.
// Each block is charged to the memory budget in force, if any.
// A freed block is kept for the next instruction of its size; the slabs go
// back to the heap once no instruction is left in them. One thread, like
// the engine.
class InstructionStorage
{
public:
  static void *Alloc(size_t size);
  static void Free(void *mem, size_t size);
};
