#include <cstring>
#include "img/Picture/dxtDecode.h"
#include "img/Picture/dxtEncode.h"
#include "img/Picture/dxtVector.h"

namespace {

// The distinct alpha values of a block and their counts in two groups of
// eight lanes (unused lanes count 0).
struct AlphaHistogram
{
  V8 values[2], counts[2];
  int halves;
};

inline int Min(int a, int b) { return a < b ? a : b; }

// Sum over the histogram of count x the least |difference| to a palette
// value, stopping at the bound after each eight values.
DXT_INLINE int AlphaError(const AlphaHistogram &h, const uint8_t pal[8], int bound)
{
  int sum = 0;
  for (int half = 0; half < h.halves; ++half)
  {
    V8 least = h.values[half] - pal[0];
    least = least < 0 ? -least : least;
    for (int k = 1; k < 8; ++k)
    {
      V8 d = h.values[half] - pal[k];
      d = d < 0 ? -d : d;
      least = d < least ? d : least;
    }
    V8 weighted = least * h.counts[half];
    sum += LaneSum(weighted);
    if (sum >= bound) return sum;
  }
  return sum;
}

// Step 3 of the alpha block: every pair of distinct values, the low one from
// the smallest up, the high one from the largest down; the eight-value
// palette first, then the six-value one. values: largest first.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target_clones("avx2", "default")))
#endif
static int SearchAlphaPairs(const int *values, const int *counts, int m, int &a0, int &a1)
{
  AlphaHistogram h;
  for (int i = 0; i < 16; ++i)
  {
    h.values[i >> 3][i & 7] = i < m ? values[i] : 0;
    h.counts[i >> 3][i & 7] = i < m ? counts[i] : 0;
  }
  h.halves = m > 8 ? 2 : 1;
  int best = INT32_MAX;
  uint8_t pal[8];
  for (int li = m - 1; li > 0 && best > 0; --li)
    for (int hi = 0; hi < li && best > 0; ++hi)
    {
      int l = values[li], high = values[hi];
      BuildAlphaPalette8(high, l, pal);
      int e = AlphaError(h, pal, best);
      if (e < best) { best = e; a0 = high; a1 = l; }
      if (best <= 0) break;
      BuildAlphaPalette6(l, high, pal);
      e = AlphaError(h, pal, best);
      if (e < best) { best = e; a0 = l; a1 = high; }
    }
  return best;
}

} // namespace

double CompressDXTAlphaBlock(uint8_t out[8], const PackedColor pixels[16])
{
  // 1. Distinct alpha values, largest first.
  int sorted[16];
  for (int i = 0; i < 16; ++i)
  {
    int a = pixels[i].A8(), j = i;
    for (; j > 0 && sorted[j - 1] < a; --j) sorted[j] = sorted[j - 1];
    sorted[j] = a;
  }
  int values[16], counts[16], m = 0;
  for (int i = 0; i < 16; ++i)
  {
    if (m > 0 && values[m - 1] == sorted[i]) ++counts[m - 1];
    else { values[m] = sorted[i]; counts[m++] = 1; }
  }

  // 2. Start from the extremes; 3. every pair.
  int a0 = values[m - 1], a1 = values[0];
  int best = SearchAlphaPairs(values, counts, m, a0, a1);
  uint8_t pal[8];
  if (m == 1) best = 0;

  // 4. Output with the decoder's palette for the endpoints' order.
  if (a1 < a0) BuildAlphaPalette8(a0, a1, pal);
  else BuildAlphaPalette6(a0, a1, pal);
  uint64_t bits = 0;
  for (int i = 0; i < 16; ++i)
  {
    int a = pixels[i].A8(), index = 0, d = 256;
    for (int k = 0; k < 8; ++k)
    {
      int dk = a - pal[k];
      dk = dk < 0 ? -dk : dk;
      if (dk < d) { d = dk; index = k; }
    }
    bits |= static_cast<uint64_t>(index) << (3 * i);
  }
  out[0] = static_cast<uint8_t>(a0);
  out[1] = static_cast<uint8_t>(a1);
  for (int b = 0; b < 6; ++b) out[2 + b] = static_cast<uint8_t>(bits >> (8 * b));
  return static_cast<double>(best);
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
