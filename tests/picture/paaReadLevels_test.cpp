// Reading all levels of a PAA or PAC in one pass gives, level by level, the
// result and the picture that reading each level on its own gives: for every
// layout, and for files with missing, short or damaged levels.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "engine/QStream/qstream.h"
#include "img/Picture/picture.h"
#include "img/Picture/pictureLevels.h"
#include "img/Picture/textureHints.h"
#include "tests/picture/paawriteTestUtil.h"
#include "tests/support/testSupport.h"

namespace
{
using Bytes = std::vector<uint8_t>;

constexpr int Levels = 12;

// Graded alpha and colour with some grain, so that every format keeps
// something of each pixel.
Picture Source(int w, int h)
{
  uint32_t seed = 3;
  return MakePictureBy(w, h, [&](int x, int y) {
    seed = seed * 1664525u + 1013904223u;
    const int g = static_cast<int>(seed >> 28);
    return PackedColor((x * 255 / w + g) & 255, (y * 255 / h) & 255, (x ^ y) & 255, (x * 7 + y * 3 + g) & 255);
  });
}

Bytes Written(TexFormat format, bool isPaa)
{
  TextureHints hints;
  hints._format = format;
  hints._enableDynRange = false;
  // A recorded swizzle, which each read level undoes.
  hints._channelSwizzle[0] = TSRed;
  hints._channelSwizzle[1] = TSAlpha;
  Picture pic = Source(64, 32);
  QOStrStream out;
  EXPECT_EQ(pic.SavePaa(out, hints, isPaa), 0);
  return Bytes(out.str(), out.str() + out.pcount());
}

void ExpectSamePicture(const Picture &a, const Picture &b, const std::string &where)
{
  SCOPED_TRACE(where);
  ASSERT_EQ(a.Width(), b.Width());
  ASSERT_EQ(a.Height(), b.Height());
  EXPECT_EQ(a.GetFormat(), b.GetFormat());
  EXPECT_EQ(a.IsPremultiplied(), b.IsPremultiplied());
  EXPECT_EQ(a.GetAverageColorRaw().value, b.GetAverageColorRaw().value);
  EXPECT_EQ(a.GetMaxColorRaw().value, b.GetMaxColorRaw().value);
  EXPECT_STREQ(a.GetProcedural().Data(), b.GetProcedural().Data());
  ASSERT_EQ(a.PaletteCount(), b.PaletteCount());
  EXPECT_EQ(memcmp(a.Palette(), b.Palette(), sizeof(PackedColor) * Picture::MaxPalette), 0);
  const size_t n = static_cast<size_t>(a.Width()) * static_cast<size_t>(a.Height());
  ASSERT_EQ(a.HasPixels(), b.HasPixels());
  ASSERT_EQ(a.HasIndices(), b.HasIndices());
  if (a.HasPixels())
  {
    EXPECT_EQ(memcmp(a.Pixels(), b.Pixels(), n * sizeof(PackedColor)), 0);
  }
  if (a.HasIndices())
  {
    EXPECT_EQ(memcmp(a.Indices(), b.Indices(), n), 0);
  }
}

// One pass against a read of each level alone; answers the results.
std::vector<int> ExpectOnePassAsLevelByLevel(const Bytes &file, bool isPaa, const std::string &what)
{
  QIStrStream all(file.data(), static_cast<int>(file.size()));
  std::vector<LoadedLevel> levels = LoadPaaLevels(all, 0, Levels, isPaa);
  std::vector<int> results;
  EXPECT_EQ(levels.size(), static_cast<size_t>(Levels));
  for (int i = 0; i < Levels && i < static_cast<int>(levels.size()); ++i)
  {
    QIStrStream in(file.data(), static_cast<int>(file.size()));
    Picture alone;
    const int result = alone.LoadPaaStream(in, i, isPaa);
    const std::string where = what + " level " + std::to_string(i);
    EXPECT_EQ(levels[i].result, result) << where;
    ExpectSamePicture(levels[i].picture, alone, where);
    results.push_back(result);
  }
  return results;
}

struct Layout
{
  const char *name;
  TexFormat format;
  bool isPaa;
  // Bytes cut from the front: a typed ARGB4444 file without its type word
  // is a legacy one.
  size_t cut;
};

const Layout Layouts[] = {
    {"ARGB4444", TexFormARGB4444, true, 0}, {"ARGB1555", TexFormARGB1555, true, 0},
    {"AI88", TexFormAI88, true, 0},         {"P8 pac", TexFormP8, false, 0},
    {"P8 paa", TexFormP8, true, 0},         {"DXT1", TexFormDXT1, true, 0},
    {"DXT5 pac", TexFormDXT5, false, 0},    {"legacy ARGB4444", TexFormARGB4444, true, 2},
};

Bytes LayoutBytes(const Layout &layout)
{
  Bytes file = Written(layout.format, layout.isPaa);
  file.erase(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(layout.cut));
  return file;
}
} // namespace

TEST(PaaReadLevels, WholeFilesGiveEveryLevelAsReadAlone)
{
  for (const Layout &layout : Layouts)
  {
    const std::vector<int> results = ExpectOnePassAsLevelByLevel(LayoutBytes(layout), layout.isPaa, layout.name);
    // 64 x 32 halves down to 2 x 1 (six levels); DXT levels stop at 8 x 4
    // (four). Every level after the last is missing.
    const int expected = layout.format == TexFormDXT1 || layout.format == TexFormDXT5 ? 4 : 6;
    for (int i = 0; i < Levels; ++i)
      EXPECT_EQ(results[i], i < expected ? 0 : 1)
          << layout.name << " level " << i;
  }
}

TEST(PaaReadLevels, ShortAndDamagedFilesGiveEveryLevelAsReadAlone)
{
  for (const Layout &layout : Layouts)
  {
    const Bytes whole = LayoutBytes(layout);
    for (size_t k = 1; k <= 24; ++k)
    {
      const size_t at = whole.size() * k / 25;
      // Cut short there.
      ExpectOnePassAsLevelByLevel(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(at)),
                                  layout.isPaa, std::string(layout.name) + " cut at " + std::to_string(at));
      // One byte changed there: a failed sum, a bad length or header.
      Bytes damaged = whole;
      damaged[at] ^= 0x5A;
      ExpectOnePassAsLevelByLevel(damaged, layout.isPaa,
                                  std::string(layout.name) + " damaged at " + std::to_string(at));
    }
  }
}

TEST(PaaReadLevels, LevelsFromAnyFirstOne)
{
  const Bytes file = Written(TexFormARGB4444, true);
  QIStrStream in(file.data(), static_cast<int>(file.size()));
  std::vector<LoadedLevel> levels = LoadPaaLevels(in, 2, 3, true);
  ASSERT_EQ(levels.size(), 3u);
  for (int i = 0; i < 3; ++i)
  {
    QIStrStream alone(file.data(), static_cast<int>(file.size()));
    Picture pic;
    EXPECT_EQ(levels[i].result, pic.LoadPaaStream(alone, 2 + i, true));
    ExpectSamePicture(levels[i].picture, pic, "level " + std::to_string(2 + i));
  }
  EXPECT_EQ(levels[0].picture.Width(), 16);
}

TEST(PaaReadLevels, AllLevelsOfFilesByExtension)
{
  TempDir dir;
  const Bytes paa = Written(TexFormARGB4444, true);
  const std::string paaPath = dir.File("levels.paa");
  WriteFileBytes(paaPath, paa);
  const std::string tgaPath = dir.File("levels.tga");
  ASSERT_EQ(Source(8, 4).Save(tgaPath.c_str()), 0);
  const std::string missing = dir.File("none.pac");
  for (const std::string &path : {paaPath, tgaPath, missing})
  {
    std::vector<LoadedLevel> levels = ReadFileLevels(path.c_str(), Levels);
    ASSERT_EQ(levels.size(), static_cast<size_t>(Levels));
    for (int i = 0; i < Levels; ++i)
    {
      Picture alone;
      EXPECT_EQ(levels[i].result, alone.Load(path.c_str(), i)) << path << " level " << i;
      ExpectSamePicture(levels[i].picture, alone, path + " level " + std::to_string(i));
    }
  }
}
