#include "img/Picture/picture.h"
#include "tests/support/testSupport.h"
#include <gtest/gtest.h>

TEST(Picture, NewAndClear)
{
  Picture pic;
  EXPECT_EQ(pic.Width(), 0);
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
  EXPECT_TRUE(Picture::SizeFits(32768, 32767));
  EXPECT_FALSE(Picture::SizeFits(65536, 16384));
  EXPECT_FALSE(Picture::SizeFits(0, 5));
  EXPECT_FALSE(Picture::SizeFits(-1, 5));
  Picture pic;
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
  EXPECT_EQ(pic.GetPixel(0, 0), PackedColor(1, 2, 3, 100));
  EXPECT_EQ(pic.GetPixel(1, 0), PackedColor(10, 20, 30, 128));
  pic.SetPixel(0, 0, PackedColor(9, 9, 9, 255)); // changes the shared entry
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
  EXPECT_EQ(a.GetProcedural().GetBody(), b.GetProcedural().GetBody());
}
