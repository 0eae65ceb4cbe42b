#pragma once
#include "img/Picture/dxtColorLanes.h"
#include "img/Picture/dxtColorPalette.h"
#include "img/Picture/dxtColorTables.h"
#include "img/Picture/errorMetric.h"

namespace DXTColor {

// The block's 16 pixels with their channels already multiplied by the
// weights, one pixel a lane (pixels that do not count masked out of every
// sum), and the best endpoints so far. It measures the guesses and assigns
// the indices; the pair search measures many endpoint pairs at once over
// the histogram (EndpointLanes), the refinement all its combinations
// (Refine). An error summed over the pixels equals the one summed over the
// histogram's entries times their counts. With weights of at most 15 every
// sum fits in 32 bits: 16 x 3 x (255 x 15)^2 < 2^31.
struct BlockSearch
{
  const WideningTables &widen;
  ErrorWeights w;
  V16 r, g, b; // weighted channels
  V16 mask;    // all bits set for the pixels that count, else 0
  int best = INT32_MAX;
  int best0 = 0, best1 = 0; // RGB565 endpoints in output order

  static int Weight(int v) { return v < 0 ? 0 : v > 15 ? 15 : v; }
  BlockSearch(const ErrorWeights &weights)
    : widen(Widening()), w{Weight(weights.r), Weight(weights.g), Weight(weights.b)}
  {
  }

  // The block's 16 pixels, one a lane. Pixels that count: all, or
  // (onlyOpaque) those of alpha 128 or more.
  DXT_INLINE void SetPixels(const V16 &px, bool onlyOpaque)
  {
    r = (px >> 16 & 255) * w.r;
    g = (px >> 8 & 255) * w.g;
    b = (px & 255) * w.b;
    // Alpha of 128 or more: the sign bit (a shift, which every build keeps
    // in vectors).
    mask = onlyOpaque ? px >> 31 : V16{} - 1;
  }

  DXT_INLINE Rgb Weighted(Rgb c) const { return {c.r * w.r, c.g * w.g, c.b * w.b}; }

  // The distances of the pixels to the weighted colour c.
  DXT_INLINE void Distances(Rgb c, V16 &d) const
  {
    V16 dr = r - c.r, dg = g - c.g, db = b - c.b;
    d = dr * dr + dg * dg + db * db;
  }
  DXT_INLINE void EndpointDistances(int c565, V16 &d) const { Distances(Weighted(Widen(widen, c565)), d); }

  // The error of the palette of two endpoints (the lane minimum of their
  // distances) and Inner weighted colours between them.
  template <int Inner>
  DXT_INLINE int Error(const V16 &ends, const Rgb *inner) const
  {
    V16 m = ends;
    for (int q = 0; q < Inner; ++q)
    {
      V16 dq;
      Distances(inner[q], dq);
      LaneMin(m, dq);
    }
    m &= mask;
    return LaneSum16(m);
  }

  // A strictly smaller error e of endpoints c0, c1 becomes the best.
  DXT_INLINE void Take(int e, int c0, int c1)
  {
    if (e < best) { best = e; best0 = c0; best1 = c1; }
  }

  // Error e of the RGB565 colours a, b as a four-colour block (c0 the
  // larger) or a three-colour one (three; c0 the smaller) becomes the best.
  DXT_INLINE void TakePair(int e, bool three, int a, int b)
  {
    const int hi = a > b ? a : b, lo = a > b ? b : a;
    best = e;
    best0 = three ? lo : hi;
    best1 = three ? hi : lo;
  }

  // Measures endpoints c0, c1 (RGB565, in output order) with the palette
  // the decoder builds for a four-colour (Four) or three-colour block; a
  // strictly smaller error becomes the best.
  template <bool Four>
  DXT_INLINE void Try(int c0, int c1)
  {
    V16 ends, d1;
    EndpointDistances(c0, ends);
    EndpointDistances(c1, d1);
    LaneMin(ends, d1);
    Rgb third0, third1, mean;
    InnerColours(Widen(widen, c0), Widen(widen, c1), third0, third1, mean);
    if constexpr (Four)
    {
      const Rgb inner[2] = {Weighted(third0), Weighted(third1)};
      Take(Error<2>(ends, inner), c0, c1);
    }
    else
    {
      const Rgb inner[1] = {Weighted(mean)};
      Take(Error<1>(ends, inner), c0, c1);
    }
  }
};

} // namespace DXTColor
