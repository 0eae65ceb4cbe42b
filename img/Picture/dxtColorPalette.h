#pragma once
// The decoder's colour palettes, for the DXT colour search: the rule by
// which the inner colours come from the endpoints, written once for single
// numbers and for vectors of lanes.
#include "img/Picture/dxtColorLanes.h"
#include "img/Picture/dxtColorTables.h"
#include "img/Picture/dxtDecode.h"

namespace DXTColor {

// The third of a colour difference d as the decoder takes it: from its table
// for one number, by a product for each lane of a vector (sign(d) x
// floor((|d| + 1) / 3), the floor exact for |d| below 2^15).
inline void Third(int d, int &third) { third = DXTThirdTable[d + 256]; }

constexpr int ThirdByProduct(int d) { return d < 0 ? -(((1 - d) * 43691) >> 17) : ((d + 1) * 43691) >> 17; }
constexpr bool ThirdsAgree()
{
  for (int d = -256; d < 256; ++d)
    if (ThirdByProduct(d) != DXTThirdTable[d + 256]) return false;
  return true;
}
static_assert(ThirdsAgree(), "the product gives the decoder's thirds");

template <typename V>
DXT_INLINE void Third(const V &d, V &third)
{
  const V negative = d < 0;
  const V magnitude = DXT_SELECT(negative, -d, d);
  const V t = ((magnitude + 1) * 43691) >> 17;
  third = DXT_SELECT(negative, -t, t);
}

// One channel of the decoder's inner palette colours, from its values a of
// colour 0 and z of colour 1: the thirds from a and from z (the four-colour
// palette) and the mean, remainder dropped (the three-colour one). T: one
// number, or a vector of them, one a lane.
template <typename T>
DXT_INLINE void InnerOfChannel(const T &a, const T &z, T &third0, T &third1, T &mean)
{
  T t;
  Third(z - a, t);
  third0 = a + t;
  third1 = z - t;
  mean = (a + z) >> 1;
}

// The same for the three channels of colours a and z.
DXT_INLINE void InnerColours(const Rgb &a, const Rgb &z, Rgb &third0, Rgb &third1, Rgb &mean)
{
  InnerOfChannel(a.r, z.r, third0.r, third1.r, mean.r);
  InnerOfChannel(a.g, z.g, third0.g, third1.g, mean.g);
  InnerOfChannel(a.b, z.b, third0.b, third1.b, mean.b);
}

// The decoder's palette of endpoint colours c0, c1: four colours with the
// thirds (four), or three with the mean. Colour 3 of the three-colour mode
// is transparent and never chosen for a pixel that counts. Returns the
// number of colours.
DXT_INLINE int DXTPalette(const Rgb &c0, const Rgb &c1, bool four, Rgb pal[4])
{
  Rgb third0, third1, mean;
  InnerColours(c0, c1, third0, third1, mean);
  pal[0] = c0;
  pal[1] = c1;
  pal[2] = four ? third0 : mean;
  pal[3] = third1;
  return four ? 4 : 3;
}

} // namespace DXTColor
