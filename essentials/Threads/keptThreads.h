#pragma once
#include <functional>

// Threads that are kept, parked, once their task is done, and handed the next
// task started: work split among threads many times over (each level of a
// texture, each file) then pays for starting them only once. Every task gets a
// thread of its own at once, a parked one or a new one, so tasks may wait for
// each other.
namespace KeptThreads
{
// Runs task on a thread; false (and the task dropped) when no thread can be
// had.
bool Start(std::function<void()> task);
} // namespace KeptThreads
