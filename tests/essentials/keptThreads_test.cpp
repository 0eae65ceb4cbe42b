// Kept threads: every task runs at once on a thread of its own, so tasks may
// wait for each other, and threads parked after one round take the next.
#include "essentials/Threads/keptThreads.h"
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

namespace
{
// Starts count tasks that each wait until all have started, then records
// their thread; returns the threads that ran them.
std::set<std::thread::id> RunTasksThatWaitForEachOther(int count)
{
  std::atomic<int> arrived{0}, finished{0};
  std::mutex lock;
  std::set<std::thread::id> ids;
  for (int i = 0; i < count; ++i)
    EXPECT_TRUE(KeptThreads::Start([&] {
      arrived.fetch_add(1);
      // Would wait for ever if a task were queued behind another.
      while (arrived.load() < count) std::this_thread::yield();
      {
        std::lock_guard<std::mutex> hold(lock);
        ids.insert(std::this_thread::get_id());
      }
      finished.fetch_add(1);
    }));
  while (finished.load() < count) std::this_thread::yield();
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
  // Time enough for the threads to park: they stay, beside this one.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const size_t kept = ThreadsOfProcess();
  EXPECT_GE(kept, 13u);
  for (int round = 0; round < 8; ++round)
  {
    std::atomic<bool> done{false};
    ASSERT_TRUE(KeptThreads::Start([&] { done = true; }));
    while (!done) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(ThreadsOfProcess(), kept) << "later tasks started threads of their own";
}
} // namespace
