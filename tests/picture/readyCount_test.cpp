// A count raised by one thread and waited on by others, each for a number
// of its own: every waiter must come back, and only once what it waited for
// is final, however the waits and the raises interleave.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>
#include "img/Picture/arrivingRows.h"
#include "img/Picture/readyCount.h"

namespace
{
TEST(ReadyCount, EveryWaiterReturnsOnceItsPartsAreFinal)
{
  constexpr size_t parts = 20000;
  std::vector<std::atomic<int>> made(parts);
  ReadyCount ready;
  // Readers that walk along behind the writer, each with its own stride
  // and stretch to wait for, and one that waits for the end.
  struct Reader
  {
    size_t stride, resume;
  } readers[] = {{1, 0}, {7, 64}, {333, 1000}, {parts, 0}};
  std::atomic<int> early{0}, through{0};
  std::vector<std::thread> threads;
  for (const Reader &r : readers)
    threads.emplace_back([&, r] {
      for (size_t at = r.stride; at <= parts; at += r.stride)
      {
        ready.WaitFor(at, std::min(parts, at + r.resume));
        for (size_t i = at - r.stride; i < at; ++i)
          if (!made[i].load(std::memory_order_relaxed)) ++early;
      }
      ++through;
      ready.WaitFor(ReadyCount::All);
    });
  for (size_t i = 0; i < parts; ++i)
  {
    made[i].store(1, std::memory_order_relaxed);
    ready.Set(i + 1);
    if (i % 1000 == 0) std::this_thread::yield();
  }
  // Every reader is woken by the parts alone: none needs the end to be said.
  // (A lost wake-up leaves one asleep; the end below then lets it go.)
  for (int spins = 0; through < 4 && spins < 10000; ++spins)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(through, 4);
  // Waiters past the last part come back once the writer says it is done.
  ready.Set(ReadyCount::All);
  for (std::thread &t : threads) t.join();
  EXPECT_EQ(early, 0);
}

// A waiter asleep for a stretch beyond the parts it asked for, when the
// writer makes those parts final and then gives up, is told that they are
// there; so is any wait for final parts afterwards, and only for those.
TEST(ReadyCount, AWaitAfterTheWriterGaveUpAnswersForThePartsAskedFor)
{
  ReadyCount ready;
  std::atomic<int> answer{-1};
  std::thread waiter([&] { answer = ready.WaitFor(150, 300); });
  // Most often asleep by then; awake or not, the answer must be the same.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ready.Set(200);
  ready.Fail();
  waiter.join();
  EXPECT_EQ(answer, 1);
  struct Case
  {
    size_t n, resumeAt;
    bool final;
  } cases[] = {{150, 300, true}, {200, 0, true}, {0, 1000, true}, {201, 0, false}, {201, 201, false}};
  for (const Case &c : cases) EXPECT_EQ(ready.WaitFor(c.n, c.resumeAt), c.final) << c.n << " " << c.resumeAt;
}

TEST(ArrivingRows, WaitersForRowsAndForTheEndAllReturn)
{
  for (bool ok : {true, false})
  {
    SCOPED_TRACE(ok);
    ArrivingRows rows(true);
    std::atomic<int> returned{0};
    bool whole = !ok, pastThere = !ok;
    std::thread end([&] {
      whole = rows.WaitForEnd();
      ++returned;
    });
    // A reader of rows the decoder never reaches comes back at the end, told
    // whether they are there (all rows are, after a whole file).
    std::thread past([&] {
      pastThere = rows.WaitFor(1000);
      ++returned;
    });
    for (int r = 1; r <= 100; ++r) rows.Set(r);
    EXPECT_TRUE(rows.WaitFor(100));
    rows.Finish(ok);
    end.join();
    past.join();
    EXPECT_EQ(returned, 2);
    EXPECT_EQ(whole, ok);
    EXPECT_EQ(pastThere, ok);
    // Rows final before a failure stay so.
    EXPECT_TRUE(rows.WaitFor(100));
    EXPECT_TRUE(rows.Opaque());
  }
}
} // namespace
