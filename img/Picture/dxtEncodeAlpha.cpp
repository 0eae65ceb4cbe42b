#include <climits>
#include <cstring>
#include "img/Picture/dxtDecode.h"
#include "img/Picture/dxtEncode.h"
#include "img/Picture/dxtEncodeAlpha.h"
#include "img/Picture/dxtVector.h"

namespace {

// Sixteen 16-bit lanes, one a pixel or one a distinct alpha value of a
// block. Every error of a block fits: the counts add up to 16 and no
// difference exceeds 255, so no sum passes 16 x 255.
typedef short V16 __attribute__((vector_size(32)));

DXT_INLINE int LaneSum(const V16 &v)
{
  int sum = 0;
  for (int i = 0; i < 16; ++i) sum += v[i];
  return sum;
}

// The distinct alpha values of a block, largest first, with their counts;
// the same in lanes, unused lanes 0.
struct AlphaHistogram
{
  int values[16], counts[16];
  int m = 0;
  V16 value{}, count{};
};

DXT_INLINE void BuildHistogram(const V16 &alpha, AlphaHistogram &h)
{
  uint64_t seen[4] = {};
  for (int i = 0; i < 16; ++i) seen[alpha[i] >> 6] |= uint64_t(1) << (alpha[i] & 63);
  h.m = 0;
  for (int w = 3; w >= 0; --w)
  {
    uint64_t bits = seen[w];
    while (bits) // highest bit first: largest value first
    {
      const int b = 63 - __builtin_clzll(bits);
      bits &= ~(uint64_t(1) << b);
      const int v = 64 * w + b;
      V16 same = alpha == static_cast<short>(v);
      h.values[h.m] = v;
      h.counts[h.m] = -LaneSum(same);
      h.value[h.m] = static_cast<short>(v);
      h.count[h.m] = static_cast<short>(h.counts[h.m]);
      ++h.m;
    }
  }
}

// Sum over the values of count x the least |difference| to the first N
// palette values.
template <int N>
DXT_INLINE int PaletteError(const V16 &value, const V16 &count, const uint8_t pal[8])
{
  V16 d = value - static_cast<short>(pal[0]);
  V16 least = d < 0 ? -d : d;
  for (int k = 1; k < N; ++k)
  {
    d = value - static_cast<short>(pal[k]);
    d = d < 0 ? -d : d;
    least = d < least ? d : least;
  }
  V16 weighted = least * count;
  return LaneSum(weighted);
}

// Every pair (high h, low l) of distinct values in the order that decides
// ties: the low value from the smallest up, for each the high value from the
// largest down; the eight-value palette (a0 = h, a1 = l) before the
// six-value one (a0 = l, a1 = h); only a strictly smaller error replaces the
// best. Pairs are visited in that order, so a pair whose error cannot fall
// below the best is skipped without changing the result.
//
// The error of a pair splits exactly by where the values lie. Every palette
// value lies between l and h (the six-value palette adds 0 and 255), so a
// value above h costs its distance to h (or to 255 when nearer, six-value
// palette), one below l its distance to l (or to 0); these costs depend on h
// alone or on l alone and come from small per-block tables. Only the values
// strictly between l and h are measured against each palette. The table
// costs of a pair are a lower bound of its error: they grow as h falls and
// as l rises, which ends the loops early.
DXT_INLINE int SearchAlphaPairs(const AlphaHistogram &h, int &a0, int &a1)
{
  const int m = h.m;
  int above8[16], above6[16], below8[16], below6[16];
  const V16 toTop = 255 - h.value;
  for (int j = 0; j < m; ++j)
  {
    const short v = static_cast<short>(h.values[j]);
    V16 up = h.value - v, down = v - h.value, zero{};
    V16 up8 = up > 0 ? up : zero, down8 = down > 0 ? down : zero;
    V16 up6 = up8 < toTop ? up8 : toTop, down6 = down8 < h.value ? down8 : h.value;
    up8 *= h.count;
    down8 *= h.count;
    up6 *= h.count;
    down6 *= h.count;
    above8[j] = LaneSum(up8);
    below8[j] = LaneSum(down8);
    above6[j] = LaneSum(up6);
    below6[j] = LaneSum(down6);
  }
  V16 lane;
  for (int i = 0; i < 16; ++i) lane[i] = static_cast<short>(i);
  int best = INT32_MAX;
  uint8_t pal[8];
  for (int li = m - 1; li > 0 && below6[li] < best; --li)
    for (int hi = 0; hi < li && above6[hi] + below6[li] < best; ++hi)
    {
      const int high = h.values[hi], low = h.values[li];
      const V16 between = (lane > static_cast<short>(hi)) & (lane < static_cast<short>(li));
      const V16 inner = h.count & between;
      int e = above8[hi] + below8[li];
      if (e < best)
      {
        if (li > hi + 1)
        {
          BuildAlphaPalette8(high, low, pal);
          e += PaletteError<8>(h.value, inner, pal);
        }
        if (e < best) { best = e; a0 = high; a1 = low; }
      }
      e = above6[hi] + below6[li];
      if (e < best)
      {
        if (li > hi + 1)
        {
          BuildAlphaPalette6(low, high, pal);
          e += PaletteError<6>(h.value, inner, pal);
        }
        if (e < best) { best = e; a0 = low; a1 = high; }
      }
    }
  return best;
}

DXT_INLINE double EncodeAlphaBlock(uint8_t out[8], const PackedColor pixels[16])
{
  V16 alpha;
  for (int i = 0; i < 16; ++i) alpha[i] = static_cast<short>(pixels[i].value >> 24);
  const short first = alpha[0];
  V16 same = alpha == first;
  // One value: a0 = a1 = it, the six-value palette, index 0 everywhere.
  if (LaneSum(same) == -16)
  {
    out[0] = out[1] = static_cast<uint8_t>(first);
    for (int b = 2; b < 8; ++b) out[b] = 0;
    return 0.0;
  }
  AlphaHistogram h;
  BuildHistogram(alpha, h);

  // Two values: the first pair, eight-value palette, has both as endpoints.
  int a0 = h.values[1], a1 = h.values[0], best = 0;
  if (h.m == 2) { a0 = h.values[0]; a1 = h.values[1]; }
  else best = SearchAlphaPairs(h, a0, a1);

  // Output with the decoder's palette for the endpoints' order: each pixel
  // at the nearest value, the lowest index on ties.
  uint8_t pal[8];
  if (a1 < a0) BuildAlphaPalette8(a0, a1, pal);
  else BuildAlphaPalette6(a0, a1, pal);
  V16 d = alpha - static_cast<short>(pal[0]);
  V16 least = d < 0 ? -d : d, index{};
  for (int k = 1; k < 8; ++k)
  {
    d = alpha - static_cast<short>(pal[k]);
    d = d < 0 ? -d : d;
    V16 nearer = d < least;
    least = nearer ? d : least;
    index = nearer ? static_cast<short>(k) : index;
  }
  uint64_t bits = 0;
  for (int i = 0; i < 16; ++i) bits |= static_cast<uint64_t>(index[i]) << (3 * i);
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
  if (build == DXTVectorBuild::Avx2) return EncodeAlphaAvx2;
#endif
  (void)build;
  return EncodeAlphaBaseline;
}

AlphaEncoder WidestEncoder()
{
  return DXTVectorBuildSupported(DXTVectorBuild::Avx2) ? EncoderOf(DXTVectorBuild::Avx2)
                                                        : EncoderOf(DXTVectorBuild::Baseline);
}

inline int Min(int a, int b) { return a < b ? a : b; }

} // namespace

bool DXTVectorBuildSupported(DXTVectorBuild build)
{
  switch (build)
  {
  case DXTVectorBuild::Baseline: return true;
  case DXTVectorBuild::Avx2:
#ifdef DXT_HAVE_AVX2_BUILD
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
  }
  return false;
}

double CompressDXTAlphaBlockBuild(DXTVectorBuild build, uint8_t out[8], const PackedColor pixels[16])
{
  return EncoderOf(build)(out, pixels);
}

double CompressDXTAlphaBlock(uint8_t out[8], const PackedColor pixels[16])
{
  static const AlphaEncoder encoder = WidestEncoder();
  return encoder(out, pixels);
}

void PackDXTExplicitAlpha(const PackedColor pixels[16], uint8_t out[8])
{
  memset(out, 0, 8);
  for (int i = 0; i < 16; ++i) out[i >> 1] |= static_cast<uint8_t>((pixels[i].A8() >> 4) << (4 * (i & 1)));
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
