#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>
#include "img/Picture/mipmapHalveGamma.h"
#include "img/Picture/mipmapTables.h"
#include "img/Picture/picture.h"

namespace {

// The output of one quad, one pixel and one channel at a time: alpha the
// rounded mean; each channel in linear light, the plain mean where the
// alphas sum to 0 or 1020, else the alpha-weighted sum over the alpha sum in
// single precision, rounded halves to even; back through LinearToSrgb.
uint32_t ReferenceQuad(const uint32_t q[4])
{
  int s = 0;
  for (int k = 0; k < 4; ++k) s += static_cast<int>(q[k] >> 24);
  uint32_t out = static_cast<uint32_t>((s + 2) / 4) << 24;
  for (int shift = 0; shift < 24; shift += 8)
  {
    int sum = 0, weighted = 0;
    for (int k = 0; k < 4; ++k)
    {
      const int linear = SrgbToLinearTable[(q[k] >> shift) & 0xFF];
      sum += linear;
      weighted += static_cast<int>(q[k] >> 24) * linear;
    }
    const int mean = s == 0 || s == 1020 ? (sum + 2) / 4
                                         : RoundToInt(static_cast<float>(weighted) / static_cast<float>(s));
    out |= static_cast<uint32_t>(LinearToSrgb(mean)) << shift;
  }
  return out;
}

std::vector<DXTVectorBuild> SupportedBuilds()
{
  std::vector<DXTVectorBuild> builds;
  for (DXTVectorBuild b : {DXTVectorBuild::Baseline, DXTVectorBuild::Avx2, DXTVectorBuild::Avx512})
    if (DXTVectorBuildSupported(b)) builds.push_back(b);
  return builds;
}

// Halves the two rows (2 x count pixels each) in every build and checks
// each output against the reference, and that nothing past count is
// written.
void ExpectRowLikeTheReference(const std::vector<uint32_t> &top, const std::vector<uint32_t> &bottom,
                               const std::string &what)
{
  const int count = static_cast<int>(top.size() / 2);
  std::vector<PackedColor> row0(top.begin(), top.end()), row1(bottom.begin(), bottom.end());
  for (DXTVectorBuild build : SupportedBuilds())
  {
    std::vector<PackedColor> out(count + 1, PackedColor(0x5A5A5A5Au));
    HalveGammaCorrectRowBuild(build, row0.data(), row1.data(), out.data(), count);
    for (int x = 0; x < count; ++x)
    {
      const uint32_t q[4] = {top[2 * x], top[2 * x + 1], bottom[2 * x], bottom[2 * x + 1]};
      ASSERT_EQ(out[x].value, ReferenceQuad(q))
        << what << ", build " << static_cast<int>(build) << ", pixel " << x << " of " << count;
    }
    ASSERT_EQ(out[count].value, 0x5A5A5A5Au) << what << ", build " << static_cast<int>(build);
  }
}

// Alphas that sit at the rule's edges, or anywhere.
uint32_t EdgeAlpha(std::mt19937 &rng)
{
  static const uint32_t edges[] = {0, 255, 1, 254, 0, 255, 128};
  const uint32_t pick = rng() % 10;
  return pick < 7 ? edges[pick] : rng() & 0xFF;
}

TEST(MipmapHalveGamma, RandomRowsOfEveryWidthMatchTheReference)
{
  std::mt19937 rng(11);
  for (int count = 1; count <= 41; ++count)
    for (int trial = 0; trial < 40; ++trial)
    {
      std::vector<uint32_t> top(2 * count), bottom(2 * count);
      for (int i = 0; i < 2 * count; ++i)
      {
        top[i] = EdgeAlpha(rng) << 24 | (rng() & 0xFFFFFF);
        bottom[i] = EdgeAlpha(rng) << 24 | (rng() & 0xFFFFFF);
      }
      ExpectRowLikeTheReference(top, bottom, "width " + std::to_string(count));
      if (HasFatalFailure()) return;
    }
}

// Quads whose alphas sum to 0 or 1020 beside ones that sum to 1, 4, 1019
// and others, in every lane position, with colours at 0, 255 and between.
TEST(MipmapHalveGamma, WholeAndNoAlphaBesideTranslucentQuads)
{
  const uint32_t alphaQuads[][4] = {
    {0, 0, 0, 0},   {255, 255, 255, 255}, {1, 0, 0, 0},       {0, 0, 0, 254}, {254, 255, 255, 255},
    {1, 1, 1, 1},   {255, 0, 0, 0},       {255, 255, 255, 0}, {128, 127, 0, 1}, {254, 254, 254, 254},
  };
  const uint32_t colours[] = {0x000000, 0xFFFFFF, 0x00FF80, 0x010203, 0xFEFDFC, 0x7F8081};
  const int kinds = sizeof alphaQuads / sizeof alphaQuads[0];
  for (int count : {7, 8, 16, 17, 33})
    for (int offset = 0; offset < kinds; ++offset)
    {
      std::vector<uint32_t> top(2 * count), bottom(2 * count);
      for (int x = 0; x < count; ++x)
      {
        const uint32_t *a = alphaQuads[(x + offset) % kinds];
        for (int k = 0; k < 4; ++k)
        {
          const uint32_t pixel = a[k] << 24 | colours[(x + k + offset) % 6];
          (k < 2 ? top : bottom)[2 * x + k % 2] = pixel;
        }
      }
      ExpectRowLikeTheReference(top, bottom, "count " + std::to_string(count) + " offset " + std::to_string(offset));
      if (HasFatalFailure()) return;
    }
}

// Rows all opaque or all clear, taken whole by the plain mean, and the
// same with one pixel of alpha 1 or 254 at each place, which sends its
// group of outputs through the weighted one.
TEST(MipmapHalveGamma, UniformRowsWithOneTranslucentPixel)
{
  std::mt19937 rng(3);
  for (int count : {8, 16, 19})
    for (uint32_t alpha : {0u, 255u})
      for (uint32_t odd : {1u, 254u})
        for (int at = -1; at < 4 * count; ++at)
        {
          std::vector<uint32_t> top(2 * count), bottom(2 * count);
          for (int i = 0; i < 4 * count; ++i)
            (i < 2 * count ? top[i] : bottom[i - 2 * count]) = (i == at ? odd : alpha) << 24 | (rng() & 0xFFFFFF);
          ExpectRowLikeTheReference(top, bottom, "count " + std::to_string(count) + " alpha " + std::to_string(alpha) +
                                                   " odd " + std::to_string(odd) + " at " + std::to_string(at));
          if (HasFatalFailure()) return;
        }
}

// The picture's halving makes every row with the chosen build, also where
// the halved width is odd.
TEST(MipmapHalveGamma, PictureHalvingMatchesTheReference)
{
  std::mt19937 rng(5);
  for (auto [w, h] : {std::pair{2, 2}, {6, 4}, {22, 6}, {34, 2}, {64, 8}})
  {
    Picture p;
    p.AllocPixels(w, h);
    std::vector<uint32_t> src(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < src.size(); ++i) p.Pixels()[i] = PackedColor(src[i] = EdgeAlpha(rng) << 24 | (rng() & 0xFFFFFF));
    ASSERT_TRUE(p.HalveGammaCorrect());
    ASSERT_EQ(p.Width(), w / 2);
    ASSERT_EQ(p.Height(), h / 2);
    for (int y = 0; y < h / 2; ++y)
      for (int x = 0; x < w / 2; ++x)
      {
        const size_t i = static_cast<size_t>(2 * y) * w + 2 * x;
        const uint32_t q[4] = {src[i], src[i + 1], src[i + w], src[i + w + 1]};
        ASSERT_EQ(p.Pixels()[y * (w / 2) + x].value, ReferenceQuad(q)) << w << " x " << h << " at " << x << ", " << y;
      }
  }
}

} // namespace
