#include "img/Picture/dxtEncode.h"
#include <atomic>
#include <climits>
#include <cstring>
#include <type_traits>
#include <utility>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
#include "essentials/perfCounters.h"
#include "img/Picture/dxtDecode.h"
#include "img/Picture/dxtVector.h"
#include "img/Picture/pixelFormats.h"

namespace {

// Four and sixteen 32-bit lanes for the colour search (V8 and DXT_INLINE
// come from the shared header). Vectors are passed by reference only, so
// no call depends on a build's vector ABI.
typedef int V4 __attribute__((vector_size(16)));
typedef int V16 __attribute__((vector_size(64)));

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

// Half h (lanes 8h..8h+7) of v.
DXT_INLINE void HalfOf(const V16 &v, int h, V8 &out)
{
  memcpy(&out, reinterpret_cast<const char *>(&v) + h * sizeof out, sizeof out);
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
constexpr V16 LaneNumbers = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr V8 LaneNumbers8 = {0, 1, 2, 3, 4, 5, 6, 7};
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
  constexpr int Lanes = sizeof(V) / sizeof(int);
  V lane[Parts], valid[Parts];
  const V none = INT32_MAX + V{};
  V m = none;
  for (int p = 0; p < Parts; ++p)
  {
    SetLaneNumbers(lane[p]);
    lane[p] += p * Lanes;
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

// RGB565 channels widened exactly as the decoder widens them, and 8-bit
// channels narrowed exactly as Argb8888ToRgb565 narrows them.
struct WideningTables
{
  uint8_t red[32], green[64], blue[32];
  uint8_t narrowRed[256], narrowGreen[256], narrowBlue[256];
  WideningTables()
  {
    for (int v = 0; v < 32; ++v)
    {
      red[v] = static_cast<uint8_t>(Rgb565ToArgb8888(static_cast<uint16_t>(v << 11)).R8());
      blue[v] = static_cast<uint8_t>(Rgb565ToArgb8888(static_cast<uint16_t>(v)).B8());
    }
    for (int v = 0; v < 64; ++v) green[v] = static_cast<uint8_t>(Rgb565ToArgb8888(static_cast<uint16_t>(v << 5)).G8());
    for (int v = 0; v < 256; ++v)
    {
      narrowRed[v] = static_cast<uint8_t>(Argb8888ToRgb565(PackedColor(v, 0, 0, 255)) >> 11);
      narrowGreen[v] = static_cast<uint8_t>(Argb8888ToRgb565(PackedColor(0, v, 0, 255)) >> 5);
      narrowBlue[v] = static_cast<uint8_t>(Argb8888ToRgb565(PackedColor(0, 0, v, 255)));
    }
  }
  int Narrow(PackedColor c) const { return narrowRed[c.R8()] << 11 | narrowGreen[c.G8()] << 5 | narrowBlue[c.B8()]; }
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

// Third for each lane: sign(d) x floor((|d| + 1) / 3), the floor taken by
// multiplying (exact for |d| below 2^15).
constexpr int ThirdByProduct(int d) { return d < 0 ? -(((1 - d) * 43691) >> 17) : ((d + 1) * 43691) >> 17; }
constexpr bool ThirdsAgree()
{
  for (int d = -256; d < 256; ++d)
    if (ThirdByProduct(d) != (d == 0 ? 0 : DXTThirdTable[d + 256])) return false;
  return true;
}
static_assert(ThirdsAgree(), "the product gives the decoder's thirds");

template <typename V>
DXT_INLINE void LaneThird(const V &d, V &third)
{
  const V negative = d < 0;
  const V magnitude = DXT_SELECT(negative, -d, d);
  const V t = ((magnitude + 1) * 43691) >> 17;
  third = DXT_SELECT(negative, -t, t);
}

// One channel of the decoder's inner palette colours for each lane's
// endpoint values a (c0) and z (c1), weighted: the thirds from a and from z
// (four colours) and the mean (three colours).
template <typename V>
DXT_INLINE void InnerOfChannel(const V &a, const V &z, int weight, V &third0, V &third1, V &mean)
{
  V t;
  LaneThird(z - a, t);
  third0 = (a + t) * weight;
  third1 = (z - t) * weight;
  mean = ((a + z) >> 1) * weight;
}

// The histogram by scanning, in the baseline build: each pixel that
// counts looked up among the entries so far. Returns its length.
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
// build, where alone it is used.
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

// The histogram as the scan builds it: each pixel (bit k of countedBits:
// pixel k counts, also lane k of px) compared with all others at once, and
// each pixel on its own, so that the compares need not wait for each other.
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

// The sorted RGB565 list by scanning and sorting, in the baseline build and,
// for histograms of up to ListScanLimit colours, in every build. Returns its
// length.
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

// The same list as ListByScan, entry by entry: each one's RGB565 colour
// compared with all others at once, for its summed count (with unitCounts,
// every entry has a count of 1) and then for its place; as in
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

// The order of the exhaustive pair search: for i = 0.., j = 0..i, padded to
// whole groups of sixteen with the pair (0, 0).
struct PairOrder
{
  int i[144] = {}, j[144] = {};
  PairOrder()
  {
    int k = 0;
    for (int a = 0; a < 16; ++a)
      for (int b = 0; b <= a; ++b, ++k)
      {
        i[k] = a;
        j[k] = b;
      }
  }
};

const PairOrder &Pairs()
{
  static const PairOrder order;
  return order;
}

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

// The block's 16 pixels with their channels already multiplied by the
// weights, one pixel a lane (pixels that do not count masked out of every
// sum), and the best endpoints so far. It measures the guesses and assigns
// the indices; the pair search measures many endpoint pairs at once over
// the histogram (EndpointLanes), the refinement all its combinations
// (Refine). An error summed over the pixels equals the one summed over the
// histogram's entries times their counts. With weights of at most 15 every
// sum fits in 32 bits: 16 x 3 x (255 x 15)^2 < 2^31.
struct BlockSearch
{
  const WideningTables &widen;
  ErrorWeights w;
  V16 r, g, b; // weighted channels
  V16 mask;    // all bits set for the pixels that count, else 0
  int best = INT32_MAX;
  int best0 = 0, best1 = 0; // RGB565 endpoints in output order

  static int Weight(int v) { return v < 0 ? 0 : v > 15 ? 15 : v; }
  BlockSearch(const ErrorWeights &weights)
    : widen(Widening()), w{Weight(weights.r), Weight(weights.g), Weight(weights.b)}
  {
  }

  // Pixels that count: all, or (onlyOpaque) those of alpha 128 or more.
  DXT_INLINE void SetPixels(const PackedColor pixels[16], bool onlyOpaque)
  {
    V16 px;
    memcpy(&px, pixels, sizeof px);
    r = (px >> 16 & 255) * w.r;
    g = (px >> 8 & 255) * w.g;
    b = (px & 255) * w.b;
    // Alpha of 128 or more: the sign bit (a shift, which every build keeps
    // in vectors).
    mask = onlyOpaque ? px >> 31 : V16{} - 1;
  }

  DXT_INLINE Rgb Weighted(Rgb c) const { return {c.r * w.r, c.g * w.g, c.b * w.b}; }

  // The distances of the pixels to the weighted colour c.
  DXT_INLINE void Distances(Rgb c, V16 &d) const
  {
    V16 dr = r - c.r, dg = g - c.g, db = b - c.b;
    d = dr * dr + dg * dg + db * db;
  }
  DXT_INLINE void EndpointDistances(int c565, V16 &d) const { Distances(Weighted(Widen(widen, c565)), d); }

  // The error of the palette of two endpoints (the lane minimum of their
  // distances) and Inner weighted colours between them.
  template <int Inner>
  DXT_INLINE int Error(const V16 &ends, const Rgb *inner) const
  {
    V16 m = ends;
    for (int q = 0; q < Inner; ++q)
    {
      V16 dq;
      Distances(inner[q], dq);
      LaneMin(m, dq);
    }
    m &= mask;
    return LaneSum16(m);
  }

  // A strictly smaller error e of endpoints c0, c1 becomes the best.
  DXT_INLINE void Take(int e, int c0, int c1)
  {
    if (e < best) { best = e; best0 = c0; best1 = c1; }
  }

  // Error e of the RGB565 colours a, b as a four-colour block (c0 the
  // larger) or a three-colour one (three; c0 the smaller) becomes the best.
  DXT_INLINE void TakePair(int e, bool three, int a, int b)
  {
    const int hi = a > b ? a : b, lo = a > b ? b : a;
    best = e;
    best0 = three ? lo : hi;
    best1 = three ? hi : lo;
  }

  // Measures endpoints c0, c1 (RGB565, in output order) with the palette
  // the decoder builds for a four-colour (Four) or three-colour block; a
  // strictly smaller error becomes the best.
  template <bool Four>
  DXT_INLINE void Try(int c0, int c1)
  {
    V16 ends, d1;
    EndpointDistances(c0, ends);
    EndpointDistances(c1, d1);
    LaneMin(ends, d1);
    const Rgb a = Widen(widen, c0), z = Widen(widen, c1);
    if constexpr (Four)
    {
      const int tr = Third(z.r - a.r), tg = Third(z.g - a.g), tb = Third(z.b - a.b);
      const Rgb inner[2] = {Weighted({a.r + tr, a.g + tg, a.b + tb}), Weighted({z.r - tr, z.g - tg, z.b - tb})};
      Take(Error<2>(ends, inner), c0, c1);
    }
    else
    {
      const Rgb inner[1] = {Weighted({(a.r + z.r) >> 1, (a.g + z.g) >> 1, (a.b + z.b) >> 1})};
      Take(Error<1>(ends, inner), c0, c1);
    }
  }
};

// Up to sixteen endpoint colours, one a lane (widened channels and RGB565
// value), with the distances of each histogram entry to them; pairs of them
// are measured sixteen at a time, one pair a lane (Measure), or eight at a
// time as PairSearchByRows groups them in the AVX2 build. Gather: the build
// has fast lane permutes (AVX-512), so a pair's lanes are picked from the
// colours' lanes; the baseline build picks them one by one, measures the
// distances to the endpoints anew and works on narrower vectors that stay
// in its registers.
template <bool Gather>
struct EndpointLanes
{
  V16 r = {}, g = {}, b = {}, c565 = {};
  // Per histogram entry, set by MeasureEntries (all builds but the
  // baseline): its distances to the colours, its weighted red and green in
  // the halves of a number, and its weighted blue.
  V16 toEntry[16];
  int entryRG[16], entryB[16];

  DXT_INLINE void Set(int lane, int colour565, const WideningTables &widen)
  {
    const Rgb wide = Widen(widen, colour565);
    r[lane] = wide.r;
    g[lane] = wide.g;
    b[lane] = wide.b;
    c565[lane] = colour565;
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
  // with the three-colour palette when Three.
  template <bool Four, bool Three>
  DXT_INLINE void Measure(const BlockSearch &s, const DXTHistogramEntry *hist, int n, const int *I, const int *J,
                          int error4[16], int error3[16]) const
  {
    if constexpr (Gather)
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
    InnerOfChannel(DXT_SELECT(iHigh, ci, cj), DXT_SELECT(iHigh, cj, ci), weight, third0, third1, mean);
  }
  template <typename V>
  DXT_INLINE static void InnerColours(const BlockSearch &s, const V *pi, const V *pj, V third0[3], V third1[3],
                                      V mean[3])
  {
    const V iHigh = pi[3] >= pj[3];
    InnerChannel(iHigh, pi[0], pj[0], s.w.r, third0[0], third1[0], mean[0]);
    InnerChannel(iHigh, pi[1], pj[1], s.w.g, third0[1], third1[1], mean[1]);
    InnerChannel(iHigh, pi[2], pj[2], s.w.b, third0[2], third1[2], mean[2]);
  }

  // The errors of the pairs of V's lanes in the builds with multiply-adds
  // on 16-bit halves (AVX-512 on sixteen lanes, AVX2 on eight): colours pi,
  // pj as above; ends(e, d) sets d to each lane's distance of entry e to
  // its nearer endpoint. Unit: every entry has a count of 1.
  template <typename V, bool Four, bool Three, bool Unit, typename Ends>
  DXT_INLINE void MeasureHalves(const BlockSearch &s, const DXTHistogramEntry *hist, int n, const V *pi, const V *pj,
                                const Ends &ends, V &error4, V &error3) const
  {
    V p2[3], p3[3], mean[3];
    InnerColours<V>(s, pi, pj, p2, p3, mean);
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

  // The errors of the pairs of four lanes in the baseline build, which
  // measures the endpoints anew: colours pi, pj as above.
  template <bool Four, bool Three>
  DXT_INLINE static void MeasureLanes(const BlockSearch &s, const DXTHistogramEntry *hist, int n, const V4 *pi,
                                      const V4 *pj, int *error4, int *error3)
  {
    using V = V4;
    V e4 = {}, e3 = {};
    V p2[3], p3[3], mean[3];
    InnerColours<V>(s, pi, pj, p2, p3, mean);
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

inline int Max(int a, int b) { return a > b ? a : b; }
inline int Min(int a, int b) { return a < b ? a : b; }

void WriteU16(uint8_t *p, int v)
{
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// One blue choice B of the refinement: an entry's distances to the palette
// colours of the sixteen combinations with that choice, its red and green
// part per lane (redGreen[k] for colour k) plus its blue part (the lanes
// of blueDistance described in Refine), summed times the entry's count.
template <int B, bool Four, bool Three, typename V>
DXT_INLINE void AddBlueChoice(const V redGreen[5], const int blueDistance[16], int count, V &error4, V &error3)
{
  V ends01 = redGreen[0] + blueDistance[B & 1];
  LaneMin(ends01, redGreen[1] + blueDistance[2 + (B >> 1)]);
  if constexpr (Four)
  {
    V m = redGreen[2] + blueDistance[4 + B];
    LaneMin(m, redGreen[3] + blueDistance[8 + B]);
    LaneMin(m, ends01);
    error4 += m * count;
  }
  if constexpr (Three)
  {
    V m = redGreen[4] + blueDistance[12 + B];
    LaneMin(m, ends01);
    error3 += m * count;
  }
}

// The weighted channel of the palette colours k (c0, c1, the thirds from
// c0 and from c1, the mean) of Refine's choices of one channel, one a lane
// (bit 0: c0 stepped, bit 1: c1 stepped); wide: the channel widened, ends:
// its values of both endpoints as they are and stepped.
template <typename V>
DXT_INLINE void RefineChannel(const V &choice, const uint8_t *wide, const int ends[2][2], int weight, V out[5])
{
  const V step0 = (choice & 1) != 0, step1 = (choice & 2) != 0;
  const V a = DXT_SELECT(step0, wide[ends[0][1]] + V{}, wide[ends[0][0]] + V{});
  const V z = DXT_SELECT(step1, wide[ends[1][1]] + V{}, wide[ends[1][0]] + V{});
  out[0] = a * weight;
  out[1] = z * weight;
  InnerOfChannel(a, z, weight, out[2], out[3], out[4]);
}

// The refinement's errors for the lanes of V (lane: their numbers), as
// described at Refine; blue: its weighted blue values; Unit: every entry
// has a count of 1.
template <typename V, bool Halves, bool Four, bool Three, bool Unit>
DXT_INLINE void RefineLanes(const BlockSearch &search, const DXTHistogramEntry *hist, int n, const int ends[3][2][2],
                            const V16 &blue, const int blueDistances[][16], const V &lane, V error4[4],
                            V error3[4])
{
  using H = HalvesOf<V>;
  // Weighted channel of palette colour k (c0, c1, the thirds from c0 and
  // from c1, the mean) of a channel's choices, one a lane: choices
  // (lane & 3, or lane >> 2 & 3) for red and green.
  V red[5], green[5];
  RefineChannel(lane & 3, search.widen.red, ends[0], search.w.r, red);
  RefineChannel(lane >> 2, search.widen.green, ends[1], search.w.g, green);
  // Red and green in the halves of a lane, for the builds that square
  // halves at once.
  V redGreenHalves[5];
  #pragma GCC unroll 5
  for (int k = 0; k < 5; ++k) redGreenHalves[k] = red[k] | green[k] << 16;
  for (int e = 0; e < n; ++e)
  {
    const PackedColor c = hist[e].color;
    const int xr = c.R8() * search.w.r, xg = c.G8() * search.w.g;
    const int count = Unit ? 1 : hist[e].count;
    V redGreen[5];
    int blueDistance[16];
    if constexpr (Halves)
    {
      // Unrolled, so that the five stay in registers.
      #pragma GCC unroll 5
      for (int k = 0; k < 5; ++k)
        SquaredHalves((V)((H)((xr | xg << 16) + V{}) - (H)redGreenHalves[k]), redGreen[k]);
      memcpy(blueDistance, blueDistances[e], sizeof blueDistance);
    }
    else
    {
      for (int k = 0; k < 5; ++k)
      {
        const V dr = xr - red[k], dg = xg - green[k];
        redGreen[k] = dr * dr + dg * dg;
      }
      const V16 db = c.B8() * search.w.b - blue, squares = db * db;
      memcpy(blueDistance, &squares, sizeof blueDistance);
    }
    AddBlueChoice<0, Four, Three, V>(redGreen, blueDistance, count, error4[0], error3[0]);
    AddBlueChoice<1, Four, Three, V>(redGreen, blueDistance, count, error4[1], error3[1]);
    AddBlueChoice<2, Four, Three, V>(redGreen, blueDistance, count, error4[2], error3[2]);
    AddBlueChoice<3, Four, Three, V>(redGreen, blueDistance, count, error4[3], error3[3]);
  }
}

// The refinement's first least error (as described at Refine), taken when
// below the best: error4[part][b], error3[part][b] hold the errors of blue
// choice b for lanes from part x (lanes of V) on.
template <typename V, int Parts, bool Four, bool Three>
DXT_INLINE void TakeFirstRefined(BlockSearch &search, const int ends[3][2][2], const V error4[Parts][4],
                                 const V error3[Parts][4])
{
  const int shifts[3] = {11, 5, 0};
  const V none = INT32_MAX + V{};
  V least = none;
  for (int part = 0; part < Parts; ++part)
    for (int b = 0; b < 4; ++b)
    {
      if constexpr (Four) LaneMin(least, error4[part][b]);
      if constexpr (Three) LaneMin(least, error3[part][b]);
    }
  const int e = LaneLeast(least);
  if (e >= search.best) return;
  V first = none;
  for (int part = 0; part < Parts; ++part)
  {
    V lane;
    SetLaneNumbers(lane);
    lane += part * static_cast<int>(sizeof(V) / sizeof(int));
    // Position 2 x mask + mode (1: three colours) of each lane's combination.
    const V redGreenBits = (lane & 1) | (lane >> 1 & 1) << 3 | (lane >> 2 & 1) << 1 | (lane >> 3 & 1) << 4;
    for (int b = 0; b < 4; ++b)
    {
      const V position = 2 * (redGreenBits | (b & 1) << 2 | (b >> 1) << 5);
      if constexpr (Four) LaneMin(first, DXT_SELECT(error4[part][b] == e, position, none));
      if constexpr (Three) LaneMin(first, DXT_SELECT(error3[part][b] == e, position + 1, none));
    }
  }
  const int position = LaneLeast(first), mask = position >> 1;
  int c0 = 0, c1 = 0;
  for (int ch = 0; ch < 3; ++ch)
  {
    c0 |= ends[ch][0][mask >> ch & 1] << shifts[ch];
    c1 |= ends[ch][1][mask >> (ch + 3) & 1] << shifts[ch];
  }
  search.TakePair(e, position & 1, c0, c1);
}

// The refinement's 64 combinations (mask bit k steps channel k: red, green,
// blue of c0, then of c1), all measured at once in both modes. A palette
// colour's channel depends only on that channel of the two endpoints, so
// each channel has four choices (bit 0: c0 stepped, bit 1: c1 stepped) and
// the palettes of all combinations are made of them. Vector b (the blue
// choice), lane l (red choice + 4 x green choice) sums an entry's distances
// as the red and green part of lane l, measured once for all four vectors,
// plus the blue part of choice b, one number for all lanes. The errors of
// the combinations in mask order, four-colour before three-colour, would
// each replace the best when strictly smaller, which ends on the first of
// the least errors: that one is taken when below the best. (A step that the
// channel's end cancels repeats an earlier combination, with the same
// error, so it is never that first one.)
template <bool Halves, bool Eight, bool Four, bool Three, bool Unit>
DXT_INLINE void Refine(BlockSearch &search, const DXTHistogramEntry *hist, int n)
{
  const int shifts[3] = {11, 5, 0}, limits[3] = {31, 63, 31};
  // The channel values of both endpoints, as they are and stepped.
  int ends[3][2][2];
  for (int ch = 0; ch < 3; ++ch)
  {
    const int own0 = (search.best0 >> shifts[ch]) & limits[ch], own1 = (search.best1 >> shifts[ch]) & limits[ch];
    ends[ch][0][0] = own0;
    ends[ch][0][1] = own0 > own1 ? Min(own0 + 1, limits[ch]) : Max(own0 - 1, 0);
    ends[ch][1][0] = own1;
    ends[ch][1][1] = own1 < own0 ? Max(own1 - 1, 0) : Min(own1 + 1, limits[ch]);
  }
  // Blue: lanes 0-3 the endpoints as they are and stepped (which depend on
  // one choice bit each), then the thirds and the mean of choices 0-3.
  V16 blue;
  {
    int values[16];
    const int a0 = search.widen.blue[ends[2][0][0]], a1 = search.widen.blue[ends[2][0][1]];
    const int z0 = search.widen.blue[ends[2][1][0]], z1 = search.widen.blue[ends[2][1][1]];
    values[0] = a0;
    values[1] = a1;
    values[2] = z0;
    values[3] = z1;
    for (int b = 0; b < 4; ++b)
    {
      const int a = b & 1 ? a1 : a0, z = b & 2 ? z1 : z0, t = Third(z - a);
      values[4 + b] = a + t;
      values[8 + b] = z - t;
      values[12 + b] = (a + z) >> 1;
    }
    memcpy(&blue, values, sizeof blue);
    blue *= search.w.b;
  }
  // The blue parts of each entry's distances (lanes as in blue), measured
  // once for all lanes in the builds with 16-bit multiply-adds (the
  // baseline build measures them as it goes).
  int blueDistances[16][16];
  for (int e = 0; Halves && e < n; ++e)
  {
    const V16 db = hist[e].color.B8() * search.w.b - blue, squares = db * db;
    memcpy(blueDistances[e], &squares, sizeof squares);
  }
  // The AVX2 build measures the sixteen lanes as two halves of eight, which
  // stay in its registers.
  if constexpr (Eight)
  {
    V8 error4[2][4] = {}, error3[2][4] = {};
    for (int part = 0; part < 2; ++part)
    {
      const V8 lanes = 8 * part + LaneNumbers8;
      RefineLanes<V8, Halves, Four, Three, Unit>(search, hist, n, ends, blue, blueDistances, lanes, error4[part],
                                                 error3[part]);
    }
    TakeFirstRefined<V8, 2, Four, Three>(search, ends, error4, error3);
  }
  else
  {
    V16 error4[1][4] = {}, error3[1][4] = {};
    RefineLanes<V16, Halves, Four, Three, Unit>(search, hist, n, ends, blue, blueDistances, LaneNumbers, error4[0],
                                                error3[0]);
    TakeFirstRefined<V16, 1, Four, Three>(search, ends, error4, error3);
  }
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

// The pair search of the AVX2 build, whose permutes reach eight lanes:
// the same pairs, errors and choice as PairSearch, grouped so that few
// permutes are needed. The pairs of the first eight colours go eight at a
// time in the search's order, their colours picked from the lower half of
// the colour lanes; then each later colour i goes with colours 0..i, the
// lower half and the upper half of the lanes (j = 0..7, 8..15): one
// endpoint is then the same in every lane and the other one the colour
// lane itself. Unit: every histogram entry has a count of 1.
template <bool Four, bool Three, bool Unit>
DXT_INLINE void PairSearchByRows(BlockSearch &search, const DXTHistogramEntry *hist, int n, const int *list565, int m)
{
  EndpointLanes<false> lanes;
  for (int i = 0; i < m; ++i) lanes.Set(i, list565[i], search.widen);
  lanes.MeasureEntries(search, hist, n);
  const V16 *tables[4] = {&lanes.r, &lanes.g, &lanes.b, &lanes.c565};
  // One colour twice gives the same palette in both modes, so its
  // three-colour error, right after the same four-colour one, is never
  // taken.
  const PairOrder &order = Pairs();
  const int lowPairs = Min(m, 8) * (Min(m, 8) + 1) / 2;
  V8 low[4];
  #pragma GCC unroll 4
  for (int q = 0; q < 4; ++q) HalfOf(*tables[q], 0, low[q]);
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
      HalfOf(lanes.toEntry[e], 0, toEntry);
      Permute8(toEntry, Iv, d);
      Permute8(toEntry, Jv, toJ);
      LaneMin(d, toJ);
    };
    lanes.template MeasureHalves<V8, Four, Three, Unit>(search, hist, n, pi, pj, ends, e4, e3);
    int least;
    const int position = FirstLeastOf<Four, Three, V8, 1>(&e4, &e3, Min(8, lowPairs - first), search.best, least);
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
      for (int q = 0; q < 4; ++q) HalfOf(*tables[q], h, pj[q]);
      auto ends = [&](int e, V8 &d) __attribute__((always_inline)) {
        HalfOf(lanes.toEntry[e], h, d);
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
// the baseline and AVX-512 builds: Four, Three: the palettes measured (four
// colours with the larger value as c0, three with the smaller).
template <bool Gather, bool Four, bool Three>
DXT_INLINE void PairSearch(BlockSearch &search, const DXTHistogramEntry *hist, int n, const int *list565, int m)
{
  // The pairs are measured sixteen at a time, one a lane, in the order
  // of the search; the errors are then taken in that order, so the first
  // strictly smaller one wins as in a pair by pair search.
  const PairOrder &order = Pairs();
  EndpointLanes<Gather> lanes;
  for (int i = 0; i < m; ++i) lanes.Set(i, list565[i], search.widen);
  if constexpr (Gather) lanes.MeasureEntries(search, hist, n);
  const int pairs = m * (m + 1) / 2;
  for (int first = 0; first < pairs && search.best > 0; first += 16)
  {
    int e4[16], e3[16], least;
    lanes.template Measure<Four, Three>(search, hist, n, order.i + first, order.j + first, e4, e3);
    // One colour twice gives the same palette in both modes, so its
    // three-colour error, right after the same four-colour one, is
    // never taken.
    const int position = FirstLeast<Four, Three>(e4, e3, Min(16, pairs - first), search.best, least);
    if (position < 0) continue;
    const int i = order.i[first + (position >> 1)], j = order.j[first + (position >> 1)];
    search.TakePair(least, position & 1, list565[i], list565[j]);
  }
}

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

// The indices of eight pixels, pixel i at bits 2i; the fields do not
// overlap, so their sum is their union.
DXT_INLINE int IndexFields(const V8 &r, const V8 &g, const V8 &b, const V8 &shown, const Rgb *weighted,
                           int paletteSize)
{
  V8 index;
  NearestIndices(r, g, b, shown, weighted, paletteSize, index);
  const V8 fields = index << V8{0, 2, 4, 6, 8, 10, 12, 14};
  return LaneSum8(fields);
}

// The search, inlined into one build for each instruction set below.
template <bool Gather, bool Eight>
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

  // 2. Histogram of the pixels that count (at once when all 16 have one
  // colour): each colour at its first pixel, the others left out; a pixel
  // that does not count has a value of its own that no counted colour has
  // (alpha below 128).
  DXTHistogramEntry hist[16];
  int n = 0;
  if (counted == 16 && LaneBits(px == static_cast<int>(pixels[0].value)) == 0xFFFF) hist[n++] = {pixels[0], 16};
  else if constexpr (Eight) n = HistogramByCompare(pixels, px, countedBits, hist);
  else if constexpr (!Gather) n = HistogramByScan(pixels, fourColourOnly, hist);
  else
  {
    V16 earlier, same;
    const V16 key = DXT_SELECT(counts, px, LaneNumbers);
    SameKeys(key, 1 + V16{}, earlier, same);
    int keys[16], sums[16];
    memcpy(keys, &key, sizeof keys);
    memcpy(sums, &same, sizeof sums);
    for (int bits = LaneBits(counts & ~earlier); bits; bits &= bits - 1)
    {
      const int i = __builtin_ctz(bits);
      hist[n++] = {PackedColor(static_cast<uint32_t>(keys[i])), sums[i]};
    }
  }

  BlockSearch search(w);
  // The AVX2 build has searches of their own for histograms whose entries
  // are all single pixels, which need no multiplications by the counts.
  const bool unitCounts = Eight && n == counted;

  if (allTransparent)
  {
    // 3. The colours do not show; the first pixel's colour is kept for them,
    // measured as a histogram of that pixel alone.
    hist[0] = {pixels[0], 1};
    n = 1;
    search.SetPixels(pixels, false);
    for (int i = 1; i < 16; ++i) search.mask[i] = 0;
    int c = search.widen.Narrow(pixels[0]);
    search.Try<false>(c, c);
  }
  else
  {
    search.SetPixels(pixels, !fourColourOnly);
    // 4. The distinct RGB565 values with their summed counts, sorted by
    // count, most frequent first, equal counts in ascending RGB565 order
    // (so that the result never depends on the sort): one a lane, the
    // lanes after the histogram's given values of their own (a scan for a
    // few colours).
    int list565[16], m = 0;
    if (Eight && n > ListScanLimit) m = ListByCompare(search.widen, hist, n, unitCounts, list565);
    else if (!Gather || n <= ListScanLimit) m = ListByScan(search.widen, hist, n, list565);
    else
    {
      int colours[16], weights[16];
      for (int i = 0; i < 16; ++i)
      {
        colours[i] = i < n ? search.widen.Narrow(hist[i].color) : 0x10000 + i;
        weights[i] = i < n ? hist[i].count : 0;
      }
      V16 colour, weight, earlier, count, rank;
      memcpy(&colour, colours, sizeof colour);
      memcpy(&weight, weights, sizeof weight);
      SameKeys(colour, weight, earlier, count);
      const V16 distinct = (LaneNumbers < n) & ~earlier;
      Ranks(DXT_SELECT(distinct, (16 - count) << 16 | colour, 0x100000 + LaneNumbers), rank);
      int ranks[16];
      memcpy(ranks, &rank, sizeof ranks);
      for (int bits = LaneBits(distinct); bits; bits &= bits - 1, ++m)
      {
        const int i = __builtin_ctz(bits);
        list565[ranks[i]] = colours[i];
      }
    }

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
      if (anyTransparent) search.Try<false>(Min(a, b), Max(a, b));
      else search.Try<true>(Max(a, b), Min(a, b));
    }

    // 6. Every pair of the block's own RGB565 colours in the list's order.
    if (search.best > 0) pairListLength = m;
    if (search.best > 0 && !onlyPairMeasured)
    {
      auto pairs = [&]<bool Four, bool Three>() __attribute__((always_inline)) {
        if constexpr (!Eight) PairSearch<Gather, Four, Three>(search, hist, n, list565, m);
        else if (unitCounts) PairSearchByRows<Four, Three, true>(search, hist, n, list565, m);
        else PairSearchByRows<Four, Three, false>(search, hist, n, list565, m);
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
      if (unitCounts) Refine<Gather || Eight, Eight, Four, Three, Eight>(search, hist, n);
      else Refine<Gather || Eight, Eight, Four, Three, false>(search, hist, n);
    };
    if (anyTransparent) refine.template operator()<false, true>();
    else if (fourColourOnly) refine.template operator()<true, false>();
    else refine.template operator()<true, true>();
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
  // Each pixel's index at bits 2i (pixel i): for all pixels at once, or
  // in the AVX2 build for each half of them, which stays in its registers.
  Rgb weighted[4];
  for (int k = 0; k < paletteSize; ++k) weighted[k] = search.Weighted(pal[k]);
  const V16 shown = allTransparent ? V16{} : search.mask;
  uint32_t indices;
  if constexpr (Eight)
  {
    indices = 0;
    for (int half = 0; half < 2; ++half)
    {
      V8 r, g, b, pixelsShown;
      HalfOf(search.r, half, r);
      HalfOf(search.g, half, g);
      HalfOf(search.b, half, b);
      HalfOf(shown, half, pixelsShown);
      indices |= static_cast<uint32_t>(IndexFields(r, g, b, pixelsShown, weighted, paletteSize)) << (16 * half);
    }
  }
  else
  {
    V16 fields;
    NearestIndices(search.r, search.g, search.b, shown, weighted, paletteSize, fields);
    // Pixel i at bits 2i; the fields do not overlap, so their sum is their
    // union (each half of the pixels summed apart, within 16 bits).
    const V16 lanePosition = {0, 2, 4, 6, 8, 10, 12, 14, 0, 2, 4, 6, 8, 10, 12, 14};
    fields <<= lanePosition;
    const V8 first = __builtin_shufflevector(fields, fields, 0, 1, 2, 3, 4, 5, 6, 7),
             second = __builtin_shufflevector(fields, fields, 8, 9, 10, 11, 12, 13, 14, 15);
    indices = static_cast<uint32_t>(LaneSum8(first)) | static_cast<uint32_t>(LaneSum8(second)) << 16;
  }
  WriteU16(out, c0);
  WriteU16(out + 2, c1);
  for (int b = 0; b < 4; ++b) out[4 + b] = static_cast<uint8_t>(indices >> (8 * b));
  // A block without visible pixels has no error: its colours never show.
  return allTransparent ? 0.0 : static_cast<double>(search.best);
}

// The search is integer arithmetic only, so its builds for AVX-512 and
// AVX2 give the same bytes as the baseline one; the best build the
// processor has is used unless a test asks for another.
namespace {

using ColorSearch = double (*)(uint8_t out[8], const PackedColor pixels[16], bool fourColourOnly,
                               const ErrorWeights &w, int &pairListLength);

double SearchBaseline(uint8_t out[8], const PackedColor pixels[16], bool fourColourOnly, const ErrorWeights &w,
                      int &pairListLength)
{
  return SearchColorBlock<false, false>(out, pixels, fourColourOnly, w, pairListLength);
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) double SearchAvx2(uint8_t out[8], const PackedColor pixels[16], bool fourColourOnly,
                                                  const ErrorWeights &w, int &pairListLength)
{
  return SearchColorBlock<false, true>(out, pixels, fourColourOnly, w, pairListLength);
}

__attribute__((target("avx512f,avx512bw"))) double SearchAvx512(uint8_t out[8], const PackedColor pixels[16],
                                                       bool fourColourOnly, const ErrorWeights &w,
                                                       int &pairListLength)
{
  return SearchColorBlock<true, false>(out, pixels, fourColourOnly, w, pairListLength);
}
#endif

ColorSearch BuildSearch(DXTVectorBuild build)
{
  if (!DXTVectorBuildSupported(build)) return nullptr;
#if defined(__x86_64__) && defined(__GNUC__)
  if (build == DXTVectorBuild::Avx512) return SearchAvx512;
  if (build == DXTVectorBuild::Avx2) return SearchAvx2;
#endif
  return SearchBaseline;
}

ColorSearch BestSearch()
{
  for (DXTVectorBuild build : {DXTVectorBuild::Avx512, DXTVectorBuild::Avx2})
    if (ColorSearch search = BuildSearch(build)) return search;
  return SearchBaseline;
}

std::atomic<ColorSearch> &ChosenSearch()
{
  static std::atomic<ColorSearch> chosen{BestSearch()};
  return chosen;
}

} // namespace


namespace {

// The last block a thread encoded: flat areas repeat the same block, whose
// result the search would only find again.
struct LastColorBlock
{
  bool valid = false, fourColourOnly = false;
  ErrorWeights w;
  PackedColor pixels[16];
  uint8_t out[8];
  double error = 0;
  int pairListLength = -1;

  bool Holds(const PackedColor p[16], bool four, const ErrorWeights &weights) const
  {
    return valid && fourColourOnly == four && w.r == weights.r && w.g == weights.g && w.b == weights.b &&
           memcmp(pixels, p, sizeof pixels) == 0;
  }
};

thread_local LastColorBlock lastColorBlock;

} // namespace

double EncodeDXTColorBlock(uint8_t out[8], const PackedColor pixels[16], bool fourColourOnly, const ErrorWeights &w,
                           int &pairListLength)
{
  LastColorBlock &last = lastColorBlock;
  if (!last.Holds(pixels, fourColourOnly, w))
  {
    last.error = ChosenSearch().load(std::memory_order_relaxed)(last.out, pixels, fourColourOnly, w,
                                                                last.pairListLength);
    last.valid = true;
    last.fourColourOnly = fourColourOnly;
    last.w = w;
    memcpy(last.pixels, pixels, sizeof last.pixels);
  }
  memcpy(out, last.out, sizeof last.out);
  pairListLength = last.pairListLength;
  return last.error;
}

// A new build forgets the last block, so that the next one is searched.
bool UseDXTVectorBuild(DXTVectorBuild build)
{
  ColorSearch search = BuildSearch(build);
  if (search) ChosenSearch().store(search, std::memory_order_relaxed);
  lastColorBlock.valid = false;
  return search != nullptr;
}

void UseBestDXTVectorBuild()
{
  ChosenSearch().store(BestSearch(), std::memory_order_relaxed);
  lastColorBlock.valid = false;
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

