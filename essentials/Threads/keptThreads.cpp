#include "essentials/Threads/keptThreads.h"
#include <condition_variable>
#include <deque>
#include <mutex>
#include <exception>
#include <thread>

namespace
{
struct Parked
{
  std::mutex lock;
  std::condition_variable wake;
  std::deque<std::function<void()>> tasks; // handed to parked threads
  size_t parked = 0;                       // threads waiting for a task
};

// Never destroyed: parked threads wait on it until the process ends.
Parked &Threads()
{
  static Parked *threads = new Parked;
  return *threads;
}

void Park()
{
  Parked &p = Threads();
  std::unique_lock<std::mutex> hold(p.lock);
  for (;;)
  {
    ++p.parked;
    p.wake.wait(hold, [&] { return !p.tasks.empty(); });
    --p.parked;
    std::function<void()> task = std::move(p.tasks.front());
    p.tasks.pop_front();
    hold.unlock();
    task();
    task = nullptr; // what it holds goes before the thread parks
    hold.lock();
  }
}
} // namespace

bool KeptThreads::Start(std::function<void()> task)
{
  Parked &p = Threads();
  {
    std::lock_guard<std::mutex> hold(p.lock);
    // Each parked thread takes one task; those already handed one count out.
    if (p.parked > p.tasks.size())
    {
      p.tasks.push_back(std::move(task));
      p.wake.notify_one();
      return true;
    }
  }
  try
  {
    std::thread([task = std::move(task)]() mutable {
      task();
      task = nullptr;
      Park();
    }).detach();
    return true;
  }
  catch (const std::exception &)
  {
    // No thread (or no memory for one).
    return false;
  }
}
