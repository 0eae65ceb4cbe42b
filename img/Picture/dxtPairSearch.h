#pragma once
// The exhaustive pair searches of the DXT colour search.
#include <algorithm>
#include "img/Picture/dxtBlockSearch.h"
#include "img/Picture/dxtColorBuilds.h"
#include "img/Picture/dxtColorLanes.h"
#include "img/Picture/dxtColorTables.h"
#include "img/Picture/dxtEncode.h"
#include "img/Picture/dxtEndpointLanes.h"

namespace DXTColor {

// The pair search by PairLayout::Rows, for permutes that reach eight lanes:
// the same pairs, errors and choice as PairSearch, grouped so that few
// permutes are needed. The pairs of the first eight colours go eight at a
// time in the search's order, their colours picked from the lower half of
// the colour lanes; then each later colour i goes with colours 0..i (the
// pair (i, i) among them, which is never taken, as PairOrder shows), the
// lower half and the upper half of the lanes (j = 0..7, 8..15): one
// endpoint is then the same in every lane and the other one the colour
// lane itself. Unit: every histogram entry has a count of 1.
template <bool Four, bool Three, bool Unit>
DXT_INLINE void PairSearchByRows(BlockSearch &search, const DXTHistogramEntry *hist, int n, const int *list565, int m)
{
  EndpointLanes lanes;
  lanes.Set(list565);
  lanes.MeasureEntries(search, hist, n);
  const V16 *tables[4] = {&lanes.r, &lanes.g, &lanes.b, &lanes.c565};
  // One colour twice gives the same palette in both modes, so its
  // three-colour error, right after the same four-colour one, is never
  // taken.
  const PairOrder &order = Pairs();
  const int lowPairs = PairOrder::Count(std::min(m, 8));
  V8 low[4];
  #pragma GCC unroll 4
  for (int q = 0; q < 4; ++q) PartOf(*tables[q], 0, low[q]);
  for (int first = 0; first < lowPairs && search.best > 0; first += 8)
  {
    V8 Iv, Jv, pi[4], pj[4], e4, e3;
    memcpy(&Iv, order.i + first, sizeof Iv);
    memcpy(&Jv, order.j + first, sizeof Jv);
    #pragma GCC unroll 4
    for (int q = 0; q < 4; ++q)
    {
      Permute8(low[q], Iv, pi[q]);
      Permute8(low[q], Jv, pj[q]);
    }
    auto ends = [&](int e, V8 &d) __attribute__((always_inline)) {
      V8 toEntry, toJ;
      PartOf(lanes.toEntry[e], 0, toEntry);
      Permute8(toEntry, Iv, d);
      Permute8(toEntry, Jv, toJ);
      LaneMin(d, toJ);
    };
    lanes.template MeasureHalves<V8, Four, Three, Unit>(search, hist, n, pi, pj, ends, e4, e3);
    int least;
    const int position = FirstLeastOf<Four, Three, V8, 1>(&e4, &e3, std::min(8, lowPairs - first), search.best, least);
    if (position >= 0)
      search.TakePair(least, position & 1, list565[order.i[first + (position >> 1)]],
                      list565[order.j[first + (position >> 1)]]);
  }
  for (int i = 8; i < m && search.best > 0; ++i)
  {
    V8 pi[4];
    for (int q = 0; q < 4; ++q) pi[q] = (*tables[q])[i] + V8{};
    V8 e4[2], e3[2];
    for (int h = 0; h < 2; ++h)
    {
      V8 pj[4];
      #pragma GCC unroll 4
      for (int q = 0; q < 4; ++q) PartOf(*tables[q], h, pj[q]);
      auto ends = [&](int e, V8 &d) __attribute__((always_inline)) {
        PartOf(lanes.toEntry[e], h, d);
        LaneMin(d, lanes.toEntry[e][i] + V8{});
      };
      lanes.template MeasureHalves<V8, Four, Three, Unit>(search, hist, n, pi, pj, ends, e4[h], e3[h]);
    }
    int least;
    const int position = FirstLeastOf<Four, Three, V8, 2>(e4, e3, i + 1, search.best, least);
    if (position >= 0) search.TakePair(least, position & 1, list565[i], list565[position >> 1]);
  }
}

// The exhaustive pair search over the block's RGB565 list (m colours) in
// the layouts of sixteen pairs at once: Four, Three: the palettes measured
// (four colours with the larger value as c0, three with the smaller).
template <typename Build, bool Four, bool Three>
DXT_INLINE void PairSearch(BlockSearch &search, const DXTHistogramEntry *hist, int n, const int *list565, int m)
{
  // The pairs are measured sixteen at a time, one a lane, in the order
  // of the search; the errors are then taken in that order, so the first
  // strictly smaller one wins as in a pair by pair search.
  const PairOrder &order = Pairs();
  EndpointLanes lanes;
  lanes.Set(list565);
  if constexpr (Build::pairs == PairLayout::Gathered) lanes.MeasureEntries(search, hist, n);
  const int pairs = PairOrder::Count(m);
  for (int first = 0; first < pairs && search.best > 0; first += 16)
  {
    int e4[16], e3[16], least;
    lanes.template Measure<Build, Four, Three>(search, hist, n, order.i + first, order.j + first, e4, e3);
    // One colour twice gives the same palette in both modes, so its
    // three-colour error, right after the same four-colour one, is
    // never taken.
    const int position = FirstLeast<Four, Three>(e4, e3, std::min(16, pairs - first), search.best, least);
    if (position < 0) continue;
    const int i = order.i[first + (position >> 1)], j = order.j[first + (position >> 1)];
    search.TakePair(least, position & 1, list565[i], list565[j]);
  }
}

// Every pair of the block's own RGB565 colours in the list's order, laid
// out as the build lays them; Unit: every entry has a count of 1.
template <typename Build, bool Four, bool Three, bool Unit>
DXT_INLINE void SearchPairs(BlockSearch &search, const DXTHistogramEntry *hist, int n, const int *list565, int m)
{
  if constexpr (Build::pairs == PairLayout::Rows) PairSearchByRows<Four, Three, Unit>(search, hist, n, list565, m);
  else PairSearch<Build, Four, Three>(search, hist, n, list565, m);
}

} // namespace DXTColor
