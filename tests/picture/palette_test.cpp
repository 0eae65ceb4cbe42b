/*
 * Exercises colour counting, palette building, pixel mapping and palette sorting on small
 * synthetic pictures with known colours. Most tests build a Picture, run one palette operation and
 * compare the result with values worked out by hand; the error and large histogram tests compute
 * their reference from the pixels instead. Pseudo-random content comes from a generator whose
 * state each test seeds itself, so runs repeat and tests don't depend on each other.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>
#include "img/Picture/palette.h"
#include "img/Picture/picture.h"
#include "tests/picture/paawriteTestUtil.h"
#include "tests/support/testSupport.h"

namespace
{
// Distinct opaque colours: spread over the 24-bit range, ascending.
uint32_t DistinctColor(int i) { return 0xFF000000u | static_cast<uint32_t>(i * 83 + 5); }

// Error over the red, green and blue channels in 0..255 steps: rms averages over three values per
// pixel, worst is the largest single channel difference. Alpha isn't measured.
struct QuantError
{
  double rms;
  int worst;
};

// Maps the pixels to the palette and measures the channel error.
QuantError MeasureQuantisation(Picture &p)
{
  // The picture passed in is converted in place, so the true colours have to be copied first.
  Picture original(p);
  p.ConvertToPalette();
  double sum = 0;
  int worst = 0;
  int n = p.Width() * p.Height();
  for (int i = 0; i < n; ++i)
  {
    PackedColor a = original.Pixels()[i];
    PackedColor b = p.Palette()[p.Indices()[i]];
    int d[3] = {a.R8() - b.R8(), a.G8() - b.G8(), a.B8() - b.B8()};
    for (int c : d)
    {
      sum += c * c;
      worst = std::max(worst, std::abs(c));
    }
  }
  return {std::sqrt(sum / (3.0 * n)), worst};
}

// Linear congruential step modulo 2^32. The low bits of such a generator repeat quickly, so they
// are dropped; the remaining 24 bits just fill an RGB value.
uint32_t Lcg(uint32_t &state)
{
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}
} // namespace

TEST(Palette, HistogramCountsDistinctColoursInOrder)
{
  // Alpha 0xC1 is 193, the lowest value still counted as opaque, hence the false result. Histogram
  // colours come back with the alpha bits cleared.
  Picture p = MakePicture(4, 1, {0xFF030303u, 0xFF010101u, 0xFF030303u, 0xC1020202u});
  ColorHistogram list;
  EXPECT_FALSE(p.BuildColorHistogram(list));
  ASSERT_EQ(list.Size(), 3);
  EXPECT_EQ(list[0].color.value, 0x010101u);
  EXPECT_EQ(list[0].count, 1.0f);
  EXPECT_EQ(list[1].color.value, 0x020202u);
  EXPECT_EQ(list[2].color.value, 0x030303u);
  EXPECT_EQ(list[2].count, 2.0f);

  p.Pixels()[3] = PackedColor(0xC0020202u); // alpha below 193
  EXPECT_TRUE(p.BuildColorHistogram(list));
}

TEST(Palette, HistogramOfPremultipliedPictureCountsStraightColours)
{
  Picture p = MakePicture(3, 1, {0x80400000u, 0x00123456u, 0xFF000000u});
  // The flag changes both rules: colours are divided by alpha before counting, and any alpha below
  // 255 reports transparency.
  p.SetPremultiplied(true);
  ColorHistogram list;
  EXPECT_TRUE(p.BuildColorHistogram(list));
  ASSERT_EQ(list.Size(), 3);
  EXPECT_EQ(list[0].color.value, 0x000000u);
  EXPECT_EQ(list[1].color.value, 0x123456u); // alpha 0: as stored
  EXPECT_EQ(list[2].color.value, 0x800000u); // 64 * 255/128 = 127.5, halves to even: 128
}

TEST(Palette, FewColoursAreTakenAsTheyAre)
{
  Picture p = MakePictureBy(20, 10, [](int x, int y) { return PackedColor(DistinctColor(y * 20 + x)); });
  p.Quantize();
  ASSERT_EQ(p.PaletteCount(), 200);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(p.Palette()[i].value, DistinctColor(i) & 0xFFFFFFu) << i;
  // The slot just past the count must be zero, not a leftover colour.
  EXPECT_EQ(p.Palette()[200].value, 0u);

  // Alpha 100 makes the pixel transparent while its RGB stays. The colour therefore keeps entry 7,
  // and the key is added behind the 200 colours as entry 200.
  p.Pixels()[7] = PackedColor((p.Pixels()[7].value & 0xFFFFFFu) | 0x64000000u);
  p.Quantize();
  ASSERT_EQ(p.PaletteCount(), 201);
  EXPECT_EQ(p.Palette()[7].value, DistinctColor(7) & 0xFFFFFFu);
  EXPECT_EQ(p.Palette()[200], TransparentKey);
}

TEST(Palette, ManyColoursAreCutTo256)
{
  // Gives 70000 different colours: the largest is 69999 * 83 + 5 = 5809922, still below 2^24, so
  // none wrap onto each other.
  Picture p = MakePictureBy(350, 200, [](int x, int y) { return PackedColor(DistinctColor(y * 350 + x)); });
  p.Quantize();
  EXPECT_EQ(p.PaletteCount(), 256);
  for (int i = 0; i < 256; ++i) EXPECT_FALSE(p.Palette()[i] == TransparentKey);

  // One transparent pixel is enough to give the last slot to the key; the total stays 256, leaving
  // 255 for colours.
  p.Pixels()[0] = PackedColor(0x10000000u);
  p.Quantize();
  EXPECT_EQ(p.PaletteCount(), 256);
  EXPECT_EQ(p.Palette()[255], TransparentKey);
}

TEST(Palette, QuantisationErrorIsBounded)
{
  struct Case
  {
    const char *name;
    Picture pic;
    double maxRms;
    int maxWorst;
  };
  // Shared by two cases. Initialisers run in order, so the noise picture continues from the state
  // the grey ramp left; reordering the cases changes their pixels.
  uint32_t seed = 12345;
  Case cases[] = {
    {"red-green gradient, blue 255", MakePictureBy(256, 256, [](int x, int y) { return PackedColor(x, y, 255, 255); }),
     5, 12},
    {"grey ramp with noise",
     MakePictureBy(256, 256, [&](int x, int) {
       int v = x;
       // Each channel moves by -4..4 independently. The int cast keeps the sum signed, so x = 0
       // can give -4, which the clamp brings back into range.
       return PackedColor(ClampChannel(v + int(Lcg(seed) % 9) - 4), ClampChannel(v + int(Lcg(seed) % 9) - 4),
                          ClampChannel(v + int(Lcg(seed) % 9) - 4), 255);
     }),
     3, 10},
    {"rgb cube", MakePictureBy(256, 256, [](int x, int y) { return PackedColor(x, y, (x * 7 + y * 3) & 255, 255); }),
     22, 96},
    {"noise", MakePictureBy(128, 128, [&](int, int) { return PackedColor(0xFF000000u | Lcg(seed)); }), 24, 96},
  };
  for (Case &c : cases)
  {
    c.pic.Quantize();
    EXPECT_EQ(c.pic.PaletteCount(), 256) << c.name;
    QuantError e = MeasureQuantisation(c.pic);
    EXPECT_LT(e.rms, c.maxRms) << c.name;
    EXPECT_LE(e.worst, c.maxWorst) << c.name;
  }
}

TEST(Palette, QuantizeWithoutPixelsDoesNothing)
{
  Picture p;
  // Only indices and a palette exist here, so there are no colours to count and the existing
  // palette must survive.
  p.AllocIndices(2, 2);
  p.Palette()[0] = PackedColor(0xFF112233u);
  p.SetPaletteCount(1);
  p.Quantize();
  EXPECT_EQ(p.PaletteCount(), 1);
}

TEST(Palette, ColorBoxStatistics)
{
  ColorBox box;
  // An empty box starts inverted, minimum 1 and maximum 0, so the first merged colour sets both
  // bounds.
  EXPECT_EQ(box.minimum[0], 1.0f);
  EXPECT_EQ(box.maximum[2], 0.0f);
  box.Merge(ColorHistogramEntry{3, PackedColor(0x000000u)});
  box.Merge(ColorHistogramEntry{1, PackedColor(0xFF0000u)});
  // Means are weighted by count on a 0..1 scale: (3 * 0 + 1 * 1) / 4 = 0.25, which converts back
  // to 63.75, rounded to 64.
  EXPECT_FLOAT_EQ(box.mean[0], 0.25f);
  EXPECT_EQ(box.weight, 4.0f);
  EXPECT_EQ(box.maximum[0], 1.0f);
  EXPECT_FALSE(box.IsSmall());
  box.Collapse();
  EXPECT_TRUE(box.IsSmall());
  EXPECT_EQ(ColorBoxMeanToColor(box).value, PackedColor(64, 0, 0, 0).value);
}

TEST(Palette, SplitComparesOnlyTheAxis)
{
  ColorHistogram h;
  // Greens 0, 80, 160 and 240 average 120, so two fall on each side. Red is always below that
  // threshold and blue always above it, so comparing either of them would put all four entries in
  // one half.
  for (int g = 0; g < 4; ++g) h.Add(ColorHistogramEntry{1, PackedColor(0, g * 80, 255, 0)});
  ColorBox box, low, high;
  box.InitFromHistogram(h);
  box.Split(1, box.mean[1], low, high);
  EXPECT_EQ(low.entries.Size(), 2);
  EXPECT_EQ(high.entries.Size(), 2);
  EXPECT_GT(box.error, 0);
}

TEST(Palette, SortMergesDuplicatesAndRenumbers)
{
  Picture p;
  p.AllocIndices(3, 1);
  p.Palette()[0] = PackedWhite;
  p.Palette()[1] = PackedBlack;
  p.Palette()[2] = PackedWhite;
  p.SetPaletteCount(3);
  p.Indices()[0] = 0;
  p.Indices()[1] = 1;
  p.Indices()[2] = 2;
  // White has the larger channel sum and goes first. Its second copy is dropped, so pixels using
  // entry 2 must be redirected to entry 0.
  EXPECT_EQ(p.SortPalette(), 0);
  ASSERT_EQ(p.PaletteCount(), 2);
  EXPECT_EQ(p.Palette()[0], PackedWhite);
  EXPECT_EQ(p.Palette()[1], PackedBlack);
  EXPECT_EQ(p.Indices()[0], 0);
  EXPECT_EQ(p.Indices()[1], 1);
  EXPECT_EQ(p.Indices()[2], 0);
}

TEST(Palette, SortOrdersBySumThenSignedValue)
{
  Picture p;
  const uint32_t colours[] = {0xFF101010u, 0x0000FFFFu, 0xFFFF0000u, 0xFF00FFFFu, 0xFFFFFFFFu, 0x00FF00FFu};
  for (int i = 0; i < 6; ++i) p.Palette()[i] = PackedColor(colours[i]);
  p.SetPaletteCount(6);
  EXPECT_EQ(p.SortPalette(), 0);
  // The old key 0x0000FFFF becomes the key and merges with it; the key
  // (positive as a signed number) comes before cyan of the same sum.
  const uint32_t want[] = {0xFFFFFFFFu, 0x00FF00FFu, 0xFF00FFFFu, 0xFFFF0000u, 0xFF101010u};
  ASSERT_EQ(p.PaletteCount(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(p.Palette()[i].value, want[i]) << i;
}

TEST(Palette, SortKeepsExpandedPixels)
{
  uint32_t seed = 99;
  Picture p;
  p.AllocIndices(32, 32);
  for (int i = 0; i < 40; ++i) p.Palette()[i] = PackedColor(0xFF000000u | (Lcg(seed) & 0x3F3F3Fu));
  p.Palette()[40] = TransparentKey;
  // The duplicate of entry 3 is the one that should vanish, taking 42 entries to 41. Indices are
  // drawn from all 42, so pixels using the duplicate and the key are covered too.
  p.Palette()[41] = p.Palette()[3];
  p.SetPaletteCount(42);
  for (int i = 0; i < 32 * 32; ++i) p.Indices()[i] = static_cast<uint8_t>(Lcg(seed) % 42);
  Picture before(p);
  // Expanded before the sort to record what each pixel looked like; entry numbers may change, but
  // these colours may not.
  before.ExpandToArgb();
  ASSERT_EQ(p.SortPalette(), 0);
  EXPECT_EQ(p.PaletteCount(), 41);
  p.ExpandToArgb();
  for (int i = 0; i < 32 * 32; ++i) ASSERT_EQ(p.Pixels()[i].value, before.Pixels()[i].value) << i;
}

TEST(Palette, SortRefusesIndexBeyondPalette)
{
  Picture p;
  p.AllocIndices(2, 1);
  for (int i = 0; i < 100; ++i) p.Palette()[i] = PackedColor(0xFF000000u + i);
  p.SetPaletteCount(100);
  p.Indices()[0] = 5;
  // Index 200 lies outside the 100 entries. The sort must fail before changing anything: sorted by
  // descending sum, black would leave entry 0 and index 5 would become 94.
  p.Indices()[1] = 200;
  testing::internal::CaptureStdout();
  EXPECT_EQ(p.SortPalette(), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Pallete color error.\n");
  EXPECT_EQ(p.PaletteCount(), 100);
  EXPECT_EQ(p.Palette()[0].value, 0xFF000000u);
  EXPECT_EQ(p.Indices()[0], 5);
}

TEST(Palette, SortOfEmptyPaletteDoesNothing)
{
  Picture p = MakePicture(1, 1, {0xFF123456u});
  EXPECT_EQ(p.SortPalette(), 0);
  EXPECT_EQ(p.PaletteCount(), 0);
}

// Pictures below 4096 x 2048 pixels sort their colours and larger ones count
// them in a table of every 24-bit colour: both give each distinct colour
// once, lowest first, with its count, and the same transparency.
TEST(Palette, HistogramIsTheSameForSmallAndLargePictures)
{
  // 2047 rows is the last height under the 4096 x 2048 limit and 2048 the first to reach it, so
  // both methods are tested right at the switch.
  for (int height : {1, 2047, 2048})
  {
    for (bool premultiplied : {false, true})
    {
      uint32_t seed = 7;
      Picture p = MakePictureBy(4096, height, [&](int x, int y) {
        // Few colours repeated often, with some alpha below 193 and some 0.
        const uint32_t rgb = (Lcg(seed) % 5000) * 3299u & 0xFFFFFFu;
        // The pixel at (0, 0) always gets 0x40, so even the one-row picture contains transparency.
        const uint32_t a = (x + y) % 97 == 0 ? 0x40 : (x * y) % 89 == 1 ? 0 : 0xFF;
        return PackedColor(a << 24 | rgb);
      });
      p.SetPremultiplied(premultiplied);
      std::unordered_map<uint32_t, int> counts;
      bool transparent = false;
      for (int i = 0; i < 4096 * height; ++i)
      {
        const PackedColor c = p.Pixels()[i];
        uint32_t rgb = c.value & 0xFFFFFFu;
        if (c.A8() < (premultiplied ? 255 : 0xC1)) transparent = true;
        // Only 0x40 needs converting: opaque colours are unchanged by the division and alpha 0
        // keeps its stored colour.
        if (premultiplied && c.A8() == 0x40)
        {
          // Channels here may exceed their alpha, so the result is capped: 100 * 255 / 64 is about
          // 398 and becomes 255. Ties round to even under the default rounding mode, so 32 gives
          // 127.5 and then 128.
          auto up = [](int v) { return std::min(255, static_cast<int>(std::nearbyint(v * (255.0f / 0x40)))); };
          rgb = static_cast<uint32_t>(up(c.R8()) << 16 | up(c.G8()) << 8 | up(c.B8()));
        }
        ++counts[rgb];
      }
      std::vector<std::pair<uint32_t, int>> expected(counts.begin(), counts.end());
      // The map has no order of its own; sorting the pairs puts the lowest colour first, as the
      // histogram must.
      std::sort(expected.begin(), expected.end());
      ColorHistogram list;
      EXPECT_EQ(p.BuildColorHistogram(list), transparent);
      ASSERT_EQ(list.Size(), static_cast<int>(expected.size())) << height;
      for (size_t i = 0; i < expected.size(); ++i)
      {
        ASSERT_EQ(list[static_cast<int>(i)].color.value, expected[i].first) << height << " " << i;
        // Counts are stored as float. The largest picture has 2^23 pixels, and whole numbers up to
        // 2^24 are exact in a float, so equality is a fair test.
        ASSERT_EQ(list[static_cast<int>(i)].count, static_cast<float>(expected[i].second)) << height << " " << i;
      }
    }
  }
}
