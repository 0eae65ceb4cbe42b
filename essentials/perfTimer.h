#pragma once
#include <cstdint>

// Time measured in ticks of the fine platform counter, or in milliseconds
// when a timer is made without it.
class PerfTimer
{
  bool _highResolution;
  int64_t _frequency;     // ticks per second
  float _secondsPerTick;

public:
  PerfTimer() : PerfTimer(true) {}
  explicit PerfTimer(bool useHighResolution);

  int64_t GetTime() const;
  bool HasHighResolution() const { return _highResolution; }
  int64_t GetFrequency() const { return _frequency; }
  float SecondsPerTick() const { return _secondsPerTick; }
  // A tick difference in seconds, in single precision.
  float TicksToSeconds(int64_t ticks) const { return static_cast<float>(ticks) * _secondsPerTick; }
};

extern PerfTimer GlobalPerfTimer;

// Now, in ticks of GlobalPerfTimer.
int64_t GetTimeTicks();
// Seconds from since (ticks of GlobalPerfTimer) to now.
float ElapsedSeconds(int64_t since);
