/*
 * Checks the DXT block encoder against the decoder: seeded generators build 4x4 blocks,
 * CompressDXTColorBlock packs them, and the returned error is compared with one recomputed from
 * the decoded bytes. Other cases pin exact bytes, the endpoint guess and the RGB565 arithmetic.
 * The level encoder is held to the bytes of the single-block calls for several thread counts. The
 * error metric and the frame counters are global state, so the test that changes the metric ends
 * by selecting Eye, and the one that turns counting on restores the earlier setting.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>
#include "img/Picture/dxtColorTables.h"
#include "img/Picture/dxtDecode.h"
#include "img/Picture/dxtEncode.h"
#include "img/Picture/pixelFormats.h"

namespace {

struct Block
{
  PackedColor px[16];
};

// Reads a little-endian endpoint: bytes 0x34, 0x12 give 0x1234. Endpoint 0 sits at byte 0 of a
// colour block and endpoint 1 at byte 2.
uint16_t U16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

std::vector<PackedColor> DecodeColour(const uint8_t bytes[8])
{
  auto px = DecodeDXTColorBlocks(4, bytes, 4, 1);
  return std::vector<PackedColor>(px.get(), px.get() + 16);
}

// The error of the decoded block over the pixels that count.
int64_t MeasuredError(const Block &b, const uint8_t bytes[8], bool fourColourOnly, const ErrorWeights &w)
{
  std::vector<PackedColor> dec = DecodeColour(bytes);
  int64_t e = 0;
  // In three-colour mode a pixel with alpha below 128 becomes transparent, so its colour adds no
  // error; with fourColourOnly all 16 pixels count, whatever their alpha.
  for (int i = 0; i < 16; ++i)
    if (fourColourOnly || b.px[i].A8() >= 128) e += ColorDistance(b.px[i], dec[i], w);
  return e;
}

PackedColor Opaque(uint32_t rgb) { return PackedColor(rgb | 0xFF000000u); }

Block Uniform(PackedColor c)
{
  Block b;
  for (auto &p : b.px) p = c;
  return b;
}

// Random and structured blocks: k distinct colours, gradients, transparent
// mixes, colours that differ by one RGB565 step.
Block MakeBlock(std::mt19937 &rng, int kind)
{
  Block b;
  auto rnd = [&](int n) { return static_cast<int>(rng() % n); };
  switch (kind)
  {
  case 0: // 1..16 distinct random colours
  {
    int k = 1 + rnd(16);
    PackedColor colours[16];
    for (int i = 0; i < k; ++i) colours[i] = Opaque(rng());
    // The first k pixels take one colour each, so every drawn colour occurs at least once; the
    // rest repeat one of them, and the shuffle then hides that order.
    for (int i = 0; i < 16; ++i) b.px[i] = colours[i < k ? i : rnd(k)];
    std::shuffle(b.px, b.px + 16, rng);
    break;
  }
  case 1: // gradient between two colours, with a little noise
  {
    PackedColor a = Opaque(rng()), c = Opaque(rng());
    int noise = rnd(8);
    for (int i = 0; i < 16; ++i)
    {
      // The step runs along the diagonal: pixel 0 gives 0, pixel 5 gives (1 + 1) / 6 = 1/3 and
      // pixel 15 gives (3 + 3) / 6 = 1.
      float t = (i % 4 + i / 4) / 6.0f;
      // Noise is drawn evenly from -noise to +noise. The sum can leave 0..255 near the ends of the
      // range, hence the clamp.
      auto mix = [&](int x, int y) { return ClampChannel(static_cast<int>(x + (y - x) * t) + (noise ? rnd(2 * noise + 1) - noise : 0)); };
      b.px[i] = PackedColor(mix(a.R8(), c.R8()), mix(a.G8(), c.G8()), mix(a.B8(), c.B8()), 255);
    }
    break;
  }
  case 2: // transparent mix with random alpha
  {
    int k = 1 + rnd(6);
    PackedColor colours[6];
    // The alpha byte stays random here, so a block can mix pixels on both sides of the 128
    // threshold.
    for (int i = 0; i < k; ++i) colours[i] = PackedColor(rng());
    for (int i = 0; i < 16; ++i) b.px[i] = colours[rnd(k)];
    break;
  }
  case 3: // near-uniform: neighbours of one colour
  {
    PackedColor base = Opaque(rng());
    for (int i = 0; i < 16; ++i)
      b.px[i] = PackedColor(ClampChannel(base.R8() + rnd(7) - 3), ClampChannel(base.G8() + rnd(5) - 2),
                            ClampChannel(base.B8() + rnd(7) - 3), 255);
    break;
  }
  default: // grey ramp or pure noise
    for (int i = 0; i < 16; ++i)
    {
      // The ramp value i * 17 spans the full range, from 0 at pixel 0 to 255 at pixel 15. Kind 4
      // uses g; kind 5 reaches the same branch but takes a random colour instead.
      int g = rnd(2) ? i * 17 : rnd(256);
      b.px[i] = kind == 4 ? PackedColor(g, g, g, 255) : Opaque(rng());
    }
    break;
  }
  return b;
}

TEST(DxtEncode, ErrorEqualsDecodedErrorOnManyBlocks)
{
  std::mt19937 rng(2024);
  const ErrorWeights metrics[3] = {MetricWeights(TexErrEye), MetricWeights(TexErrDistance),
                                   MetricWeights(TexErrDistanceXY)};
  for (int iter = 0; iter < 100000; ++iter)
  {
    const Block b = MakeBlock(rng, iter % 6);
    // The three divisors step at different rates, so 36 iterations visit each pairing of block
    // kind, mode and metric once. Iteration 20, for example, is kind 2, four-colour mode,
    // metrics[1].
    const bool four = (iter / 6) % 2 == 1;
    const ErrorWeights &w = metrics[(iter / 12) % 3];
    uint8_t out[8];
    double e = CompressDXTColorBlock(out, b.px, four, w);
    // Compared exactly, without a tolerance: the errors are sums of integers, which a double holds
    // without rounding at this size.
    ASSERT_EQ(e, static_cast<double>(MeasuredError(b, out, four, w))) << "block " << iter;
    uint16_t c0 = U16(out), c1 = U16(out + 2);
    // DXT1 reads c0 > c1 as four colours and c0 <= c1 as three colours plus transparent. Equality
    // is allowed because both ends may be the same colour, as in a uniform block.
    if (four) { ASSERT_GE(c0, c1) << iter; }
    bool anyTransparent = false;
    for (const PackedColor &p : b.px) anyTransparent |= !four && p.A8() < 128;
    // A transparent pixel needs index 3 of the three-colour mode, which exists only when c0 <= c1.
    if (anyTransparent) { ASSERT_LE(c0, c1) << iter; }
    if (!four)
    {
      std::vector<PackedColor> dec = DecodeColour(out);
      // Alpha is all or nothing after decoding: 127 must come back as 0 and 128 as 255.
      for (int i = 0; i < 16; ++i) ASSERT_EQ(dec[i].A8(), b.px[i].A8() >= 128 ? 255 : 0) << iter << " " << i;
    }
  }
}

TEST(DxtEncode, Rgb565ExactUniformBlocksAreExact)
{
  std::mt19937 rng(7);
  for (int iter = 0; iter < 2000; ++iter)
  {
    uint16_t c565 = static_cast<uint16_t>(rng());
    // Widening a 565 value to eight bits gives a colour that an endpoint can hold exactly, so zero
    // error is reachable and both endpoints must equal the value started from.
    Block b = Uniform(Rgb565ToArgb8888(c565));
    for (bool four : {false, true})
      for (int metric = 0; metric < 3; ++metric)
      {
        uint8_t out[8];
        ASSERT_EQ(CompressDXTColorBlock(out, b.px, four, MetricWeights(metric)), 0.0);
        EXPECT_EQ(U16(out), c565);
        EXPECT_EQ(U16(out + 2), c565);
      }
  }
}

TEST(DxtEncode, WhiteBlock)
{
  Block b = Uniform(PackedWhite);
  uint8_t out[8];
  EXPECT_EQ(CompressDXTColorBlock(out, b.px, false, MetricWeights(TexErrEye)), 0.0);
  // Both endpoints are 0xFFFF, and the four zero bytes give each pixel index 0.
  const uint8_t expected[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
  EXPECT_EQ(memcmp(out, expected, 8), 0);
}

TEST(DxtEncode, ColourBetweenRgb565StepsUsesAMix)
{
  // 0x808080 is not an RGB565 colour; the search may pick two endpoints one
  // step apart whose third or mean is closer than either.
  Block b = Uniform(Opaque(0x7F7F7F));
  uint8_t out[8];
  ErrorWeights w = MetricWeights(TexErrEye);
  double e = CompressDXTColorBlock(out, b.px, true, w);
  // The cost of painting all 16 pixels with the single converted colour. The search could pick
  // that colour too, so it must never end up worse.
  int single = ColorDistance(b.px[0], Rgb565ToArgb8888(Argb8888ToRgb565(b.px[0])), w) * 16;
  EXPECT_LE(e, single);
  EXPECT_EQ(e, static_cast<double>(MeasuredError(b, out, true, w)));
}

TEST(DxtEncode, HalfRedHalfTransparent)
{
  Block b;
  for (int i = 0; i < 16; ++i) b.px[i] = i % 2 ? PackedColor(0xFFFF0000u) : PackedColor(0x00123456u);
  uint8_t out[8];
  double e = CompressDXTColorBlock(out, b.px, false, MetricWeights(TexErrEye));
  EXPECT_LE(U16(out), U16(out + 2));
  // Pixel i owns bits 2i and 2i + 1, with pixel 0 in the lowest bits of byte 4. The last byte is
  // widened before the shift because 128 or more shifted by 24 does not fit in a signed int.
  uint32_t indices = out[4] | (out[5] << 8) | (out[6] << 16) | (static_cast<uint32_t>(out[7]) << 24);
  std::vector<PackedColor> dec = DecodeColour(out);
  for (int i = 0; i < 16; ++i)
  {
    int index = (indices >> (2 * i)) & 3;
    if (i % 2 == 0) EXPECT_EQ(index, 3);
    else
    {
      EXPECT_NE(index, 3);
      EXPECT_EQ(dec[i].value, 0xFFFF0000u); // pure red is an RGB565 colour
    }
  }
  EXPECT_EQ(e, 0.0);
}

TEST(DxtEncode, FullyTransparentBlock)
{
  Block b;
  // Each pixel gets a different colour under its low alpha, so a zero error shows that hidden
  // colours are not counted.
  for (int i = 0; i < 16; ++i) b.px[i] = PackedColor(static_cast<uint32_t>(0x00102030u + i * 0x01030507u) & 0x7FFFFFFFu);
  for (auto &p : b.px) p.value &= 0x7FFFFFFFu; // every alpha below 128
  uint8_t out[8];
  EXPECT_EQ(CompressDXTColorBlock(out, b.px, false, MetricWeights(TexErrEye)), 0.0);
  EXPECT_LE(U16(out), U16(out + 2));
  // The AND is 0xFF only if all four index bytes are 0xFF, which means index 3 for each of the 16
  // pixels.
  EXPECT_EQ(out[4] & out[5] & out[6] & out[7], 0xFF);
  for (const PackedColor &p : DecodeColour(out)) EXPECT_EQ(p.A8(), 0);
}

TEST(DxtEncode, DistanceXYIgnoresBlue)
{
  Block b;
  // RGB565-exact colours that differ only in blue.
  const uint16_t blues[3] = {0x4A00, 0x4A0F, 0x4A1F};
  for (int i = 0; i < 16; ++i) b.px[i] = Rgb565ToArgb8888(blues[i % 3]);
  uint8_t out[8];
  EXPECT_EQ(CompressDXTColorBlock(out, b.px, true, MetricWeights(TexErrDistanceXY)), 0.0);
  // With blue counted, 0 and 31 must both be endpoints. Their mixes widen to 85 and 170, so the
  // middle blue has no exact match and some error must remain.
  EXPECT_GT(CompressDXTColorBlock(out, b.px, true, MetricWeights(TexErrDistance)), 0.0);
  EXPECT_EQ(ColorDistance(b.px[0], b.px[15], MetricWeights(TexErrDistanceXY)), 0);
  EXPECT_EQ(ColorDistance(Opaque(0x010000), Opaque(0x000000), MetricWeights(TexErrEye)), 25);
  // The weight multiplies the difference before squaring: Eye's green weight is 9, so one step of
  // green costs 9 * 9 = 81.
  EXPECT_EQ(ColorDistance(Opaque(0x000100), Opaque(0x000000), MetricWeights(TexErrEye)), 81);
}

TEST(DxtEncode, ResultDoesNotDependOnPixelOrder)
{
  // Equal counts are ordered by RGB565 value, so a permuted block gives the
  // same endpoints and the permuted indices.
  std::mt19937 rng(99);
  for (int iter = 0; iter < 3000; ++iter)
  {
    Block b = MakeBlock(rng, iter % 6);
    int perm[16];
    for (int i = 0; i < 16; ++i) perm[i] = i;
    std::shuffle(perm, perm + 16, rng);
    Block p;
    for (int i = 0; i < 16; ++i) p.px[i] = b.px[perm[i]];
    bool allTransparent = true;
    for (const PackedColor &c : b.px) allTransparent &= c.A8() < 128;
    for (bool four : {false, true})
    {
      // Without visible pixels DXT1 keeps the first pixel's colour.
      if (!four && allTransparent) continue;
      uint8_t o1[8], o2[8];
      double e1 = CompressDXTColorBlock(o1, b.px, four, MetricWeights(TexErrEye));
      double e2 = CompressDXTColorBlock(o2, p.px, four, MetricWeights(TexErrEye));
      ASSERT_EQ(e1, e2);
      // Only the four endpoint bytes must match; the index bytes move with the pixels.
      ASSERT_EQ(memcmp(o1, o2, 4), 0) << iter;
      uint32_t i1 = o1[4] | (o1[5] << 8) | (o1[6] << 16) | (static_cast<uint32_t>(o1[7]) << 24);
      uint32_t i2 = o2[4] | (o2[5] << 8) | (o2[6] << 16) | (static_cast<uint32_t>(o2[7]) << 24);
      // Pixel i of the permuted block came from perm[i], so if perm[0] is 5, bits 0-1 of i2 must
      // equal bits 10-11 of i1.
      for (int i = 0; i < 16; ++i) ASSERT_EQ((i2 >> (2 * i)) & 3, (i1 >> (2 * perm[i])) & 3);
    }
  }
}

TEST(DxtEncode, WeightsArgumentIsIndependentOfTheGlobal)
{
  std::mt19937 rng(5);
  Block b = MakeBlock(rng, 0);
  uint8_t ref[8], out[8], viaGlobal[8];
  CompressDXTColorBlock(ref, b.px, true, MetricWeights(TexErrEye));
  // Changes the global metric between two calls with explicit weights; equal bytes show that the
  // argument wins.
  SetErrorMetricDistanceXY();
  CompressDXTColorBlock(out, b.px, true, MetricWeights(TexErrEye));
  EXPECT_EQ(memcmp(ref, out, 8), 0);
  SelectErrorMetric(7); // anything unknown is Eye
  // Without a weights argument the call follows the global metric, which is Eye again at this
  // point.
  CompressDXTColorBlock(viaGlobal, b.px, true);
  EXPECT_EQ(memcmp(ref, viaGlobal, 8), 0);
  SelectErrorMetric(TexErrDistance);
  EXPECT_EQ(ErrorMetricWeights.b, 5);
  SetErrorMetricEye();
  EXPECT_EQ(ErrorMetricWeights.g, 9);
}

TEST(DxtEncode, EndpointGuess)
{
  // Equal counts of white and black have a mid-grey mean; scaled by 0 and by 2 it gives the black
  // and white ends, darker one first.
  const DXTHistogramEntry hist[2] = {{PackedWhite, 8}, {PackedBlack, 8}};
  PackedColor ends[2];
  EstimateDXTEndpoints(hist, 2, MetricWeights(TexErrEye), ends);
  EXPECT_EQ(ends[0].value, 0xFF000000u);
  EXPECT_EQ(ends[1].value, 0xFFFFFFFFu);
  // All black: the divisor is held at 0.1 and both ends are black.
  const DXTHistogramEntry black[1] = {{PackedBlack, 16}};
  EstimateDXTEndpoints(black, 1, MetricWeights(TexErrEye), ends);
  EXPECT_EQ(ends[0].value, 0xFF000000u);
  EXPECT_EQ(ends[1].value, 0xFF000000u);
  // A mean of (100, 50, 20) scaled to the least and greatest brightness.
  const DXTHistogramEntry two[2] = {{Opaque(0x643214), 1}, {Opaque(0xC86428), 1}};
  // The two entries average to (150, 75, 30). Both are multiples of the same colour, so the scales
  // are 2/3 and 4/3 whatever the weights, which gives back the two entries exactly.
  EstimateDXTEndpoints(two, 2, MetricWeights(TexErrDistance), ends);
  EXPECT_EQ(ends[0].value, 0xFF643214u);
  EXPECT_EQ(ends[1].value, 0xFFC86428u);
  EXPECT_EQ(DXTEndpointGenerators[0], &EstimateDXTEndpoints);
  EXPECT_EQ(DXTEndpointGenerators[1], nullptr);
}

// The search narrows whole vectors of channels by a product; every 8-bit
// value must land on the level the RGB565 conversion gives it.
TEST(DxtEncode, NarrowingByProductMatchesTheRgb565Conversion)
{
  for (int v = 0; v < 256; ++v)
  {
    // Starting at -1, outside the valid levels, makes an output that was never written fail the
    // comparison.
    int five = -1, six = -1;
    DXTColor::NarrowByProduct(v, 31, five);
    DXTColor::NarrowByProduct(v, 63, six);
    EXPECT_EQ(Argb8888ToRgb565(PackedColor(v, v, v, 255)), five << 11 | six << 5 | five) << "value " << v;
  }
}

// And every RGB565 level must widen to the value the decoder gives it.
TEST(DxtEncode, WideningByProductMatchesTheRgb565Conversion)
{
  for (int level = 0; level < 64; ++level)
  {
    // Five-bit levels end at 31, so they go round twice while green runs through its 64 levels:
    // level 40 pairs with five-bit level 8.
    const int five = level & 31;
    int r = -1, g = -1;
    DXTColor::WidenByProduct(five, 31, r);
    DXTColor::WidenByProduct(level, 63, g);
    const PackedColor decoded = Rgb565ToArgb8888(static_cast<uint16_t>(five << 11 | level << 5 | five));
    EXPECT_EQ(decoded.R8(), r) << "level " << level;
    EXPECT_EQ(decoded.G8(), g) << "level " << level;
    EXPECT_EQ(decoded.B8(), r) << "level " << level;
  }
}

} // namespace

#include "img/Picture/dxtLevelEncode.h"
#include "img/Picture/dxtEncodeAlpha.h"

namespace {

TEST(DxtLevelEncode, SameBytesOnAnyThreadCount)
{
  const int w = 64, h = 36;
  std::mt19937 rng(11);
  std::vector<PackedColor> px(w * h);
  // The unsigned product wraps modulo 2^32 and the shift leaves 24 bits, so the OR with 0xFF000000
  // keeps these pixels opaque while others have random alpha.
  for (int i = 0; i < w * h; ++i) px[i] = i % 7 < 3 ? PackedColor(rng()) : PackedColor(0xFF000000u | (i * 2654435761u >> 8));
  for (TexFormat f : {TexFormDXT1, TexFormDXT3, TexFormDXT5})
  {
    const int bytes = f == TexFormDXT1 ? 8 : 16;
    // Reference: block by block with the single-block entry points.
    std::vector<uint8_t> ref(static_cast<size_t>(w / 4) * (h / 4) * bytes);
    for (int by = 0; by < h / 4; ++by)
      for (int bx = 0; bx < w / 4; ++bx)
      {
        Block b;
        // Maps a block pixel to the image: by = 1, bx = 2, i = 6 is row 5, column 10, so index 5 *
        // 64 + 10 = 330.
        for (int i = 0; i < 16; ++i) b.px[i] = px[(4 * by + i / 4) * w + 4 * bx + i % 4];
        uint8_t *dst = &ref[(by * (w / 4) + bx) * bytes];
        if (f == TexFormDXT1) CompressDXTColorBlock(dst, b.px, false, MetricWeights(TexErrEye));
        else
        {
          if (f == TexFormDXT3) PackDXTExplicitAlpha(b.px, dst);
          else CompressDXTAlphaBlock(dst, b.px);
          // DXT3 and DXT5 blocks hold eight alpha bytes first, then a colour block that is always
          // read as four colours, hence the true.
          CompressDXTColorBlock(dst + 8, b.px, true, MetricWeights(TexErrEye));
        }
      }
    for (int threads : {1, 3, 8, 0})
    {
      // The filler byte makes blocks that no thread wrote stand out against the reference.
      std::vector<uint8_t> out(ref.size(), 0xCD);
      ASSERT_TRUE(EncodeDXTLevel(out.data(), px.data(), w, h, f, MetricWeights(TexErrEye), threads));
      EXPECT_EQ(out, ref) << f << " " << threads;
    }
  }
  std::vector<uint8_t> out(64 * 16);
  // A width of 6 is not a whole number of blocks, and ARGB8888 is not a DXT format; both calls
  // must be refused with false.
  EXPECT_FALSE(EncodeDXTLevel(out.data(), px.data(), 6, 4, TexFormDXT1, MetricWeights(TexErrEye), 1));
  EXPECT_FALSE(EncodeDXTLevel(out.data(), px.data(), 8, 4, TexFormARGB8888, MetricWeights(TexErrEye), 1));
}

} // namespace

#include "essentials/perfCounters.h"

namespace {

TEST(DxtEncode, CountsPairSearches)
{
  bool was = FrameCounters.IsCounting();
  FrameCounters.SetCounting(true);
  Block noisy;
  std::mt19937 rng(3);
  for (auto &p : noisy.px) p = Opaque(rng());
  uint8_t out[8];
  CompressDXTColorBlock(out, noisy.px, true, MetricWeights(TexErrEye)); // registers the counters
  int m = FrameCounters.Find("clErM"), e = FrameCounters.Find("clErE");
  ASSERT_GE(m, 0);
  ASSERT_GE(e, 0);
  EXPECT_STREQ(FrameCounters.Slot(m).group, "\"other\"");
  // The counters keep running totals, so the checks below use differences from these starting
  // values.
  int64_t m0 = FrameCounters.Slot(m).sum, e0 = FrameCounters.Slot(e).sum;
  CompressDXTColorBlock(out, noisy.px, true, MetricWeights(TexErrEye));
  EXPECT_EQ(FrameCounters.Slot(m).sum - m0, 14336);
  EXPECT_EQ(FrameCounters.Slot(e).sum - e0, 16 * 16 * 16 * 7 / 2);
  // A uniform block ends in the guess step and counts nothing.
  Block flat = Uniform(PackedWhite);
  CompressDXTColorBlock(out, flat.px, true, MetricWeights(TexErrEye));
  EXPECT_EQ(FrameCounters.Slot(m).sum - m0, 14336);
  // The level encoder adds its totals once, on the calling thread.
  std::vector<PackedColor> level(8 * 4);
  // Both 4x4 blocks of the 8x4 level become copies of noisy: pixel 13 is row 1, column 5 and takes
  // noisy.px[5]. Two more searches bring the total to three.
  for (int i = 0; i < 32; ++i) level[i] = noisy.px[(i % 4) + 4 * (i / 8 % 4)];
  ASSERT_TRUE(EncodeDXTLevel(std::vector<uint8_t>(16).data(), level.data(), 8, 4, TexFormDXT1, MetricWeights(TexErrEye), 2));
  EXPECT_EQ(FrameCounters.Slot(m).sum - m0, 3 * 14336);
  FrameCounters.SetCounting(was);
}

} // namespace
