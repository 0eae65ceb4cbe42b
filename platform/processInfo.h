#pragma once
#include <cstddef>
#include <cstdint>

// Resident memory of this process in bytes (from /proc/self/statm); 0 when
// it cannot be read.
size_t PlatformWorkingSetSize();

// The system's id of the calling thread.
uint32_t PlatformThreadId();
