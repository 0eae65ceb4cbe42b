/*
 * Reads one steady clock as raw ticks or milliseconds.
 */
#include "platform/clock.h"
#include <chrono>

using Clock = std::chrono::steady_clock;

int64_t PlatformClockTicks()
{
  return static_cast<int64_t>(Clock::now().time_since_epoch().count());
}

int64_t PlatformClockFrequency()
{
  return static_cast<int64_t>(Clock::period::den / Clock::period::num);
}

uint32_t PlatformClockMilliseconds()
{
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch());
  // Wraps to 0 after 2^32 ms, about 49.7 days of clock time.
  return static_cast<uint32_t>(ms.count());
}
