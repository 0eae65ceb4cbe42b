#include "img/Picture/dxtEncode.h"
#include <climits>
#include <cstring>
#include "essentials/perfCounters.h"
#include "img/Picture/dxtDecode.h"
#include "img/Picture/dxtVector.h"
#include "img/Picture/pixelFormats.h"

namespace {

// RGB565 channels widened exactly as the decoder widens them.
struct WideningTables
{
  uint8_t red[32], green[64], blue[32];
  WideningTables()
  {
    for (int v = 0; v < 32; ++v)
    {
      red[v] = static_cast<uint8_t>(Rgb565ToArgb8888(static_cast<uint16_t>(v << 11)).R8());
      blue[v] = static_cast<uint8_t>(Rgb565ToArgb8888(static_cast<uint16_t>(v)).B8());
    }
    for (int v = 0; v < 64; ++v) green[v] = static_cast<uint8_t>(Rgb565ToArgb8888(static_cast<uint16_t>(v << 5)).G8());
  }
};

const WideningTables &Widening()
{
  static const WideningTables tables;
  return tables;
}

struct Rgb
{
  int r, g, b;
};

inline Rgb Widen(const WideningTables &t, int c565) { return {t.red[c565 >> 11], t.green[(c565 >> 5) & 63], t.blue[c565 & 31]}; }

inline int Third(int d) { return DXTThirdTable[d + 256]; }

// The decoder's palettes: four colours with rounded thirds, or three with the
// mean (remainder dropped). Colour 3 of the three-colour mode is transparent
// and never chosen for a pixel that counts.
inline void DXTPalette4(Rgb c0, Rgb c1, Rgb pal[4])
{
  pal[0] = c0;
  pal[1] = c1;
  int tr = Third(c1.r - c0.r), tg = Third(c1.g - c0.g), tb = Third(c1.b - c0.b);
  pal[2] = {c0.r + tr, c0.g + tg, c0.b + tb};
  pal[3] = {c1.r - tr, c1.g - tg, c1.b - tb};
}

inline void DXTPalette3(Rgb c0, Rgb c1, Rgb pal[3])
{
  pal[0] = c0;
  pal[1] = c1;
  pal[2] = {(c0.r + c1.r) >> 1, (c0.g + c1.g) >> 1, (c0.b + c1.b) >> 1};
}

// The histogram with its channels already multiplied by the weights, laid
// out channel by channel and padded to 16 entries of count 0, so that the
// error of a palette is computed for eight entries at once (the compiler
// turns the loops into vector code). With weights of at most 15 every sum
// fits in 32 bits: 16 pixels x 3 x (255 x 15)^2 < 2^31.
//
// A palette's error is the sum over the entries of count x the least
// distance to one of its colours. The distances to the two endpoints are
// taken from arrays computed once for each candidate endpoint; only the
// colours between them are measured anew. The entries come most frequent
// first, and the sum stops at the bound after each eight: a palette whose
// error reaches the best so far is rejected whatever the rest adds.
struct BlockSearch
{
  const WideningTables &widen;
  ErrorWeights w;
  V8 r[2], g[2], b[2], count[2]; // entries 0-7 and 8-15
  int halves = 1;                // groups of eight entries in use
  int best = INT32_MAX;
  int best0 = 0, best1 = 0; // RGB565 endpoints in output order

  static int Weight(int v) { return v < 0 ? 0 : v > 15 ? 15 : v; }
  BlockSearch(const ErrorWeights &weights)
    : widen(Widening()), w{Weight(weights.r), Weight(weights.g), Weight(weights.b)}
  {
  }

  DXT_INLINE void SetHistogram(const DXTHistogramEntry *hist, int n)
  {
    for (int i = 0; i < 16; ++i)
    {
      PackedColor c = i < n ? hist[i].color : PackedColor(0);
      r[i >> 3][i & 7] = c.R8() * w.r;
      g[i >> 3][i & 7] = c.G8() * w.g;
      b[i >> 3][i & 7] = c.B8() * w.b;
      count[i >> 3][i & 7] = i < n ? hist[i].count : 0;
    }
    halves = n > 8 ? 2 : 1;
  }

  DXT_INLINE Rgb Weighted(Rgb c) const { return {c.r * w.r, c.g * w.g, c.b * w.b}; }

  // The distances of entries 8h..8h+7 to the weighted colour c.
  DXT_INLINE void Distances(int h, Rgb c, V8 &d) const
  {
    V8 dr = r[h] - c.r, dg = g[h] - c.g, db = b[h] - c.b;
    d = dr * dr + dg * dg + db * db;
  }
  DXT_INLINE void EndpointDistances(int c565, V8 d[2]) const
  {
    Rgb c = Weighted(Widen(widen, c565));
    Distances(0, c, d[0]);
    if (halves > 1) Distances(1, c, d[1]);
  }

  // Sum over the entries of count x the least squared difference in one
  // channel (0 red, 1 green, 2 blue) to N weighted channel values.
  template <int N>
  DXT_INLINE int ChannelError(int ch, const int (&values)[N]) const
  {
    const V8 *x = ch == 0 ? r : ch == 1 ? g : b;
    int sum = 0;
    for (int h = 0; h < halves; ++h)
    {
      V8 d = x[h] - values[0];
      V8 m = d * d;
      for (int q = 1; q < N; ++q)
      {
        d = x[h] - values[q];
        V8 dq = d * d;
        m = dq < m ? dq : m;
      }
      V8 weighted = m * count[h];
      sum += LaneSum(weighted);
    }
    return sum;
  }

  // The error of the palette of two endpoints (their distance arrays) and
  // Inner weighted colours between them, or a value of at least the bound.
  template <int Inner>
  DXT_INLINE int Error(const V8 *d0, const V8 *d1, const Rgb *inner, int bound) const
  {
    int sum = 0;
    for (int h = 0; h < halves; ++h)
    {
      V8 m = d0[h] < d1[h] ? d0[h] : d1[h];
      for (int q = 0; q < Inner; ++q)
      {
        V8 dq;
        Distances(h, inner[q], dq);
        m = dq < m ? dq : m;
      }
      V8 weighted = m * count[h];
      sum += LaneSum(weighted);
      if (sum >= bound) return sum;
    }
    return sum;
  }

  // Measures endpoints c0, c1 (RGB565, in output order; d0 and d1 their
  // distance arrays) with the palette the decoder builds for a four- or
  // three-colour block; a strictly smaller error becomes the best.
  DXT_INLINE void Try4(int c0, int c1, const V8 *d0, const V8 *d1)
  {
    Rgb a = Widen(widen, c0), z = Widen(widen, c1);
    int tr = Third(z.r - a.r), tg = Third(z.g - a.g), tb = Third(z.b - a.b);
    const Rgb inner[2] = {Weighted({a.r + tr, a.g + tg, a.b + tb}), Weighted({z.r - tr, z.g - tg, z.b - tb})};
    int e = Error<2>(d0, d1, inner, best);
    if (e < best) { best = e; best0 = c0; best1 = c1; }
  }
  DXT_INLINE void Try3(int c0, int c1, const V8 *d0, const V8 *d1)
  {
    Rgb a = Widen(widen, c0), z = Widen(widen, c1);
    const Rgb inner[1] = {Weighted({(a.r + z.r) >> 1, (a.g + z.g) >> 1, (a.b + z.b) >> 1})};
    int e = Error<1>(d0, d1, inner, best);
    if (e < best) { best = e; best0 = c0; best1 = c1; }
  }
  // The same for endpoints whose distances are not at hand.
  DXT_INLINE void Try4(int c0, int c1)
  {
    V8 d0[2], d1[2];
    EndpointDistances(c0, d0);
    EndpointDistances(c1, d1);
    Try4(c0, c1, d0, d1);
  }
  DXT_INLINE void Try3(int c0, int c1)
  {
    V8 d0[2], d1[2];
    EndpointDistances(c0, d0);
    EndpointDistances(c1, d1);
    Try3(c0, c1, d0, d1);
  }
};

inline int WeightedDistance(const Rgb &a, const Rgb &b)
{
  int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

inline int Max(int a, int b) { return a > b ? a : b; }
inline int Min(int a, int b) { return a < b ? a : b; }

void WriteU16(uint8_t *p, int v)
{
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

} // namespace

void EstimateDXTEndpoints(const DXTHistogramEntry *histogram, int count, const ErrorWeights &w,
                          PackedColor endpoints[2])
{
  int leastB = INT32_MAX, greatestB = INT32_MIN;
  int sr = 0, sg = 0, sb = 0;
  for (int i = 0; i < count; ++i)
  {
    PackedColor c = histogram[i].color;
    int b = w.r * c.R8() + w.g * c.G8() + w.b * c.B8();
    leastB = Min(leastB, b);
    greatestB = Max(greatestB, b);
    sr += histogram[i].count * c.R8();
    sg += histogram[i].count * c.G8();
    sb += histogram[i].count * c.B8();
  }
  if (count <= 0) leastB = greatestB = 0;
  float r = static_cast<float>(w.r * sr + w.g * sg + w.b * sb);
  if (r <= 0.1f) r = 0.1f;
  auto scale = [&](float k) {
    return PackedColor(ClampChannel(RoundToInt(static_cast<float>(sr) * k)),
                       ClampChannel(RoundToInt(static_cast<float>(sg) * k)),
                       ClampChannel(RoundToInt(static_cast<float>(sb) * k)), 255);
  };
  endpoints[0] = scale(static_cast<float>(leastB) / r);
  endpoints[1] = scale(static_cast<float>(greatestB) / r);
}

const DXTEndpointGenerator DXTEndpointGenerators[] = {EstimateDXTEndpoints, nullptr};

// The search is integer arithmetic only, so the vector build for AVX2 gives
// the same bytes as the baseline one; the loader picks it where the
// processor has it.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target_clones("avx2", "default")))
#endif
static double SearchColorBlock(uint8_t out[8], const PackedColor pixels[16], bool fourColourOnly,
                               const ErrorWeights &w, int &pairListLength)
{
  pairListLength = -1;
  // 1. Transparency (DXT1 only).
  bool counts[16];
  int counted = 0;
  for (int i = 0; i < 16; ++i)
  {
    counts[i] = fourColourOnly || pixels[i].A8() >= 128;
    counted += counts[i];
  }
  const bool anyTransparent = counted < 16;
  const bool allTransparent = counted == 0;

  // 2. Histogram of the pixels that count.
  DXTHistogramEntry hist[16];
  int n = 0;
  for (int i = 0; i < 16; ++i)
  {
    if (!counts[i]) continue;
    int k = 0;
    while (k < n && hist[k].color.value != pixels[i].value) ++k;
    if (k == n) hist[n++] = {pixels[i], 0};
    ++hist[k].count;
  }

  BlockSearch search(w);

  if (allTransparent)
  {
    // 3. The colours do not show; the first pixel's colour is kept for them.
    hist[0] = {pixels[0], 1};
    n = 1;
    search.SetHistogram(hist, n);
    int c = Argb8888ToRgb565(pixels[0]);
    search.Try3(c, c);
  }
  else
  {
    // 4. Most frequent colours first, so that a sum that stops at the bound
    // stops early; the order changes no error that is summed in full.
    for (int i = 1; i < n; ++i)
      for (int j = i; j > 0 && hist[j].count > hist[j - 1].count; --j) std::swap(hist[j], hist[j - 1]);
    search.SetHistogram(hist, n);

    // The distinct RGB565 values with their summed counts.
    int list565[16], listCount[16], m = 0;
    for (int i = 0; i < n; ++i)
    {
      int c = Argb8888ToRgb565(hist[i].color);
      int k = 0;
      while (k < m && list565[k] != c) ++k;
      if (k == m) { list565[m] = c; listCount[m++] = 0; }
      listCount[k] += hist[i].count;
    }

    // 5. Guesses.
    for (const DXTEndpointGenerator *gen = DXTEndpointGenerators; *gen && search.best > 0; ++gen)
    {
      PackedColor ends[2];
      (*gen)(hist, n, search.w, ends);
      int a = Argb8888ToRgb565(ends[0]), b = Argb8888ToRgb565(ends[1]);
      if (anyTransparent) search.Try3(Min(a, b), Max(a, b));
      else search.Try4(Max(a, b), Min(a, b));
    }

    // 6. Every pair of the block's own RGB565 colours, most frequent first;
    // equal counts in ascending RGB565 order so that the result never
    // depends on the sort.
    if (search.best > 0)
    {
      pairListLength = m;
      for (int i = 1; i < m; ++i)
        for (int j = i; j > 0; --j)
        {
          bool before = listCount[j] > listCount[j - 1] ||
                        (listCount[j] == listCount[j - 1] && list565[j] < list565[j - 1]);
          if (!before) break;
          std::swap(listCount[j], listCount[j - 1]);
          std::swap(list565[j], list565[j - 1]);
        }
      V8 dist[16][2];
      for (int i = 0; i < m; ++i) search.EndpointDistances(list565[i], dist[i]);
      for (int i = 0; i < m && search.best > 0; ++i)
        for (int j = 0; j <= i && search.best > 0; ++j)
        {
          const bool iHigh = list565[i] >= list565[j];
          const int hi = iHigh ? list565[i] : list565[j], lo = iHigh ? list565[j] : list565[i];
          const V8 *dHi = iHigh ? dist[i] : dist[j], *dLo = iHigh ? dist[j] : dist[i];
          if (anyTransparent) search.Try3(lo, hi, dLo, dHi);
          else
          {
            search.Try4(hi, lo, dHi, dLo);
            // One colour twice gives the same palette in both modes.
            if (!fourColourOnly && lo != hi) search.Try3(lo, hi, dLo, dHi);
          }
        }
    }
  }

  // 7. Refinement: each channel of each endpoint as it is or one step away
  // from the other endpoint; bit k of the mask steps channel k (red, green,
  // blue of c0, then of c1). An error of 0 cannot be bettered.
  if (search.best > 0)
  {
    const int e0 = search.best0, e1 = search.best1;
    const int shifts[3] = {11, 5, 0}, limits[3] = {31, 63, 31};
    int alt0[3], alt1[3], own0[3], own1[3];
    for (int ch = 0; ch < 3; ++ch)
    {
      own0[ch] = (e0 >> shifts[ch]) & limits[ch];
      own1[ch] = (e1 >> shifts[ch]) & limits[ch];
      alt0[ch] = own0[ch] > own1[ch] ? Min(own0[ch] + 1, limits[ch]) : Max(own0[ch] - 1, 0);
      alt1[ch] = own1[ch] < own0[ch] ? Max(own1[ch] - 1, 0) : Min(own1[ch] + 1, limits[ch]);
    }
    // A step that the clamp cancels repeats an earlier combination, which
    // cannot be strictly better than itself.
    int dead = 0;
    for (int ch = 0; ch < 3; ++ch)
    {
      if (alt0[ch] == own0[ch]) dead |= 1 << ch;
      if (alt1[ch] == own1[ch]) dead |= 1 << (ch + 3);
    }
    // The eight variants of each endpoint and their distance arrays.
    int var0[8], var1[8];
    V8 dist0[8][2], dist1[8][2];
    for (int v = 0; v < 8; ++v)
    {
      var0[v] = var1[v] = 0;
      for (int ch = 0; ch < 3; ++ch)
      {
        var0[v] |= ((v >> ch) & 1 ? alt0[ch] : own0[ch]) << shifts[ch];
        var1[v] |= ((v >> ch) & 1 ? alt1[ch] : own1[ch]) << shifts[ch];
      }
      if (!(v & dead)) search.EndpointDistances(var0[v], dist0[v]);
      if (!((v << 3) & dead)) search.EndpointDistances(var1[v], dist1[v]);
    }
    // A lower bound of every combination's error: the least distance to a
    // palette colour is at least the sum over the channels of the least
    // difference in that channel alone, and a palette's channel values
    // depend only on that channel of the two endpoints (the same set in
    // either order). Choice c of a channel: bit 0 steps c0, bit 1 steps c1.
    // A combination whose bound reaches the best so far cannot replace it.
    int bound4[3][4], bound3[3][4];
    for (int ch = 0; ch < 3; ++ch)
    {
      const uint8_t *wide = ch == 0 ? search.widen.red : ch == 1 ? search.widen.green : search.widen.blue;
      const int weight = ch == 0 ? search.w.r : ch == 1 ? search.w.g : search.w.b;
      for (int c = 0; c < 4; ++c)
      {
        const int a = wide[c & 1 ? alt0[ch] : own0[ch]], z = wide[c & 2 ? alt1[ch] : own1[ch]];
        const int t = Third(z - a);
        const int four[4] = {a * weight, z * weight, (a + t) * weight, (z - t) * weight};
        const int three[3] = {a * weight, z * weight, ((a + z) >> 1) * weight};
        bound4[ch][c] = search.ChannelError(ch, four);
        bound3[ch][c] = search.ChannelError(ch, three);
      }
    }
    for (int mask = 0; mask < 64; ++mask)
    {
      if (mask & dead) continue;
      const int v0 = mask & 7, v1 = mask >> 3;
      const int cr = (v0 & 1) | (v1 & 1) << 1, cg = (v0 >> 1 & 1) | (v1 >> 1 & 1) << 1,
                cb = (v0 >> 2 & 1) | (v1 >> 2 & 1) << 1;
      const int c0 = var0[v0], c1 = var1[v1];
      const bool firstHigh = c0 >= c1;
      const int hi = firstHigh ? c0 : c1, lo = firstHigh ? c1 : c0;
      const V8 *dHi = firstHigh ? dist0[v0] : dist1[v1], *dLo = firstHigh ? dist1[v1] : dist0[v0];
      if (!anyTransparent && bound4[0][cr] + bound4[1][cg] + bound4[2][cb] < search.best)
        search.Try4(hi, lo, dHi, dLo);
      if (!fourColourOnly && (anyTransparent || c0 != c1) &&
          bound3[0][cr] + bound3[1][cg] + bound3[2][cb] < search.best)
        search.Try3(lo, hi, dLo, dHi);
    }
  }

  // 8. Output: the decoder's palette for the endpoints' order, each pixel
  // that counts at its nearest colour (lowest index on ties), others at 3.
  const int c0 = search.best0, c1 = search.best1;
  Rgb pal[4];
  int paletteSize;
  if (c0 > c1)
  {
    DXTPalette4(Widen(search.widen, c0), Widen(search.widen, c1), pal);
    paletteSize = 4;
  }
  else
  {
    DXTPalette3(Widen(search.widen, c0), Widen(search.widen, c1), pal);
    paletteSize = 3;
  }
  Rgb wpal[4];
  for (int k = 0; k < paletteSize; ++k) wpal[k] = search.Weighted(pal[k]);
  uint32_t indices = 0;
  for (int i = 0; i < 16; ++i)
  {
    int index = 3;
    if (counts[i])
    {
      Rgb e = search.Weighted({pixels[i].R8(), pixels[i].G8(), pixels[i].B8()});
      int d = WeightedDistance(e, wpal[0]);
      index = 0;
      for (int k = 1; k < paletteSize; ++k)
      {
        int dk = WeightedDistance(e, wpal[k]);
        if (dk < d) { d = dk; index = k; }
      }
    }
    indices |= static_cast<uint32_t>(index) << (2 * i);
  }
  WriteU16(out, c0);
  WriteU16(out + 2, c1);
  for (int b = 0; b < 4; ++b) out[4 + b] = static_cast<uint8_t>(indices >> (8 * b));
  // A block without visible pixels has no error: its colours never show.
  return allTransparent ? 0.0 : static_cast<double>(search.best);
}

double EncodeDXTColorBlock(uint8_t out[8], const PackedColor pixels[16], bool fourColourOnly, const ErrorWeights &w,
                           int &pairListLength)
{
  return SearchColorBlock(out, pixels, fourColourOnly, w, pairListLength);
}

void CountDXTPairSearches(int blocks, int64_t cubedSum)
{
  static PerfCounter evaluationsM(FrameCounters, "clErM", "\"other\"");
  static PerfCounter evaluationsE(FrameCounters, "clErE", "\"other\"");
  if (blocks <= 0) return;
  evaluationsM.Add(14336 * static_cast<int64_t>(blocks));
  evaluationsE.Add(cubedSum);
}

double CompressDXTColorBlock(uint8_t out[8], const PackedColor pixels[16], bool fourColourOnly, const ErrorWeights &w)
{
  int n;
  double e = EncodeDXTColorBlock(out, pixels, fourColourOnly, w, n);
  if (n >= 0) CountDXTPairSearches(1, n * n * n * 7 / 2);
  return e;
}

double CompressDXTColorBlock(uint8_t out[8], const PackedColor pixels[16], bool fourColourOnly)
{
  return CompressDXTColorBlock(out, pixels, fourColourOnly, ErrorMetricWeights);
}

