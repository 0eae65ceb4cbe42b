/*
 * Checks the alpha half of the DXT encoder by decoding what it writes and comparing the result
 * with independent answers. Random blocks go through CompressDXTAlphaBlock, and the error it
 * returns must equal both the error measured from its bytes and the least error an exhaustive
 * endpoint search finds. Fixed blocks pin exact bytes for simple inputs and for the 4-bit explicit
 * form. The last test runs the pass that turns graded alpha into 0 or 255 tile by tile, including
 * in place on a picture with partial tiles.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>
#include "img/Picture/dxtDecode.h"
#include "img/Picture/dxtEncode.h"
#include "img/Picture/dxtEncodeAlpha.h"

namespace {

struct Block
{
  PackedColor px[16];
};

Block Uniform(PackedColor c)
{
  Block b;
  for (auto &p : b.px) p = c;
  return b;
}

// --- alpha

int AlphaDecodedError(const Block &b, const uint8_t out[8])
{
  uint8_t pal[8];
  // The order of the endpoints selects the palette, as in the format: first greater means eight
  // interpolated steps, otherwise six plus fixed 0 and 255.
  if (out[0] > out[1]) BuildAlphaPalette8(out[0], out[1], pal);
  else BuildAlphaPalette6(out[0], out[1], pal);
  uint64_t bits = 0;
  // The six index bytes form one little-endian 48-bit number, with pixel i at bits 3i to 3i + 2,
  // so an index may straddle two bytes.
  for (int k = 0; k < 6; ++k) bits |= static_cast<uint64_t>(out[2 + k]) << (8 * k);
  int e = 0;
  for (int i = 0; i < 16; ++i) e += std::abs(b.px[i].A8() - pal[(bits >> (3 * i)) & 7]);
  return e;
}

int AlphaBruteForce(const Block &b)
{
  std::vector<int> present;
  for (const PackedColor &p : b.px) present.push_back(p.A8());
  std::sort(present.begin(), present.end());
  present.erase(std::unique(present.begin(), present.end()), present.end());
  int best = INT32_MAX;
  // Ordered pairs are tried, so each pair of distinct values is measured in both palette modes;
  // equal endpoints fall to the six-step one.
  for (int a0 : present)
    for (int a1 : present)
    {
      uint8_t pal[8];
      if (a0 > a1) BuildAlphaPalette8(a0, a1, pal);
      else BuildAlphaPalette6(a0, a1, pal);
      int e = 0;
      for (const PackedColor &p : b.px)
      {
        int d = 256;
        for (int k = 0; k < 8; ++k) d = std::min(d, std::abs(p.A8() - pal[k]));
        e += d;
      }
      best = std::min(best, e);
    }
  return best;
}

TEST(DxtEncodeAlpha, MatchesBruteForceOverPresentValues)
{
  std::mt19937 rng(31);
  for (int iter = 0; iter < 20000; ++iter)
  {
    Block b;
    int k = 1 + static_cast<int>(rng() % 16);
    int values[16];
    // Three spreads take turns: anywhere in 0..255, crowded in 0..39, and multiples of 6 up to
    // 234.
    for (int i = 0; i < k; ++i) values[i] = iter % 3 == 0 ? static_cast<int>(rng() % 256) : static_cast<int>(rng() % 40) * (iter % 3 == 1 ? 1 : 6);
    for (int i = 0; i < 16; ++i) b.px[i] = PackedColor(static_cast<uint32_t>(values[rng() % k]) << 24 | 0x123456u);
    uint8_t out[8];
    double e = CompressDXTAlphaBlock(out, b.px);
    int decoded = AlphaDecodedError(b, out);
    // Exact comparison works because the error is a sum of whole differences, at most 16 x 255.
    ASSERT_EQ(e, static_cast<double>(decoded)) << iter;
    ASSERT_EQ(decoded, AlphaBruteForce(b)) << iter;
  }
}

TEST(DxtEncodeAlpha, Cases)
{
  Block b;
  uint8_t out[8];
  for (int i = 0; i < 16; ++i) b.px[i] = PackedColor(i % 3 ? 0xFF000000u : 0u);
  EXPECT_EQ(CompressDXTAlphaBlock(out, b.px), 0.0);
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[1], 0);

  for (int i = 0; i < 16; ++i) b.px[i] = PackedColor((i % 2 ? 10u : 20u) << 24);
  EXPECT_EQ(CompressDXTAlphaBlock(out, b.px), 0.0);
  EXPECT_EQ(AlphaDecodedError(b, out), 0);

  b = Uniform(PackedColor(0x7Fu << 24));
  EXPECT_EQ(CompressDXTAlphaBlock(out, b.px), 0.0);
  // Equal endpoints with every index 0 reproduce a single value exactly.
  const uint8_t single[8] = {0x7F, 0x7F, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(memcmp(out, single, 8), 0);
}

TEST(DxtEncodeAlpha, ExplicitAlphaKeepsTopNibble)
{
  Block b;
  // The low nibble runs against the high one, so rounding would show: pixel 0 has alpha 15, which
  // must give nibble 0, though 15 / 17 is nearer to 1.
  for (int i = 0; i < 16; ++i) b.px[i] = PackedColor(static_cast<uint32_t>(i * 16 + 15 - i) << 24);
  uint8_t out[16] = {};
  PackDXTExplicitAlpha(b.px, out);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], (2 * i) | ((2 * i + 1) << 4)) << i;
  // Our decoder reads it back as nibble x 17.
  CompressDXTColorBlock(out + 8, b.px, true, MetricWeights(TexErrEye));
  auto px = DecodeDXTColorBlocks(4, out + 8, 4, 2);
  DecodeDXTExplicitAlpha(4, out, px.get(), 4);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(px[i].A8(), (b.px[i].A8() >> 4) * 17);
}

// --- DXT1 alpha pre-pass

TEST(DxtAlphaOnOff, Tiles)
{
  // All 128: threshold 128, all opaque.
  std::vector<PackedColor> src(64, PackedColor(0x80112233u)), dst(64);
  MakeDXT1AlphaOnOff(dst.data(), src.data(), 8, 8);
  for (const PackedColor &p : dst) EXPECT_EQ(p.value, 0xFF112233u);
  // All 1: sum 64 keeps nothing below 255.
  std::fill(src.begin(), src.end(), PackedColor(0x01445566u));
  MakeDXT1AlphaOnOff(dst.data(), src.data(), 8, 8);
  for (const PackedColor &p : dst) EXPECT_EQ(p.value, 0x00445566u);
  // In place, with partial tiles (12 x 10): each tile is judged on its own.
  std::vector<PackedColor> pic(12 * 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x) pic[y * 12 + x] = PackedColor(static_cast<uint32_t>(x < 8 ? (x * 32 + 16) : 200) << 24);
  // Source and destination are the same array, so a tile must be summed before its pixels are
  // overwritten.
  MakeDXT1AlphaOnOff(pic.data(), pic.data(), 12, 10);
  // Left 8 x 8 tile: alphas 16..240 by column, sum 8192 -> keep 32 pixels:
  // the columns of 144, 176, 208 and 240.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(pic[y * 12 + x].A8(), x >= 4 ? 255 : 0) << x << "," << y;
  // The right tiles are uniform at 200 (kept); the bottom-left 8 x 2 strip
  // (sum 2048 -> keep 8) again keeps the columns from 144 up.
  for (int y = 0; y < 10; ++y)
    for (int x = 8; x < 12; ++x) EXPECT_EQ(pic[y * 12 + x].A8(), 255);
  // 2048 / 255 is just over 8, which is four columns of two rows.
  for (int x = 0; x < 8; ++x) EXPECT_EQ(pic[9 * 12 + x].A8(), x >= 4 ? 255 : 0);
}

} // namespace
