#pragma once
#include <cstdint>

// Threads the picture work (halving, DXT levels, the writer's pipeline) may
// use: 0 means one per core. An internal setting, so that tests can compare
// the bytes written at different counts.
extern int PictureWorkThreads;
// The count to use now, by KeptThreads::Count of PictureWorkThreads.
int WorkThreadCount();
// The threads for work of `units` parts: one for each `unitsAWorker`, at
// least one and at most WorkThreadCount(). Waking a thread costs about as
// much as some tens of microseconds of work, so each gets enough to pay for
// it.
int WorkThreadsFor(uint64_t units, uint64_t unitsAWorker);
