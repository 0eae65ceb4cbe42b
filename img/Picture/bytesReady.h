#pragma once
#include <condition_variable>
#include <cstddef>
#include <mutex>

// How many leading bytes of a buffer that one thread fills are final, so that
// another thread can read them while the rest is still being made.
class BytesReady
{
public:
  // At least n leading bytes are final (a smaller n than before is ignored).
  void Set(size_t n)
  {
    {
      std::lock_guard<std::mutex> lock(_mutex);
      if (n <= _ready) return;
      _ready = n;
    }
    _changed.notify_all();
  }
  // Blocks until at least n leading bytes are final.
  void WaitFor(size_t n) const
  {
    std::unique_lock<std::mutex> lock(_mutex);
    _changed.wait(lock, [&] { return _ready >= n; });
  }

private:
  mutable std::mutex _mutex;
  mutable std::condition_variable _changed;
  size_t _ready = 0;
};
