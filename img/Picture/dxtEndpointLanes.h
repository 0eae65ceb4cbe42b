#pragma once
#include "img/Picture/dxtBlockSearch.h"
#include "img/Picture/dxtColorBuilds.h"
#include "img/Picture/dxtColorLanes.h"
#include "img/Picture/dxtColorPalette.h"
#include "img/Picture/dxtColorTables.h"
#include "img/Picture/dxtEncode.h"

namespace DXTColor {

// Up to sixteen endpoint colours, one a lane (widened channels and RGB565
// value), with the distances of each histogram entry to them; pairs of them
// are measured sixteen at a time, one pair a lane (Measure), or eight at a
// time as PairSearchByRows groups them (PairLayout::Rows).
struct EndpointLanes
{
  V16 r, g, b, c565;
  // Per histogram entry, set by MeasureEntries (all layouts but
  // PairLayout::Picked): its distances to the colours, its weighted red and
  // green in the halves of a number, and its weighted blue.
  V16 toEntry[16];
  int entryRG[16], entryB[16];

  // The colours of list565 (16 numbers, its first ones RGB565 colours),
  // one a lane.
  DXT_INLINE void Set(const int *list565)
  {
    memcpy(&c565, list565, sizeof c565);
    WidenByProduct<V16>(c565 >> 11, 31, r);
    WidenByProduct<V16>(c565 >> 5 & 63, 63, g);
    WidenByProduct<V16>(c565 & 31, 31, b);
  }

  DXT_INLINE static void Load(const int *p, V16 &v) { memcpy(&v, p, sizeof v); }

  DXT_INLINE void MeasureEntries(const BlockSearch &s, const DXTHistogramEntry *hist, int n)
  {
    const V16 wr = r * s.w.r, wg = g * s.w.g, wb = b * s.w.b;
    for (int e = 0; e < n; ++e)
    {
      const PackedColor c = hist[e].color;
      V16 dr = c.R8() * s.w.r - wr, dg = c.G8() * s.w.g - wg, db = c.B8() * s.w.b - wb;
      toEntry[e] = dr * dr + dg * dg + db * db;
      entryRG[e] = c.R8() * s.w.r | c.G8() * s.w.g << 16;
      entryB[e] = c.B8() * s.w.b;
    }
  }

  // Errors of the pairs of colours I[k], J[k] in lane k: error4[k] with the
  // four-colour palette (c0 the larger RGB565 value) when Four, error3[k]
  // with the three-colour palette when Three. PairLayout::Gathered permutes
  // a pair's lanes from the colours' lanes; PairLayout::Picked picks them
  // one by one, measures the distances to the endpoints anew and works on
  // narrower vectors that stay in the baseline build's registers.
  template <typename Build, bool Four, bool Three>
  DXT_INLINE void Measure(const BlockSearch &s, const DXTHistogramEntry *hist, int n, const int *I, const int *J,
                          int error4[16], int error3[16]) const
  {
    static_assert(Build::pairs != PairLayout::Rows, "the rows are measured by PairSearchByRows");
    if constexpr (Build::pairs == PairLayout::Gathered)
    {
      V16 Iv, Jv;
      Load(I, Iv);
      Load(J, Jv);
      const V16 pi[4] = {DXT_PERMUTE(r, Iv), DXT_PERMUTE(g, Iv), DXT_PERMUTE(b, Iv),
                         DXT_PERMUTE(c565, Iv)};
      const V16 pj[4] = {DXT_PERMUTE(r, Jv), DXT_PERMUTE(g, Jv), DXT_PERMUTE(b, Jv),
                         DXT_PERMUTE(c565, Jv)};
      auto ends = [&](int e, V16 &d) __attribute__((always_inline)) {
        d = DXT_PERMUTE(toEntry[e], Iv);
        LaneMin(d, DXT_PERMUTE(toEntry[e], Jv));
      };
      V16 e4, e3;
      MeasureHalves<V16, Four, Three, false>(s, hist, n, pi, pj, ends, e4, e3);
      memcpy(error4, &e4, sizeof e4);
      memcpy(error3, &e3, sizeof e3);
    }
    else
    {
      const V16 *tables[4] = {&r, &g, &b, &c565};
      int picked[2][4][16];
      for (int q = 0; q < 4; ++q)
        for (int lane = 0; lane < 16; ++lane)
        {
          picked[0][q][lane] = (*tables[q])[I[lane]];
          picked[1][q][lane] = (*tables[q])[J[lane]];
        }
      for (int off = 0; off < 16; off += 4)
      {
        V4 pi[4], pj[4];
        for (int q = 0; q < 4; ++q)
        {
          memcpy(&pi[q], &picked[0][q][off], sizeof(V4));
          memcpy(&pj[q], &picked[1][q][off], sizeof(V4));
        }
        MeasureLanes<Four, Three>(s, hist, n, pi, pj, error4 + off, error3 + off);
      }
    }
  }

  // The weighted inner palette colours of the pairs of V's lanes (colours
  // pi, pj: red, green, blue, RGB565): the thirds from c0 towards c1 (c0
  // the larger RGB565 value) and the mean; channel by channel, each with
  // its own call, which keeps the channels in registers.
  template <typename V>
  DXT_INLINE static void InnerChannel(const V &iHigh, const V &ci, const V &cj, int weight, V &third0, V &third1,
                                      V &mean)
  {
    InnerOfChannel<V>(DXT_SELECT(iHigh, ci, cj), DXT_SELECT(iHigh, cj, ci), third0, third1, mean);
    third0 *= weight;
    third1 *= weight;
    mean *= weight;
  }
  template <typename V>
  DXT_INLINE static void InnerOfPairs(const BlockSearch &s, const V *pi, const V *pj, V third0[3], V third1[3],
                                      V mean[3])
  {
    const V iHigh = pi[3] >= pj[3];
    InnerChannel(iHigh, pi[0], pj[0], s.w.r, third0[0], third1[0], mean[0]);
    InnerChannel(iHigh, pi[1], pj[1], s.w.g, third0[1], third1[1], mean[1]);
    InnerChannel(iHigh, pi[2], pj[2], s.w.b, third0[2], third1[2], mean[2]);
  }

  // The errors of the pairs of V's lanes in the layouts of the builds with
  // multiply-adds (Gathered on sixteen lanes, Rows on eight): colours pi,
  // pj as above; ends(e, d) sets d to each lane's distance of entry e to
  // its nearer endpoint. Unit: every entry has a count of 1.
  template <typename V, bool Four, bool Three, bool Unit, typename Ends>
  DXT_INLINE void MeasureHalves(const BlockSearch &s, const DXTHistogramEntry *hist, int n, const V *pi, const V *pj,
                                const Ends &ends, V &error4, V &error3) const
  {
    V p2[3], p3[3], mean[3];
    InnerOfPairs<V>(s, pi, pj, p2, p3, mean);
    // Red and green in the halves of a lane, blue apart.
    const V p2RG = p2[0] | p2[1] << 16, p3RG = p3[0] | p3[1] << 16, meanRG = mean[0] | mean[1] << 16;
    V e4 = {}, e3 = {};
    for (int e = 0; e < n; ++e)
    {
      const V xrg = entryRG[e] + V{}, xb = entryB[e] + V{};
      V toEnds;
      ends(e, toEnds);
      const int count = Unit ? 1 : hist[e].count;
      if constexpr (Four)
      {
        V m4, d3;
        HalvesDistances(xrg, xb, p2RG, p2[2], m4);
        HalvesDistances(xrg, xb, p3RG, p3[2], d3);
        LaneMin(m4, d3);
        LaneMin(m4, toEnds);
        e4 += m4 * count;
      }
      if constexpr (Three)
      {
        V m3;
        HalvesDistances(xrg, xb, meanRG, mean[2], m3);
        LaneMin(m3, toEnds);
        e3 += m3 * count;
      }
    }
    error4 = e4;
    error3 = e3;
  }

  // The errors of the pairs of four lanes in PairLayout::Picked, which
  // measures the endpoints anew: colours pi, pj as above.
  template <bool Four, bool Three>
  DXT_INLINE static void MeasureLanes(const BlockSearch &s, const DXTHistogramEntry *hist, int n, const V4 *pi,
                                      const V4 *pj, int *error4, int *error3)
  {
    using V = V4;
    V e4 = {}, e3 = {};
    V p2[3], p3[3], mean[3];
    InnerOfPairs<V>(s, pi, pj, p2, p3, mean);
    const V &p2R = p2[0], &p2G = p2[1], &p2B = p2[2], &p3R = p3[0], &p3G = p3[1], &p3B = p3[2];
    const V &meanR = mean[0], &meanG = mean[1], &meanB = mean[2];
    const V endIR = pi[0] * s.w.r, endIG = pi[1] * s.w.g, endIB = pi[2] * s.w.b;
    const V endJR = pj[0] * s.w.r, endJG = pj[1] * s.w.g, endJB = pj[2] * s.w.b;
    for (int e = 0; e < n; ++e)
    {
      const PackedColor c = hist[e].color;
      const int xr = c.R8() * s.w.r, xg = c.G8() * s.w.g, xb = c.B8() * s.w.b;
      V dr = xr - endIR, dg = xg - endIG, db = xb - endIB;
      V ends = dr * dr + dg * dg + db * db;
      dr = xr - endJR;
      dg = xg - endJG;
      db = xb - endJB;
      LaneMin<V>(ends, dr * dr + dg * dg + db * db);
      const int count = hist[e].count;
      if constexpr (Four)
      {
        V dr = xr - p2R, dg = xg - p2G, db = xb - p2B, m4 = ends;
        LaneMin<V>(m4, dr * dr + dg * dg + db * db);
        dr = xr - p3R;
        dg = xg - p3G;
        db = xb - p3B;
        LaneMin<V>(m4, dr * dr + dg * dg + db * db);
        e4 += m4 * count;
      }
      if constexpr (Three)
      {
        V dr = xr - meanR, dg = xg - meanG, db = xb - meanB, m3 = ends;
        LaneMin<V>(m3, dr * dr + dg * dg + db * db);
        e3 += m3 * count;
      }
    }
    memcpy(error4, &e4, sizeof e4);
    memcpy(error3, &e3, sizeof e3);
  }
};

} // namespace DXTColor
