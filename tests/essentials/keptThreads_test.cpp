// Kept threads: every task runs at once on a thread of its own, so tasks may
// wait for each other, and threads parked after one round take the next; the
// thread count rule; groups of tasks waited for together; the parallel for.
#include "essentials/Threads/keptThreads.h"
#include "tests/support/testSupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <new>
#include <pthread.h>
#include <filesystem>
#include <mutex>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// Starts count tasks in a group that each wait until all have started, then
// record their thread; returns the threads that ran them.
std::set<std::thread::id> RunTasksThatWaitForEachOther(int count)
{
  std::atomic<int> arrived{0};
  std::mutex lock;
  std::set<std::thread::id> ids;
  KeptThreads::Group group;
  for (int i = 0; i < count; ++i)
    EXPECT_TRUE(group.Start([&] {
      arrived.fetch_add(1);
      // Would wait for ever if a task were queued behind another.
      while (arrived.load() < count) std::this_thread::yield();
      std::lock_guard<std::mutex> hold(lock);
      ids.insert(std::this_thread::get_id());
    }));
  group.Wait();
  return ids;
}

// The threads of this process, as the kernel lists them.
size_t ThreadsOfProcess()
{
  size_t n = 0;
  for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

TEST(KeptThreads, TasksRunAtOnceOnThreadsThatAreKeptForLaterTasks)
{
  const auto ids = RunTasksThatWaitForEachOther(12);
  EXPECT_EQ(ids.size(), 12u);
  EXPECT_EQ(ids.count(std::this_thread::get_id()), 0u);
  // Parked once the group's wait is over: they stay, beside this one.
  const size_t kept = ThreadsOfProcess();
  EXPECT_GE(kept, 13u);
  for (int round = 0; round < 8; ++round)
  {
    std::atomic<bool> done{false};
    KeptThreads::Group group;
    ASSERT_TRUE(group.Start([&] { done = true; }));
    group.Wait();
    EXPECT_TRUE(done);
  }
  EXPECT_EQ(ThreadsOfProcess(), kept) << "later tasks started threads of their own";
}

TEST(KeptThreads, CountIsTheOneAskedForOrOnePerCore)
{
  const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  const struct
  {
    int asked, count;
  } cases[] = {{1, 1}, {3, 3}, {64, 64}, {0, cores}, {-1, cores}, {-100, cores}};
  for (const auto &c : cases) EXPECT_EQ(KeptThreads::Count(c.asked), c.count) << c.asked;
}

// Starts count tasks in a group that each wait until all have started and
// hold a share of held; waits for the group.
void RunGroupThatWaitsForItself(int count, const std::shared_ptr<int> &held, std::atomic<int> &finished)
{
  std::atomic<int> arrived{0};
  KeptThreads::Group group;
  for (int i = 0; i < count; ++i)
    ASSERT_TRUE(group.Start([&, held] {
      arrived.fetch_add(1);
      while (arrived.load() < count) std::this_thread::yield();
      finished.fetch_add(1);
    }));
  group.Wait();
}

TEST(KeptThreads, GroupWaitsForItsTasksAndLeavesTheirThreadsParkedForTheNext)
{
  const auto held = std::make_shared<int>(0);
  std::atomic<int> finished{0};
  RunGroupThatWaitsForItself(10, held, finished);
  EXPECT_EQ(finished.load(), 10);
  EXPECT_EQ(held.use_count(), 1) << "the tasks' captures outlast the wait";
  // Parked once the wait is over: the next round takes them, at once.
  const size_t threads = ThreadsOfProcess();
  EXPECT_GE(threads, 11u);
  for (int round = 0; round < 5; ++round)
  {
    RunGroupThatWaitsForItself(10, held, finished);
    EXPECT_EQ(ThreadsOfProcess(), threads) << "round " << round << " started threads of its own";
  }
  EXPECT_EQ(finished.load(), 60);
  EXPECT_EQ(held.use_count(), 1);
}

// The items and threads of one ForEach call, and what it did.
struct ForEachRun
{
  std::vector<int> calls;     // per item
  std::set<int> workers;      // the worker numbers seen
  bool workerZeroHere = true; // worker 0 ran on the calling thread, the others not
};

ForEachRun RunForEach(int items, int threads)
{
  ForEachRun run;
  run.calls.assign(static_cast<size_t>(std::max(items, 0)), 0);
  std::mutex lock;
  const std::thread::id caller = std::this_thread::get_id();
  KeptThreads::ForEach(items, threads, [&](int worker, int item) {
    std::lock_guard<std::mutex> hold(lock);
    ++run.calls[static_cast<size_t>(item)];
    run.workers.insert(worker);
    if ((std::this_thread::get_id() == caller) != (worker == 0)) run.workerZeroHere = false;
  });
  return run;
}

TEST(KeptThreads, ForEachCallsEachItemOnceOnWorkersBelowTheCount)
{
  const struct
  {
    int items, threads;
  } cases[] = {{0, 4}, {-3, 4}, {1, 4}, {5, 1}, {5, 0}, {7, 3}, {3, 16}, {1000, 8}};
  for (const auto &c : cases)
  {
    SCOPED_TRACE(std::to_string(c.items) + " items, " + std::to_string(c.threads) + " threads");
    const ForEachRun run = RunForEach(c.items, c.threads);
    for (size_t i = 0; i < run.calls.size(); ++i) EXPECT_EQ(run.calls[i], 1) << "item " << i;
    if (!run.workers.empty())
    {
      EXPECT_GE(*run.workers.begin(), 0);
      EXPECT_LT(*run.workers.rbegin(), std::max(1, std::min(c.items, c.threads)));
    }
    EXPECT_TRUE(run.workerZeroHere);
  }
}

// With too little address space for thread stacks, some or none of the
// helpers start and the others, the calling thread at least, take their
// items.
TEST(KeptThreads, ForEachCallsEachItemOnceWhenHelperThreadsCannotStart)
{
  if (!MemoryLimitsWork()) GTEST_SKIP() << "address-space limits do not work under the address sanitizer";
  constexpr unsigned long long MB = 1 << 20;
  for (unsigned long long headroom : {2 * MB, 16 * MB, 32 * MB})
    ExpectZeroUnderMemoryLimitInFreshProcess(
      headroom,
      [headroom] {
        const ForEachRun run = RunForEach(500, 8);
        for (int calls : run.calls)
          if (calls != 1) return 1;
        if (!run.workerZeroHere) return 2;
        // 2 MB cannot hold a single thread stack: the fallback was taken.
        return headroom == 2 * MB && run.workers.size() == 8 ? 3 : 0;
      },
      std::to_string(headroom / MB) + " MB");
}

// Kernel thread ids, which are not used again for a new thread while the
// process lives (unlike std::thread::id).
std::set<pid_t> WorkerThreadsOfRound(int workers)
{
  std::atomic<int> arrived{0};
  std::mutex lock;
  std::set<pid_t> tids;
  // Each item waits for all: each has a worker, and so a thread, of its own.
  KeptThreads::ForEach(workers, workers, [&](int, int) {
    {
      std::lock_guard<std::mutex> hold(lock);
      tids.insert(gettid());
    }
    arrived.fetch_add(1);
    while (arrived.load() < workers) std::this_thread::yield();
  });
  return tids;
}

// The kernel ids of the threads of this process.
std::set<pid_t> ThreadIds()
{
  std::set<pid_t> ids;
  for (const auto &entry : std::filesystem::directory_iterator("/proc/self/task"))
    ids.insert(static_cast<pid_t>(std::stoi(entry.path().filename().string())));
  return ids;
}

TEST(KeptThreads, ForEachRunsOnThreadsKeptFromEarlierCalls)
{
  ASSERT_EQ(WorkerThreadsOfRound(6).size(), 6u);
  for (int round = 0; round < 5; ++round)
    for (int workers : {6, 3, 6})
    {
      const std::set<pid_t> before = ThreadIds();
      const std::set<pid_t> used = WorkerThreadsOfRound(workers);
      EXPECT_EQ(used.size(), static_cast<size_t>(workers));
      EXPECT_TRUE(std::includes(before.begin(), before.end(), used.begin(), used.end()))
        << "round " << round << ", " << workers << " workers: threads of its own";
    }
}
} // namespace

namespace
{
struct TaskFailure
{
  int code;
};
} // namespace

// An exception that leaves a task reaches the thread that waits: Wait throws
// the first one once every task is through, the threads stay for the next
// tasks, and a group that is only ended drops it.
TEST(KeptThreads, AnExceptionLeavingATaskIsThrownByWait)
{
  KeptThreads::Group group;
  std::atomic<int> through{0};
  ASSERT_TRUE(group.Start([] { throw std::bad_alloc(); }));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(group.Start([&] { ++through; }));
  EXPECT_THROW(group.Wait(), std::bad_alloc);
  EXPECT_EQ(through, 3);
  // Taken once: the group works again as before.
  EXPECT_NO_THROW(group.Wait());
  ASSERT_TRUE(group.Start([] { throw TaskFailure{7}; }));
  try
  {
    group.Wait();
    ADD_FAILURE() << "no exception";
  }
  catch (const TaskFailure &f)
  {
    EXPECT_EQ(f.code, 7);
  }
  {
    KeptThreads::Group ended;
    ASSERT_TRUE(ended.Start([] { throw std::bad_alloc(); }));
  }
  std::atomic<bool> ran{false};
  KeptThreads::Group after;
  ASSERT_TRUE(after.Start([&] { ran = true; }));
  after.Wait();
  EXPECT_TRUE(ran);
}

// An item that throws, on a kept thread or on the calling one, ends ForEach
// with its exception once every worker is through; the items not yet handed
// out are left.
TEST(KeptThreads, ForEachThrowsWhatLeftAnItem)
{
  constexpr int Items = 100000;
  struct Case
  {
    int threads, thrower;
  } cases[] = {{1, 0}, {4, 1}};
  for (const Case &c : cases)
  {
    std::atomic<int> done{0}, inside{0};
    std::atomic<bool> thrown{false};
    int caught = -1;
    try
    {
      KeptThreads::ForEach(Items, c.threads, [&](int worker, int item) {
        // The calling thread lets the thrower go first.
        for (int spins = 0; worker != c.thrower && !thrown && spins < 1000000; ++spins) std::this_thread::yield();
        ++inside;
        if (worker == c.thrower)
        {
          thrown = true;
          throw TaskFailure{item};
        }
        ++done;
        --inside;
      });
    }
    catch (const TaskFailure &f)
    {
      caught = f.code;
    }
    EXPECT_GE(caught, 0) << c.threads;
    EXPECT_LT(done, Items - 1) << c.threads;
    EXPECT_EQ(inside, 1) << "a worker still in an item after ForEach returned";
  }
}

// Kept threads block the signals that end the process for their whole life,
// whatever the thread that starts them has blocked, so that such a signal
// goes to a thread that takes it; the second run may take a parked thread.
TEST(KeptThreads, KeptThreadsBlockTheTerminatingSignals)
{
  sigset_t none, saved;
  sigemptyset(&none);
  ASSERT_EQ(pthread_sigmask(SIG_SETMASK, &none, &saved), 0);
  bool blocked[2] = {};
  for (int run = 0; run < 2; ++run)
  {
    KeptThreads::Group group;
    ASSERT_TRUE(group.Start([&, run] {
      sigset_t mask;
      pthread_sigmask(SIG_BLOCK, nullptr, &mask);
      blocked[run] = sigismember(&mask, SIGINT) == 1 && sigismember(&mask, SIGQUIT) == 1 &&
                     sigismember(&mask, SIGTERM) == 1 && sigismember(&mask, SIGHUP) == 1;
    }));
    group.Wait();
  }
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  EXPECT_TRUE(blocked[0]);
  EXPECT_TRUE(blocked[1]);
  sigset_t mine;
  pthread_sigmask(SIG_BLOCK, nullptr, &mine);
  EXPECT_EQ(sigismember(&mine, SIGTERM), sigismember(&saved, SIGTERM)) << "the starting thread's mask is its own again";
}
