#include "essentials/globalRandom.h"
#include "essentials/appFrame.h"
#include <cmath>

RandomGenerator::RandomGenerator() : _state(static_cast<uint32_t>(GlobalTickCount()) + 3256u) {}

float RandomGenerator::StateToValue(uint32_t state)
{
  // Scaling by a power of two is exact, so this is state * 2^-31 rounded once.
  float value = static_cast<float>(state) * (1.0f / 2147483648.0f);
  // States from 2^31 - 64 on round up to 1; the range excludes 1.
  if (value >= 1.0f) value = std::nextafter(1.0f, 0.0f);
  return value;
}

float RandomGenerator::RandomValue()
{
  _state = (12345u - _state * 1043968403u) & 0x7FFFFFFFu;
  return StateToValue(_state);
}

RandomGenerator GlobalRandom;
