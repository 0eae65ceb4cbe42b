#include "img/Picture/mipmapTables.h"
#include <cmath>
#include "essentials/mathRound.h"

const float MipmapFadeTable[MipmapFadeCount] = {1.0f, 0.8f, 0.75f, 0.67f, 0.5f, 0.25f, 0.125f, 0.0f};

namespace {

// The pure power curve (no linear toe), in single precision.
struct SrgbTables
{
  int32_t toLinear[256];
  // Three spare bytes (0) after the steps: a 32-bit load at any step stays
  // inside.
  uint8_t toSrgb[LinearToSrgbSteps + 3] = {};

  SrgbTables()
  {
    for (int i = 0; i < 256; ++i)
    {
      float v = (i * (1.0f / 255.0f) + 0.055f) * (1.0f / 1.055f);
      int l = RoundToInt(powf(v, 2.4f) * 255.0f * 256.0f);
      toLinear[i] = l < 0 ? 0 : l > 65280 ? 65280 : l;
    }
    for (int i = 0; i < LinearToSrgbSteps; ++i)
    {
      float v = powf(i / 2040.0f, 1.0f / 2.4f) * 1.055f - 0.055f;
      int s = RoundToInt(v * 255.0f);
      toSrgb[i] = static_cast<uint8_t>(s < 0 ? 0 : s > 255 ? 255 : s);
    }
  }
};

const SrgbTables Tables;

} // namespace

const int32_t *const SrgbToLinearTable = Tables.toLinear;
const uint8_t *const LinearToSrgbTable = Tables.toSrgb;
