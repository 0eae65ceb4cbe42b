#pragma once
#include <atomic>
#include <condition_variable>
#include <mutex>

// The tests' hold on work of one kind done off the window's thread (reads,
// pane builds): work that comes to percent or beyond of itself (0: before it
// begins) waits there until the hold is lifted or the work is stopped.
class WorkHold
{
  std::mutex _mutex;
  std::condition_variable _changed;
  int _at = -1;
  int _waiting = 0;

public:
  // -1 lifts the hold.
  void HoldAt(int percent);
  // The works waiting at the hold now.
  int Waiting();
  // On the work's thread: waits while the hold keeps work at percent and
  // stop is not set.
  void Pass(int percent, const std::atomic<bool> &stop);
  // Sets stop so that a work waiting at the hold sees it at once.
  void Stop(std::atomic<bool> &stop);
};
