#pragma once
#include <cstddef>

// Blocks of picture size. The first touch of a fresh 4 KiB page is a fault,
// dear on a virtual machine (a picture of 16 MiB is 4096 of them); a 2 MiB
// huge page is one. In a process that does one job (see KeepHeapForOneJob)
// blocks of LargeBlockMin bytes and more come from a BlockPool of regions
// advised for huge pages, and so do those of PooledBlockMin bytes and more
// while its regions have room. Elsewhere blocks of LargeBlockMin bytes and more
// are aligned and rounded up to whole huge pages, with the same advice
// (where huge pages are off it changes nothing), and smaller ones are plain
// malloc. Null when memory is short; the bytes are not cleared.
constexpr size_t HugePageSize = size_t(2) << 20;
constexpr size_t LargeBlockMin = size_t(512) << 10;
constexpr size_t PooledBlockMin = size_t(16) << 10;

void *AllocateBlock(size_t bytes);
// Frees a block of AllocateBlock, or any block of malloc; null is let be.
void FreeBlock(void *block);

// Asks the kernel to back the whole pages of a block now, in one call, for a
// block that is about to be written whole: one call instead of a fault per
// page, and no faults of several threads at once when they write it. False
// where the kernel refuses (before Linux 5.14, or memory short): the pages
// then come as they are touched, as without the call. Blocks below
// PooledBlockMin are left to their few faults, which cost less than the call.
bool PopulateBlock(void *block, size_t bytes);

// For a process that does one job and ends, a conversion; called before any
// other thread starts. Freed blocks stay in the process for the next taker
// instead of going back to the system (to be mapped and faulted in afresh),
// the worker threads share the main heap instead of each setting up a heap
// of its own, and blocks come from a pool of huge-page regions.
void KeepHeapForOneJob();

// For a process whose threads hand memory on to each other (the viewer reads
// a file on a thread of its own, and the window's thread frees what was read
// and allocates again); called before any other thread starts. Every thread
// takes from the main heap, so that what one frees the next taker reuses,
// instead of each thread's heap keeping its own and fresh pages being mapped
// and cleared for the others.
void ShareHeapAcrossThreads();

// For one job among many of a process that goes on (a script run in the
// window): while it lives, freed blocks stay in the heap for the next taker
// instead of going back to the system, as in a process that does one job;
// when it goes, what the job left free is given back and the heap gives back
// freed memory again. Nests; does nothing after KeepHeapForOneJob.
class HeapKeptForJob
{
public:
  HeapKeptForJob();
  ~HeapKeptForJob();
  HeapKeptForJob(const HeapKeptForJob &) = delete;
  HeapKeptForJob &operator=(const HeapKeptForJob &) = delete;
};

// Blocks that grow and shrink a step at a time, a large array's storage:
// from GrowableMapMin bytes on a block is pages mapped for it alone, resized
// by remapping them (never copied beside the old pages, so growing holds the
// block once) and given back to the system as soon as it is freed; smaller
// ones are malloc's. Resizing to 0 frees the block. Null when memory is short;
// the block is then as it was.
constexpr size_t GrowableMapMin = size_t(1) << 20;
void *ResizeGrowableBlock(void *block, size_t oldBytes, size_t newBytes);
