/*
 * Checks the conversions between 32-bit colours and the 16-bit formats, the data size of each
 * format, and the premultiply and swizzle operations on tiny pictures. The expected channel values
 * come from exact integer rounding or from hand-worked examples. Premultiplying depends on a flag
 * kept in the picture, so the order of those calls matters. Swizzle tests apply a mapping, build
 * its inverse one channel at a time and apply that to get the first pixel back.
 */
#include <gtest/gtest.h>
#include "img/Picture/picture.h"
#include "img/Picture/pixelFormats.h"

namespace
{
// Takes alpha first, in the order of the format names, whereas PackedColor takes it last.
PackedColor Argb(int a, int r, int g, int b) { return PackedColor(r, g, b, a); }

// Nearest integer of num / den for non-negative values that never meet a half.
int Nearest(int num, int den) { return (2 * num + den) / (2 * den); }

Picture OnePixel(PackedColor c)
{
  Picture pic;
  pic.Create(1, 1);
  pic.Pixels()[0] = c;
  return pic;
}
} // namespace

TEST(PixelFormats, DocumentedVectors)
{
  // Each nibble is one channel, alpha highest, and is widened by 17, so 15 becomes 255.
  EXPECT_EQ(Argb4444ToArgb8888(0xF0F0), Argb(255, 0, 255, 0));
  EXPECT_EQ(Argb8888ToArgb4444(Argb(0, 0, 255, 255)), 0x00FF);
  // The single alpha bit is set from 128 upwards; 127 is the last value that gives 0.
  EXPECT_EQ(Argb8888ToArgb1555(Argb(127, 0, 0, 0)), 0x0000);
  EXPECT_EQ(Argb8888ToArgb1555(Argb(128, 0, 0, 0)), 0x8000);
  EXPECT_EQ(Rgb565ToArgb8888(0xFFFF), PackedWhite);
  EXPECT_EQ(Rgb565ToArgb8888(0x0000), PackedBlack);
  uint16_t ai;
  PackedColor red = Argb(255, 255, 0, 0);
  ConvertToAi88(&ai, &red, 1);
  // Alpha is the high byte and intensity the low one: 0.299 x 255 = 76.2 for pure red, which is
  // 0x4C.
  EXPECT_EQ(ai, 0xFF4C);
  PackedColor back;
  ConvertFromAi88(&back, &ai, 1);
  EXPECT_EQ(back, Argb(255, 0x4C, 0x4C, 0x4C));
}

TEST(PixelFormats, ChannelScalingMatchesExactRounding)
{
  for (int v = 0; v < 32; ++v)
  {
    // For example, 16 x 255 / 31 = 131.6 must give 132. The shift by 10 puts the value in the red
    // field; unshifted, it is blue.
    EXPECT_EQ(Argb1555ToArgb8888(static_cast<uint16_t>(v << 10)).R8(), Nearest(v * 255, 31)) << v;
    EXPECT_EQ(Rgb565ToArgb8888(static_cast<uint16_t>(v)).B8(), Nearest(v * 255, 31)) << v;
  }
  for (int v = 0; v < 64; ++v) EXPECT_EQ(Rgb565ToArgb8888(static_cast<uint16_t>(v << 5)).G8(), Nearest(v * 255, 63));
  for (int v = 0; v < 256; ++v)
  {
    PackedColor c = Argb(v, v, v, v);
    // All four channels are equal, so testing the lowest field is enough for the rounding: 8 / 17
    // gives 0 and 9 / 17 gives 1.
    EXPECT_EQ(Argb8888ToArgb4444(c) & 15, Nearest(v, 17)) << v;
    EXPECT_EQ(Argb8888ToArgb1555(c) & 31, Nearest(v * 31, 255)) << v;
    EXPECT_EQ(Argb8888ToArgb1555(c) >> 15, v >= 128 ? 1 : 0) << v;
    EXPECT_EQ((Argb8888ToRgb565(c) >> 5) & 63, Nearest(v * 63, 255)) << v;
  }
}

TEST(PixelFormats, EverySixteenBitWordSurvivesWideningAndNarrowing)
{
  for (int w = 0; w < 65536; ++w)
  {
    uint16_t word = static_cast<uint16_t>(w);
    // An exhaustive check, as there are just 65536 words. It relies on rounding in both
    // directions: a 5-bit 1 widens to 8, and 8 x 31 / 255 = 0.97 must come back as 1.
    ASSERT_EQ(Argb8888ToArgb4444(Argb4444ToArgb8888(word)), word) << w;
    ASSERT_EQ(Argb8888ToArgb1555(Argb1555ToArgb8888(word)), word) << w;
    ASSERT_EQ(Argb8888ToRgb565(Rgb565ToArgb8888(word)), word) << w;
  }
}

TEST(PixelFormats, ArrayFormsMatchSingleForms)
{
  uint16_t words[5] = {0x0000, 0x8421, 0xF0F0, 0x7FFF, 0x1234};
  PackedColor px[5];
  ConvertFromArgb4444(px, words, 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(px[i], Argb4444ToArgb8888(words[i]));
  ConvertFromArgb1555(px, words, 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(px[i], Argb1555ToArgb8888(words[i]));
  uint16_t out[5];
  ConvertToArgb1555(out, px, 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i], words[i]);
  // The buffer still holds colours widened from 1555 words, so it is refilled before the 4444
  // round trip.
  ConvertFromArgb4444(px, words, 5);
  ConvertToArgb4444(out, px, 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i], words[i]);
  // Low byte first: the pairs read as 0x804C and 0x1234 whatever the byte order of the machine.
  uint8_t bytes[4] = {0x4C, 0x80, 0x34, 0x12};
  ConvertFromLittleEndianWords(px, bytes, 2, TexFormAI88);
  EXPECT_EQ(px[0], Argb(0x80, 0x4C, 0x4C, 0x4C));
  ConvertFromLittleEndianWords(px, bytes, 2, TexFormARGB4444);
  EXPECT_EQ(px[1], Argb4444ToArgb8888(0x1234));
}

TEST(PixelFormats, AiIntensityClampsAndKeepsAlpha)
{
  // White must stop at intensity 255; a sum of 256 would carry into the alpha byte above it.
  EXPECT_EQ(Argb8888ToAi88(Argb(0x12, 255, 255, 255)), 0x12FF);
  EXPECT_EQ(Argb8888ToAi88(Argb(0, 0, 0, 0)), 0x0000);
  // 0.587 x 255 = 149.685
  EXPECT_EQ(Argb8888ToAi88(Argb(255, 0, 255, 0)), 0xFF96);
}

TEST(PixelFormats, DataSizeByFormat)
{
  Picture pic;
  pic.Create(256, 256);
  struct Case { TexFormat format; int size; } cases[] = {
    {TexFormDefault, 131072}, {TexFormARGB1555, 131072}, {TexFormARGB4444, 131072}, {TexFormAI88, 131072},
    {TexFormARGB8888, 262144}, {TexFormDXT1, 32768}, {TexFormDXT2, 65536}, {TexFormDXT3, 65536},
    {TexFormDXT4, 65536}, {TexFormDXT5, 65536}, {TexFormP8, 65536},
  };
  for (const Case &c : cases)
  {
    // Only the declared format changes. With 65536 pixels, DXT1 takes half a byte each, DXT2 to
    // DXT5 one, and P8 one without counting its palette.
    pic.SetFormat(c.format);
    EXPECT_EQ(pic.GetDataSize(), c.size) << c.format;
  }
}

TEST(Premultiply, RoundTripOfHalfAlphaRed)
{
  Picture pic = OnePixel(Argb(128, 255, 0, 0));
  pic.Premultiply();
  EXPECT_TRUE(pic.IsPremultiplied());
  EXPECT_EQ(pic.Pixels()[0], Argb(128, 128, 0, 0));
  pic.Premultiply(); // already premultiplied: nothing
  // A second scaling would have brought red down to 128 x 128 / 255 = 64; the flag prevents it.
  EXPECT_EQ(pic.Pixels()[0], Argb(128, 128, 0, 0));
  pic.Unpremultiply();
  EXPECT_FALSE(pic.IsPremultiplied());
  EXPECT_EQ(pic.Pixels()[0], Argb(128, 255, 0, 0));
  pic.Unpremultiply(); // not premultiplied: nothing
  EXPECT_EQ(pic.Pixels()[0], Argb(128, 255, 0, 0));
}

TEST(Premultiply, TransparentPixels)
{
  Picture pic;
  pic.Create(2, 1);
  pic.Pixels()[0] = Argb(0, 200, 100, 50);
  pic.Pixels()[1] = Argb(255, 10, 20, 30);
  pic.Premultiply();
  EXPECT_EQ(pic.Pixels()[0], PackedColor(0));
  EXPECT_EQ(pic.Pixels()[1], Argb(255, 10, 20, 30));
  // Unpremultiplying gives a transparent pixel the average's colour.
  pic.Unpremultiply();
  EXPECT_EQ(pic.Pixels()[0].A8(), 0);
  // The opaque neighbour is the only pixel with any alpha, so the average is its colour. The
  // original 200, 100, 50 was lost in premultiplying.
  EXPECT_EQ(pic.Pixels()[0].R8(), 10);
  EXPECT_EQ(pic.Pixels()[0].G8(), 20);
  EXPECT_EQ(pic.Pixels()[0].B8(), 30);
  // Colour above alpha clamps to 255 when unpremultiplied.
  Picture over = OnePixel(Argb(100, 200, 40, 0));
  // This marks the pixel without changing it; unpremultiplying does nothing to a picture not so
  // marked.
  over.SetPremultiplied(true);
  over.Unpremultiply();
  // Red would be 200 x 255 / 100 = 510 and is clamped; green is 40 x 255 / 100 = 102.
  EXPECT_EQ(over.Pixels()[0], Argb(100, 255, 102, 0));
}

TEST(Swizzle, AlphaRedSwapIsItsOwnInverse)
{
  Picture pic = OnePixel(Argb(10, 20, 30, 40));
  // The position is the destination channel, in the order alpha, red, green, blue, and the code
  // there names the source.
  const int swap[4] = {TSRed, TSAlpha, TSGreen, TSBlue};
  pic.ApplySwizzle(swap);
  EXPECT_EQ(pic.Pixels()[0], Argb(20, 10, 30, 40));
  int inverse[4] = {0, 1, 2, 3};
  for (int i = 0; i < 4; ++i) InvertSwizzle(inverse, swap, i);
  EXPECT_EQ(inverse[0], TSRed);
  EXPECT_EQ(inverse[1], TSAlpha);
  EXPECT_EQ(inverse[2], TSGreen);
  EXPECT_EQ(inverse[3], TSBlue);
  pic.ApplySwizzle(inverse);
  EXPECT_EQ(pic.Pixels()[0], Argb(10, 20, 30, 40));
}

TEST(Swizzle, InvertedAndRotatedChannelsRestore)
{
  // The second case is a rotation, which applied twice does not restore the pixel, so a real
  // inverse is needed. In the third, red becomes 255 - 0xFE = 1 and must be turned back into blue.
  const int cases[][4] = {
    {TSInvAlpha, TSInvRed, TSInvGreen, TSInvBlue},
    {TSBlue, TSAlpha, TSRed, TSGreen},
    {TSAlpha, TSInvBlue, TSGreen, TSRed},
  };
  for (const auto &sw : cases)
  {
    Picture pic = OnePixel(Argb(0x11, 0x80, 0xC3, 0xFE));
    pic.ApplySwizzle(sw);
    int inverse[4] = {0, 1, 2, 3};
    for (int i = 0; i < 4; ++i) InvertSwizzle(inverse, sw, i);
    pic.ApplySwizzle(inverse);
    EXPECT_EQ(pic.Pixels()[0], Argb(0x11, 0x80, 0xC3, 0xFE)) << sw[0] << sw[1] << sw[2] << sw[3];
  }
  Picture pic = OnePixel(Argb(0x11, 0x80, 0xC3, 0xFE));
  const int inv[4] = {TSInvAlpha, TSRed, TSGreen, TSBlue};
  pic.ApplySwizzle(inv);
  EXPECT_EQ(pic.Pixels()[0], Argb(0xEE, 0x80, 0xC3, 0xFE));
}

TEST(Swizzle, ConstantOneCannotBeUndone)
{
  Picture pic = OnePixel(Argb(10, 20, 30, 40));
  const TexSwizzle one[4] = {TSOne, TSRed, TSGreen, TSBlue};
  pic.ApplySwizzle(one);
  EXPECT_EQ(pic.Pixels()[0], Argb(255, 20, 30, 40));
  const int codes[4] = {TSOne, TSRed, TSGreen, TSBlue};
  int inverse[4] = {0, 1, 2, 3};
  for (int i = 0; i < 4; ++i) InvertSwizzle(inverse, codes, i);
  // A constant reads no source channel, so nothing is written for alpha and the starting value
  // stays. The old alpha of 10 cannot be recovered.
  EXPECT_EQ(inverse[0], 0);
  EXPECT_EQ(inverse[1], 1);
  EXPECT_EQ(inverse[2], 2);
  EXPECT_EQ(inverse[3], 3);
}

TEST(Swizzle, CodesOutsideTheTableKeepTheirChannel)
{
  Picture pic = OnePixel(Argb(10, 20, 30, 40));
  const int codes[4] = {9, -1, 255, TSRed};
  pic.ApplySwizzle(codes);
  EXPECT_EQ(pic.Pixels()[0], Argb(10, 20, 30, 20));
  int inverse[4] = {0, 1, 2, 3};
  // The last code is left out: it takes blue from red, so inverting it would change entry 1.
  for (int i = 0; i < 3; ++i) InvertSwizzle(inverse, codes, i);
  EXPECT_EQ(inverse[0], 0);
  EXPECT_EQ(inverse[1], 1);
  EXPECT_EQ(inverse[2], 2);
}

TEST(Swizzle, LaterDestinationWinsAndEmptyPictureIsLeft)
{
  const int dup[4] = {TSRed, TSRed, TSGreen, TSBlue};
  int inverse[4] = {0, 1, 2, 3};
  for (int i = 0; i < 4; ++i) InvertSwizzle(inverse, dup, i);
  // Alpha and red both read red. The first pass sets entry 1 to 0 and the second overwrites it
  // with 1.
  EXPECT_EQ(inverse[1], 1);
  Picture empty;
  empty.ApplySwizzle(dup);
  EXPECT_FALSE(empty.HasPixels());
}
