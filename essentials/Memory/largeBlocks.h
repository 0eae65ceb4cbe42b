#pragma once
#include <cstddef>

// Blocks of picture size. The first touch of a fresh 4 KiB page is a fault,
// dear on a virtual machine (a picture of 16 MiB is 4096 of them); a 2 MiB
// huge page is one. Blocks of LargeBlockMin bytes and more are therefore
// aligned to huge pages and rounded up to whole ones, with the kernel advised
// to back them with huge pages (where huge pages are off the advice changes
// nothing). Below that the rounding would cost more memory than the faults
// it saves; those blocks are plain malloc. Both kinds are freed with
// std::free; null when memory is short. The bytes are not cleared.
constexpr size_t HugePageSize = size_t(2) << 20;
constexpr size_t LargeBlockMin = size_t(512) << 10;

void *AllocateBlock(size_t bytes);

// For a process that does one job and ends, a conversion; called before any
// other thread starts. Freed blocks stay in the heap for the next taker
// instead of going back to the system (to be mapped and faulted in afresh),
// and the worker threads share the main heap instead of each setting up a
// heap of its own.
void KeepHeapForOneJob();
