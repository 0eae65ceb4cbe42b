#include "img/Picture/mipmapHalveGamma.h"
#include <cstring>
#include <utility>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
#include "img/Picture/dxtVector.h"
#include "img/Picture/mipmapTables.h"

namespace {

// One output pixel a lane: four for the baseline, eight for AVX2 (the
// AVX-512 build runs that too: sixteen lanes measured slower, the compiler
// splitting their comparisons lane by lane). Vectors are passed by
// reference only, so no call depends on a build's vector ABI.
typedef int I4 __attribute__((vector_size(16)));
typedef int I8 __attribute__((vector_size(32)));
typedef float F4 __attribute__((vector_size(16)));
typedef float F8 __attribute__((vector_size(32)));

template <typename V>
struct LanesOf;
template <>
struct LanesOf<I4> { using Floats = F4; };
template <>
struct LanesOf<I8> { using Floats = F8; };

template <typename V>
inline constexpr int LaneCount = sizeof(V) / sizeof(int);

// Lane k of out: table[index[k]], one gather where the build has it.
inline void Lookup(const int32_t *table, const I4 &index, I4 &out)
{
  for (int k = 0; k < 4; ++k) out[k] = table[index[k]];
}

// Lane k of out: bytes[index[k]].
inline void LookupBytes(const uint8_t *bytes, const I4 &index, I4 &out)
{
  for (int k = 0; k < 4; ++k) out[k] = bytes[index[k]];
}

#if defined(__x86_64__) && defined(__GNUC__)
#define HALVE_HAVE_X86_BUILDS 1
__attribute__((target("avx2"))) inline void Lookup(const int32_t *table, const I8 &index, I8 &out)
{
  out = (I8)_mm256_i32gather_epi32(table, (__m256i)index, 4);
}

// A 32-bit load at each byte, its low byte kept: the byte table has three
// spare bytes at its end (mipmapTables.h).
__attribute__((target("avx2"))) inline void LookupBytes(const uint8_t *bytes, const I8 &index, I8 &out)
{
  out = (I8)_mm256_i32gather_epi32(reinterpret_cast<const int *>(bytes), (__m256i)index, 1) & 0xFF;
}
#endif

// Lanes First, First + 2, ... of the 2 x LaneCount<V> values of a then b.
template <int First, typename V, int... k>
DXT_INLINE void EveryOther(const V &a, const V &b, V &out, std::integer_sequence<int, k...>)
{
  out = __builtin_shufflevector(a, b, (2 * k + First)...);
}

// The four source pixels of each lane's output: the even and the odd
// pixels of 2 x LaneCount<V> of each row.
template <typename V>
DXT_INLINE void LoadQuads(const PackedColor *row0, const PackedColor *row1, V q[4])
{
  constexpr int n = LaneCount<V>;
  const auto lanes = std::make_integer_sequence<int, n>{};
  V a, b;
  for (int r = 0; r < 2; ++r)
  {
    const PackedColor *row = r ? row1 : row0;
    memcpy(&a, row, sizeof a);
    memcpy(&b, row + n, sizeof b);
    EveryOther<0>(a, b, q[2 * r], lanes);
    EveryOther<1>(a, b, q[2 * r + 1], lanes);
  }
}

// RoundToInt in each lane: the low bits of x plus 1.5 x 2^23.
template <typename V, typename F>
DXT_INLINE void RoundLanes(const F &x, V &out)
{
  const F shifted = x + 12582912.0f;
  memcpy(&out, &shifted, sizeof out);
  out = (out & 0x7FFFFF) - 0x400000;
}

// Whether any lane of the comparison result is true.
template <typename V>
DXT_INLINE bool AnyLane(const V &mask)
{
  uint64_t words[sizeof(V) / 8];
  memcpy(words, &mask, sizeof words);
  uint64_t any = 0;
  for (uint64_t w : words) any |= w;
  return any != 0;
}

// Adds to pixel one channel (at shift) of the alpha-weighted mean of the
// four pixels q of each lane, whose alphas are a[0..3], over divisor (their
// sum s).
template <typename V>
DXT_INLINE void WeightedChannel(const V q[4], const V a[4], const V &divisor, int shift, V &pixel)
{
  using F = typename LanesOf<V>::Floats;
  V weighted{};
  for (int k = 0; k < 4; ++k)
  {
    V linear;
    Lookup(SrgbToLinearTable, (q[k] >> shift) & 0xFF, linear);
    weighted += a[k] * linear;
  }
  const F mean = __builtin_convertvector(weighted, F) / __builtin_convertvector(divisor, F);
  V step;
  RoundLanes(mean, step);
  step = (step + 16) >> 5;
  step = step < 0 ? 0 : step;
  step = step > LinearToSrgbSteps - 1 ? LinearToSrgbSteps - 1 : step;
  V srgb;
  LookupBytes(LinearToSrgbTable, step, srgb);
  pixel |= srgb << shift;
}

// The mean of four pixels of one alpha, 0 or 255 (which it keeps), one
// channel at a time: the plain mean m = (sum + 2) >> 2 of at most 65280
// needs no clamp, and its table step (m + 16) >> 5 is (sum + 66) >> 7: the
// two floors of a division by 4 and then by 32 are one floor of a division
// by 128. Pixel by pixel: the loads of single table entries are faster than
// vector gathers.
uint32_t PlainMean(uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3)
{
  const int32_t *toLinear = SrgbToLinearTable;
  auto mean = [&](int shift) {
    const int sum = toLinear[(p0 >> shift) & 0xFF] + toLinear[(p1 >> shift) & 0xFF] +
                    toLinear[(p2 >> shift) & 0xFF] + toLinear[(p3 >> shift) & 0xFF];
    return static_cast<uint32_t>(LinearToSrgbTable[(sum + 66) >> 7]) << shift;
  };
  return (p0 & 0xFF000000u) | mean(16) | mean(8) | mean(0);
}

// Whether the 2 x LaneCount<V> pixels of both rows all have alpha 255 or
// all alpha 0, so that every output takes the plain mean.
template <typename V>
DXT_INLINE bool AllOpaqueOrAllClear(const PackedColor *row0, const PackedColor *row1)
{
  constexpr int n = LaneCount<V>;
  V r[4];
  memcpy(&r[0], row0, sizeof r[0]);
  memcpy(&r[1], row0 + n, sizeof r[0]);
  memcpy(&r[2], row1, sizeof r[0]);
  memcpy(&r[3], row1 + n, sizeof r[0]);
  const V alphaBits = V{} + static_cast<int>(0xFF000000u);
  const V all = r[0] & r[1] & r[2] & r[3], any = r[0] | r[1] | r[2] | r[3];
  return !AnyLane((all & alphaBits) ^ alphaBits) || !AnyLane(any & alphaBits);
}

// LaneCount<V> output pixels from 2 x LaneCount<V> pixels of each row:
// the lanes whose alphas sum to neither 0 nor 1020 in vectors, the others
// one by one.
template <typename V>
DXT_INLINE void HalveLanes(const PackedColor *row0, const PackedColor *row1, PackedColor *out)
{
  constexpr int n = LaneCount<V>;
  auto plain = [&](int x) {
    out[x] = PackedColor(PlainMean(row0[2 * x], row0[2 * x + 1], row1[2 * x], row1[2 * x + 1]));
  };
  if (AllOpaqueOrAllClear<V>(row0, row1))
  {
    for (int x = 0; x < n; ++x) plain(x);
    return;
  }
  V q[4], a[4];
  LoadQuads(row0, row1, q);
  for (int k = 0; k < 4; ++k) a[k] = (q[k] >> 24) & 0xFF;
  const V s = a[0] + a[1] + a[2] + a[3];
  const V weighted = (s != 0) & (s != 1020);
  const V divisor = weighted ? s : 1;
  V pixel = (s + 2) >> 2 << 24;
  for (int shift = 0; shift < 24; shift += 8) WeightedChannel(q, a, divisor, shift, pixel);
  memcpy(static_cast<void *>(out), &pixel, sizeof pixel);
  if (AnyLane(~weighted))
    for (int x = 0; x < n; ++x)
      if (!weighted[x]) plain(x);
}

// A row: whole vectors, then the last pixels from a zeroed copy.
template <typename V>
DXT_INLINE void HalveRow(const PackedColor *row0, const PackedColor *row1, PackedColor *out, int count)
{
  constexpr int n = LaneCount<V>;
  int x = 0;
  for (; x + n <= count; x += n) HalveLanes<V>(row0 + 2 * x, row1 + 2 * x, out + x);
  if (x == count) return;
  const int left = count - x;
  PackedColor top[2 * n], bottom[2 * n], last[n];
  memcpy(top, row0 + 2 * x, 2 * left * sizeof(PackedColor));
  memcpy(bottom, row1 + 2 * x, 2 * left * sizeof(PackedColor));
  HalveLanes<V>(top, bottom, last);
  memcpy(out + x, last, left * sizeof(PackedColor));
}

void HalveRowBaseline(const PackedColor *row0, const PackedColor *row1, PackedColor *out, int count)
{
  HalveRow<I4>(row0, row1, out, count);
}

#ifdef HALVE_HAVE_X86_BUILDS
__attribute__((target("avx2"))) void HalveRowAvx2(const PackedColor *row0, const PackedColor *row1,
                                                  PackedColor *out, int count)
{
  HalveRow<I8>(row0, row1, out, count);
}
#endif

using RowHalver = void (*)(const PackedColor *, const PackedColor *, PackedColor *, int);

RowHalver HalverOf(DXTVectorBuild build)
{
#ifdef HALVE_HAVE_X86_BUILDS
  if (build != DXTVectorBuild::Baseline) return HalveRowAvx2;
#endif
  (void)build;
  return HalveRowBaseline;
}

} // namespace

void HalveGammaCorrectRow(const PackedColor *row0, const PackedColor *row1, PackedColor *out, int count)
{
  HalverOf(ChosenDXTVectorBuild())(row0, row1, out, count);
}

void HalveGammaCorrectRowBuild(DXTVectorBuild build, const PackedColor *row0, const PackedColor *row1,
                               PackedColor *out, int count)
{
  HalverOf(build)(row0, row1, out, count);
}
