#include "img/viewer/workHold.h"

void WorkHold::HoldAt(int percent)
{
  {
    std::lock_guard<std::mutex> lock(_mutex);
    _at = percent;
  }
  _changed.notify_all();
}

int WorkHold::Waiting()
{
  std::lock_guard<std::mutex> lock(_mutex);
  return _waiting;
}

void WorkHold::Pass(int percent, const std::atomic<bool> &stop)
{
  std::unique_lock<std::mutex> lock(_mutex);
  auto free = [&] { return _at < 0 || percent < _at || stop; };
  if (free()) return;
  ++_waiting;
  _changed.wait(lock, free);
  --_waiting;
}

void WorkHold::Stop(std::atomic<bool> &stop)
{
  {
    // Under the lock, so that a work between its look at stop and its wait
    // cannot miss it.
    std::lock_guard<std::mutex> lock(_mutex);
    stop = true;
  }
  _changed.notify_all();
}
