#pragma once
// The source picture of the view and PAA writer benchmarks: smooth colour
// with some grain and a graded alpha, side x side pixels.
#include <cstdint>
#include "img/Picture/picture.h"

inline Picture GrainyGradient(int side)
{
  Picture p;
  p.AllocPixels(side, side);
  uint32_t seed = 7;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
    {
      seed = seed * 1664525u + 1013904223u;
      int grain = (seed >> 24) & 15;
      p.Pixels()[y * side + x] =
        PackedColor((x * 255 / side + grain) & 255, (y * 255 / side + grain) & 255, ((x ^ y) >> 3) & 255,
                    (x + y) * 255 / (2 * side));
    }
  return p;
}
