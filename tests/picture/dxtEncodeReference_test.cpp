// The block encoder against a plain, slow model of its search written from
// the rules alone: palettes come from the decoder, errors are summed in full
// over the histogram, and every step runs as the rules list it.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <limits>
#include <iterator>
#include <random>
#include <string>
#include <vector>
#include "img/Picture/dxtDecode.h"
#include "img/Picture/dxtEncode.h"
#include "img/Picture/dxtEncodeAlpha.h"
#include "img/Picture/dxtVectorBuild.h"
#include "img/Picture/pixelFormats.h"

namespace
{

struct Entry
{
  PackedColor color;
  int count;
};

struct Encoded
{
  uint16_t c0, c1;
  uint32_t indices;
  double error;
};

// The decoder's colours 0..3 for the endpoints c0, c1.
std::vector<PackedColor> DecoderPalette(uint16_t c0, uint16_t c1)
{
  uint8_t block[8] = {static_cast<uint8_t>(c0), static_cast<uint8_t>(c0 >> 8), static_cast<uint8_t>(c1),
                      static_cast<uint8_t>(c1 >> 8), 0xE4, 0, 0, 0}; // pixels 0..3 at indices 0..3
  auto px = DecodeDXTColorBlocks(4, block, 4, 1);
  return {px[0], px[1], px[2], px[3]};
}

double HistogramError(const std::vector<Entry> &hist, const std::vector<PackedColor> &pal, int size,
                      const ErrorWeights &w)
{
  double sum = 0;
  for (const Entry &e : hist)
  {
    int least = std::numeric_limits<int>::max();
    for (int k = 0; k < size; ++k) least = std::min(least, ColorDistance(e.color, pal[k], w));
    sum += static_cast<double>(e.count) * least;
  }
  return sum;
}

// The endpoint guess: both ends on the line from black through the mean, at
// the least and greatest weighted brightness.
void Guess(const std::vector<Entry> &hist, const ErrorWeights &w, PackedColor ends[2])
{
  int least = std::numeric_limits<int>::max(), greatest = std::numeric_limits<int>::min();
  int sr = 0, sg = 0, sb = 0;
  for (const Entry &e : hist)
  {
    int b = w.r * e.color.R8() + w.g * e.color.G8() + w.b * e.color.B8();
    least = std::min(least, b);
    greatest = std::max(greatest, b);
    sr += e.count * e.color.R8();
    sg += e.count * e.color.G8();
    sb += e.count * e.color.B8();
  }
  float r = static_cast<float>(w.r * sr + w.g * sg + w.b * sb);
  if (r <= 0.1f) r = 0.1f;
  for (int end = 0; end < 2; ++end)
  {
    float k = static_cast<float>(end == 0 ? least : greatest) / r;
    ends[end] = PackedColor(ClampChannel(RoundToInt(static_cast<float>(sr) * k)),
                            ClampChannel(RoundToInt(static_cast<float>(sg) * k)),
                            ClampChannel(RoundToInt(static_cast<float>(sb) * k)), 255);
  }
}

Encoded ReferenceColorBlock(const PackedColor px[16], bool fourColourOnly, const ErrorWeights &w)
{
  auto counts = [&](int i) { return fourColourOnly || px[i].A8() >= 128; };
  bool anyTransparent = false, allTransparent = true;
  for (int i = 0; i < 16; ++i)
  {
    anyTransparent |= !counts(i);
    allTransparent &= !counts(i);
  }

  std::vector<Entry> hist;
  for (int i = 0; i < 16; ++i)
  {
    if (!counts(i)) continue;
    auto it = std::find_if(hist.begin(), hist.end(), [&](const Entry &e) { return e.color == px[i]; });
    if (it == hist.end()) hist.push_back({px[i], 1});
    else ++it->count;
  }

  double best = std::numeric_limits<double>::max();
  uint16_t best0 = 0, best1 = 0;
  auto measure = [&](uint16_t c0, uint16_t c1, bool three) {
    double e = HistogramError(hist, DecoderPalette(c0, c1), three ? 3 : 4, w);
    if (e < best)
    {
      best = e;
      best0 = c0;
      best1 = c1;
    }
  };

  if (allTransparent)
  {
    hist = {{px[0], 1}};
    best0 = best1 = Argb8888ToRgb565(px[0]);
  }
  else
  {
    // The RGB565 colours with their summed counts.
    std::vector<std::pair<uint16_t, int>> list;
    for (const Entry &e : hist)
    {
      uint16_t c = Argb8888ToRgb565(e.color);
      auto it = std::find_if(list.begin(), list.end(), [&](const auto &p) { return p.first == c; });
      if (it == list.end()) list.push_back({c, e.count});
      else it->second += e.count;
    }

    PackedColor ends[2];
    Guess(hist, w, ends);
    uint16_t a = Argb8888ToRgb565(ends[0]), b = Argb8888ToRgb565(ends[1]);
    if (anyTransparent) measure(std::min(a, b), std::max(a, b), true);
    else measure(std::max(a, b), std::min(a, b), false);

    if (best > 0)
    {
      // Most frequent first; equal counts in ascending RGB565 order.
      std::sort(list.begin(), list.end(), [](const auto &x, const auto &y) {
        return x.second != y.second ? x.second > y.second : x.first < y.first;
      });
      const int n = static_cast<int>(list.size());
      for (int i = 0; i < n && best > 0; ++i)
        for (int j = 0; j <= i && best > 0; ++j)
        {
          uint16_t lo = std::min(list[i].first, list[j].first), hi = std::max(list[i].first, list[j].first);
          if (anyTransparent) measure(lo, hi, true);
          else
          {
            measure(hi, lo, false);
            if (!fourColourOnly) measure(lo, hi, true);
          }
        }
    }
  }

  // Refinement: each channel of each endpoint as it is or one step away from
  // the other endpoint's channel; combination m steps channel k of c0 when
  // bit k is set (red, green, blue) and channel k of c1 when bit k + 3 is.
  {
    const int shift[3] = {11, 5, 0}, top[3] = {31, 63, 31};
    const uint16_t e0 = best0, e1 = best1;
    for (int m = 0; m < 64; ++m)
    {
      uint16_t c0 = 0, c1 = 0;
      for (int ch = 0; ch < 3; ++ch)
      {
        int v0 = (e0 >> shift[ch]) & top[ch], v1 = (e1 >> shift[ch]) & top[ch];
        int n0 = v0, n1 = v1;
        if (m & (1 << ch)) n0 = std::clamp(v0 > v1 ? v0 + 1 : v0 - 1, 0, top[ch]);
        if (m & (8 << ch)) n1 = std::clamp(v1 < v0 ? v1 - 1 : v1 + 1, 0, top[ch]);
        c0 = static_cast<uint16_t>(c0 | n0 << shift[ch]);
        c1 = static_cast<uint16_t>(c1 | n1 << shift[ch]);
      }
      if (!anyTransparent) measure(std::max(c0, c1), std::min(c0, c1), false);
      if (!fourColourOnly) measure(std::min(c0, c1), std::max(c0, c1), true);
    }
  }

  // Output: each pixel that counts at its nearest decoded colour, lowest index
  // on ties; the others at 3.
  std::vector<PackedColor> pal = DecoderPalette(best0, best1);
  const int size = best0 > best1 ? 4 : 3;
  uint32_t indices = 0;
  for (int i = 0; i < 16; ++i)
  {
    int index = 3;
    if (counts(i))
    {
      index = 0;
      for (int k = 1; k < size; ++k)
        if (ColorDistance(px[i], pal[k], w) < ColorDistance(px[i], pal[index], w)) index = k;
    }
    indices |= static_cast<uint32_t>(index) << (2 * i);
  }
  return {best0, best1, indices, best};
}

struct AlphaEncoded
{
  uint8_t a0, a1;
  uint64_t indices;
  double error;
};

AlphaEncoded ReferenceAlphaBlock(const PackedColor px[16])
{
  std::vector<std::pair<int, int>> hist; // value, count; largest value first
  for (int i = 0; i < 16; ++i)
  {
    auto it = std::find_if(hist.begin(), hist.end(), [&](const auto &e) { return e.first == px[i].A8(); });
    if (it == hist.end()) hist.push_back({px[i].A8(), 1});
    else ++it->second;
  }
  std::sort(hist.begin(), hist.end(), [](const auto &x, const auto &y) { return x.first > y.first; });

  int a0 = hist.back().first, a1 = hist.front().first;
  double best = std::numeric_limits<double>::max();
  auto error = [&](const uint8_t pal[8]) {
    double sum = 0;
    for (const auto &[value, count] : hist)
    {
      int least = 256;
      for (int k = 0; k < 8; ++k) least = std::min(least, std::abs(value - pal[k]));
      sum += count * least;
    }
    return sum;
  };
  const int n = static_cast<int>(hist.size());
  for (int li = n - 1; li >= 0 && best > 0; --li)
    for (int hi = 0; hi < n && best > 0; ++hi)
    {
      int l = hist[li].first, h = hist[hi].first;
      if (h <= l) continue;
      uint8_t pal[8];
      BuildAlphaPalette8(h, l, pal);
      double e = error(pal);
      if (e < best) { best = e; a0 = h; a1 = l; }
      if (best <= 0) break;
      BuildAlphaPalette6(l, h, pal);
      e = error(pal);
      if (e < best) { best = e; a0 = l; a1 = h; }
    }

  uint8_t pal[8];
  if (a1 < a0) BuildAlphaPalette8(a0, a1, pal);
  else BuildAlphaPalette6(a0, a1, pal);
  uint64_t indices = 0;
  for (int i = 0; i < 16; ++i)
  {
    int index = 0;
    for (int k = 1; k < 8; ++k)
      if (std::abs(px[i].A8() - pal[k]) < std::abs(px[i].A8() - pal[index])) index = k;
    indices |= static_cast<uint64_t>(index) << (3 * i);
  }
  return {static_cast<uint8_t>(a0), static_cast<uint8_t>(a1), indices, n == 1 ? 0.0 : best};
}

// Blocks of every kind the encoder meets: 1..16 distinct colours (some a
// single RGB565 step apart), gradients, cut-outs with alpha 0/255 and graded
// alpha, colours held by one pixel each.
void RandomBlock(std::mt19937 &rng, int kind, PackedColor px[16])
{
  auto rnd = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const int distinct = 1 + rnd(16);
  PackedColor colours[16];
  for (int i = 0; i < distinct; ++i)
  {
    colours[i] = PackedColor(rng() | 0xFF000000u);
    if (i > 0 && rnd(3) == 0) // a near neighbour of the previous colour
      colours[i] = PackedColor(ClampChannel(colours[i - 1].R8() + rnd(17) - 8),
                               ClampChannel(colours[i - 1].G8() + rnd(9) - 4),
                               ClampChannel(colours[i - 1].B8() + rnd(17) - 8), 255);
  }
  for (int i = 0; i < 16; ++i)
  {
    px[i] = colours[i < distinct ? i : rnd(distinct)];
    if (kind == 1)
    {
      float t = (i % 4 + i / 4) / 6.0f;
      auto mix = [&](int x, int y) { return ClampChannel(static_cast<int>(x + (y - x) * t) + rnd(3) - 1); };
      px[i] = PackedColor(mix(colours[0].R8(), colours[distinct - 1].R8()),
                          mix(colours[0].G8(), colours[distinct - 1].G8()),
                          mix(colours[0].B8(), colours[distinct - 1].B8()), 255);
    }
    const int alpha = kind == 2 ? (rnd(3) == 0 ? 0 : 255) : kind == 3 ? rnd(256) : 255;
    px[i] = PackedColor((px[i].value & 0x00FFFFFFu) | static_cast<uint32_t>(alpha) << 24);
  }
  std::shuffle(px, px + 16, rng);
}

// Encodes the block and checks its bytes and error against the plain search.
void ExpectColourLikeThePlainSearch(const PackedColor px[16], bool four, const ErrorWeights &w)
{
  Encoded ref = ReferenceColorBlock(px, four, w);
  uint8_t out[8];
  double e = CompressDXTColorBlock(out, px, four, w);
  const uint32_t indices = out[4] | out[5] << 8 | out[6] << 16 | static_cast<uint32_t>(out[7]) << 24;
  ASSERT_EQ(out[0] | out[1] << 8, ref.c0);
  ASSERT_EQ(out[2] | out[3] << 8, ref.c1);
  ASSERT_EQ(indices, ref.indices);
  bool anyVisible = four;
  for (int i = 0; i < 16; ++i) anyVisible |= px[i].A8() >= 128;
  // A block without visible pixels answers 0: none of its colours shows.
  if (anyVisible) { ASSERT_EQ(e, ref.error); }
}

TEST(DxtEncodeReference, ColourBlocksMatchThePlainSearch)
{
  std::mt19937 rng(4711);
  const ErrorWeights metrics[3] = {MetricWeights(TexErrEye), MetricWeights(TexErrDistance),
                                   MetricWeights(TexErrDistanceXY)};
  for (int kind = 0; kind < 4; ++kind)
    for (int iter = 0; iter < 300; ++iter)
    {
      PackedColor px[16];
      RandomBlock(rng, kind, px);
      const ErrorWeights &w = metrics[iter % 3];
      for (bool four : {false, true})
      {
        SCOPED_TRACE("kind " + std::to_string(kind) + " block " + std::to_string(iter) + " four " +
                     std::to_string(four));
        ASSERT_NO_FATAL_FAILURE(ExpectColourLikeThePlainSearch(px, four, w));
      }
    }
}

TEST(DxtEncodeReference, AlphaBlocksMatchThePlainSearch)
{
  std::mt19937 rng(815);
  for (int kind = 0; kind < 3; ++kind)
    for (int iter = 0; iter < 300; ++iter)
    {
      // 1..16 distinct alphas: anywhere, crowded in a narrow range, or near 0 and 255.
      PackedColor px[16];
      const int distinct = 1 + static_cast<int>(rng() % 16);
      int values[16];
      for (int i = 0; i < distinct; ++i)
      {
        int v = static_cast<int>(rng() % 256);
        values[i] = kind == 0 ? v : kind == 1 ? 100 + v % 24 : (v % 2 ? 255 - v % 6 : v % 6);
      }
      for (int i = 0; i < 16; ++i)
        px[i] = PackedColor(static_cast<uint32_t>(values[i < distinct ? i : rng() % distinct]) << 24 | 0x336699u);
      AlphaEncoded ref = ReferenceAlphaBlock(px);
      uint8_t out[8];
      double e = CompressDXTAlphaBlock(out, px);
      uint64_t indices = 0;
      for (int k = 0; k < 6; ++k) indices |= static_cast<uint64_t>(out[2 + k]) << (8 * k);
      ASSERT_EQ(out[0], ref.a0) << "kind " << kind << " block " << iter;
      ASSERT_EQ(out[1], ref.a1) << "kind " << kind << " block " << iter;
      ASSERT_EQ(indices, ref.indices) << "kind " << kind << " block " << iter;
      ASSERT_EQ(e, ref.error) << "kind " << kind << " block " << iter;
    }
}

// Blocks that stress the lane by lane search: errors tied between pairs
// (colours mirrored about a centre, colours RGB565 holds exactly, equal
// counts), 1, 2, 8, 9 and 16 distinct colours, and transparent pixels.
// SameRgb565: colours that all narrow to one RGB565 value; Rgb565Neighbours:
// colours that narrow to two values one green step apart; Grainy, Smooth:
// a photograph's blocks, a gradient with grain over the 4 x 4 pixels, steep
// enough for most colours to stay apart in RGB565 or so shallow that many
// narrow to the same value.
enum class Pattern { Random, Mirrored, Exact, EqualCounts, SameRgb565, Rgb565Neighbours, Grainy, Smooth };

struct StressCase
{
  const char *name;
  Pattern pattern;
  int distinct;
  int transparent; // pixels of alpha below 128 (0..16)
};

void StressBlock(std::mt19937 &rng, const StressCase &c, PackedColor px[16])
{
  auto rnd = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  PackedColor colours[16];
  const int cr = 40 + rnd(176), cg = 40 + rnd(176), cb = 40 + rnd(176);
  for (int i = 0; i < c.distinct; ++i)
  {
    switch (c.pattern)
    {
    case Pattern::Mirrored:
    {
      // Pairs of colours at the same distance on either side of the centre.
      const int k = i / 2 + 1, sign = i % 2 ? -1 : 1;
      colours[i] = PackedColor(ClampChannel(cr + sign * 5 * k), ClampChannel(cg + sign * 3 * k),
                               ClampChannel(cb - sign * 4 * k), 255);
      break;
    }
    case Pattern::Exact:
    {
      // A small lattice of colours that RGB565 holds exactly.
      const int r5 = std::min(31, cr / 8 + (i & 1) * 2), g6 = std::min(63, cg / 4 + (i >> 1 & 1) * 3),
                b5 = std::min(31, cb / 8 + (i >> 2 & 3) * 2);
      colours[i] = Rgb565ToArgb8888(static_cast<uint16_t>(r5 << 11 | g6 << 5 | b5));
      break;
    }
    case Pattern::SameRgb565:
    case Pattern::Rgb565Neighbours:
    {
      // Near the widened value, kept only where it narrows back to it.
      const uint16_t base = Argb8888ToRgb565(PackedColor(cr, cg, cb, 255));
      const uint16_t target = c.pattern == Pattern::Rgb565Neighbours && i % 2 ? base + (1 << 5) : base;
      const PackedColor wide = Rgb565ToArgb8888(target);
      do
        colours[i] = PackedColor(ClampChannel(wide.R8() + rnd(7) - 3), ClampChannel(wide.G8() + rnd(5) - 2),
                                 ClampChannel(wide.B8() + rnd(7) - 3), 255);
      while (Argb8888ToRgb565(colours[i]) != target);
      break;
    }
    case Pattern::Grainy:
    case Pattern::Smooth:
    {
      const int step = c.pattern == Pattern::Grainy ? 6 : 1, grain = c.pattern == Pattern::Grainy ? 4 : 2;
      const int x = i % 4, y = i / 4;
      auto channel = [&](int centre, int dx, int dy) {
        return ClampChannel(centre + step * (dx * x + dy * y) + rnd(2 * grain + 1) - grain);
      };
      colours[i] = PackedColor(channel(cr, 2, 1), channel(cg, 1, 2), channel(cb, -1, 1), 255);
      break;
    }
    default: colours[i] = PackedColor(rng() | 0xFF000000u);
    }
  }
  for (int i = 0; i < 16; ++i)
  {
    // Equal counts: every colour as often as the others, as far as 16 allows.
    const int k = c.pattern == Pattern::EqualCounts || i < c.distinct ? i % c.distinct : rnd(c.distinct);
    const int alpha = i < c.transparent ? rnd(128) : 128 + rnd(128);
    px[i] = PackedColor((colours[k].value & 0x00FFFFFFu) | static_cast<uint32_t>(alpha) << 24);
  }
  std::shuffle(px, px + 16, rng);
}

TEST(DxtEncodeReference, EveryVectorBuildMatchesThePlainSearch)
{
  const StressCase cases[] = {
    {"one colour", Pattern::Random, 1, 0},
    {"one colour, some transparent", Pattern::Random, 1, 6},
    {"one RGB565 colour of several", Pattern::SameRgb565, 5, 0},
    {"one RGB565 colour of several, one transparent", Pattern::SameRgb565, 6, 1},
    {"two neighbouring RGB565 colours", Pattern::Rgb565Neighbours, 4, 0},
    {"two colours", Pattern::Random, 2, 0},
    {"eight colours", Pattern::Random, 8, 0},
    {"nine colours", Pattern::Random, 9, 0},
    {"sixteen colours", Pattern::Random, 16, 0},
    {"mirrored pairs", Pattern::Mirrored, 8, 0},
    {"mirrored sixteen", Pattern::Mirrored, 16, 0},
    {"exact lattice", Pattern::Exact, 9, 0},
    {"equal counts of two", Pattern::EqualCounts, 2, 0},
    {"equal counts of eight", Pattern::EqualCounts, 8, 0},
    {"sixteen, some transparent", Pattern::Random, 16, 5},
    {"nine, half transparent", Pattern::Random, 9, 8},
    {"mirrored, one transparent", Pattern::Mirrored, 9, 1},
    {"one visible pixel", Pattern::Random, 3, 15},
    {"grainy gradient", Pattern::Grainy, 16, 0},
    {"grainy gradient, some transparent", Pattern::Grainy, 16, 4},
    {"smooth gradient", Pattern::Smooth, 16, 0},
    {"smooth gradient, eight colours", Pattern::Smooth, 8, 0},
    {"smooth gradient, one transparent", Pattern::Smooth, 16, 1},
    {"all transparent", Pattern::Random, 4, 16},
  };
  const DXTVectorBuild builds[] = {DXTVectorBuild::Baseline, DXTVectorBuild::Avx2, DXTVectorBuild::Avx512};
  const char *buildNames[] = {"baseline", "AVX2", "AVX-512"};
  const ErrorWeights metrics[3] = {MetricWeights(TexErrEye), MetricWeights(TexErrDistance),
                                   MetricWeights(TexErrDistanceXY)};
  std::mt19937 rng(2029);
  int buildsRun = 0;
  for (int b = 0; b < 3; ++b)
  {
    if (!UseDXTVectorBuild(builds[b])) continue; // the processor lacks it
    ++buildsRun;
    for (const StressCase &c : cases)
      for (int iter = 0; iter < 60; ++iter)
      {
        PackedColor px[16];
        StressBlock(rng, c, px);
        const ErrorWeights &w = metrics[iter % 3];
        for (bool four : {false, true})
        {
          SCOPED_TRACE(std::string(buildNames[b]) + ", " + c.name + ", block " + std::to_string(iter) +
                       (four ? ", four colours" : ", DXT1"));
          ASSERT_NO_FATAL_FAILURE(ExpectColourLikeThePlainSearch(px, four, w));
        }
      }
  }
  UseBestDXTVectorBuild();
  EXPECT_GE(buildsRun, 1); // the baseline build runs everywhere
}

// A block encoded again right after itself, with the mode or the metric
// changed in between, or after a block that differs in one pixel's alpha
// only: every result is the one of its own search.
TEST(DxtEncodeReference, RepeatedBlocksGiveTheirOwnResult)
{
  std::mt19937 rng(77);
  const ErrorWeights eye = MetricWeights(TexErrEye), distance = MetricWeights(TexErrDistance);
  struct Step
  {
    const char *what;
    bool four;
    const ErrorWeights *w;
    bool halfTransparent; // pixel 0 with alpha below 128
  } steps[] = {
    {"DXT1, Eye", false, &eye, false},
    {"the same again", false, &eye, false},
    {"four colours", true, &eye, false},
    {"four colours, Distance", true, &distance, false},
    {"DXT1, Distance", false, &distance, false},
    {"one pixel transparent", false, &distance, true},
    {"opaque again", false, &distance, false},
  };
  for (int iter = 0; iter < 20; ++iter)
  {
    PackedColor px[16];
    RandomBlock(rng, iter % 2, px);
    for (const Step &step : steps)
    {
      PackedColor block[16];
      std::copy(px, px + 16, block);
      if (step.halfTransparent) block[0] = PackedColor(block[0].value & 0x00FFFFFFu);
      Encoded ref = ReferenceColorBlock(block, step.four, *step.w);
      uint8_t out[8];
      double e = CompressDXTColorBlock(out, block, step.four, *step.w);
      SCOPED_TRACE(std::string(step.what) + ", block " + std::to_string(iter));
      ASSERT_EQ(out[0] | out[1] << 8, ref.c0);
      ASSERT_EQ(out[2] | out[3] << 8, ref.c1);
      ASSERT_EQ(out[4] | out[5] << 8 | out[6] << 16 | static_cast<uint32_t>(out[7]) << 24, ref.indices);
      ASSERT_EQ(e, ref.error);
    }
  }
}

// Every instruction-set build of the alpha encoder that this processor runs.
std::vector<DXTVectorBuild> AlphaBuilds()
{
  std::vector<DXTVectorBuild> builds;
  for (DXTVectorBuild b : {DXTVectorBuild::Baseline, DXTVectorBuild::Avx2, DXTVectorBuild::Avx512})
    if (DXTVectorBuildSupported(b)) builds.push_back(b);
  return builds;
}

// Encodes the block with the build and checks every byte and the error
// against the plain search.
void ExpectAlphaLikeThePlainSearch(DXTVectorBuild build, const PackedColor px[16], const std::string &what)
{
  AlphaEncoded ref = ReferenceAlphaBlock(px);
  uint8_t out[8];
  double e = CompressDXTAlphaBlockBuild(build, out, px);
  uint64_t indices = 0;
  for (int k = 0; k < 6; ++k) indices |= static_cast<uint64_t>(out[2 + k]) << (8 * k);
  const std::string where = what + " build " + std::to_string(static_cast<int>(build));
  ASSERT_EQ(out[0], ref.a0) << where;
  ASSERT_EQ(out[1], ref.a1) << where;
  ASSERT_EQ(indices, ref.indices) << where;
  ASSERT_EQ(e, ref.error) << where;
}

// A block of the given values, value k held by counts[k] pixels, the pixels
// spread over the block in a fixed scattered order.
void AlphaBlockOf(const std::vector<int> &values, const std::vector<int> &counts, PackedColor px[16])
{
  int i = 0;
  for (size_t k = 0; k < values.size(); ++k)
    for (int c = 0; c < counts[k]; ++c, ++i)
      px[(5 * i + 3) % 16] = PackedColor(static_cast<uint32_t>(values[k]) << 24 | 0x204060u);
}

TEST(DxtEncodeReference, AlphaCasesMatchThePlainSearchInEveryBuild)
{
  struct Case
  {
    const char *name;
    std::vector<int> values, counts;
  };
  const std::vector<int> even8(8, 2), even16(16, 1);
  const Case cases[] = {
    {"all 0", {0}, {16}},
    {"all 255", {255}, {16}},
    {"all 77", {77}, {16}},
    {"0 and 255 halves", {0, 255}, {8, 8}},
    {"one pixel opaque", {0, 255}, {15, 1}},
    {"neighbours at the top", {254, 255}, {3, 13}},
    {"neighbours at the bottom", {0, 1}, {9, 7}},
    {"10 and 20", {10, 20}, {8, 8}},
    {"0, middle, 255", {0, 128, 255}, {5, 6, 5}},
    {"0, 1, 255", {0, 1, 255}, {7, 2, 7}},
    {"0, 254, 255", {0, 254, 255}, {6, 4, 6}},
    {"three in a row", {100, 101, 102}, {5, 6, 5}},
    {"three equal gaps", {0, 3, 6}, {4, 8, 4}},
    {"eight at the ends", {0, 1, 2, 3, 252, 253, 254, 255}, even8},
    {"eight in a ramp", {0, 36, 73, 109, 146, 182, 219, 255}, even8},
    {"eight in a narrow range", {60, 61, 62, 63, 64, 65, 66, 67}, even8},
    {"nine at the ends", {0, 1, 2, 3, 4, 251, 253, 254, 255}, {2, 2, 2, 2, 1, 2, 2, 2, 1}},
    {"nine in a ramp", {0, 32, 64, 96, 128, 160, 192, 224, 255}, {2, 2, 2, 2, 1, 2, 2, 2, 1}},
    {"nine with one far", {200, 201, 202, 203, 204, 205, 206, 207, 0}, {2, 2, 2, 2, 2, 2, 2, 1, 1}},
    {"sixteen lowest", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, even16},
    {"sixteen highest", {240, 241, 242, 243, 244, 245, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255}, even16},
    {"sixteen in a ramp", {0, 17, 34, 51, 68, 85, 102, 119, 136, 153, 170, 187, 204, 221, 238, 255}, even16},
    {"sixteen at both ends", {0, 1, 2, 3, 4, 5, 6, 7, 248, 249, 250, 251, 252, 253, 254, 255}, even16},
    {"sixteen in fifths", {0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75}, even16},
  };
  for (DXTVectorBuild build : AlphaBuilds())
    for (const Case &c : cases)
    {
      PackedColor px[16];
      AlphaBlockOf(c.values, c.counts, px);
      ExpectAlphaLikeThePlainSearch(build, px, c.name);
    }
}

// Small value sets give many pairs of equal error, where only the order of
// the pairs decides: every set of three values out of a grid of small steps,
// values next to 0 and 255 and the middle, each with three ways of sharing
// the pixels.
TEST(DxtEncodeReference, AlphaTiesOfThreeValuesMatchThePlainSearchInEveryBuild)
{
  const int grid[] = {0, 1, 2, 3, 5, 6, 7, 10, 14, 127, 128, 245, 250, 252, 253, 254, 255};
  const std::vector<int> shares[] = {{1, 14, 1}, {5, 6, 5}, {8, 1, 7}};
  const int n = static_cast<int>(std::size(grid));
  for (DXTVectorBuild build : AlphaBuilds())
    for (int a = 0; a < n; ++a)
      for (int b = a + 1; b < n; ++b)
        for (int c = b + 1; c < n; ++c)
          for (const std::vector<int> &share : shares)
          {
            PackedColor px[16];
            AlphaBlockOf({grid[a], grid[b], grid[c]}, share, px);
            ExpectAlphaLikeThePlainSearch(build, px,
                                          std::to_string(grid[a]) + " " + std::to_string(grid[b]) + " " +
                                            std::to_string(grid[c]));
          }
}

// Random blocks of 1 to 6, 8, 9, 12 and 16 distinct values: anywhere, in a
// narrow range, or crowded against 0 and 255; counts uneven.
TEST(DxtEncodeReference, AlphaRandomBlocksMatchThePlainSearchInEveryBuild)
{
  std::mt19937 rng(2029);
  auto rnd = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (DXTVectorBuild build : AlphaBuilds())
    for (int distinct : {1, 2, 3, 4, 5, 6, 8, 9, 12, 16})
      for (int spread = 0; spread < 3; ++spread)
        for (int iter = 0; iter < 150; ++iter)
        {
          std::vector<int> values;
          while (static_cast<int>(values.size()) < distinct)
          {
            int v = spread == 0 ? rnd(256) : spread == 1 ? 90 + rnd(20) : (rnd(2) ? 255 - rnd(12) : rnd(12));
            if (std::find(values.begin(), values.end(), v) == values.end()) values.push_back(v);
          }
          std::vector<int> counts(distinct, 1);
          for (int i = distinct; i < 16; ++i) ++counts[rnd(rnd(2) ? distinct : 1 + (distinct - 1) / 3)];
          PackedColor px[16];
          AlphaBlockOf(values, counts, px);
          ExpectAlphaLikeThePlainSearch(build, px,
                                        "distinct " + std::to_string(distinct) + " spread " + std::to_string(spread) +
                                          " block " + std::to_string(iter));
        }
}

// Soft edges of photos: ramps across the block in any direction, of any
// steepness, with a little grain, clamped at 0 and 255, so that blocks
// hold a few neighbouring values or run into 0, 1, 254 and 255.
TEST(DxtEncodeReference, AlphaRampBlocksMatchThePlainSearchInEveryBuild)
{
  std::mt19937 rng(77);
  for (DXTVectorBuild build : AlphaBuilds())
    for (int iter = 0; iter < 3000; ++iter)
    {
      const int base = static_cast<int>(rng() % 300) - 22, dx = static_cast<int>(rng() % 33) - 16,
                dy = static_cast<int>(rng() % 33) - 16, grain = static_cast<int>(rng() % 4);
      PackedColor px[16];
      for (int i = 0; i < 16; ++i)
      {
        const int a = base + (dx * (i % 4) + dy * (i / 4)) / 4 + (grain ? static_cast<int>(rng() % (grain + 1)) : 0);
        px[i] = PackedColor(static_cast<uint32_t>(std::clamp(a, 0, 255)) << 24 | 0x336699u);
      }
      ExpectAlphaLikeThePlainSearch(build, px, "ramp " + std::to_string(iter));
    }
}

} // namespace
