// Every source kind and shape converted to every destination kind through
// RunMorwick, each result read back and compared with the source.
#include "img/Picture/picture.h"
#include "tests/picture/paaWriteParse.h"
#include "tests/support/testSupport.h"
#include "tests/viewer/convertFixtures.h"
#include <gtest/gtest.h>
#include <utility>

namespace
{
// n & (n - 1) clears the lowest set bit: 64 & 63 is 0, 7 & 6 is 6. Zero would pass that test,
// hence n > 0.
bool IsPow2(int n) { return n > 0 && (n & (n - 1)) == 0; }

// What the writer's automatic choice gives with the default hints.
struct PaaExpectation
{
  int typeWord;
  std::vector<std::pair<int, int>> levels;
};

// Alpha decides the type only for .paa: soft64 gives 0xFF05 there but 0xFF01 as .pac. Sides that
// rule out DXT, such as 7x3, fall back to the 16-bit types.
PaaExpectation ExpectedPaa(int w, int h, bool onOff, bool isPaa)
{
  bool dxt = IsPow2(w) && IsPow2(h) && w >= 4 && h >= 4;
  PaaExpectation e;
  if (!isPaa || onOff) e.typeWord = dxt ? 0xFF01 : 0x1555;
  else e.typeWord = dxt ? 0xFF05 : 0x4444;
  int minSide = dxt ? 4 : 1;
  e.levels.emplace_back(w, h);
  // Halving stops at an odd side, at 13 levels or, for DXT, before a side falls below the 4-pixel
  // block: 64x32 ends at 8x4, and 7x3 has one level.
  while (e.levels.size() < 13 && w % 2 == 0 && h % 2 == 0 && w / 2 >= minSide && h / 2 >= minSide)
  {
    w /= 2;
    h /= 2;
    e.levels.emplace_back(w, h);
  }
  return e;
}

// The largest channel errors the encodings may leave on these gradients.
ChannelErrors Bound(int typeWord)
{
  switch (typeWord)
  {
  // Five colour bits step by about 8, so rounding is off by up to 4; the four bits of 0x4444 step
  // by 17, so by up to 8.
  case 0x1555: return {4, 0};
  case 0x4444: return {8, 8};
  case 0xFF01: return {16, 0};
  default: return {16, 16};
  }
}

class ConvertMatrix : public ::testing::Test
{
protected:
  TempDir dir;
  // Declared after dir because its initialiser uses dir.Path(); destruction in reverse order also
  // ends the sandbox before the folder.
  RegistrySandbox registry{dir.Path()};

  void SetUp() override
  {
    UseEmptyConvertConfig(dir, registry);
  }

  // ref is the loaded source, not the original shape, so loss from a JPEG source isn't counted
  // against the texture. A failed ASSERT leaves only this helper, and the test goes on with the
  // next destination.
  void CheckPaaDestination(const std::string &dst, const Picture &ref, bool isPaa)
  {
    std::vector<PackedColor> refPixels = PixelsOf(ref);
    bool onOff = AlphaOnOff(refPixels);
    PaaExpectation want = ExpectedPaa(ref.Width(), ref.Height(), onOff, isPaa);
    ParsedPaa parsed = ParsePaa(ReadFileBytes(dst));
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.typeWord, want.typeWord);
    EXPECT_TRUE(parsed.endMarker);
    std::vector<std::pair<int, int>> levels;
    for (const ParsedPaaLevel &l : parsed.levels) levels.emplace_back(l.width, l.height);
    EXPECT_EQ(levels, want.levels);

    Picture back;
    ASSERT_EQ(back.Load(dst.c_str(), 0), 0);
    ASSERT_EQ(back.Width(), ref.Width());
    ASSERT_EQ(back.Height(), ref.Height());
    ChannelErrors err = CompareToPixels(back, refPixels), bound = Bound(want.typeWord);
    EXPECT_LE(err.rgb, bound.rgb) << "type " << std::hex << want.typeWord;
    // Soft alpha forced into DXT1, as for soft64 to .pac, turns 131 into 0 or 255, far outside the
    // bound of 0, so only its on-or-off form is checked.
    if (want.typeWord == 0xFF01 && !onOff)
    {
      EXPECT_TRUE(AlphaOnOff(PixelsOf(back))); // DXT1 alpha is on or off
    }
    else
    {
      EXPECT_LE(err.alpha, bound.alpha) << "type " << std::hex << want.typeWord;
    }

    // The written texture is a source in its turn: to TGA without loss.
    std::string again = dst + ".tga";
    ConvertOutcome o = RunConvert(dst, again);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.stderrText, "");
    Picture tga;
    ASSERT_EQ(tga.Load(again.c_str(), 0), 0);
    // Compared with back rather than ref: the encoding loss is already in the file, and converting
    // it on must add none.
    EXPECT_EQ(PixelsOf(tga), PixelsOf(back));
  }
};

TEST_F(ConvertMatrix, EverySourceToEveryDestination)
{
  const SourceKind kinds[] = {SourceKind::Tga, SourceKind::Png, SourceKind::Jpg, SourceKind::Dds};
  const char *destinations[] = {".tga", ".png", ".paa", ".pac", ".jpg"};
  for (const SourceShape &shape : SourceShapes())
    for (SourceKind kind : kinds)
    {
      // The + 1 skips the dot: cut64 as PNG becomes cut64_png.png, and the kind in the name keeps
      // outputs of one shape apart.
      std::string base = shape.name + "_" + (Extension(kind) + 1);
      std::string src = dir.File(base + Extension(kind));
      ASSERT_TRUE(WriteSource(kind, shape, src)) << src;
      Picture ref;
      int loaded = ref.Load(src.c_str(), 0);
      // Our JPEG reader takes only sides that are powers of two.
      bool loadable = kind != SourceKind::Jpg || (IsPow2(shape.width) && IsPow2(shape.height));
      // Of the shapes only 7x3 as JPEG comes here; 1x1 passes, as 1 is a power of two. Even the
      // .jpg destination must report the load error, not the save error.
      if (!loadable)
      {
        EXPECT_LT(loaded, 0) << src;
        for (const char *ext : destinations)
        {
          std::string dst = dir.File(base + "_to" + ext);
          ConvertOutcome o = RunConvert(src, dst);
          EXPECT_EQ(o.status, 1);
          EXPECT_EQ(o.stderrText, "Error while loading " + src + "\n");
          EXPECT_FALSE(FileExists(dst));
        }
        continue;
      }
      ASSERT_EQ(loaded, 0) << src;
      ASSERT_EQ(ref.Width(), shape.width);
      ASSERT_EQ(ref.Height(), shape.height);
      if (kind == SourceKind::Jpg)
      {
        std::vector<PackedColor> opaque = shape.pixels;
        // The JPEG holds no alpha, so the hole of cut64 is expected back opaque and its colour is
        // compared too.
        for (PackedColor &c : opaque) c.value |= 0xFF000000u;
        ChannelErrors e = CompareToPixels(ref, opaque);
        EXPECT_LE(e.rgb, 24) << src;
        EXPECT_EQ(e.alpha, 0) << src;
      }
      else
      {
        EXPECT_EQ(PixelsOf(ref), shape.pixels) << src;
      }

      for (const char *ext : destinations)
      {
        std::string dst = dir.File(base + "_to" + ext);
        SCOPED_TRACE(src + " -> " + dst);
        std::string destExt = ext;
        if (destExt == ".jpg")
        {
          // An existing file must survive the refused save byte for byte.
          WriteFileText(dst, "an older file");
          ConvertOutcome o = RunConvert(src, dst);
          EXPECT_EQ(o.status, 1);
          EXPECT_EQ(o.stderrText, "Error while saving " + dst + "\n");
          std::string keep = "an older file";
          EXPECT_EQ(ReadFileBytes(dst), std::vector<unsigned char>(keep.begin(), keep.end()));
          continue;
        }
        ConvertOutcome o = RunConvert(src, dst);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.stderrText, "");
        if (destExt == ".tga" || destExt == ".png")
        {
          Picture back;
          ASSERT_EQ(back.Load(dst.c_str(), 0), 0);
          EXPECT_EQ(back.Width(), ref.Width());
          EXPECT_EQ(back.Height(), ref.Height());
          EXPECT_EQ(PixelsOf(back), PixelsOf(ref));
        }
        else
        {
          CheckPaaDestination(dst, ref, destExt == ".paa");
        }
      }
    }
}
} // namespace
