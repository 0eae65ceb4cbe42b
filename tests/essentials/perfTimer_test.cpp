/*
 * Checks the timer with and without its fine counter, and the conversion of ticks to seconds in
 * both cases.
 */
#include "essentials/perfTimer.h"
#include <gtest/gtest.h>

TEST(PerfTimer, MillisecondTimerWithoutTheFineCounter)
{
  PerfTimer timer(false);
  EXPECT_FALSE(timer.HasHighResolution());
  EXPECT_EQ(timer.GetFrequency(), 1000);
  // At 1000 ticks a second, 1500 ticks are 1.5 seconds.
  EXPECT_FLOAT_EQ(timer.TicksToSeconds(1500), 1.5f);
}

TEST(PerfTimer, FineCounterIsMonotonic)
{
  PerfTimer timer;
  EXPECT_TRUE(timer.HasHighResolution());
  EXPECT_GE(timer.GetFrequency(), 1000000);
  EXPECT_FLOAT_EQ(timer.SecondsPerTick(), 1.0f / static_cast<float>(timer.GetFrequency()));
  int64_t a = GetTimeTicks();
  int64_t b = GetTimeTicks();
  EXPECT_GE(b, a);
  float since = ElapsedSeconds(a);
  EXPECT_GE(since, 0.0f);
  EXPECT_LT(since, 60.0f);
}
