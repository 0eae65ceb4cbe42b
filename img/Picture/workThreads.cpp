/*
 * Turns an amount of work into a thread count, rounding down: 250 units at 100 a worker ask for
 * two threads.
 */
#include "img/Picture/workThreads.h"
#include <algorithm>
#include "essentials/Threads/keptThreads.h"

int PictureWorkThreads = 0;

int WorkThreadCount() { return KeptThreads::Count(PictureWorkThreads); }

int WorkThreadsFor(uint64_t units, uint64_t unitsAWorker)
{
  const uint64_t most = static_cast<uint64_t>(WorkThreadCount());
  return static_cast<int>(std::clamp<uint64_t>(units / std::max<uint64_t>(unitsAWorker, 1), 1, most));
}
