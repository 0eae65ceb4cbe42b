#pragma once
#include <cstdint>
#include <cstring>

// Nearest integer, halves to even, in single precision: the float plus
// 1.5 * 2^23, whose low 23 bits minus 2^22 are the integer. Exact for
// magnitudes below 2^22; never undefined for any input.
inline int RoundToInt(float x)
{
  volatile float sum = x + 12582912.0f;
  float f = sum;
  uint32_t bits;
  memcpy(&bits, &f, sizeof bits);
  return static_cast<int>(bits & 0x7FFFFF) - 0x400000;
}
