#pragma once
#include <cstdint>

// The monotonic high-resolution clock (std::chrono::steady_clock).
int64_t PlatformClockTicks();
// Ticks of PlatformClockTicks per second.
int64_t PlatformClockFrequency();
// Milliseconds of the same clock, for timers without the fine counter.
uint32_t PlatformClockMilliseconds();
