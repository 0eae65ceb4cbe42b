#pragma once
// The lane helpers of the DXT colour search: vectors of 32-bit lanes and
// what the search does across their lanes.
#include <climits>
#include <cstring>
#include <type_traits>
#include <utility>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
#include "img/Picture/dxtVector.h"

namespace DXTColor {

// Four, eight and sixteen 32-bit lanes. Vectors are passed by reference
// only, so no call depends on a build's vector ABI.
typedef int V4 __attribute__((vector_size(16)));
typedef int V8 __attribute__((vector_size(32)));
typedef int V16 __attribute__((vector_size(64)));

// The number of lanes of V.
template <typename V>
inline constexpr int LaneCount = sizeof(V) / sizeof(int);

// Horizontal sums, halving the vector until two lanes are left.
DXT_INLINE int LaneSum4(const V4 &v)
{
  V4 pairs = v + __builtin_shufflevector(v, v, 2, 3, 0, 1);
  return pairs[0] + pairs[1];
}

DXT_INLINE int LaneSum8(const V8 &v)
{
  V4 half = __builtin_shufflevector(v, v, 0, 1, 2, 3) + __builtin_shufflevector(v, v, 4, 5, 6, 7);
  return LaneSum4(half);
}

DXT_INLINE int LaneSum16(const V16 &v)
{
  V8 half = __builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7) +
            __builtin_shufflevector(v, v, 8, 9, 10, 11, 12, 13, 14, 15);
  return LaneSum8(half);
}

// Lane k of the result is lane idx[k] (modulo 16) of v: one permute where
// the compiler has a variable shuffle, a lane loop with the same values
// where it does not (clang, which builds the fuzzers). A macro, so that no
// wide vector is returned from a call.
#if defined(__clang__)
#define DXT_PERMUTE(v, idx)                                                                                  \
  ({                                                                                                         \
    V16 permuted_;                                                                                           \
    for (int k_ = 0; k_ < 16; ++k_) permuted_[k_] = (v)[(idx)[k_] & 15];                                     \
    permuted_;                                                                                               \
  })
#else
#define DXT_PERMUTE(v, idx) __builtin_shuffle(v, idx)
#endif

// Lane k of out = lane idx[k] (0..7) of v: one permute where the compiler
// has variable shuffles (GCC), else lane by lane (clang).
DXT_INLINE void Permute8(const V8 &v, const V8 &idx, V8 &out)
{
#if defined(__clang__)
  for (int k = 0; k < 8; ++k) out[k] = v[idx[k] & 7];
#else
  out = __builtin_shuffle(v, idx);
#endif
}

// Part p of v in V's lanes (lanes p x LaneCount<V> on): half p for eight
// lanes, all of v for sixteen.
template <typename V>
DXT_INLINE void PartOf(const V16 &v, int p, V &out)
{
  memcpy(&out, reinterpret_cast<const char *>(&v) + p * sizeof out, sizeof out);
}

// Lane by lane: a where mask is all ones, else b (mask from a comparison).
// Written with bit operations, which every build keeps in vectors (a
// conditional expression on vectors wider than the build's registers may
// be taken apart lane by lane).
#define DXT_SELECT(mask, a, b) (((mask) & (a)) | (~(mask) & (b)))

// m = the lane minimum of m and x.
template <typename V>
DXT_INLINE void LaneMin(V &m, const V &x)
{
  m = x < m ? x : m;
}

// The least of the eight or sixteen lanes.
DXT_INLINE int LaneLeast(const V8 &v)
{
  V4 quarter = __builtin_shufflevector(v, v, 0, 1, 2, 3);
  LaneMin(quarter, __builtin_shufflevector(v, v, 4, 5, 6, 7));
  LaneMin(quarter, __builtin_shufflevector(quarter, quarter, 2, 3, 0, 1));
  return quarter[0] < quarter[1] ? quarter[0] : quarter[1];
}

DXT_INLINE int LaneLeast(const V16 &v)
{
  V8 half = __builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7);
  LaneMin(half, __builtin_shufflevector(v, v, 8, 9, 10, 11, 12, 13, 14, 15));
  return LaneLeast(half);
}

// The lane numbers, and the bits (bit k: lane k) of the lanes of a mask.
inline constexpr V16 LaneNumbers = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
inline constexpr V8 LaneNumbers8 = {0, 1, 2, 3, 4, 5, 6, 7};
DXT_INLINE void SetLaneNumbers(V16 &v) { v = LaneNumbers; }
DXT_INLINE void SetLaneNumbers(V8 &v) { v = LaneNumbers8; }
DXT_INLINE int LaneBits(const V16 &mask) { return LaneSum16(mask & (1 << LaneNumbers)); }

// out lane k = v lane k + S (modulo 16).
template <int S>
DXT_INLINE void Rotate(const V16 &v, V16 &out)
{
  out = __builtin_shufflevector(v, v, S & 15, (S + 1) & 15, (S + 2) & 15, (S + 3) & 15, (S + 4) & 15, (S + 5) & 15,
                                (S + 6) & 15, (S + 7) & 15, (S + 8) & 15, (S + 9) & 15, (S + 10) & 15,
                                (S + 11) & 15, (S + 12) & 15, (S + 13) & 15, (S + 14) & 15, (S + 15) & 15);
}

// each.operator()<S>() for S = 1..15: every other lane beside each lane.
template <typename F, int... S>
DXT_INLINE void EachRotation(F &each, std::integer_sequence<int, S...>)
{
  (each.template operator()<S + 1>(), ...);
}

// For each lane: whether an earlier lane holds the same key (all bits set),
// and the sum of the weights of all lanes with its key.
DXT_INLINE void SameKeys(const V16 &key, const V16 &weight, V16 &earlier, V16 &sum)
{
  earlier = V16{};
  sum = weight;
  auto step = [&]<int S>() {
    V16 k, w;
    Rotate<S>(key, k);
    Rotate<S>(weight, w);
    const V16 same = k == key;
    sum += same & w;
    earlier |= same & (LaneNumbers >= 16 - S); // lane k + S wrapped round
  };
  EachRotation(step, std::make_integer_sequence<int, 15>{});
}

// For each lane, how many lanes hold a smaller key.
DXT_INLINE void Ranks(const V16 &key, V16 &rank)
{
  rank = V16{};
  auto step = [&]<int S>() {
    V16 k;
    Rotate<S>(key, k);
    rank -= k < key;
  };
  EachRotation(step, std::make_integer_sequence<int, 15>{});
}

// The first of the least errors below best among lanes 0..lanes-1 of
// error4 and error3 (Parts vectors of V, lanes in order), in the order:
// four-colour error of lane 0, three-colour error of lane 0, lane 1 and so
// on; a search that takes each strictly smaller error in turn ends on it.
// Returns 2 x lane + 1 for three colours, or -1 when no error is below
// best; least: the error.
template <bool Four, bool Three, typename V, int Parts>
DXT_INLINE int FirstLeastOf(const V e4[Parts], const V e3[Parts], int lanes, int best, int &least)
{
  V lane[Parts], valid[Parts];
  const V none = INT32_MAX + V{};
  V m = none;
  for (int p = 0; p < Parts; ++p)
  {
    SetLaneNumbers(lane[p]);
    lane[p] += p * LaneCount<V>;
    valid[p] = lane[p] < lanes;
    if constexpr (Four) LaneMin(m, DXT_SELECT(valid[p], e4[p], none));
    if constexpr (Three) LaneMin(m, DXT_SELECT(valid[p], e3[p], none));
  }
  least = LaneLeast(m);
  if (least >= best) return -1;
  V position = none;
  for (int p = 0; p < Parts; ++p)
  {
    if constexpr (Four) LaneMin(position, DXT_SELECT(valid[p] & (e4[p] == least), 2 * lane[p], none));
    if constexpr (Three) LaneMin(position, DXT_SELECT(valid[p] & (e3[p] == least), 2 * lane[p] + 1, none));
  }
  return LaneLeast(position);
}

// The same for sixteen lanes in arrays.
template <bool Four, bool Three>
DXT_INLINE int FirstLeast(const int error4[16], const int error3[16], int lanes, int best, int &least)
{
  V16 e4, e3;
  memcpy(&e4, error4, sizeof e4);
  memcpy(&e3, error3, sizeof e3);
  return FirstLeastOf<Four, Three, V16, 1>(&e4, &e3, lanes, best, least);
}

// Two signed 16-bit numbers a lane, low and high half, for sixteen and for
// eight lanes.
typedef short H32 __attribute__((vector_size(64)));
typedef short H16 __attribute__((vector_size(32)));
template <typename V>
using HalvesOf = std::conditional_t<sizeof(V) == sizeof(V16), H32, H16>;

// The sum of the squares of each lane's two halves: one multiply-add in the
// AVX-512 build (sixteen lanes) and the AVX2 build (eight lanes), where
// alone they are used; exact, as the halves' squares are summed in 32 bits.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx512f,avx512bw"))) inline void SquaredHalves(const V16 &d, V16 &out)
{
  out = (V16)_mm512_madd_epi16((__m512i)d, (__m512i)d);
}
__attribute__((target("avx2"))) inline void SquaredHalves(const V8 &d, V8 &out)
{
  out = (V8)_mm256_madd_epi16((__m256i)d, (__m256i)d);
}
#else
template <typename V>
inline void SquaredHalves(const V &d, V &out)
{
  const V low = d << 16 >> 16, high = d >> 16;
  out = low * low + high * high;
}
#endif

// The distances of an entry to a lane's colours, all weighted, their red
// and green in the halves of one lane (x: the entry's, in every lane) and
// blue in the low half of another. Weighted channels are below 2^12, so
// their differences fit in 16 bits.
template <typename V>
DXT_INLINE void HalvesDistances(const V &xrg, const V &xb, const V &rg, const V &b, V &d)
{
  using H = HalvesOf<V>;
  V sumRG, sumB;
  SquaredHalves((V)((H)xrg - (H)rg), sumRG);
  SquaredHalves((V)((H)xb - (H)b), sumB);
  d = sumRG + sumB;
}

} // namespace DXTColor
