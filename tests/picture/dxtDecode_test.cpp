#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <vector>
#include "img/Picture/dxtDecode.h"

namespace
{
PackedColor Argb(int a, int r, int g, int b) { return PackedColor(r, g, b, a); }

void PutColorHalf(uint8_t *p, uint16_t c0, uint16_t c1, uint32_t indices)
{
  p[0] = c0 & 0xFF;
  p[1] = c0 >> 8;
  p[2] = c1 & 0xFF;
  p[3] = c1 >> 8;
  for (int i = 0; i < 4; ++i) p[4 + i] = (indices >> (8 * i)) & 0xFF;
}

// Every pixel of a block with the same 2-bit index.
uint32_t AllIndices(unsigned index)
{
  uint32_t v = 0;
  for (int i = 0; i < 16; ++i) v |= index << (2 * i);
  return v;
}

std::vector<PackedColor> DecodeDxt1Block(uint16_t c0, uint16_t c1, uint32_t indices)
{
  uint8_t block[8];
  PutColorHalf(block, c0, c1, indices);
  auto px = DecodeDXTColorBlocks(4, block, 4, 1);
  return std::vector<PackedColor>(px.get(), px.get() + 16);
}

// Exact value of one interpolated alpha step, in integers: c = the single
// nearest to 1/divisor (24 significant bits), x = n x c - 0.5 exactly, x
// rounded once to 24 significant bits (halves to even), then to the nearest
// integer (halves to even).
int64_t RoundToSignificant24(int64_t x)
{
  bool neg = x < 0;
  uint64_t m = static_cast<uint64_t>(neg ? -x : x);
  int bits = 0;
  while ((m >> bits) != 0) ++bits;
  if (bits > 24)
  {
    int shift = bits - 24;
    uint64_t q = m >> shift, rem = m & ((1ull << shift) - 1), half = 1ull << (shift - 1);
    if (rem > half || (rem == half && (q & 1))) ++q;
    m = q << shift;
  }
  return neg ? -static_cast<int64_t>(m) : static_cast<int64_t>(m);
}

int ExactAlphaStep(int n, int divisor)
{
  const int k = 26; // 1/5 and 1/7 both lie in [2^-3, 2^-2): 24-bit mantissa at 2^-26
  int64_t mantissa = ((int64_t(1) << k) * 2 + divisor) / (2 * divisor);
  int64_t shifted = RoundToSignificant24(n * mantissa - (int64_t(1) << (k - 1)));
  // nearest integer of shifted / 2^k, halves to even
  int64_t unit = int64_t(1) << k;
  int64_t floorQ = shifted >= 0 ? shifted / unit : -((-shifted + unit - 1) / unit);
  int64_t rem = shifted - floorQ * unit;
  if (rem * 2 > unit || (rem * 2 == unit && (floorQ & 1))) ++floorQ;
  return static_cast<int>(floorQ);
}

// The palette value of step k whose n = (steps - k) a0 + k a1 + steps / 2 is
// the wanted one, for the first (a0, a1, k) in the palette's mode that gives
// it; -1 when none does.
int AlphaValueForN(int n, int steps)
{
  uint8_t v[8];
  for (int a0 = 0; a0 < 256; ++a0)
    for (int a1 = 0; a1 < 256; ++a1)
    {
      if ((steps == 7) != (a0 > a1)) continue;
      for (int k = 1; k < steps; ++k)
        if ((steps - k) * a0 + k * a1 + steps / 2 == n)
        {
          if (steps == 7) BuildAlphaPalette8(a0, a1, v);
          else BuildAlphaPalette6(a0, a1, v);
          return v[k + 1];
        }
    }
  return -1;
}
} // namespace

TEST(DxtDecode, ThirdTableIsTheNearestThird)
{
  for (int d = -256; d < 256; ++d)
  {
    int t = DXTThirdTable[d + 256];
    EXPECT_LE(std::abs(3 * t - d), 1) << d;
  }
  EXPECT_EQ(DXTThirdTable[-255 + 256], -85);
  EXPECT_EQ(DXTThirdTable[2 + 256], 1);
  EXPECT_EQ(DXTThirdTable[-2 + 256], -1);
}

TEST(DxtDecode, FourColourModeUsesRoundedThirds)
{
  for (PackedColor c : DecodeDxt1Block(0xFFFF, 0x0000, AllIndices(2))) EXPECT_EQ(c, Argb(255, 170, 170, 170));
  for (PackedColor c : DecodeDxt1Block(0xFFFF, 0x0000, AllIndices(3))) EXPECT_EQ(c, Argb(255, 85, 85, 85));
  EXPECT_EQ(DecodeDxt1Block(0xFFFF, 0x0000, AllIndices(0))[0], PackedWhite);
  EXPECT_EQ(DecodeDxt1Block(0xFFFF, 0x0000, AllIndices(1))[0], PackedBlack);
}

TEST(DxtDecode, ThreeColourModeTransparentEntryKeepsMidpoint)
{
  EXPECT_EQ(DecodeDxt1Block(0x0000, 0xF800, AllIndices(3))[5], Argb(0, 127, 0, 0));
  EXPECT_EQ(DecodeDxt1Block(0x0000, 0xF800, AllIndices(2))[5], Argb(255, 127, 0, 0));
  EXPECT_EQ(DecodeDxt1Block(0x07E0, 0x07E0, AllIndices(3))[0], Argb(0, 0, 255, 0));
  EXPECT_EQ(DecodeDxt1Block(0x07E0, 0x07E0, AllIndices(2))[0], Argb(255, 0, 255, 0));
}

TEST(DxtDecode, IndexBitsAndBlockPlacement)
{
  // 8 x 4: two blocks; the first has pixel i index i % 4, the second index 1 everywhere.
  uint8_t data[16];
  uint32_t ramp = 0;
  for (int i = 0; i < 16; ++i) ramp |= static_cast<uint32_t>(i % 4) << (2 * i);
  PutColorHalf(data, 0xFFFF, 0x0000, ramp);
  PutColorHalf(data + 8, 0xF800, 0x001F, AllIndices(1));
  auto px = DecodeDXTColorBlocks(4, data, 8, 1);
  const PackedColor ramps[4] = {PackedWhite, PackedBlack, Argb(255, 170, 170, 170), Argb(255, 85, 85, 85)};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
    {
      EXPECT_EQ(px[y * 8 + x], ramps[x]) << x << "," << y;
      EXPECT_EQ(px[y * 8 + 4 + x], Argb(255, 0, 0, 255)) << x << "," << y;
    }
}

// Sides that are not multiples of 4 decode the whole blocks they hold; the
// pixels outside them are zero, never left as the memory was.
TEST(DxtDecode, PixelsOutsideWholeBlocksAreZero)
{
  uint8_t data[8];
  PutColorHalf(data, 0xFFFF, 0x0000, AllIndices(0));
  auto px = DecodeDXTColorBlocks(6, data, 7, 1);
  ASSERT_TRUE(px);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 7; ++x)
      EXPECT_EQ(px[y * 7 + x], x < 4 && y < 4 ? PackedWhite : PackedColor(0)) << x << "," << y;
}

TEST(DxtDecode, ExplicitAlphaNibbles)
{
  // One 16-byte block: alpha half with pixel i holding nibble i, colour half c0 < c1.
  uint8_t block[16];
  for (int i = 0; i < 8; ++i) block[i] = static_cast<uint8_t>((2 * i) | ((2 * i + 1) << 4));
  PutColorHalf(block + 8, 0x0000, 0xF800, AllIndices(3));
  auto px = DecodeDXTColorBlocks(4, block + 8, 4, 2);
  DecodeDXTExplicitAlpha(4, block, px.get(), 4);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(px[i], Argb(i * 17, 127, 0, 0)) << i;
  block[0] = 0x88;
  px = DecodeDXTColorBlocks(4, block + 8, 4, 2);
  DecodeDXTExplicitAlpha(4, block, px.get(), 4);
  EXPECT_EQ(px[0].A8(), 136);
}

TEST(DxtDecode, AlphaPaletteVectors)
{
  uint8_t v[8];
  BuildAlphaPalette8(255, 0, v);
  const int down[8] = {255, 0, 219, 182, 146, 109, 73, 36};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(v[i], down[i]) << i;
  BuildAlphaPalette6(0, 255, v);
  const int up[8] = {0, 255, 51, 102, 153, 204, 0, 255};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(v[i], up[i]) << i;
  BuildAlphaPalette6(0, 3, v);
  EXPECT_EQ(v[2], 0);
  BuildAlphaPalette8(5, 2, v);
  EXPECT_EQ(v[2], 4);
}

TEST(DxtDecode, AlphaExactMultiplesRoundAsFormedInDouble)
{
  // n x c - 0.5 is exact in double; only then is it rounded to single. An
  // exact multiple n = q x divisor lands on the half q - 0.5 (and so gives
  // q - 1 for odd q) only when the excess of c over 1/divisor is below half
  // a unit there: for 7, q = 5, 9, 17, 19, 21 among q <= 23; for 5 every odd q.
  const int sevens[] = {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23};
  for (int q : sevens)
  {
    bool low = q == 5 || q == 9 || q == 17 || q == 19 || q == 21;
    EXPECT_EQ(AlphaValueForN(7 * q, 7), low ? q - 1 : q) << "q = " << q;
  }
  for (int q = 1; q <= 25; ++q) EXPECT_EQ(AlphaValueForN(5 * q, 5), q % 2 ? q - 1 : q) << "q = " << q;
  // a0 = 1, a1 = 0: n = 7 at index 4; a0 = 2, a1 = 0: n = 7 at index 6.
  uint8_t v[8];
  BuildAlphaPalette8(1, 0, v);
  EXPECT_EQ(v[4], 1);
  BuildAlphaPalette8(2, 0, v);
  EXPECT_EQ(v[6], 1);
}

TEST(DxtDecode, EveryAlphaEndpointPairMatchesExactRounding)
{
  uint8_t v[8];
  for (int a0 = 0; a0 < 256; ++a0)
    for (int a1 = 0; a1 < 256; ++a1)
    {
      if (a0 > a1)
      {
        BuildAlphaPalette8(a0, a1, v);
        for (int k = 1; k <= 6; ++k)
          ASSERT_EQ(v[k + 1], ExactAlphaStep((7 - k) * a0 + k * a1 + 3, 7)) << a0 << " " << a1 << " " << k;
      }
      else
      {
        BuildAlphaPalette6(a0, a1, v);
        for (int k = 1; k <= 4; ++k)
          ASSERT_EQ(v[k + 1], ExactAlphaStep((5 - k) * a0 + k * a1 + 2, 5)) << a0 << " " << a1 << " " << k;
        ASSERT_EQ(v[6], 0);
        ASSERT_EQ(v[7], 255);
      }
      ASSERT_EQ(v[0], a0);
      ASSERT_EQ(v[1], a1);
    }
}

TEST(DxtDecode, InterpolatedAlphaIndexLayout)
{
  // 8 x 4, two blocks: the first with pixel i at index i % 8, the second all index 1.
  uint8_t data[32] = {};
  data[0] = 255;
  data[1] = 0;
  uint64_t bits = 0;
  for (int i = 0; i < 16; ++i) bits |= static_cast<uint64_t>(i % 8) << (3 * i);
  for (int i = 0; i < 6; ++i) data[2 + i] = (bits >> (8 * i)) & 0xFF;
  PutColorHalf(data + 8, 0x001F, 0x001F, 0);
  data[16] = 10;
  data[17] = 200;
  for (int i = 2; i < 8; ++i) data[16 + i] = 0;
  data[18] = 0x49; // pixels 0-2 at index 1: 001 001 001
  PutColorHalf(data + 24, 0x001F, 0x001F, 0);
  auto px = DecodeDXTColorBlocks(4, data + 8, 8, 2);
  DecodeDXTInterpolatedAlpha(4, data, px.get(), 8);
  const int down[8] = {255, 0, 219, 182, 146, 109, 73, 36};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(px[(i / 4) * 8 + i % 4], Argb(down[i % 8], 0, 0, 255)) << i;
  EXPECT_EQ(px[4].A8(), 200);
  EXPECT_EQ(px[6].A8(), 200);
  EXPECT_EQ(px[7].A8(), 10);
  EXPECT_EQ(px[3 * 8 + 7], Argb(10, 0, 0, 255));
}

// A level decodes band by band, stepping its progress: the pixels are those
// of the whole level's colour halves and then its alpha, and a stop ends it
// without a level.
TEST(DxtDecode, ALevelInBandsIsTheWholeLevelAndStops)
{
  struct Steps : ReadProgress
  {
    int calls = 0, stopAt = -1;
    bool Step(int64_t, int64_t) override { return ++calls != stopAt; }
  };
  const struct
  {
    TexFormat format;
    int width, height; // 20 rows of blocks, more than one band; 82 leaves two rows outside blocks
  } cases[] = {{TexFormDXT1, 8, 80}, {TexFormDXT3, 8, 80}, {TexFormDXT5, 8, 80}, {TexFormDXT5, 12, 82}};
  for (const auto &c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.format << " " << c.width << " x " << c.height);
    const bool wide = c.format != TexFormDXT1;
    std::vector<uint8_t> blocks(static_cast<size_t>(c.width / 4) * (c.height / 4) * (wide ? 16 : 8));
    uint32_t seed = 5;
    for (uint8_t &b : blocks) b = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    PixelArray whole = DecodeDXTColorBlocks(c.height, wide ? blocks.data() + 8 : blocks.data(), c.width, wide ? 2 : 1);
    if (c.format == TexFormDXT3) DecodeDXTExplicitAlpha(c.height, blocks.data(), whole.get(), c.width);
    if (c.format == TexFormDXT5) DecodeDXTInterpolatedAlpha(c.height, blocks.data(), whole.get(), c.width);

    Steps steps;
    PixelArray banded = DecodeDXTLevel(c.format, blocks.data(), c.width, c.height, &steps);
    ASSERT_NE(banded, nullptr);
    EXPECT_EQ(memcmp(banded.get(), whole.get(), sizeof(PackedColor) * c.width * c.height), 0);
    EXPECT_EQ(steps.calls, 2); // 16 rows of blocks, then 4
    Steps stopping;
    stopping.stopAt = 1;
    EXPECT_EQ(DecodeDXTLevel(c.format, blocks.data(), c.width, c.height, &stopping), nullptr);
    EXPECT_EQ(stopping.calls, 1);
  }
}
