#pragma once
#include <cstdint>

// Fade factors of the small mipmap levels, from a side of 128 down to 1.
constexpr int MipmapFadeCount = 8;
extern const float MipmapFadeTable[MipmapFadeCount];

// sRGB channel -> linear light in 8.8 fixed point (0..65280).
extern const int32_t *const SrgbToLinearTable;
// Linear light in 2041 steps (0..2040) -> sRGB channel; three more bytes
// follow the last step, so that a 32-bit load at any step stays inside.
constexpr int LinearToSrgbSteps = 2041;
extern const uint8_t *const LinearToSrgbTable;

// Linear light in 8.8 fixed point (clamped to the table) -> sRGB channel.
inline int LinearToSrgb(int linear)
{
  int index = (linear + 16) >> 5;
  index = index < 0 ? 0 : index > LinearToSrgbSteps - 1 ? LinearToSrgbSteps - 1 : index;
  return LinearToSrgbTable[index];
}

// The fade factor of a level of this size: 1 for a larger side of 128 or
// more, one table entry further per halving below, 0 at a side of 1 or 0.
float MipmapFadeFactor(int width, int height);
