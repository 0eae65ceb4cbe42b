/*
 * Runs hand-made pictures through the average, minimum, maximum, alpha, range-warning and
 * difference queries of Picture and compares the answers with values worked out by hand. Pixels
 * are packed as alpha, red, green, blue from the top byte down, so 0x80FF0000 is half-transparent
 * red. MakePicture takes them as a list, while MakePictureBy asks a function for the pixel at each
 * x and y. The queries treat hidden pixels, a maximum colour and palette indices differently, and
 * the expected numbers pin down which of these each one takes into account.
 */
#include <gtest/gtest.h>
#include <vector>
#include "img/Picture/picture.h"
#include "tests/picture/paawriteTestUtil.h"
#include "tests/support/testSupport.h"

TEST(ColorStats, AverageIgnoresColourOfTransparentPixels)
{
  // The green pixel has alpha 0 and so adds no colour. Alpha averages over both pixels, (255 + 0)
  // / 2 = 127.5, and rounds up to 0x80.
  Picture p = MakePicture(2, 1, {0xFFFF0000u, 0x0000FF00u});
  EXPECT_EQ(p.CalcAverageColor().value, 0x80FF0000u);
}

TEST(ColorStats, PremultipliedAverageUsesPlainSums)
{
  // The red sum 255 over the alpha sum 255 gives full red again, so the average itself comes back
  // not premultiplied: 0xFF red beside alpha 0x80.
  Picture p = MakePicture(2, 1, {0xFFFF0000u, 0x00000000u});
  p.SetPremultiplied(true);
  EXPECT_EQ(p.CalcAverageColor().value, 0x80FF0000u);
}

TEST(ColorStats, AverageWeightsColourByAlpha)
{
  // Alpha 255 red 200 and alpha 85 red 0: colour (255*200) / 340 = 150.
  Picture p = MakePicture(2, 1, {0xFFC80000u, 0x55000000u});
  PackedColor avg = p.CalcAverageColor();
  // Alpha is a plain mean over the pixels: (255 + 85) / 2 = 170.
  EXPECT_EQ(avg.A8(), 170);
  EXPECT_EQ(avg.R8(), 150);
}

TEST(ColorStats, FullyTransparentAveragesToZero)
{
  // The alphas sum to 0, which leaves no weight to divide by. The result must then be 0, not the
  // hidden white, and the same goes for a picture without pixels.
  Picture p = MakePicture(2, 2, {0x00FFFFFFu, 0x00FFFFFFu, 0x00102030u, 0x00000000u});
  EXPECT_EQ(p.CalcAverageColor().value, 0u);
  Picture empty;
  EXPECT_EQ(empty.CalcAverageColor().value, 0u);
  EXPECT_EQ(empty.ComputeAverageColor().value, 0u);
}

TEST(ColorStats, AverageOfLargePictureKeepsPrecision)
{
  // 16M pixels: single-precision sums would stall long before the end.
  Picture p = MakePictureBy(4096, 4096, [](int x, int) {
    return PackedColor((x & 1) ? 100 : 200, 7, 255, 255);
  });
  // Half of the columns have red 100 and half 200, so the mean is exactly 150. The constant
  // channels must come back unchanged, which shows up any drift in the sums.
  EXPECT_EQ(p.CalcAverageColor().value, PackedColor(150, 7, 255, 255).value);
}

TEST(ColorStats, UpdateAndScaledAverages)
{
  Picture p = MakePicture(1, 1, {0xFFFFFFFFu});
  p.SetMaxColor(PackedColor(0xFF808080u));
  // The stored average is that of the unscaled pixels, even with the maximum colour set
  // beforehand. Scaling happens on reading: 255 * 0x80 / 255 = 0x80 in each colour channel.
  p.UpdateAverageColor();
  EXPECT_EQ(p.GetAverageColorRaw().value, 0xFFFFFFFFu);
  EXPECT_EQ(p.GetAverageColor().value, 0xFF808080u);
  EXPECT_EQ(p.ComputeAverageColor().value, 0xFF808080u);
}

TEST(ColorStats, AverageExpandsPalette)
{
  Picture p;
  // The picture starts with palette indices instead of colours. The entry holding the transparent
  // key counts as alpha 0, so the colour comes from entry 0 alone and alpha is (255 + 0) / 2,
  // rounded to 0x80.
  p.AllocIndices(2, 1);
  p.Palette()[0] = PackedColor(0xFF204060u);
  p.Palette()[1] = TransparentKey;
  p.SetPaletteCount(2);
  p.Indices()[0] = 0;
  p.Indices()[1] = 1;
  EXPECT_EQ(p.CalcAverageColor().value, 0x80204060u);
  EXPECT_TRUE(p.HasPixels());
}

TEST(ColorStats, ApplyMaxColorBakesRgbOnlyAndKeepsAlphaOfMaxColor)
{
  // Once baked, the RGB of the maximum colour returns to 255, so scaling by it again changes
  // nothing, while its alpha is neither applied nor lost. In the last row 0x40FF0000 keeps red
  // 0x64, clears green and blue, and leaves 0x40FFFFFF behind.
  struct Case
  {
    uint32_t maxColor;
    std::vector<uint32_t> before, after;
    uint32_t maxColorAfter;
  } cases[] = {
    // 0x40 * 128/255 = 32.1 -> 32; 0x20 -> 16.06 -> 16; 0x10 -> 8.03 -> 8.
    {0xFF808080u, {0xFFFFFFFFu, 0x80402010u}, {0xFF808080u, 0x80201008u}, 0xFFFFFFFFu},
    {0x80FFFFFFu, {0xFFFFFFFFu}, {0xFFFFFFFFu}, 0x80FFFFFFu},
    {0x40FF0000u, {0xFF646464u}, {0xFF640000u}, 0x40FFFFFFu},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.maxColor);
    Picture p = MakePictureBy(static_cast<int>(c.before.size()), 1,
                              [&](int x, int) { return PackedColor(c.before[x]); });
    p.SetMaxColor(PackedColor(c.maxColor));
    p.ApplyMaxColor();
    for (size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(p.Pixels()[i].value, c.after[i]) << i;
    EXPECT_EQ(p.GetMaxColorRaw().value, c.maxColorAfter);
  }
}

TEST(ColorStats, PrecisionWarning)
{
  // A warning needs two things: no colour channel reaches 64 in any pixel, and the pixels are not
  // all the same. 0x3F is 63, the largest value that still counts as dark.
  struct Case
  {
    uint32_t a, b;
    bool warns;
  } cases[] = {
    {0xFF102030u, 0xFF3F3F3Fu, true},  // dark, varying
    {0xFF202020u, 0xFF202020u, false}, // dark, uniform
    {0xFF102030u, 0xFF40103Fu, false}, // red reaches 64
    {0x00000000u, 0x003F3F3Eu, true},  // alpha plays no part
  };
  for (const Case &c : cases)
  {
    Picture p = MakePicture(2, 1, {c.a, c.b});
    LogCapture log;
    p.CheckDynamicRange();
    std::string text = log.Text();
    EXPECT_EQ(text.find("Bit precision not used effectively.") != std::string::npos, c.warns) << text;
    if (c.warns)
    {
      // In both warning rows b holds the largest value of every colour channel, so the expected
      // maximum can be read from it alone: 63,63,63 and 63,63,62.
      PackedColor m(c.b);
      std::string want = "Max is " + std::to_string(m.R8()) + "," + std::to_string(m.G8()) + "," +
                         std::to_string(m.B8()) + " of 255,255,255";
      EXPECT_NE(text.find(want), std::string::npos) << text;
    }
  }
}

TEST(ColorStats, PrecisionWarningLooksAtBakedPixels)
{
  // White scaled by a dark maximum colour: the baked pixels are dark.
  Picture p = MakePicture(2, 1, {0xFFFFFFFFu, 0xFF808080u});
  p.SetMaxColor(PackedColor(0xFF303030u));
  LogCapture log;
  p.CheckDynamicRange();
  EXPECT_NE(log.Text().find("Max is 48,48,48 of 255,255,255"), std::string::npos) << log.Text();
  // The check itself writes the scaled colours into the pixels, 255 * 48 / 255 = 48, so a caller
  // must not expect them unchanged afterwards.
  EXPECT_EQ(p.Pixels()[0].value, 0xFF303030u);
}

TEST(ColorStats, AlphaTests)
{
  // Opaque tolerates alpha down to 0xF0, on-off accepts nothing but 0 and 255, and uniform
  // compares whole pixels. The second row is therefore opaque without being on-off.
  struct Case
  {
    uint32_t a, b;
    bool opaque, onOff, uniform;
  } cases[] = {
    {0xFF000000u, 0xFF000000u, true, true, true},
    {0xF0000000u, 0xFF000000u, true, false, false},
    {0xEF000000u, 0xFF000000u, false, false, false},
    {0x00000000u, 0xFF123456u, false, true, false},
    {0x80808080u, 0x80808080u, false, false, true},
  };
  for (const Case &c : cases)
  {
    Picture p = MakePicture(2, 1, {c.a, c.b});
    EXPECT_EQ(p.IsOpaque(), c.opaque) << std::hex << c.a;
    EXPECT_EQ(p.IsAlphaOnOff(), c.onOff) << std::hex << c.a;
    EXPECT_EQ(p.IsUniform(), c.uniform) << std::hex << c.a;
  }
  Picture one = MakePicture(1, 1, {0x12345678u});
  EXPECT_TRUE(one.IsUniform());
  Picture palettised;
  // Indices alone do not make a picture uniform, even though no two different colours were put
  // into it.
  palettised.AllocIndices(2, 2);
  EXPECT_FALSE(palettised.IsUniform());
}

// The opacity test and the precision warning look at pixels several at a
// time: one odd pixel is found at every place of a 3 x 3 picture, in the
// first group of pixels, the second, and the one left over.
TEST(ColorStats, OpacityAndPrecisionSeeEveryPixel)
{
  for (int at = 0; at < 9; ++at)
  {
    // 0xEF is one below the lowest alpha that passes as opaque, so a single overlooked pixel would
    // turn the answer to true.
    Picture translucent = MakePictureBy(3, 3, [&](int x, int y) {
      return PackedColor(y * 3 + x == at ? 0xEFFFFFFFu : 0xFFFFFFFFu);
    });
    EXPECT_FALSE(translucent.IsOpaque()) << at;
    // Dark grey 0x20 and one pixel of the given channel at 64.
    for (int shift : {0, 8, 16})
    {
      // The shifts put 64 into blue, green and red in turn. One channel of one pixel at 64 is
      // enough to silence the warning.
      Picture bright = MakePictureBy(3, 3, [&](int x, int y) {
        return PackedColor(y * 3 + x == at ? 0xFF000000u | 64u << shift : 0xFF202020u);
      });
      LogCapture log;
      bright.CheckDynamicRange();
      EXPECT_EQ(log.Text().find("Bit precision"), std::string::npos) << at << " " << shift;
    }
    // All dark but one darker pixel: the picture varies, so it warns.
    Picture dark = MakePictureBy(3, 3, [&](int x, int y) {
      return PackedColor(y * 3 + x == at ? 0xFF101010u : 0xFF202020u);
    });
    LogCapture log;
    dark.CheckDynamicRange();
    EXPECT_NE(log.Text().find("Max is 32,32,32 of 255,255,255"), std::string::npos) << at;
  }
  // Alpha 0xF0 everywhere still passes: the limit is inclusive.
  EXPECT_TRUE(MakePictureBy(3, 3, [](int, int) { return PackedColor(0xF0000000u); }).IsOpaque());
}

TEST(ColorStats, LooksPremultiplied)
{
  // Two conditions must hold: no colour exceeds its alpha beyond a small rounding allowance, and
  // some pixel is less than opaque, since opaque pixels alone prove nothing. For 0x80800000 the
  // colour divided by alpha is 128 * 255/128 = 255, which passes.
  struct Case
  {
    uint32_t a, b;
    bool premultiplied;
  } cases[] = {
    {0xFFFF0000u, 0x80800000u, true},  // colours within alpha
    {0xFFFF0000u, 0xFF00FF00u, false}, // all opaque
    {0xFFFF0000u, 0x00010000u, false}, // colour under alpha 0
    {0xFFFF0000u, 0x80810000u, false}, // 129 * 255/128 = 257 > 256
    {0xFF000000u, 0x00000000u, true},  // alpha 0 stored as 0
    {0x80800000u, 0x10101010u, true},
  };
  for (const Case &c : cases)
  {
    Picture p = MakePicture(2, 1, {c.a, c.b});
    EXPECT_EQ(p.LooksPremultiplied(), c.premultiplied) << std::hex << c.a << " " << c.b;
  }
  Picture empty;
  EXPECT_FALSE(empty.LooksPremultiplied());
}

TEST(ColorStats, ExtremesSkipTransparentPixels)
{
  // Each channel has its own extreme, so the minimum colour 0x80102030 mixes the alpha of the
  // second pixel with the RGB of the first. The returned number covers the colour channels only:
  // the maximum is 0x60 although alpha reaches 0xFF.
  Picture p = MakePicture(3, 1, {0xFF102030u, 0x80405060u, 0x00FFFFFFu});
  int r, g, b, a;
  EXPECT_EQ(p.GetMinChannels(r, g, b, a), 0x10);
  EXPECT_EQ(r, 0x10);
  EXPECT_EQ(g, 0x20);
  EXPECT_EQ(b, 0x30);
  EXPECT_EQ(a, 0x80);
  EXPECT_EQ(p.GetMaxChannels(r, g, b, a), 0x60);
  EXPECT_EQ(r, 0x40);
  EXPECT_EQ(a, 0xFF);
  EXPECT_EQ(p.GetMinColorUnscaled().value, 0x80102030u);
  EXPECT_EQ(p.GetMaxColorUnscaled().value, 0xFF405060u);

  p.SetMaxColor(PackedColor(0x80FF8000u));
  EXPECT_EQ(p.GetMaxChannelsScaled(r, g, b, a), 0x40);
  EXPECT_EQ(r, 0x40);
  EXPECT_EQ(g, 40); // 0x50 * 128/255 = 40.2
  EXPECT_EQ(b, 0);
  // Here alpha stays unscaled despite the 0x80 in the maximum colour, whereas GetMaxColor below
  // scales it as well.
  EXPECT_EQ(a, 0xFF);
  // ScaleByMaxColor drops the remainder: 0xFF * 0x80 / 255 = 128.
  EXPECT_EQ(p.GetMaxColor().value, PackedColor(0x40, 0x50 * 0x80 / 255, 0, 0x80).value);
}

// Long enough to be taken several pixels at a time, with hidden pixels of
// the extreme values at every place of a group and in the tail.
TEST(ColorStats, ExtremesSkipTransparentPixelsAtEveryPlace)
{
  for (int place = 0; place < 9; ++place)
  {
    // The differing pixel sits three places after the hidden one, wrapping round at 9, so the two
    // never coincide. The hidden pixel alternates between all zeros and white, which would spoil
    // the minimum or the maximum if it were counted.
    std::vector<uint32_t> pixels(9, 0x80405060u);
    pixels[(place + 3) % 9] = 0xC0304070u;
    pixels[place] = place % 2 ? 0x00FFFFFFu : 0x00000000u;
    Picture p = MakePictureBy(9, 1, [&](int x, int) { return PackedColor(pixels[x]); });
    int r, g, b, a;
    EXPECT_EQ(p.GetMinChannels(r, g, b, a), 0x30) << place;
    EXPECT_EQ(PackedColor(r, g, b, a).value, 0x80304060u) << place;
    EXPECT_EQ(p.GetMaxChannels(r, g, b, a), 0x70) << place;
    EXPECT_EQ(PackedColor(r, g, b, a).value, 0xC0405070u) << place;
  }
}

TEST(ColorStats, ExtremesWithoutPixels)
{
  Picture p;
  int r, g, b, a;
  // Without pixels the answer is the widest range, minimum 0 and maximum 255. An all-transparent
  // picture gives the reverse, a minimum of 255 above a maximum of 0, so code that subtracts the
  // two must expect a negative span.
  EXPECT_EQ(p.GetMinChannels(r, g, b, a), 0);
  EXPECT_EQ(r + g + b + a, 0);
  EXPECT_EQ(p.GetMaxChannels(r, g, b, a), 255);
  EXPECT_EQ(r & g & b & a, 255);
  // All transparent: the start values stay.
  Picture t = MakePicture(1, 1, {0x00808080u});
  EXPECT_EQ(t.GetMinChannels(r, g, b, a), 255);
  EXPECT_EQ(t.GetMaxChannels(r, g, b, a), 0);
}

#include <cmath>
#include "img/Picture/errorMetric.h"
TEST(ColorStats, DifferenceUsesTheMetricWeights)
{
  // The pixels differ by 3 in red and 4 in green. With a weight of 25 for each channel that is 25
  // * (9 + 16) = 625, then 625 / 25 = 25, whose root is 5.
  Picture a = MakePicture(1, 1, {0xFF102030u});
  Picture b = MakePicture(1, 1, {0xFF132430u});
  // 625 / (75 x 0.33333334): the single-precision third is a little above 1/3.
  EXPECT_NEAR(a.DifferenceDistance(b), 5.0, 1e-6);
  EXPECT_EQ(a.Difference(a), 0.0);
  // Eye: sqrt((9*25 + 16*81) / ((25 + 81 + 4) / 3)).
  EXPECT_NEAR(a.DifferenceEye(b), std::sqrt((9.0 * 25 + 16 * 81) / (110 / 3.0)), 1e-6);
  Picture c = MakePicture(2, 1, {0xFF102030u, 0});
  // -1 means that no comparison was possible, because the sizes differ or there are no pixels. It
  // must be told apart from 0, which means equal pictures.
  EXPECT_EQ(a.Difference(c), -1);
  Picture empty;
  EXPECT_EQ(a.Difference(empty), -1);
  EXPECT_EQ(empty.Difference(empty), -1);
  SetErrorMetricEye();
}
