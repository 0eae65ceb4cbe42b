#pragma once
#include <functional>
#include <memory>

// Threads that are kept, parked, once their task is done, and handed the next
// task started: work split among threads many times over (each level of a
// texture, each file) then pays for starting them only once. Every task gets a
// thread of its own at once, a parked one or a new one, so tasks may wait for
// each other.
namespace KeptThreads
{
// The threads to use when asked for `asked`: that many, or one per core when
// it is 0 or less; at least 1.
int Count(int asked);

// Tasks started together and waited for together. Wait returns once every
// task started has returned, what it held is gone and its thread is parked
// again, ready for the next task. An exception that leaves a task (memory
// running out, say) is thrown again by Wait, on the thread that waits: the
// first one, once all are through. The group's end waits too, but drops it.
class Group
{
  struct Done;
  std::shared_ptr<Done> _done;
  void WaitForAll() noexcept;

public:
  Group();
  ~Group() { WaitForAll(); }
  Group(const Group &) = delete;
  Group &operator=(const Group &) = delete;
  // Runs task on a thread; false (and the task dropped) when no thread can
  // be had.
  bool Start(std::function<void()> task);
  void Wait();
};

// Calls work(worker, item) once for each item 0 to items - 1, handed out in
// order one at a time to up to `threads` workers, and returns when all are
// done. Worker 0 is the calling thread, the others run on kept threads;
// worker is below threads, for state of each worker's own. A worker whose
// thread cannot be had leaves its items to the others. Items must not wait
// for each other. An exception that leaves work stops the handing out of
// items, and ForEach throws it once every worker is through.
void ForEach(int items, int threads, const std::function<void(int worker, int item)> &work);
} // namespace KeptThreads
