/*
 * Reads the platform clock in one of two units, fixed when a timer is made, and serves the free
 * functions from one shared timer.
 */
#include "essentials/perfTimer.h"
#include "platform/clock.h"

PerfTimer::PerfTimer(bool useHighResolution) : _highResolution(useHighResolution)
{
  if (_highResolution)
  {
    _frequency = PlatformClockFrequency();
    _secondsPerTick = 1.0f / static_cast<float>(_frequency);
  }
  else
  {
    _frequency = 1000;
    _secondsPerTick = 0.001f;
  }
}

int64_t PerfTimer::GetTime() const
{
  return _highResolution ? PlatformClockTicks() : static_cast<int64_t>(PlatformClockMilliseconds());
}

// Made early: other statics may take the time while they are made.
__attribute__((init_priority(102))) PerfTimer GlobalPerfTimer;

int64_t GetTimeTicks() { return GlobalPerfTimer.GetTime(); }

// The difference is taken in 64-bit integers first, so only the elapsed span is rounded to float.
float ElapsedSeconds(int64_t since) { return GlobalPerfTimer.TicksToSeconds(GetTimeTicks() - since); }
