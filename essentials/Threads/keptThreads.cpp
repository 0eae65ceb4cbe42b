#include "essentials/Threads/keptThreads.h"
#include "platform/liveTempFiles.h"
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

namespace
{
struct Task
{
  std::function<void()> run;
  // Called once the thread is parked again, with what left run (null when
  // it returned).
  std::function<void(std::exception_ptr)> parked;
};

struct Parked
{
  std::mutex lock;
  std::condition_variable wake;
  std::deque<Task> tasks; // handed to parked threads
  size_t parked = 0;      // threads waiting for a task, or about to
};

// Never destroyed: parked threads wait on it until the process ends.
Parked &Threads()
{
  static Parked *threads = new Parked;
  return *threads;
}

// Runs task, then the tasks handed to this thread after it.
void Serve(Task task)
{
  Parked &p = Threads();
  for (;;)
  {
    // An exception that leaves the task (memory running out, say) goes to
    // whoever waits for it, not out of the thread, which would end the
    // process.
    std::exception_ptr failure;
    try
    {
      task.run();
    }
    catch (...)
    {
      failure = std::current_exception();
    }
    task.run = nullptr; // what it holds goes before the thread parks
    std::unique_lock<std::mutex> hold(p.lock);
    ++p.parked;
    if (task.parked)
    {
      // Counted as parked first, so that whoever waits for this task and
      // then starts another hands it to this thread.
      hold.unlock();
      task.parked(std::move(failure));
      task.parked = nullptr;
      hold.lock();
    }
    p.wake.wait(hold, [&] { return !p.tasks.empty(); });
    --p.parked;
    task = std::move(p.tasks.front());
    p.tasks.pop_front();
  }
}

bool Hand(Task task)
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
    // The thread starts with the signals that end the process blocked and
    // keeps them so for its life: such a signal goes to a thread that takes
    // it, which holds it back while it makes a temporary and registers it
    // (LiveTempFiles::SignalBlock), instead of to a kept thread at any time.
    LiveTempFiles::SignalBlock blocked;
    std::thread([task = std::move(task)]() mutable { Serve(std::move(task)); }).detach();
    return true;
  }
  catch (const std::exception &)
  {
    // No thread (or no memory for one).
    return false;
  }
}
} // namespace

int KeptThreads::Count(int asked)
{
  if (asked > 0) return asked;
  static const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  return cores;
}

struct KeptThreads::Group::Done
{
  std::atomic<int> running{0}; // tasks started and not yet through
  // The first exception that left a task: written by the task that set
  // failed, before it counts itself through.
  std::atomic<bool> failed{false};
  std::exception_ptr failure;
};

KeptThreads::Group::Group() : _done(std::make_shared<Done>()) {}

bool KeptThreads::Group::Start(std::function<void()> task)
{
  _done->running.fetch_add(1);
  try
  {
    // The count is held by the thread too: it outlasts the group when the
    // group goes as soon as it has seen the last task through.
    if (Hand({std::move(task), [done = _done](std::exception_ptr failure) {
                if (failure && !done->failed.exchange(true)) done->failure = std::move(failure);
                if (done->running.fetch_sub(1) == 1) done->running.notify_all();
              }}))
      return true;
  }
  catch (const std::bad_alloc &)
  {
    // No memory to queue the task: dropped like a task without a thread.
  }
  _done->running.fetch_sub(1);
  return false;
}

void KeptThreads::Group::WaitForAll() noexcept
{
  for (int n; (n = _done->running.load()) > 0;) _done->running.wait(n);
}

void KeptThreads::Group::Wait()
{
  WaitForAll();
  if (!_done->failed) return;
  _done->failed = false;
  std::rethrow_exception(std::exchange(_done->failure, nullptr));
}

void KeptThreads::ForEach(int items, int threads, const std::function<void(int worker, int item)> &work)
{
  std::atomic<int> next{0};
  auto run = [&](int worker) {
    try
    {
      for (int item; (item = next.fetch_add(1)) < items;) work(worker, item);
    }
    catch (...)
    {
      // The items not yet handed out are left: the whole call fails.
      next = items;
      throw;
    }
  };
  Group helpers;
  for (int worker = 1; worker < std::min(threads, items); ++worker)
    if (!helpers.Start([&run, worker] { run(worker); })) break;
  run(0);
  helpers.Wait();
}
