#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>
#include "img/Picture/mipmapTables.h"
#include "img/Picture/perlinNoise.h"
#include "img/Picture/picture.h"
#include "img/Picture/textureHints.h"
#include "tests/support/testSupport.h"

namespace {

uint32_t Fnv(const void *data, size_t n, uint32_t h = 2166136261u)
{
  const unsigned char *p = static_cast<const unsigned char *>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

uint32_t PixelHash(const Picture &pic)
{
  return Fnv(pic.Pixels(), static_cast<size_t>(pic.Width()) * pic.Height() * 4);
}

Picture FromPixels(int w, int h, const std::vector<uint32_t> &px)
{
  Picture pic;
  pic.AllocPixels(w, h);
  for (int i = 0; i < w * h; ++i) pic.Pixels()[i] = PackedColor(px[i]);
  return pic;
}

Picture Uniform(int w, int h, uint32_t c) { return FromPixels(w, h, std::vector<uint32_t>(w * h, c)); }

// Deterministic varied content.
Picture Pattern(int w, int h, uint32_t seed)
{
  std::vector<uint32_t> px(w * h);
  uint32_t s = seed;
  for (auto &p : px)
  {
    s = s * 1664525u + 1013904223u;
    p = s;
  }
  return FromPixels(w, h, px);
}

TEST(MipmapTables, SrgbTablesFollowThePowerCurve)
{
  EXPECT_EQ(SrgbToLinearTable[0], 54);
  EXPECT_EQ(SrgbToLinearTable[255], 65280);
  EXPECT_EQ(LinearToSrgbTable[0], 0);
  EXPECT_EQ(LinearToSrgbTable[2040], 255);
  for (int i = 0; i < 256; ++i)
  {
    double exact = std::pow((i / 255.0 + 0.055) / 1.055, 2.4) * 65280.0;
    EXPECT_NEAR(SrgbToLinearTable[i], exact, 1.0) << i;
    if (i > 0) { EXPECT_GT(SrgbToLinearTable[i], SrgbToLinearTable[i - 1]); }
  }
  for (int i = 0; i < LinearToSrgbSteps; ++i)
  {
    double exact = (std::pow(i / 2040.0, 1 / 2.4) * 1.055 - 0.055) * 255.0;
    exact = exact < 0 ? 0 : exact;
    EXPECT_NEAR(LinearToSrgbTable[i], exact, 1.0) << i;
  }
  // Pins every entry as this build rounds it.
  EXPECT_EQ(Fnv(SrgbToLinearTable, 256 * sizeof(int32_t)), 246089115u);
  EXPECT_EQ(Fnv(LinearToSrgbTable, LinearToSrgbSteps), 3010506607u);
}

// Every entry worked out from the tables' formulas: the linear table in single
// precision with the constants 1/255, 0.055, 1/1.055 and 2.4 (entry 149 is
// where single precision gives 19620 and double precision 19619), the sRGB
// table in double precision (single precision gives the same entries).
TEST(MipmapTables, SrgbTablesMatchTheirFormulas)
{
  for (int i = 0; i < 256; ++i)
  {
    float v = (static_cast<float>(i) * (1.0f / 255.0f) + 0.055f) * (1.0f / 1.055f);
    long want = std::lrint(std::pow(v, 2.4f) * 65280.0f);
    want = std::clamp(want, 0l, 65280l);
    EXPECT_EQ(SrgbToLinearTable[i], want) << i;
  }
  EXPECT_EQ(SrgbToLinearTable[149], 19620);
  for (int i = 0; i < LinearToSrgbSteps; ++i)
  {
    long want = std::lrint((std::pow(i / 2040.0, 1 / 2.4) * 1.055 - 0.055) * 255.0);
    want = std::clamp(want, 0l, 255l);
    EXPECT_EQ(LinearToSrgbTable[i], want) << i;
  }
}

TEST(MipmapTables, FadeFactorBySize)
{
  const struct
  {
    int w, h;
    float f;
  } cases[] = {{512, 4, 1.0f}, {128, 128, 1.0f}, {64, 64, 0.8f}, {32, 16, 0.75f}, {16, 16, 0.67f},
               {8, 8, 0.5f},   {4, 2, 0.25f},    {2, 2, 0.125f}, {1, 1, 0.0f},   {0, 0, 0.0f}};
  for (const auto &c : cases) EXPECT_EQ(MipmapFadeFactor(c.w, c.h), c.f) << c.w << "x" << c.h;
}

TEST(PerlinNoise, PermutationAndValues)
{
  const int *p = PerlinNoise::Permutation();
  std::vector<int> seen(256, 0);
  for (int i = 0; i < 256; ++i)
  {
    ASSERT_GE(p[i], 0);
    ASSERT_LT(p[i], 256);
    ++seen[p[i]];
    EXPECT_EQ(p[i], p[i + 256]);
  }
  for (int v : seen) EXPECT_EQ(v, 1);
  EXPECT_EQ(p[0], 151);
  EXPECT_EQ(p[255], 180);
  // Zero on every lattice point, bounded elsewhere.
  EXPECT_EQ(PerlinNoise::Noise(3.0f, 7.0f, 0.0f), 0.0f);
  EXPECT_EQ(PerlinNoise::Noise(0.0f, 0.0f, 0.0f), 0.0f);
  float lo = 0, hi = 0;
  for (int i = 0; i < 20000; ++i)
  {
    float v = PerlinNoise::Noise(i * 0.173f, i * 0.0711f, 0.0f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_GT(lo, -1.1f);
  EXPECT_LT(hi, 1.1f);
  EXPECT_LT(lo, -0.3f);
  EXPECT_GT(hi, 0.3f);
}

TEST(PerlinNoise, OddIntegerFallsIntoTheCellBelow)
{
  // At an odd integer the cell below is used at fraction 1: same value as
  // the cell above at fraction 0, up to rounding.
  for (float x : {1.0f, 3.0f, 5.0f, 201.0f})
    for (float y : {0.25f, 2.5f, 7.75f})
      EXPECT_NEAR(PerlinNoise::Noise(x, y, 0.0f), PerlinNoise::Noise(x + 1e-4f, y, 0.0f), 1e-3f);
}

TEST(MipmapHalve, KernelVectors)
{
  struct Case
  {
    std::vector<uint32_t> quad;
    uint32_t box, alpha, gamma;
  };
  const Case cases[] = {
    // Opaque black: the gamma table's floor of 54 lifts it to 1.
    {{0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}, 0xFF000000, 0xFF000000, 0xFF010101},
    // Two transparent white, two opaque black.
    {{0x00FFFFFF, 0xFF000000, 0x00FFFFFF, 0xFF000000}, 0x80808080, 0x80000000, 0x80010101},
    // Box rounds (sum + 2) >> 2 per channel; with one alpha unit the colour
    // comes from the one pixel that has alpha.
    {{0x01020304, 0x00000000, 0x00000000, 0x00000001}, 0x00010101, 0x00020304, 0x00010404},
    {{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
  };
  for (const Case &c : cases)
  {
    Picture b = FromPixels(2, 2, c.quad), a = b, g = b;
    ASSERT_TRUE(b.HalveBox());
    ASSERT_TRUE(a.HalveAlphaWeighted());
    ASSERT_TRUE(g.HalveGammaCorrect());
    ASSERT_EQ(b.Width(), 1);
    ASSERT_EQ(b.Height(), 1);
    EXPECT_EQ(b.Pixels()[0].value, c.box) << std::hex << c.quad[0];
    EXPECT_EQ(a.Pixels()[0].value, c.alpha) << std::hex << c.quad[0];
    EXPECT_EQ(g.Pixels()[0].value, c.gamma) << std::hex << c.quad[0];
  }
}

TEST(MipmapHalve, AlphaWeightedAverage)
{
  // alpha 255, 85, 0, 0 on red 200 and 20: S = 340; red = (51000 + 1700) / 340 = 155.
  Picture p = FromPixels(2, 2, {0xFFC80000, 0x55140000, 0x00FF0000, 0x00FF0000});
  ASSERT_TRUE(p.HalveAlphaWeighted());
  EXPECT_EQ(p.Pixels()[0].value, 0x559B0000u);
}

TEST(MipmapHalve, GammaKernelDriftOnUniformGreys)
{
  // Averaging four equal greys round-trips through linear light; the tables'
  // quantisation moves the darkest greys. Pins where each grey ends.
  std::vector<uint8_t> out(256);
  int moved = 0;
  for (int g = 0; g < 256; ++g)
  {
    uint32_t c = 0xFF000000u | (g << 16) | (g << 8) | g;
    Picture p = Uniform(2, 2, c);
    ASSERT_TRUE(p.HalveGammaCorrect());
    out[g] = static_cast<uint8_t>(p.Pixels()[0].R8());
    EXPECT_EQ(p.Pixels()[0].value, 0xFF000000u | (out[g] << 16) | (out[g] << 8) | out[g]);
    EXPECT_LE(std::abs(out[g] - g), 2) << g;
    moved += out[g] != g;
  }
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[255], 255);
  EXPECT_EQ(moved, 8);
  EXPECT_EQ(Fnv(out.data(), out.size()), 1666283171u);
}

// The drift of uniform greys from the kernel's rule: four equal opaque greys
// give M = (4L + 2) >> 2 = L, so grey g ends at LinearToSrgb[(L + 16) >> 5]
// with L = SrgbToLinear[g]. By hand: grey 2 has L = round(74.95) = 75, index
// 91 >> 5 = 2, sRGB 0.979 -> 1; grey 3: L = round(86.67) = 87, index 3, sRGB
// 3.741 -> 4; grey 16: L = round(338.25) = 338, index 11, sRGB 16.503 -> 17;
// grey 17: L = 366, index 11 as well -> 17. The tables' formulas in double
// precision move greys 0, 2, 3, 5, 7, 9, 12 and 16, each up by one but 2.
TEST(MipmapHalve, GammaDriftFollowsTheFormula)
{
  auto formula = [](int g) {
    long l = std::lrint(std::pow((g / 255.0 + 0.055) / 1.055, 2.4) * 65280.0);
    long index = std::min((l + 16) >> 5, 2040l);
    return static_cast<int>(std::lrint((std::pow(index / 2040.0, 1 / 2.4) * 1.055 - 0.055) * 255.0));
  };
  const std::pair<int, int> byHand[] = {{0, 1}, {2, 1}, {3, 4}, {16, 17}, {17, 17}, {128, 128}, {255, 255}};
  std::vector<int> moved;
  for (int g = 0; g < 256; ++g)
  {
    Picture p = Uniform(2, 2, 0xFF000000u | (g << 16) | (g << 8) | g);
    ASSERT_TRUE(p.HalveGammaCorrect());
    int got = p.Pixels()[0].R8();
    EXPECT_EQ(got, formula(g)) << g;
    EXPECT_EQ(p.Pixels()[0].value, 0xFF000000u | (got << 16) | (got << 8) | got);
    if (got != g) moved.push_back(g);
  }
  for (auto [g, want] : byHand) EXPECT_EQ(formula(g), want) << g;
  EXPECT_EQ(moved, (std::vector<int>{0, 2, 3, 5, 7, 9, 12, 16}));
}

TEST(MipmapHalve, OddSidesAndPalettes)
{
  Picture p = Uniform(1, 8, 0xFF101010);
  EXPECT_FALSE(p.HalveBox());
  EXPECT_FALSE(p.Reduce(1, 1, DefaultTextureHints));
  Picture empty;
  EXPECT_FALSE(empty.HalveGammaCorrect());

  // A palettised picture is expanded first; the indices are freed.
  Picture pal;
  pal.AllocIndices(4, 2);
  pal.SetPaletteCount(1);
  pal.Palette()[0] = PackedColor(0xFF204060u);
  ASSERT_TRUE(pal.HalveBox());
  EXPECT_FALSE(pal.HasIndices());
  EXPECT_EQ(pal.Width(), 2);
  EXPECT_EQ(pal.Height(), 1);
  EXPECT_EQ(pal.Pixels()[1].value, 0xFF204060u);
}

// A chain of halvings through a spare gives the levels of halving each on
// its own, and from the third level on each is made in the storage of the
// level two steps before it.
TEST(MipmapHalve, ChainThroughASpareReusesTheLevelBeforeTheLast)
{
  TextureHints box;
  box._enableDynRange = false;
  Picture fresh = Pattern(32, 16, 5), reused = fresh;
  Picture::HalvingSpare spare;
  const PackedColor *storage[5] = {reused.Pixels()};
  for (int level = 1; level <= 4; ++level)
  {
    ASSERT_TRUE(fresh.Reduce(1, 1, box));
    ASSERT_TRUE(reused.Reduce(1, 1, box, &spare));
    storage[level] = reused.Pixels();
    ASSERT_EQ(reused.Width(), fresh.Width());
    ASSERT_EQ(reused.Height(), fresh.Height());
    EXPECT_EQ(PixelHash(reused), PixelHash(fresh)) << level;
    if (level >= 2)
    {
      EXPECT_EQ(storage[level], storage[level - 2]) << level;
    }
  }
  // A spare too small for the next level is not used.
  Picture large = Pattern(16, 16, 6);
  Picture::HalvingSpare small;
  small.pixels = NewUncleared<PackedColor>(4);
  small.count = 4;
  const PackedColor *tooSmall = small.pixels.get();
  ASSERT_TRUE(large.Reduce(1, 1, box, &small));
  EXPECT_NE(large.Pixels(), tooSmall);
  EXPECT_EQ(small.count, 256u);
}

TEST(MipmapHalve, ReduceSizesAndKernelChoice)
{
  TextureHints box;
  box._enableDynRange = false;
  Picture p = Pattern(16, 8, 1);
  EXPECT_TRUE(p.Reduce(3, 1, box));
  EXPECT_EQ(p.Width(), 2);
  EXPECT_EQ(p.Height(), 1);
  EXPECT_FALSE(p.Reduce(1, 1, box)); // 2 x 1: odd height
  EXPECT_EQ(p.Width(), 2);

  Picture q = Pattern(64, 64, 2);
  EXPECT_FALSE(q.Reduce(3, 16, box)); // the third halving gives 8 < 16
  EXPECT_EQ(q.Width(), 8);
  Picture r = Pattern(64, 32, 2);
  EXPECT_TRUE(r.Reduce(2, 8, box));
  EXPECT_EQ(r.Width(), 16);
  EXPECT_EQ(r.Height(), 8);
  EXPECT_TRUE(r.Reduce(0, 1000, box)); // no halving, no size check

  // The kernel follows the hints: dynamic range -> gamma, alpha filters ->
  // alpha-weighted, else box.
  const std::vector<uint32_t> quad = {0x00FFFFFF, 0xFF000000, 0x00FFFFFF, 0xFF000000};
  TextureHints gamma;
  TextureHints alpha = box;
  alpha._mipmapFilter = TexMipNormalizeNormalMapAlpha;
  TextureHints noise = box;
  noise._mipmapFilter = TexMipNormalizeNormalMapNoise;
  const struct
  {
    const TextureHints *hints;
    uint32_t result;
  } kernels[] = {{&gamma, 0x80010101}, {&alpha, 0x80000000}, {&noise, 0x80000000}, {&box, 0x80808080}};
  for (const auto &k : kernels)
  {
    Picture s = FromPixels(2, 2, quad);
    EXPECT_TRUE(s.Reduce(1, 1, *k.hints));
    EXPECT_EQ(s.Pixels()[0].value, k.result);
  }
}

TEST(MipmapFilter, FadeOut)
{
  TextureHints fade;
  fade._mipmapFilter = TexMipFadeOut;
  Picture p = Uniform(64, 64, 0xFFFF0080);
  EXPECT_TRUE(p.ApplyMipmapFilter(2, fade));
  // a = 52429: 255 -> 229, 0 -> 25, 128 -> 128.
  EXPECT_EQ(p.Pixels()[0].value, 0xE5E51980u);
  EXPECT_EQ(p.Pixels()[4095].value, 0xE5E51980u);

  Picture big = Pattern(256, 256, 3);
  uint32_t before = PixelHash(big);
  EXPECT_TRUE(big.ApplyMipmapFilter(0, fade));
  EXPECT_EQ(PixelHash(big), before);
  EXPECT_FALSE(big.FadeOut(1.0f));

  Picture one = Pattern(1, 1, 4);
  EXPECT_TRUE(one.FadeOut(0.0f));
  EXPECT_EQ(one.Pixels()[0].value, 0x80808080u);
  Picture none;
  EXPECT_FALSE(none.FadeOut(0.5f));
}

TEST(MipmapFilter, NormalizeNormalMap)
{
  TextureHints nm;
  nm._mipmapFilter = TexMipNormalizeNormalMap;
  Picture flat = Uniform(4, 4, 0x7F8080FF);
  flat.ApplyMipmapFilter(0, nm);
  EXPECT_EQ(flat.Pixels()[0].value, 0x7F8080FFu);

  // Every result is a unit vector to within the byte quantisation.
  Picture p = Pattern(64, 64, 5);
  p.NormalizeNormalMap(1.0f);
  for (int i = 0; i < 64 * 64; ++i)
  {
    PackedColor c = p.Pixels()[i];
    double x = c.R8() / 127.5 - 1, y = c.G8() / 127.5 - 1, z = c.B8() / 127.5 - 1;
    ASSERT_NEAR(std::sqrt(x * x + y * y + z * z), 1.0, 0.012) << i;
  }
  // A normalised map stays as it is (up to one step).
  Picture again = p;
  again.NormalizeNormalMap(1.0f);
  for (int i = 0; i < 64 * 64; ++i)
    for (int s = 0; s < 24; s += 8)
      ASSERT_LE(std::abs(int((again.Pixels()[i].value >> s) & 255) - int((p.Pixels()[i].value >> s) & 255)), 1);

  // Fade at factor 0 (a 1 x 1 level) flattens to (128, 128, 255), alpha kept.
  TextureHints fadeNm;
  fadeNm._mipmapFilter = TexMipNormalizeNormalMapFade;
  Picture tiny = FromPixels(1, 1, {0x42103070});
  tiny.ApplyMipmapFilter(7, fadeNm);
  EXPECT_EQ(tiny.Pixels()[0].value, 0x428080FFu);
}

TEST(MipmapFilter, AlphaNoiseIsDeterministicAndFlat)
{
  TextureHints an;
  an._mipmapFilter = TexMipAlphaNoise;
  const Picture source = Pattern(256, 256, 6);
  Picture a = source, b = source;
  a.ApplyMipmapFilter(0, an);
  b.ApplyMipmapFilter(0, an);
  EXPECT_EQ(PixelHash(a), PixelHash(b));
  EXPECT_EQ(PixelHash(a), 2509194342u);
  std::vector<int> hist(256, 0);
  for (int i = 0; i < 256 * 256; ++i)
  {
    ++hist[a.Pixels()[i].A8()];
    ASSERT_EQ(a.Pixels()[i].value & 0xFFFFFF, source.Pixels()[i].value & 0xFFFFFF);
  }
  // Equalised: no quarter of the range holds far from a quarter of the pixels.
  for (int q = 0; q < 4; ++q)
  {
    int sum = 0;
    for (int i = q * 64; i < q * 64 + 64; ++i) sum += hist[i];
    EXPECT_NEAR(sum, 16384, 1200) << q;
  }

  // The noise-only variant ignores the old alpha.
  TextureHints nn;
  nn._mipmapFilter = TexMipNormalizeNormalMapNoise;
  Picture c = Uniform(64, 64, 0x008080FF), d = Uniform(64, 64, 0xFF8080FF);
  c.ApplyMipmapFilter(0, nn);
  d.ApplyMipmapFilter(0, nn);
  EXPECT_EQ(PixelHash(c), PixelHash(d));
  EXPECT_EQ(PixelHash(c), 1550358087u);
  Picture none;
  EXPECT_FALSE(none.AlphaNoise(0.5f, 0.5f));
}

// Alpha noise worked out by hand on pictures whose every sample lies on a
// lattice point of the noise (2 x 2: coordinates 0 and 250), where the noise
// is 0 and so noise x 0.5 + 0.5 = 0.5.
TEST(MipmapFilter, AlphaNoiseByHand)
{
  // TexMipAlphaNoise mixes 127/255 of noise with 128/255 of alpha:
  // 255 x (0.5 x 127/255 + A/255 x 128/255) gives 88.60 -> 89 for A = 50,
  // 113.70 -> 114 for 100, 163.89 -> 164 for 200. Equalised over 4 pixels:
  // 89 has C = 1/4 -> round(63.75) = 64, 114 C = 3/4 -> round(191.25) = 191,
  // 164 C = 1 -> 255.
  TextureHints mix;
  mix._mipmapFilter = TexMipAlphaNoise;
  Picture p = FromPixels(2, 2, {0x64102030, 0xC8405060, 0x64708090, 0x32A0B0C0});
  p.ApplyMipmapFilter(0, mix);
  EXPECT_EQ(p.Pixels()[0].value, 0xBF102030u);
  EXPECT_EQ(p.Pixels()[1].value, 0xFF405060u);
  EXPECT_EQ(p.Pixels()[2].value, 0xBF708090u);
  EXPECT_EQ(p.Pixels()[3].value, 0x40A0B0C0u);

  // Pure noise (weights 0 and 1): every alpha is round(127.5) = 128, which
  // equalises to C = 1 -> 255 whatever the old alpha was.
  Picture q = FromPixels(2, 2, {0x00102030, 0x11405060, 0xEE708090, 0xFFA0B0C0});
  ASSERT_TRUE(q.AlphaNoise(0.0f, 1.0f));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(q.Pixels()[i].A8(), 255) << i;
}

TEST(MipmapFilter, UnknownFilterLogsAndKeepsLevel)
{
  TextureHints bad;
  bad._mipmapFilter = static_cast<TexMipmapFilter>(9);
  Picture p = Pattern(8, 8, 7);
  uint32_t before = PixelHash(p);
  LogCapture log;
  EXPECT_TRUE(p.ApplyMipmapFilter(0, bad));
  EXPECT_EQ(PixelHash(p), before);
  EXPECT_NE(log.Text().find("Unknown mipmap filter"), std::string::npos);

  Picture q = Pattern(8, 8, 7);
  EXPECT_TRUE(q.ApplyMipmapFilter(0, DefaultTextureHints));
  EXPECT_EQ(PixelHash(q), before);
}

} // namespace
