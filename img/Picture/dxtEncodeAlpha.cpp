#include <climits>
#include <cstring>
#include <utility>
#include "img/Picture/dxtEncodeAlpha.h"
#include "img/Picture/dxtDecode.h"
#include "img/Picture/dxtVector.h"

namespace {

// Sixteen 16-bit lanes, one a pixel or one a distinct alpha value of a
// block. Every error of a block fits: no pixel is further than 255 from a
// palette value, so no sum passes 16 x 255.
typedef short S16 __attribute__((vector_size(32)));

// Combines all lanes of v with op (x = op(x, y) in place), the result in
// every lane.
template <typename Op>
DXT_INLINE void Fold(S16 &v, Op op)
{
  S16 t = __builtin_shufflevector(v, v, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7);
  op(v, t);
  t = __builtin_shufflevector(v, v, 4, 5, 6, 7, 0, 1, 2, 3, 12, 13, 14, 15, 8, 9, 10, 11);
  op(v, t);
  t = __builtin_shufflevector(v, v, 2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13);
  op(v, t);
  t = __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
  op(v, t);
}

DXT_INLINE int LaneSum(const S16 &v)
{
  S16 s = v;
  Fold(s, [](S16 &x, const S16 &y) { x += y; });
  return s[0];
}

DXT_INLINE bool AllTrue(const S16 &mask) { return LaneSum(mask) == -16; }

// Sum over the pixels in the mask of the least |difference| to the first N
// palette values.
template <int N>
DXT_INLINE int PaletteError(const S16 &alpha, const S16 &mask, const int pal[N])
{
  S16 d = alpha - static_cast<short>(pal[0]);
  S16 least = d < 0 ? -d : d;
  for (int k = 1; k < N; ++k)
  {
    d = alpha - static_cast<short>(pal[k]);
    d = d < 0 ? -d : d;
    least = d < least ? d : least;
  }
  least &= mask;
  return LaneSum(least);
}

// Every pair (high h, low l) of distinct values in the order that decides
// ties: the low value from the smallest up, for each the high value from the
// largest down; the eight-value palette (a0 = h, a1 = l) before the
// six-value one (a0 = l, a1 = h); only a strictly smaller error replaces the
// best. Pairs are visited in that order, so a pair whose error cannot fall
// below the best is skipped without changing the result.
//
// The error of a pair splits exactly by where the pixels lie. Every palette
// value lies between l and h (the six-value palette adds 0 and 255), so a
// pixel above h costs its distance to h (or to 255 when nearer, six-value
// palette), one below l its distance to l (or to 0); these costs depend on h
// alone or on l alone and come from small per-block tables. Only the pixels
// strictly between l and h are measured against each palette. The table
// costs of a pair are a lower bound of its error that grows as h falls and
// as l rises, which ends the loops early.
//
// sorted: the pixels largest first, in runs of one value; starts: bit i
// set where a run starts at lane i (at least three runs). Each distinct
// value is taken at the lane that starts its run.
DXT_INLINE int SearchAlphaPairs(const S16 &alpha, const S16 &sorted, unsigned starts, int &a0, int &a1)
{
  short value[16];
  memcpy(value, &sorted, sizeof value);
  // Lane j: the costs of the pixels above or below the value of lane j,
  // each run's cost times its length.
  S16 above8{}, above6{}, below8{}, below6{};
  for (unsigned runs = starts; runs;)
  {
    const int first = __builtin_ctz(runs);
    runs &= runs - 1;
    const short a = value[first], n = static_cast<short>((runs ? __builtin_ctz(runs) : 16) - first);
    S16 up = a - sorted, down = sorted - a, zero{};
    up = up > 0 ? up : zero;
    down = down > 0 ? down : zero;
    above8 += up * n;
    below8 += down * n;
    const short toTop = static_cast<short>(255 - a);
    above6 += (up < toTop ? up : toTop) * n;
    below6 += (down < a ? down : a) * n;
  }
  const DXTAlphaSteps &steps = AlphaPaletteSteps();
  int best = INT32_MAX;
  // The low value's run from the last up to the second, the high value's
  // from the first down to the one above the low.
  for (unsigned lows = starts & ~1u; lows;)
  {
    const int li = 31 - __builtin_clz(lows);
    lows ^= 1u << li;
    if (below6[li] >= best) break;
    for (unsigned highs = starts & ((1u << li) - 1); highs; highs &= highs - 1)
    {
      const int hi = __builtin_ctz(highs);
      if (above6[hi] + below6[li] >= best) break;
      const int high = value[hi], low = value[li];
      const S16 inside = (alpha > static_cast<short>(low)) & (alpha < static_cast<short>(high));
      // Another run between the two.
      const bool anyInside = (highs & (highs - 1)) != 0;
      int e = above8[hi] + below8[li];
      if (e < best)
      {
        if (anyInside)
        {
          int pal[8] = {high, low};
          for (int k = 1; k <= 6; ++k) pal[k + 1] = steps.sevenths[(7 - k) * high + k * low + 3];
          e += PaletteError<8>(alpha, inside, pal);
        }
        if (e < best) { best = e; a0 = high; a1 = low; }
      }
      e = above6[hi] + below6[li];
      if (e < best)
      {
        if (anyInside)
        {
          // 0 and 255 are never nearer than l or h to a pixel between them.
          int pal[6] = {low, high};
          for (int k = 1; k <= 4; ++k) pal[k + 1] = steps.fifths[(5 - k) * low + k * high + 2];
          e += PaletteError<6>(alpha, inside, pal);
        }
        if (e < best) { best = e; a0 = low; a1 = high; }
      }
    }
  }
  return best;
}

// One step of the sorting network (largest first) on the lanes of v: lane
// i against lane i ^ J, in runs of K lanes that alternate direction.
template <int K, int J, int... i>
DXT_INLINE void SortStep(S16 &v, std::integer_sequence<int, i...>)
{
  const S16 partner = __builtin_shufflevector(v, v, (i ^ J)...);
  const S16 larger = v > partner ? v : partner, smaller = v < partner ? v : partner;
  const S16 takeLarger = {static_cast<short>(((i & K) == 0) == ((i & J) == 0) ? -1 : 0)...};
  v = takeLarger ? larger : smaller;
}

// The pixels sorted largest first, and the lanes where a run of one value
// starts, bit i for lane i.
DXT_INLINE unsigned SortIntoRuns(const S16 &alpha, S16 &sorted)
{
  constexpr auto lanes = std::make_integer_sequence<int, 16>{};
  sorted = alpha;
  SortStep<2, 1>(sorted, lanes);
  SortStep<4, 2>(sorted, lanes);
  SortStep<4, 1>(sorted, lanes);
  SortStep<8, 4>(sorted, lanes);
  SortStep<8, 2>(sorted, lanes);
  SortStep<8, 1>(sorted, lanes);
  SortStep<16, 8>(sorted, lanes);
  SortStep<16, 4>(sorted, lanes);
  SortStep<16, 2>(sorted, lanes);
  SortStep<16, 1>(sorted, lanes);
  // Lane 0 starts a run, as does each lane below a larger value.
  const S16 previous = __builtin_shufflevector(sorted, sorted, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14);
  const S16 bit = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, -32768};
  return static_cast<unsigned>(LaneSum(((sorted != previous) | S16{-1}) & bit)) & 0xFFFFu;
}

// The sixteen 3-bit indices of the lanes, lane i at bits 3i.
DXT_INLINE uint64_t PackIndices(const S16 &index)
{
  typedef unsigned V8u __attribute__((vector_size(32)));
  typedef unsigned long long V4u __attribute__((vector_size(32)));
  V8u pairs = __builtin_bit_cast(V8u, index);
  pairs = (pairs & 0xFFFFu) | (pairs >> 16) << 3;
  V4u quads = __builtin_bit_cast(V4u, pairs);
  quads = (quads & 0xFFFFFFFFu) | (quads >> 32) << 6;
  return quads[0] | quads[1] << 12 | quads[2] << 24 | quads[3] << 36;
}

DXT_INLINE double EncodeAlphaBlock(uint8_t out[8], const PackedColor pixels[16])
{
  S16 alpha;
  for (int i = 0; i < 16; ++i) alpha[i] = static_cast<short>(pixels[i].value >> 24);
  S16 high = alpha, low = alpha;
  Fold(high, [](S16 &x, const S16 &y) { x = x > y ? x : y; });
  Fold(low, [](S16 &x, const S16 &y) { x = x < y ? x : y; });
  const short highest = high[0], lowest = low[0];
  // One value: a0 = a1 = it, the six-value palette, index 0 everywhere.
  if (highest == lowest)
  {
    out[0] = out[1] = static_cast<uint8_t>(highest);
    for (int b = 2; b < 8; ++b) out[b] = 0;
    return 0.0;
  }
  const S16 isLowest = alpha == lowest;
  S16 index;
  int a0 = highest, a1 = lowest, best = 0;
  if (AllTrue(isLowest | (alpha == highest)))
  {
    // Two values: the first pair, eight-value palette, has both as
    // endpoints, index 0 the higher, 1 the lower.
    index = isLowest & 1;
  }
  else
  {
    S16 sorted;
    const unsigned starts = SortIntoRuns(alpha, sorted);
    best = SearchAlphaPairs(alpha, sorted, starts, a0, a1);

    // Each pixel at the nearest value of the decoder's palette for the
    // endpoints' order, the lowest index on ties.
    uint8_t pal[8];
    if (a1 < a0) BuildAlphaPalette8(a0, a1, pal);
    else BuildAlphaPalette6(a0, a1, pal);
    S16 d = alpha - static_cast<short>(pal[0]);
    S16 least = d < 0 ? -d : d;
    index = S16{};
    for (int k = 1; k < 8; ++k)
    {
      d = alpha - static_cast<short>(pal[k]);
      d = d < 0 ? -d : d;
      S16 nearer = d < least;
      least = nearer ? d : least;
      index = nearer ? static_cast<short>(k) : index;
    }
  }
  const uint64_t bits = PackIndices(index);
  out[0] = static_cast<uint8_t>(a0);
  out[1] = static_cast<uint8_t>(a1);
  for (int b = 0; b < 6; ++b) out[2 + b] = static_cast<uint8_t>(bits >> (8 * b));
  return static_cast<double>(best);
}

double EncodeAlphaBaseline(uint8_t out[8], const PackedColor pixels[16]) { return EncodeAlphaBlock(out, pixels); }

#if defined(__x86_64__) && defined(__GNUC__)
#define DXT_HAVE_AVX2_BUILD 1
__attribute__((target("avx2"))) double EncodeAlphaAvx2(uint8_t out[8], const PackedColor pixels[16])
{
  return EncodeAlphaBlock(out, pixels);
}
#endif

using AlphaEncoder = double (*)(uint8_t out[8], const PackedColor pixels[16]);

AlphaEncoder EncoderOf(DXTVectorBuild build)
{
#ifdef DXT_HAVE_AVX2_BUILD
  if (build != DXTVectorBuild::Baseline) return EncodeAlphaAvx2;
#endif
  (void)build;
  return EncodeAlphaBaseline;
}

inline int Min(int a, int b) { return a < b ? a : b; }

} // namespace

double CompressDXTAlphaBlockBuild(DXTVectorBuild build, uint8_t out[8], const PackedColor pixels[16])
{
  return EncoderOf(build)(out, pixels);
}

double CompressDXTAlphaBlock(uint8_t out[8], const PackedColor pixels[16])
{
  return EncoderOf(ChosenDXTVectorBuild())(out, pixels);
}

void PackDXTExplicitAlpha(const PackedColor pixels[16], uint8_t out[8])
{
  // Pixel 2b in the low nibble of byte b, pixel 2b + 1 in the high one.
  for (int b = 0; b < 8; ++b)
    out[b] = static_cast<uint8_t>(pixels[2 * b].value >> 28 | (pixels[2 * b + 1].value >> 24 & 0xF0u));
}

void MakeDXT1AlphaOnOff(PackedColor *dst, const PackedColor *src, int width, int height)
{
  for (int ty = 0; ty < height; ty += 8)
    for (int tx = 0; tx < width; tx += 8)
    {
      const int x1 = Min(tx + 8, width), y1 = Min(ty + 8, height);
      int hist[256] = {};
      int total = 0;
      for (int y = ty; y < y1; ++y)
        for (int x = tx; x < x1; ++x)
        {
          int a = src[static_cast<size_t>(y) * width + x].A8();
          ++hist[a];
          total += a;
        }
      // Keep about total / 256 pixels opaque, the most opaque ones.
      const int keep = total / 256;
      int threshold = 1, accumulated = 0;
      for (int v = 255; v >= 0; --v)
      {
        accumulated += hist[v];
        if (accumulated >= keep) { threshold = v; break; }
      }
      for (int y = ty; y < y1; ++y)
        for (int x = tx; x < x1; ++x)
        {
          size_t i = static_cast<size_t>(y) * width + x;
          uint32_t rgb = src[i].value & 0x00FFFFFFu;
          dst[i].value = src[i].A8() < threshold ? rgb : rgb | 0xFF000000u;
        }
    }
}
