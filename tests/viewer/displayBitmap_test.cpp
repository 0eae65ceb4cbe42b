// The pixel rules of the display modes, one stored pixel at a time, and the
// block and difference rules over small pictures.
#include <gtest/gtest.h>
#include <algorithm>
#include "img/viewer/channelDisplayMode.h"
#include "img/viewer/displayBitmap.h"
#include "tests/viewer/viewFixtures.h"

namespace
{
// Checks the bitmap that BuildDisplayBitmap makes from a picture in the display modes, down to
// single colour values. Rgb packs an expected colour as opaque 0xFFrrggbb, the form in which At
// returns a shown pixel. The parameterized suite runs one stored pixel a case, while the other
// tests build small pictures for what one pixel cannot show: blending along a row, block corners,
// differences between two pictures, palettes and rebuilding in used storage. The second picture
// passed counts in the difference mode, so the other modes get an empty one.
uint32_t Rgb(int r, int g, int b) { return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

struct PixelCase
{
  const char *what;
  int mode;
  PackedColor stored;
  // Scaling is v * max / 255 per channel, so a maximum of 128 turns 255 into 128 and a maximum of
  // 255 leaves a value as it is.
  PackedColor maxColor;
  uint32_t shown;
};

class DisplayPixelRules : public ::testing::TestWithParam<PixelCase>
{
};

TEST_P(DisplayPixelRules, OnePixel)
{
  const PixelCase &c = GetParam();
  Picture pic = Uniform(1, 1, c.stored);
  pic.SetMaxColor(c.maxColor);
  DisplayBitmap bmp;
  ASSERT_TRUE(BuildDisplayBitmap(bmp, pic, Picture(), c.mode));
  ASSERT_EQ(bmp.width, 1);
  ASSERT_EQ(bmp.height, 1);
  EXPECT_EQ(bmp.At(0, 0), c.shown) << std::hex << bmp.At(0, 0) << " expected " << c.shown;
}

const PackedColor White = PackedWhite;
// (255 * 128) / 256 rounded down.
const int GreyOfTransparent = 127;

INSTANTIATE_TEST_SUITE_P(
  Modes, DisplayPixelRules,
  ::testing::Values(
    PixelCase{"rgb ignores alpha", ChannelRGB, PackedColor(200, 100, 50, 0), White, Rgb(200, 100, 50)},
    PixelCase{"rgba alpha 0 is grey", ChannelRGBA, PackedColor(200, 100, 50, 0), White,
              Rgb(GreyOfTransparent, GreyOfTransparent, GreyOfTransparent)},
    PixelCase{"rgba alpha 255 is the colour", ChannelRGBA, PackedColor(200, 100, 50, 255), White, Rgb(200, 100, 50)},
    // (255*128 + 127*128) >> 8 = 191, (127*128) >> 8 = 63, (100*128 + 127*128) >> 8 = 113.
    PixelCase{"rgba half alpha", ChannelRGBA, PackedColor(255, 0, 100, 128), White, Rgb(191, 63, 113)},
    PixelCase{"alpha as grey", ChannelAlpha, PackedColor(1, 2, 3, 77), White, Rgb(77, 77, 77)},
    PixelCase{"red as grey", ChannelRed, PackedColor(11, 22, 33, 44), White, Rgb(11, 11, 11)},
    PixelCase{"green as grey", ChannelGreen, PackedColor(11, 22, 33, 44), White, Rgb(22, 22, 22)},
    PixelCase{"blue as grey", ChannelBlue, PackedColor(11, 22, 33, 44), White, Rgb(33, 33, 33)},
    // Max colour (128, 255, 51, 255): 255*128/255 = 128, 100*51/255 = 20.
    PixelCase{"rgb is scaled by the max colour", ChannelRGB, PackedColor(255, 200, 100, 255),
              PackedColor(128, 255, 51, 255), Rgb(128, 200, 20)},
    PixelCase{"compressed rgb is not scaled", ChannelRGBCompressed, PackedColor(255, 200, 100, 255),
              PackedColor(128, 255, 51, 255), Rgb(255, 200, 100)},
    PixelCase{"compressed rgb ignores alpha", ChannelRGBCompressed, PackedColor(255, 200, 100, 0),
              PackedColor(128, 255, 51, 255), Rgb(255, 200, 100)},
    // Alpha 200 scaled by max alpha 102: 200*102/255 = 80.
    PixelCase{"alpha is scaled by the max alpha", ChannelAlpha, PackedColor(0, 0, 0, 200),
              PackedColor(255, 255, 255, 102), Rgb(80, 80, 80)},
    PixelCase{"red channel is scaled", ChannelRed, PackedColor(255, 0, 0, 255), PackedColor(128, 255, 51, 255),
              Rgb(128, 128, 128)},
    // The only pixel is a block corner: 100 -> 116, 50 -> 66; 250 -> 266
    // overflows: blue saturates and its carry sets green's low bit (67).
    PixelCase{"sector corner lightened, blue carries", ChannelDXTSectors, PackedColor(100, 50, 250, 255), White,
              Rgb(116, 67, 255)},
    // 0xF5 -> 0xF4 + 0x10 overflows: red saturates.
    PixelCase{"sector corner lightened, red carries", ChannelDXTSectors, PackedColor(0xF5, 0x21, 0x00, 255), White,
              Rgb(255, 0x30, 0x10)},
    PixelCase{"white corner stays white", ChannelDXTSectors, PackedColor(255, 255, 255, 255), White,
              Rgb(255, 255, 255)},
    PixelCase{"black corner", ChannelDXTSectors, PackedColor(0, 0, 0, 255), White, Rgb(16, 16, 16)},
    // No alpha in the sector mode.
    PixelCase{"sector corner ignores alpha", ChannelDXTSectors, PackedColor(0, 0, 0, 0), White, Rgb(16, 16, 16)}),
  [](const ::testing::TestParamInfo<PixelCase> &info) {
    // Googletest takes only letters, digits and underscores in these names and needs them
    // distinct, so two case texts must not differ in punctuation alone: "a, b" and "a; b" would
    // collide.
    std::string s = info.param.what;
    for (char &ch : s)
      if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return s;
  });

// A row of every alpha, wider than a few pixels and not a multiple of four
// long, with colours that reach both ends of a channel.
TEST(DisplayBitmap, RgbaBlendsEveryAlphaOverGrey)
{
  // 259 is 4 * 64 + 3, so each row ends in three pixels beyond the last group of four. The 518
  // pixels run through the 256 alphas twice, the second row starting at alpha 3.
  const int w = 259;
  Picture pic = Uniform(w, 2, PackedColor(0, 0, 0, 0));
  for (int i = 0; i < 2 * w; ++i)
    pic.Pixels()[i] = PackedColor(255 - i % 256, i % 256, (i * 7) % 256, i % 256);
  DisplayBitmap bmp;
  ASSERT_TRUE(BuildDisplayBitmap(bmp, pic, Picture(), ChannelRGBA));
  for (int i = 0; i < 2 * w; ++i)
  {
    PackedColor c = pic.Pixels()[i];
    int a = c.A8();
    // Alpha 255 needs its own case, as the formula would darken it: 255 * 255 / 256 is 254.
    // Otherwise, at i = 100, red is 155 and alpha 100, which gives (15500 + 19840) / 256 = 138.
    auto over = [a](int v) { return a == 255 ? v : std::min(255, (v * a + (255 - a) * 128) / 256); };
    ASSERT_EQ(bmp.At(i % w, i / w), Rgb(over(c.R8()), over(c.G8()), over(c.B8()))) << "pixel " << i;
  }
}

TEST(DisplayBitmap, SectorModeChangesOnlyBlockCorners)
{
  PackedColor c(100, 50, 20, 255);
  // Neither 9 nor 6 is a multiple of four, so corners also fall in cut-off blocks: columns 0, 4
  // and 8 in rows 0 and 4.
  Picture pic = Uniform(9, 6, c);
  DisplayBitmap bmp;
  ASSERT_TRUE(BuildDisplayBitmap(bmp, pic, Picture(), ChannelDXTSectors));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 9; ++x)
    {
      bool corner = x % 4 == 0 && y % 4 == 0;
      EXPECT_EQ(bmp.At(x, y), corner ? Rgb(116, 66, 36) : Rgb(100, 50, 20)) << x << "," << y;
    }
}

struct DifferenceCase
{
  int right, left, shown;
};

TEST(DisplayBitmap, DifferenceIsFourTimesPlusGreyClamped)
{
  // Per channel (right - left) * 4 + 128, clamped.
  const DifferenceCase cases[] = {
    {100, 100, 128}, {100, 90, 168}, {90, 100, 88}, {200, 100, 255}, {0, 255, 0}, {131, 100, 252}, {132, 100, 255},
    {68, 100, 0}, {69, 100, 4},
  };
  // A difference of 31 still fits, 31 * 4 + 128 = 252, while 32 gives 256 and is clamped to 255;
  // downwards, -32 lands exactly on 0.
  for (const DifferenceCase &c : cases)
  {
    // Blue holds 255 minus the red value, so its difference has the opposite sign: 100 against 90
    // shows 168 in red and 88 in blue. Green is equal in both and stays 128, and the alphas 9 and
    // 250 must have no effect.
    Picture right = Uniform(2, 2, PackedColor(c.right, 0, 255 - c.right, 9));
    Picture left = Uniform(2, 2, PackedColor(c.left, 0, 255 - c.left, 250));
    DisplayBitmap bmp;
    ASSERT_TRUE(BuildDisplayBitmap(bmp, right, left, ChannelDifference));
    int blue = std::clamp((c.left - c.right) * 4 + 128, 0, 255);
    EXPECT_EQ(bmp.At(1, 1), Rgb(c.shown, 128, blue)) << c.right << " - " << c.left;
  }
}

TEST(DisplayBitmap, DifferenceReadsTheOtherScaledByItsMaxColour)
{
  Picture right = Uniform(1, 1, PackedColor(100, 100, 100, 255));
  Picture left = Uniform(1, 1, PackedColor(200, 200, 200, 255));
  // Left shows 200 * 128 / 255 = 100 in red.
  left.SetMaxColor(PackedColor(128, 255, 255, 255));
  DisplayBitmap bmp;
  ASSERT_TRUE(BuildDisplayBitmap(bmp, right, left, ChannelDifference));
  // Green and blue of the left stay at 200: (100 - 200) * 4 + 128 is -272, clamped to 0.
  EXPECT_EQ(bmp.At(0, 0), Rgb(128, 0, 0));
}

TEST(DisplayBitmap, DifferenceOutsideASmallerOrEmptyLeftIsGrey)
{
  Picture right = Uniform(4, 3, PackedColor(200, 10, 60, 255));
  Picture smaller = Uniform(2, 2, PackedColor(200, 10, 60, 255));
  DisplayBitmap bmp;
  ASSERT_TRUE(BuildDisplayBitmap(bmp, right, smaller, ChannelDifference));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(bmp.At(x, y), Rgb(128, 128, 128)) << x << "," << y;
  ASSERT_TRUE(BuildDisplayBitmap(bmp, right, Picture(), ChannelDifference));
  EXPECT_EQ(bmp.At(3, 2), Rgb(128, 128, 128));
  // Where the left pane has pixels they count.
  smaller.Pixels()[3] = PackedColor(190, 10, 60, 255);
  // Index 3 in a picture two wide is column 1 of row 1; its red of 190 gives (200 - 190) * 4 + 128
  // = 168.
  ASSERT_TRUE(BuildDisplayBitmap(bmp, right, smaller, ChannelDifference));
  EXPECT_EQ(bmp.At(1, 1), Rgb(168, 128, 128));
  EXPECT_EQ(bmp.At(2, 1), Rgb(128, 128, 128));
}

TEST(DisplayBitmap, PaletteIndicesShowTheirEntries)
{
  Picture pic;
  ASSERT_TRUE(pic.AllocIndices(2, 1));
  pic.SetPaletteCount(2);
  pic.Palette()[0] = PackedColor(10, 20, 30, 255);
  pic.Palette()[1] = PackedColor(40, 50, 60, 0);
  // The indices run against the palette order, so showing entries by position instead of by index
  // would swap the two pixels and fail.
  pic.Indices()[0] = 1;
  pic.Indices()[1] = 0;
  DisplayBitmap bmp;
  ASSERT_TRUE(BuildDisplayBitmap(bmp, pic, Picture(), ChannelRGB));
  EXPECT_EQ(bmp.At(0, 0), Rgb(40, 50, 60));
  EXPECT_EQ(bmp.At(1, 0), Rgb(10, 20, 30));
  ASSERT_TRUE(BuildDisplayBitmap(bmp, pic, Picture(), ChannelAlpha));
  EXPECT_EQ(bmp.At(0, 0), Rgb(0, 0, 0));
  EXPECT_EQ(bmp.At(1, 0), Rgb(255, 255, 255));
}

// A bitmap rebuilt in its own storage (the same size, another mode or
// picture) holds exactly what a fresh build gives.
TEST(DisplayBitmap, RebuildingAtTheSameSizeGivesAFreshBuild)
{
  Picture a = Uniform(8, 4, PackedColor(200, 100, 50, 128)), b = Uniform(8, 4, PackedColor(10, 20, 30, 255));
  for (int mode = ChannelRGB; mode <= ChannelDXTSectors; ++mode)
  {
    DisplayBitmap rebuilt, fresh;
    // Fills the storage with another picture's pixels first, so a pixel the second build failed to
    // write would differ from the fresh one.
    ASSERT_TRUE(BuildDisplayBitmap(rebuilt, a, Picture(), ChannelRGBA));
    ASSERT_TRUE(BuildDisplayBitmap(rebuilt, b, Picture(), mode));
    ASSERT_TRUE(BuildDisplayBitmap(fresh, b, Picture(), mode));
    EXPECT_EQ(rebuilt.width, 8);
    EXPECT_EQ(rebuilt.height, 4);
    EXPECT_TRUE(rebuilt.bits == fresh.bits) << mode;
  }
}

TEST(DisplayBitmap, NoneEmptiesAndAPictureWithoutPixelsFails)
{
  DisplayBitmap bmp;
  Picture pic = Uniform(3, 3, PackedColor(1, 2, 3, 4));
  ASSERT_TRUE(BuildDisplayBitmap(bmp, pic, Picture(), ChannelRGB));
  EXPECT_FALSE(bmp.Empty());
  EXPECT_TRUE(BuildDisplayBitmap(bmp, pic, Picture(), ChannelNone));
  EXPECT_TRUE(bmp.Empty());
  // Filled again so that the emptiness checked below comes from the failed build and not from
  // ChannelNone.
  ASSERT_TRUE(BuildDisplayBitmap(bmp, pic, Picture(), ChannelRGB));
  EXPECT_FALSE(BuildDisplayBitmap(bmp, Picture(), Picture(), ChannelRGB));
  EXPECT_TRUE(bmp.Empty());
}

TEST(DisplayBitmap, ModeNamesAreTheListTexts)
{
  const char *names[] = {"None",      "RGB",       "RGBA",      "RGB - DR Compressed", "Alpha",
                         "Channel R", "Channel G", "Channel B", "DXT Sectors",         "RGB Difference"};
  // The array position is the mode's numeric value, so a mode added in the middle shifts the names
  // after it; the bound 9 and the list must change together.
  for (int m = 0; m <= 9; ++m)
    EXPECT_STREQ(FindEnumName(GetEnumNames(ChannelDisplayMode()), m).Data(), names[m]) << m;
}
} // namespace
