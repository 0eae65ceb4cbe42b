/*
 * Exercises a picture through its public operations, from creation and clearing to palettes,
 * loading, saving and copying, and checks that refused operations answer failure. A picture holds
 * either full-colour pixels or palette indices, and several tests follow the passage from one form
 * to the other. Each test makes its own pictures. The last one runs its cases in child processes,
 * so a case that changes a captured picture does not disturb the next.
 */
#include "img/Picture/picture.h"
#include "tests/support/testSupport.h"
#include <gtest/gtest.h>
#include <functional>
#include "img/Picture/textureHints.h"
#include "img/Picture/tga.h"

TEST(Picture, NewAndClear)
{
  Picture pic;
  EXPECT_EQ(pic.Width(), 0);
  // White is the neutral maximum colour: scaling by 255 / 255 leaves palette entries as they are.
  EXPECT_EQ(pic.GetMaxColorRaw(), PackedWhite);
  ASSERT_TRUE(pic.Create(3, 2));
  EXPECT_EQ(pic.GetPixel(2, 1), PackedColor(0xFF808080u));
  pic.SetProcedural("x");
  pic.Clear();
  EXPECT_EQ(pic.Width(), 0);
  EXPECT_EQ(pic.Height(), 0);
  EXPECT_FALSE(pic.HasPixels());
  EXPECT_TRUE(pic.GetProcedural().IsEmpty());
}

TEST(Picture, SizeGuard)
{
  EXPECT_TRUE(Picture::SizeFits(1, 1));
  // This is 32768 pixels short of 2^30. The next size is exactly 2^30 pixels, which at four bytes
  // each is 2^32 bytes, one more than 32 bits can count.
  EXPECT_TRUE(Picture::SizeFits(32768, 32767));
  EXPECT_FALSE(Picture::SizeFits(65536, 16384));
  EXPECT_FALSE(Picture::SizeFits(0, 5));
  EXPECT_FALSE(Picture::SizeFits(-1, 5));
  Picture pic;
  // The product is 4,900,000,000. Cut to 32 bits it would be 605,032,704, which is below 2^30 and
  // would wrongly pass.
  EXPECT_FALSE(pic.AllocPixels(70000, 70000));
  EXPECT_FALSE(pic.HasPixels());
}

TEST(Picture, PaletteAccessAndScaling)
{
  Picture pic;
  ASSERT_TRUE(pic.AllocIndices(2, 1));
  pic.SetPaletteCount(2);
  pic.Palette()[0] = PackedColor(10, 20, 30, 255);
  pic.Palette()[1] = PackedColor(1, 2, 3, 200);
  pic.Indices()[0] = 1;
  pic.Indices()[1] = 9; // beyond the count: reads entry 0
  pic.SetMaxColor(PackedColor(255, 255, 255, 128));
  // Reading scales the entry by the maximum colour: alpha 200 x 128 / 255 gives 100, while the
  // colour channels are scaled by 255 / 255 and stay.
  EXPECT_EQ(pic.GetPixel(0, 0), PackedColor(1, 2, 3, 100));
  EXPECT_EQ(pic.GetPixel(1, 0), PackedColor(10, 20, 30, 128));
  pic.SetPixel(0, 0, PackedColor(9, 9, 9, 255)); // changes the shared entry
  // The entry holds the colour as given; the maximum colour's alpha of 128 is applied on reading,
  // not on writing.
  EXPECT_EQ(pic.Palette()[1], PackedColor(9, 9, 9, 255));
}

TEST(Picture, ExpandTurnsKeyIntoAverageColour)
{
  Picture pic;
  ASSERT_TRUE(pic.AllocIndices(3, 1));
  pic.SetPaletteCount(3);
  pic.Palette()[0] = PackedColor(200, 0, 0, 255);
  pic.Palette()[1] = PackedColor(0, 0, 100, 255);
  pic.Palette()[2] = PackedColor(0x0000FFFFu); // the old key
  pic.Indices()[0] = 0;
  pic.Indices()[1] = 1;
  pic.Indices()[2] = 2;
  pic.ExpandToArgb();
  ASSERT_TRUE(pic.HasPixels());
  EXPECT_FALSE(pic.HasIndices());
  EXPECT_FALSE(pic.IsPremultiplied());
  EXPECT_EQ(pic.Pixels()[0], PackedColor(200, 0, 0, 255));
  // The key pixel stays transparent but takes the mean of the two opaque pixels: (200 + 0) / 2 =
  // 100 red and (0 + 100) / 2 = 50 blue. The key's own cyan is gone, so later filtering cannot
  // blend it into the edges.
  EXPECT_EQ(pic.Pixels()[2], PackedColor(100, 0, 50, 0));
}

TEST(Picture, NearestAndTransparentIndex)
{
  Picture pic;
  pic.SetPaletteCount(3);
  pic.Palette()[0] = PackedColor(0, 0, 0, 255);
  pic.Palette()[1] = PackedColor(100, 100, 100, 255);
  pic.Palette()[2] = TransparentKey;
  EXPECT_EQ(pic.FindNearestPaletteIndex(PackedColor(90, 90, 90, 255), -1), 1);
  EXPECT_EQ(pic.FindNearestPaletteIndex(TransparentKey, 256), 2); // exact match wins
  // Entry 1 is off by 150, 100 and 150 in the three channels, entry 0 by 250, 0 and 250, so the
  // grey is nearer than the black.
  EXPECT_EQ(pic.FindNearestPaletteIndex(PackedColor(250, 0, 250, 255), 256), 1);
  EXPECT_EQ(pic.GetTransparentIndex(), 2);
}

TEST(Picture, LoadDispatch)
{
  TempDir dir;
  Picture pic;
  EXPECT_EQ(pic.Load("#TRANSPARENT#", 0), 0);
  EXPECT_EQ(pic.Width(), 8);
  EXPECT_TRUE(pic.IsPremultiplied());
  EXPECT_EQ(pic.GetPixel(7, 7), PackedColor(0));
  EXPECT_EQ(pic.Load("#transparent#", 1), -1);
  EXPECT_EQ(pic.Load(dir.File("missing.tga").c_str(), 1), -1);
  EXPECT_EQ(pic.Load(dir.File("missing.tga").c_str(), 0), -1);
  EXPECT_EQ(pic.Load(dir.File("a.xyz").c_str(), 0), -1);
}

TEST(Picture, SaveRefusesExtensionsWithoutWriter)
{
  TempDir dir;
  Picture pic;
  // The picture has pixels, so the refusals below come from the file name and not from having
  // nothing to save.
  ASSERT_TRUE(pic.Create(4, 4));
  for (const char *name : {"a.jpg", "a.dds", "noext", "a.bmp"})
  {
    RString err;
    EXPECT_EQ(pic.Save(dir.File(name).c_str(), nullptr, &err), -1) << name;
    EXPECT_FALSE(err.IsEmpty());
    EXPECT_FALSE(FileExists(dir.File(name))) << name;
  }
}

TEST(Picture, CopyIsDeep)
{
  Picture a;
  ASSERT_TRUE(a.Create(2, 2));
  a.SetProcedural("proc");
  Picture b = a;
  b.Pixels()[0] = PackedColor(1);
  EXPECT_EQ(a.Pixels()[0], PackedColor(0xFF808080u));
  EXPECT_STREQ(b.GetProcedural().Data(), "proc");
  // Deep applies to the pixels; the two names still share one string body.
  EXPECT_EQ(a.GetProcedural().GetBody(), b.GetProcedural().GetBody());
}

// Out of memory, every operation on a picture-sized array fails cleanly (the
// array is left out and the operation answers failure) instead of aborting.
// Each case runs in a child process whose address space may grow only by
// the case's headroom; the pictures are made before the limit is set.
TEST(Picture, OutOfMemoryFailsTheOperation)
{
  if (!MemoryLimitsWork()) GTEST_SKIP() << "address-space limits do not work under the address sanitizer";
  TempDir dir;
  std::string tga = dir.File("big.tga"), paa = dir.File("big.paa");
  {
    // A 4096 x 2048 TGA: its 32 MB are read, the picture's 32 MB more do not fit.
    std::vector<uint32_t> pixels(4096u * 2048u, 0xFF336699u);
    ASSERT_EQ(WriteTga(tga.c_str(), 4096, 2048, pixels.data()), 0);
  }
  ASSERT_TRUE(WriteFileText(paa, "old"));
  Picture palettised; // 16 MB of indices, 64 MB once expanded
  ASSERT_TRUE(palettised.AllocIndices(4096, 4096));
  palettised.SetPaletteCount(2);
  palettised.Palette()[0] = PackedColor(0xFF102030u);
  palettised.Palette()[1] = PackedColor(0xFF405060u);
  Picture large, small; // 64 MB and 16 MB of pixels
  ASSERT_TRUE(large.Create(4096, 4096));
  ASSERT_TRUE(small.Create(2048, 2048));
  large.SetPaletteCount(1);
  large.Palette()[0] = PackedColor(0xFF808080u);

  const unsigned long long MB = 1ull << 20;
  // Each headroom lies below what the failing operation needs. The first case is the
  // counter-check: its 16 MB copy fits in 40 MB, so the limit alone does not make everything fail.
  struct Case
  {
    const char *what;
    unsigned long long headroom;
    std::function<bool()> run; // true when the operation answered as it should
  } cases[] = {
    {"a copy that fits", 40 * MB, [&] { return Picture(small).HasPixels(); }},
    {"a copy that does not", 40 * MB, [&] {
       // A constructor has no result to return, so a failed copy shows itself as an empty picture
       // of size 0 x 0.
       Picture copy(large);
       return !copy.HasPixels() && copy.Width() == 0 && copy.Height() == 0;
     }},
    {"expanding indices", 40 * MB, [&] {
       palettised.ExpandToArgb();
       return !palettised.HasPixels() && palettised.HasIndices();
     }},
    {"pixels to palette indices", 8 * MB, [&] {
       // The indices would take 16 MB, twice the headroom; the pixels must survive the failed
       // conversion.
       large.ConvertToPalette();
       return !large.HasIndices() && large.HasPixels();
     }},
    {"loading a TGA", 40 * MB, [&] { return Picture().Load(tga.c_str(), 0) == -1; }},
    {"saving a PAA", 40 * MB, [&] {
       TextureHints hints;
       hints._format = TexFormARGB4444;
       return palettised.Save(paa.c_str(), &hints) == -1;
     }},
  };
  for (const Case &c : cases)
    ExpectZeroUnderMemoryLimitInFreshProcess(c.headroom, [&] { return c.run() ? 0 : 1; }, c.what);
  // The failed save must leave the old contents of its destination, neither truncated nor partly
  // written.
  EXPECT_EQ(ReadFileBytes(paa), std::vector<unsigned char>({'o', 'l', 'd'}));
}
