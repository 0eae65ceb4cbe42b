#pragma once
#include <cstdint>

// The linear congruential generator behind the script function random.
class RandomGenerator
{
  uint32_t _state;

public:
  // Seeded with the host's tick count + 3256 (3256 with the default host).
  RandomGenerator();
  explicit RandomGenerator(uint32_t state) : _state(state) {}

  // Advances the state and answers a value in 0 <= value < 1.
  float RandomValue();
  uint32_t GetState() const { return _state; }

  // The value of a (31-bit) state: state / 2^31 rounded to a float, with the
  // states that would round to 1 kept just below it.
  static float StateToValue(uint32_t state);
};

extern RandomGenerator GlobalRandom;
