#pragma once
// The refinement of the DXT colour search: the best endpoints so far with
// each channel of each endpoint as it is or one step away from the other.
#include <algorithm>
#include "img/Picture/dxtBlockSearch.h"
#include "img/Picture/dxtColorLanes.h"
#include "img/Picture/dxtColorPalette.h"
#include "img/Picture/dxtEncode.h"

namespace DXTColor {

// One blue choice B of the refinement: an entry's distances to the palette
// colours of the sixteen combinations with that choice, its red and green
// part per lane (redGreen[k] for colour k) plus its blue part (the lanes
// of blueDistance described in Refine), summed times the entry's count.
template <int B, bool Four, bool Three, typename V>
DXT_INLINE void AddBlueChoice(const V redGreen[5], const int blueDistance[16], int count, V &error4, V &error3)
{
  V ends01 = redGreen[0] + blueDistance[B & 1];
  LaneMin(ends01, redGreen[1] + blueDistance[2 + (B >> 1)]);
  if constexpr (Four)
  {
    V m = redGreen[2] + blueDistance[4 + B];
    LaneMin(m, redGreen[3] + blueDistance[8 + B]);
    LaneMin(m, ends01);
    error4 += m * count;
  }
  if constexpr (Three)
  {
    V m = redGreen[4] + blueDistance[12 + B];
    LaneMin(m, ends01);
    error3 += m * count;
  }
}

// The weighted channel of the palette colours k (c0, c1, the thirds from
// c0 and from c1, the mean) of Refine's choices of one channel, one a lane
// (bit 0: c0 stepped, bit 1: c1 stepped); wide: the channel widened, ends:
// its values of both endpoints as they are and stepped.
template <typename V>
DXT_INLINE void RefineChannel(const V &choice, const uint8_t *wide, const int ends[2][2], int weight, V out[5])
{
  const V step0 = (choice & 1) != 0, step1 = (choice & 2) != 0;
  out[0] = DXT_SELECT(step0, wide[ends[0][1]] + V{}, wide[ends[0][0]] + V{});
  out[1] = DXT_SELECT(step1, wide[ends[1][1]] + V{}, wide[ends[1][0]] + V{});
  InnerOfChannel(out[0], out[1], out[2], out[3], out[4]);
  #pragma GCC unroll 5
  for (int k = 0; k < 5; ++k) out[k] *= weight;
}

// The refinement's errors for the lanes of the build's vector V (lane:
// their numbers), as described at Refine; blue: its weighted blue values;
// Unit: every entry has a count of 1.
template <typename Build, bool Four, bool Three, bool Unit, typename V = typename Build::Lanes>
DXT_INLINE void RefineLanes(const BlockSearch &search, const DXTHistogramEntry *hist, int n, const int ends[3][2][2],
                            const V16 &blue, const int blueDistances[][16], const V &lane, V error4[4],
                            V error3[4])
{
  using H = HalvesOf<V>;
  // Weighted channel of palette colour k (c0, c1, the thirds from c0 and
  // from c1, the mean) of a channel's choices, one a lane: choices
  // (lane & 3, or lane >> 2 & 3) for red and green.
  V red[5], green[5];
  RefineChannel(lane & 3, search.widen.red, ends[0], search.w.r, red);
  RefineChannel(lane >> 2, search.widen.green, ends[1], search.w.g, green);
  // Red and green in the halves of a lane, for the builds that square
  // halves at once.
  V redGreenHalves[5];
  #pragma GCC unroll 5
  for (int k = 0; k < 5; ++k) redGreenHalves[k] = red[k] | green[k] << 16;
  for (int e = 0; e < n; ++e)
  {
    const PackedColor c = hist[e].color;
    const int xr = c.R8() * search.w.r, xg = c.G8() * search.w.g;
    const int count = Unit ? 1 : hist[e].count;
    V redGreen[5];
    int blueDistance[16];
    if constexpr (Build::multiplyAdds)
    {
      // Unrolled, so that the five stay in registers.
      #pragma GCC unroll 5
      for (int k = 0; k < 5; ++k)
        SquaredHalves((V)((H)((xr | xg << 16) + V{}) - (H)redGreenHalves[k]), redGreen[k]);
      memcpy(blueDistance, blueDistances[e], sizeof blueDistance);
    }
    else
    {
      for (int k = 0; k < 5; ++k)
      {
        const V dr = xr - red[k], dg = xg - green[k];
        redGreen[k] = dr * dr + dg * dg;
      }
      const V16 db = c.B8() * search.w.b - blue, squares = db * db;
      memcpy(blueDistance, &squares, sizeof blueDistance);
    }
    AddBlueChoice<0, Four, Three, V>(redGreen, blueDistance, count, error4[0], error3[0]);
    AddBlueChoice<1, Four, Three, V>(redGreen, blueDistance, count, error4[1], error3[1]);
    AddBlueChoice<2, Four, Three, V>(redGreen, blueDistance, count, error4[2], error3[2]);
    AddBlueChoice<3, Four, Three, V>(redGreen, blueDistance, count, error4[3], error3[3]);
  }
}

// The refinement's first least error (as described at Refine), taken when
// below the best: error4[part][b], error3[part][b] hold the errors of blue
// choice b for lanes from part x (lanes of V) on.
template <typename V, int Parts, bool Four, bool Three>
DXT_INLINE void TakeFirstRefined(BlockSearch &search, const int ends[3][2][2], const V error4[Parts][4],
                                 const V error3[Parts][4])
{
  const int shifts[3] = {11, 5, 0};
  const V none = INT32_MAX + V{};
  V least = none;
  for (int part = 0; part < Parts; ++part)
    for (int b = 0; b < 4; ++b)
    {
      if constexpr (Four) LaneMin(least, error4[part][b]);
      if constexpr (Three) LaneMin(least, error3[part][b]);
    }
  const int e = LaneLeast(least);
  if (e >= search.best) return;
  V first = none;
  for (int part = 0; part < Parts; ++part)
  {
    V lane;
    SetLaneNumbers(lane);
    lane += part * LaneCount<V>;
    // Position 2 x mask + mode (1: three colours) of each lane's combination.
    const V redGreenBits = (lane & 1) | (lane >> 1 & 1) << 3 | (lane >> 2 & 1) << 1 | (lane >> 3 & 1) << 4;
    for (int b = 0; b < 4; ++b)
    {
      const V position = 2 * (redGreenBits | (b & 1) << 2 | (b >> 1) << 5);
      if constexpr (Four) LaneMin(first, DXT_SELECT(error4[part][b] == e, position, none));
      if constexpr (Three) LaneMin(first, DXT_SELECT(error3[part][b] == e, position + 1, none));
    }
  }
  const int position = LaneLeast(first), mask = position >> 1;
  int c0 = 0, c1 = 0;
  for (int ch = 0; ch < 3; ++ch)
  {
    c0 |= ends[ch][0][mask >> ch & 1] << shifts[ch];
    c1 |= ends[ch][1][mask >> (ch + 3) & 1] << shifts[ch];
  }
  search.TakePair(e, position & 1, c0, c1);
}

// The refinement's 64 combinations (mask bit k steps channel k: red, green,
// blue of c0, then of c1), all measured at once in both modes. A palette
// colour's channel depends only on that channel of the two endpoints, so
// each channel has four choices (bit 0: c0 stepped, bit 1: c1 stepped) and
// the palettes of all combinations are made of them. Vector b (the blue
// choice), lane l (red choice + 4 x green choice) sums an entry's distances
// as the red and green part of lane l, measured once for all four vectors,
// plus the blue part of choice b, one number for all lanes. The errors of
// the combinations in mask order, four-colour before three-colour, would
// each replace the best when strictly smaller, which ends on the first of
// the least errors: that one is taken when below the best. (A step that the
// channel's end cancels repeats an earlier combination, with the same
// error, so it is never that first one.)
template <typename Build, bool Four, bool Three, bool Unit>
DXT_INLINE void Refine(BlockSearch &search, const DXTHistogramEntry *hist, int n)
{
  const int shifts[3] = {11, 5, 0}, limits[3] = {31, 63, 31};
  // The channel values of both endpoints, as they are and stepped.
  int ends[3][2][2];
  for (int ch = 0; ch < 3; ++ch)
  {
    const int own0 = (search.best0 >> shifts[ch]) & limits[ch], own1 = (search.best1 >> shifts[ch]) & limits[ch];
    ends[ch][0][0] = own0;
    ends[ch][0][1] = own0 > own1 ? std::min(own0 + 1, limits[ch]) : std::max(own0 - 1, 0);
    ends[ch][1][0] = own1;
    ends[ch][1][1] = own1 < own0 ? std::max(own1 - 1, 0) : std::min(own1 + 1, limits[ch]);
  }
  // Blue: lanes 0-3 the endpoints as they are and stepped (which depend on
  // one choice bit each), then the thirds and the mean of choices 0-3.
  V16 blue;
  {
    int values[16];
    const int a0 = search.widen.blue[ends[2][0][0]], a1 = search.widen.blue[ends[2][0][1]];
    const int z0 = search.widen.blue[ends[2][1][0]], z1 = search.widen.blue[ends[2][1][1]];
    values[0] = a0;
    values[1] = a1;
    values[2] = z0;
    values[3] = z1;
    for (int b = 0; b < 4; ++b)
      InnerOfChannel(b & 1 ? a1 : a0, b & 2 ? z1 : z0, values[4 + b], values[8 + b], values[12 + b]);
    memcpy(&blue, values, sizeof blue);
    blue *= search.w.b;
  }
  // The blue parts of each entry's distances (lanes as in blue), measured
  // once for all lanes in the builds with 16-bit multiply-adds (the others
  // measure them as they go).
  int blueDistances[16][16];
  for (int e = 0; Build::multiplyAdds && e < n; ++e)
  {
    const V16 db = hist[e].color.B8() * search.w.b - blue, squares = db * db;
    memcpy(blueDistances[e], &squares, sizeof squares);
  }
  // The sixteen lanes in the build's parts (Build::Lanes).
  using V = typename Build::Lanes;
  constexpr int Parts = 16 / LaneCount<V>;
  V error4[Parts][4] = {}, error3[Parts][4] = {};
  for (int part = 0; part < Parts; ++part)
  {
    V lanes;
    SetLaneNumbers(lanes);
    lanes += part * LaneCount<V>;
    RefineLanes<Build, Four, Three, Unit>(search, hist, n, ends, blue, blueDistances, lanes, error4[part],
                                          error3[part]);
  }
  TakeFirstRefined<V, Parts, Four, Three>(search, ends, error4, error3);
}

} // namespace DXTColor
