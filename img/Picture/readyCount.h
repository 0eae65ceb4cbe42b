#pragma once
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

// A count of leading parts of something that one thread makes (bytes of a
// buffer, rows of a picture) that are final, so that other threads can use
// them while the rest is still being made. A reader that finds enough final
// parts takes no lock, and a reader that waits is woken only once what it
// waits for is there: the writer reports every piece and readers ask often,
// and neither should cost the other a system call each time. A writer that
// gives up says so, and every reader that waits for parts that will never
// come is woken and told.
class ReadyCount
{
public:
  // Every part, for a writer that is done.
  static constexpr size_t All = SIZE_MAX;

  // At least n leading parts are final (a smaller n than before is ignored).
  void Set(size_t n)
  {
    {
      std::lock_guard<std::mutex> lock(_mutex);
      if (n <= _ready.load(std::memory_order_relaxed)) return;
      _ready.store(n, std::memory_order_release);
      if (n < _wanted) return;
      _wanted = All;
    }
    _changed.notify_all();
  }
  // The writer gives up: the parts that are not final now never will be.
  // Every waiter is woken.
  void Fail()
  {
    {
      std::lock_guard<std::mutex> lock(_mutex);
      _failed.store(true, std::memory_order_release);
      _wanted = All;
    }
    _changed.notify_all();
  }
  // The writer has given up (asked without a lock).
  bool Failed() const { return _failed.load(std::memory_order_acquire); }
  // Blocks until at least n leading parts are final; once it has to block,
  // until resumeAt are (when more than n), so that a reader that keeps up
  // with the writer is woken once for a stretch instead of for every piece.
  // Once the writer has given up: whether the n parts are there (at once).
  bool WaitFor(size_t n, size_t resumeAt = 0) const
  {
    if (_ready.load(std::memory_order_acquire) >= n) return true;
    std::unique_lock<std::mutex> lock(_mutex);
    const size_t until = std::max(n, resumeAt);
    // Each waiter leaves the least it waits for, again after every wake-up:
    // the writer wakes them all when that is reached, or when it gives up.
    while (_ready.load(std::memory_order_relaxed) < until)
    {
      if (_failed.load(std::memory_order_relaxed)) return _ready.load(std::memory_order_relaxed) >= n;
      _wanted = std::min(_wanted, until);
      _changed.wait(lock);
    }
    return true;
  }

private:
  mutable std::mutex _mutex;
  mutable std::condition_variable _changed;
  std::atomic<size_t> _ready{0};
  // Set under _mutex, so that a waiter cannot miss it between its check and
  // its wait; atomic for the readers that ask without the lock.
  std::atomic<bool> _failed{false};
  mutable size_t _wanted = All; // the least a waiter waits for, under _mutex
};
