#pragma once
// The DXT colour search of one block, written once for every build: each
// build's traits (dxtColorBuilds.h) say how it does the steps where the
// instruction sets differ.
#include <algorithm>
#include <cstring>
#include "img/Picture/dxtBlockSearch.h"
#include "img/Picture/dxtColorBuilds.h"
#include "img/Picture/dxtColorHistogram.h"
#include "img/Picture/dxtColorLanes.h"
#include "img/Picture/dxtColorPalette.h"
#include "img/Picture/dxtColorTables.h"
#include "img/Picture/dxtEncode.h"
#include "img/Picture/dxtPairSearch.h"
#include "img/Picture/dxtRefine.h"

namespace DXTColor {

// The index of the nearest palette colour (weighted) of each pixel of V's
// lanes (weighted channels r, g, b), 3 for those not shown; a later colour
// replaces only a strictly nearer one.
template <typename V>
DXT_INLINE void NearestIndices(const V &r, const V &g, const V &b, const V &shown, const Rgb *weighted,
                               int paletteSize, V &index)
{
  V nearest = {};
  index = V{};
  for (int k = 0; k < paletteSize; ++k)
  {
    const V dr = r - weighted[k].r, dg = g - weighted[k].g, db = b - weighted[k].b;
    const V dk = dr * dr + dg * dg + db * db;
    if (k == 0) nearest = dk;
    else
    {
      const V nearer = dk < nearest;
      index = DXT_SELECT(nearer, k + V{}, index);
      LaneMin(nearest, dk);
    }
  }
  index = DXT_SELECT(shown, index, 3 + V{});
}

// The indices of the lanes' pixels, pixel k at bits 2k; the fields do not
// overlap, so their sum is their union (each eight pixels summed apart,
// within 16 bits).
DXT_INLINE uint32_t IndexBits(const V8 &index)
{
  const V8 fields = index << V8{0, 2, 4, 6, 8, 10, 12, 14};
  return static_cast<uint32_t>(LaneSum8(fields));
}

DXT_INLINE uint32_t IndexBits(const V16 &index)
{
  const V16 lanePosition = {0, 2, 4, 6, 8, 10, 12, 14, 0, 2, 4, 6, 8, 10, 12, 14};
  const V16 fields = index << lanePosition;
  const V8 first = __builtin_shufflevector(fields, fields, 0, 1, 2, 3, 4, 5, 6, 7),
           second = __builtin_shufflevector(fields, fields, 8, 9, 10, 11, 12, 13, 14, 15);
  return static_cast<uint32_t>(LaneSum8(first)) | static_cast<uint32_t>(LaneSum8(second)) << 16;
}

inline void WriteU16(uint8_t *p, int v)
{
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// The search, inlined into one function for each build (dxtColorSearch.cpp).
template <typename Build>
DXT_INLINE double SearchColorBlock(uint8_t out[8], const PackedColor pixels[16], bool fourColourOnly,
                                   const ErrorWeights &w, int &pairListLength)
{
  pairListLength = -1;
  // 1. Transparency (DXT1 only): the pixels that count, all or those of
  // alpha 128 or more (the sign bit), one a lane.
  V16 px;
  memcpy(&px, pixels, sizeof px);
  const V16 counts = fourColourOnly ? V16{} - 1 : px >> 31;
  const int countedBits = LaneBits(counts), counted = __builtin_popcount(countedBits);
  const bool anyTransparent = counted < 16;
  const bool allTransparent = counted == 0;

  // 2. Histogram of the pixels that count: each colour at its first pixel,
  // the others left out.
  DXTHistogramEntry hist[16];
  int n = Histogram<Build>(pixels, px, counts, countedBits, fourColourOnly, hist);

  BlockSearch search(w);
  // Histograms whose entries are all single pixels, in the builds with
  // searches of their own for them.
  const bool unitCounts = Build::unitCountSearches && n == counted;

  if (allTransparent)
  {
    // 3. The colours do not show; the first pixel's colour is kept for them,
    // measured as a histogram of that pixel alone.
    hist[0] = {pixels[0], 1};
    n = 1;
    search.SetPixels(px, false);
    for (int i = 1; i < 16; ++i) search.mask[i] = 0;
    int c = search.widen.Narrow(pixels[0]);
    search.Try<false>(c, c);
  }
  else
  {
    search.SetPixels(px, !fourColourOnly);
    // 4. The distinct RGB565 values with their summed counts, sorted by
    // count, most frequent first, equal counts in ascending RGB565 order
    // (the numbers after them 0, which the pair search loads with them).
    int list565[16] = {};
    const int m = RGB565List<Build>(search.widen, hist, n, unitCounts, px, counts, list565);

    // 5. Guesses. With one RGB565 colour, a guess of that colour twice has
    // already measured the pair search's only pair (the same palette, the
    // same error), which then cannot be strictly better.
    bool onlyPairMeasured = false;
    for (const DXTEndpointGenerator *gen = DXTEndpointGenerators; *gen && search.best > 0; ++gen)
    {
      PackedColor ends[2];
      (*gen)(hist, n, search.w, ends);
      int a = search.widen.Narrow(ends[0]), b = search.widen.Narrow(ends[1]);
      onlyPairMeasured |= m == 1 && a == list565[0] && b == list565[0];
      if (anyTransparent) search.Try<false>(std::min(a, b), std::max(a, b));
      else search.Try<true>(std::max(a, b), std::min(a, b));
    }

    // 6. Every pair of the block's own RGB565 colours in the list's order.
    if (search.best > 0) pairListLength = m;
    if (search.best > 0 && !onlyPairMeasured)
    {
      auto pairs = [&]<bool Four, bool Three>() __attribute__((always_inline)) {
        if (unitCounts) SearchPairs<Build, Four, Three, true>(search, hist, n, list565, m);
        else SearchPairs<Build, Four, Three, false>(search, hist, n, list565, m);
      };
      if (anyTransparent) pairs.template operator()<false, true>();
      else if (fourColourOnly) pairs.template operator()<true, false>();
      else pairs.template operator()<true, true>();
    }
  }

  // 7. Refinement: each channel of each endpoint as it is or one step away
  // from the other endpoint; bit k of the mask steps channel k (red, green,
  // blue of c0, then of c1). An error of 0 cannot be bettered.
  if (search.best > 0)
  {
    auto refine = [&]<bool Four, bool Three>() __attribute__((always_inline)) {
      if (unitCounts) Refine<Build, Four, Three, true>(search, hist, n);
      else Refine<Build, Four, Three, false>(search, hist, n);
    };
    if (anyTransparent) refine.template operator()<false, true>();
    else if (fourColourOnly) refine.template operator()<true, false>();
    else refine.template operator()<true, true>();
  }

  // 8. Output: the decoder's palette for the endpoints' order, each pixel
  // that counts at its nearest colour (lowest index on ties), others at 3.
  const int c0 = search.best0, c1 = search.best1;
  Rgb pal[4];
  const int paletteSize = DXTPalette(Widen(search.widen, c0), Widen(search.widen, c1), c0 > c1, pal);
  // Each pixel's index at bits 2i (pixel i), for the build's parts of the
  // pixels (Build::Lanes).
  using V = typename Build::Lanes;
  Rgb weighted[4];
  for (int k = 0; k < paletteSize; ++k) weighted[k] = search.Weighted(pal[k]);
  const V16 shown = allTransparent ? V16{} : search.mask;
  uint32_t indices = 0;
  for (int part = 0; part < 16 / LaneCount<V>; ++part)
  {
    V r, g, b, pixelsShown, index;
    PartOf(search.r, part, r);
    PartOf(search.g, part, g);
    PartOf(search.b, part, b);
    PartOf(shown, part, pixelsShown);
    NearestIndices(r, g, b, pixelsShown, weighted, paletteSize, index);
    indices |= IndexBits(index) << (2 * LaneCount<V> * part);
  }
  WriteU16(out, c0);
  WriteU16(out + 2, c1);
  for (int b = 0; b < 4; ++b) out[4 + b] = static_cast<uint8_t>(indices >> (8 * b));
  // A block without visible pixels has no error: its colours never show.
  return allTransparent ? 0.0 : static_cast<double>(search.best);
}

} // namespace DXTColor
