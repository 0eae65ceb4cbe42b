#pragma once
// The histogram of a block's pixels that count, each colour at its first
// pixel with the number of pixels of that colour, and the block's sorted
// list of RGB565 colours, each made in the build's Grouping.
#include "img/Picture/dxtColorBuilds.h"
#include "img/Picture/dxtColorLanes.h"
#include "img/Picture/dxtColorTables.h"
#include "img/Picture/dxtEncode.h"

namespace DXTColor {

// The histogram by scanning (Grouping::Scan): each pixel that counts looked
// up among the entries so far. Returns its length.
inline int HistogramByScan(const PackedColor pixels[16], bool fourColourOnly, DXTHistogramEntry hist[16])
{
  int n = 0;
  for (int i = 0; i < 16; ++i)
  {
    if (!fourColourOnly && pixels[i].A8() < 128) continue;
    int k = 0;
    while (k < n && hist[k].color.value != pixels[i].value) ++k;
    if (k == n) hist[n++] = {pixels[i], 0};
    ++hist[k].count;
  }
  return n;
}

// Bit k: lane k of v equals x (Less: is below x). Two compares in the AVX2
// build, where alone it is used (Grouping::Compare).
#if defined(__x86_64__) && defined(__GNUC__)
template <bool Less = false>
__attribute__((target("avx2"))) inline int CompareLanes(const V16 &v, int x)
{
  __m256i low, high;
  memcpy(&low, &v, sizeof low);
  memcpy(&high, reinterpret_cast<const char *>(&v) + sizeof low, sizeof high);
  const __m256i key = _mm256_set1_epi32(x);
  const __m256i lowBits = Less ? _mm256_cmpgt_epi32(key, low) : _mm256_cmpeq_epi32(low, key);
  const __m256i highBits = Less ? _mm256_cmpgt_epi32(key, high) : _mm256_cmpeq_epi32(high, key);
  return _mm256_movemask_ps(_mm256_castsi256_ps(lowBits)) | _mm256_movemask_ps(_mm256_castsi256_ps(highBits)) << 8;
}
#else
template <bool Less = false>
inline int CompareLanes(const V16 &v, int x)
{
  int bits = 0;
  for (int k = 0; k < 16; ++k) bits |= (Less ? v[k] < x : v[k] == x) << k;
  return bits;
}
#endif

// The histogram as the scan builds it, by Grouping::Compare: each pixel
// (bit k of countedBits: pixel k counts, also lane k of px) compared with
// all others at once, and each pixel on its own, so that the compares need
// not wait for each other.
// A pixel that counts and has no earlier pixel of its colour adds an entry;
// every pixel writes one, which the next overwrites unless it was added.
DXT_INLINE int HistogramByCompare(const PackedColor pixels[16], const V16 &px, int countedBits,
                                  DXTHistogramEntry hist[16])
{
  int n = 0;
  #pragma GCC unroll 16
  for (int i = 0; i < 16; ++i)
  {
    const int same = CompareLanes(px, static_cast<int>(pixels[i].value)) & countedBits;
    hist[n] = {pixels[i], __builtin_popcount(same)};
    n += (same & ((2 << i) - 1)) == 1 << i;
  }
  return n;
}

// The sorted RGB565 list by scanning and sorting (Grouping::Scan, and for
// histograms of up to ListScanLimit colours every build): the distinct
// RGB565 values with their summed counts, most frequent first, equal counts
// in ascending RGB565 order (so that the result never depends on the sort).
// Returns its length.
constexpr int ListScanLimit = 4;
inline int ListByScan(const WideningTables &widen, const DXTHistogramEntry *hist, int n, int list565[16])
{
  // One key a colour: count descending, then RGB565 ascending.
  int key[16], m = 0;
  for (int i = 0; i < n; ++i)
  {
    const int c = widen.Narrow(hist[i].color);
    int k = 0;
    while (k < m && (key[k] & 0xFFFF) != c) ++k;
    if (k == m) key[m++] = 16 << 16 | c;
    key[k] -= hist[i].count << 16;
  }
  for (int i = 1; i < m; ++i)
  {
    const int k = key[i];
    int j = i;
    for (; j > 0 && key[j - 1] > k; --j) key[j] = key[j - 1];
    key[j] = k;
  }
  for (int i = 0; i < m; ++i) list565[i] = key[i] & 0xFFFF;
  return m;
}

// The same list as ListByScan, by Grouping::Compare, entry by entry: each
// one's RGB565 colour compared with all others at once, for its summed count
// (with unitCounts, every entry has a count of 1) and then for its place; as in
// HistogramByCompare, each entry writes a key and the first of each colour
// keeps it.
DXT_INLINE int ListByCompare(const WideningTables &widen, const DXTHistogramEntry *hist, int n, bool unitCounts,
                             int list565[16])
{
  int colours[16], keys[16];
  for (int i = 0; i < 16; ++i)
  {
    colours[i] = i < n ? widen.Narrow(hist[i].color) : 0x10000 + i; // lanes after n match nothing
    keys[i] = INT32_MAX;
  }
  V16 colour, key;
  memcpy(&colour, colours, sizeof colour);
  int m = 0;
  for (int i = 0; i < n; ++i)
  {
    const int same = CompareLanes(colour, colours[i]);
    int count = 0;
    if (unitCounts) count = __builtin_popcount(same);
    else
      for (int bits = same; bits; bits &= bits - 1) count += hist[__builtin_ctz(bits)].count;
    keys[m] = (16 - count) << 16 | colours[i]; // count descending, then RGB565 ascending
    m += (same & ((1 << i) - 1)) == 0;
  }
  if (m < 16) keys[m] = INT32_MAX;
  memcpy(&key, keys, sizeof key);
  for (int k = 0; k < m; ++k) list565[__builtin_popcount(CompareLanes<true>(key, keys[k]))] = keys[k] & 0xFFFF;
  return m;
}

// The histogram by Grouping::Keys: every pixel compared with all others at
// once; a pixel that does not count (lane k of counts 0) has a key of its
// own, its lane number, which no colour that counts has (alpha below 128).
DXT_INLINE int HistogramByKeys(const V16 &px, const V16 &counts, DXTHistogramEntry hist[16])
{
  V16 earlier, same;
  const V16 key = DXT_SELECT(counts, px, LaneNumbers);
  SameKeys(key, 1 + V16{}, earlier, same);
  // Every lane writes an entry, which the next one overwrites unless the
  // lane's colour is new (all bits set in first).
  const V16 firstOfKey = counts & ~earlier;
  int keys[16], sums[16], first[16];
  memcpy(keys, &key, sizeof keys);
  memcpy(sums, &same, sizeof sums);
  memcpy(first, &firstOfKey, sizeof first);
  int n = 0;
  #pragma GCC unroll 16
  for (int i = 0; i < 16; ++i)
  {
    hist[n] = {PackedColor(static_cast<uint32_t>(keys[i])), sums[i]};
    n -= first[i];
  }
  return n;
}

// The same list as ListByScan by Grouping::Keys, from the pixels (px, one
// a lane; lane k of counts: pixel k counts) rather than the histogram: a
// histogram entry's count is the number of pixels of its colour that
// count, so the pixels of each RGB565 colour that count sum to the same
// counts. Each lane's RGB565 colour, lanes that do not count a key of their
// own, summed and ranked all at once.
DXT_INLINE int ListByKeys(const V16 &px, const V16 &counts, int list565[16])
{
  V16 red, green, blue, earlier, count, rank;
  NarrowByProduct<V16>(px >> 16 & 255, 31, red);
  NarrowByProduct<V16>(px >> 8 & 255, 63, green);
  NarrowByProduct<V16>(px & 255, 31, blue);
  const V16 colour = red << 11 | green << 5 | blue;
  SameKeys(DXT_SELECT(counts, colour, 0x10000 + LaneNumbers), 1 + V16{}, earlier, count);
  const V16 distinct = counts & ~earlier;
  // The other lanes rank after the distinct ones, so the ranks of all
  // sixteen place each colour once and fill the list's end with 0.
  Ranks(DXT_SELECT(distinct, (16 - count) << 16 | colour, 0x100000 + LaneNumbers), rank);
  const V16 listed = distinct & colour;
  int ranks[16], colours[16];
  memcpy(ranks, &rank, sizeof ranks);
  memcpy(colours, &listed, sizeof colours);
  #pragma GCC unroll 16
  for (int i = 0; i < 16; ++i) list565[ranks[i]] = colours[i];
  return __builtin_popcount(LaneBits(distinct));
}

// The histogram of the pixels that count (bit k of countedBits and lane k
// of counts: pixel k counts, also lane k of px), at once when all 16 have
// one colour. Returns its length.
template <typename Build>
DXT_INLINE int Histogram(const PackedColor pixels[16], const V16 &px, const V16 &counts, int countedBits,
                         bool fourColourOnly, DXTHistogramEntry hist[16])
{
  if (countedBits == 0xFFFF && LaneBits(px == static_cast<int>(pixels[0].value)) == 0xFFFF)
  {
    hist[0] = {pixels[0], 16};
    return 1;
  }
  if constexpr (Build::grouping == Grouping::Scan) return HistogramByScan(pixels, fourColourOnly, hist);
  else if constexpr (Build::grouping == Grouping::Compare) return HistogramByCompare(pixels, px, countedBits, hist);
  else return HistogramByKeys(px, counts, hist);
}

// The sorted RGB565 list of the histogram's n entries (unitCounts: every
// entry has a count of 1), which is the histogram of the pixels px that
// count (lane k of counts: pixel k counts). Returns its length.
template <typename Build>
DXT_INLINE int RGB565List(const WideningTables &widen, const DXTHistogramEntry *hist, int n, bool unitCounts,
                          const V16 &px, const V16 &counts, int list565[16])
{
  if constexpr (Build::grouping != Grouping::Scan)
    if (n > ListScanLimit)
    {
      if constexpr (Build::grouping == Grouping::Compare) return ListByCompare(widen, hist, n, unitCounts, list565);
      else return ListByKeys(px, counts, list565);
    }
  return ListByScan(widen, hist, n, list565);
}

} // namespace DXTColor
