// Conversions whose PAA/PAC output is steered by texture hints matched by the
// destination's file name.
#include "img/Picture/picture.h"
#include "img/Picture/tga.h"
#include "img/Picture/textureHints.h"
#include "img/viewer/commandLineInfo.h"
#include "platform/commandLine.h"
#include "tests/picture/paaWriteParse.h"
#include "tests/support/hintsList.h"
#include "tests/support/testSupport.h"
#include "tests/viewer/convertFixtures.h"
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

namespace
{
// The conversion as the command line runs it, without the start-up's config
// load (which would replace the installed hints).
ConvertOutcome Convert(const std::string &src, const std::string &dst)
{
  const char *argv[] = {"morwick", "--convert", src.c_str(), dst.c_str()};
  CMorwickCommandLineInfo info;
  SplitCommandLine(4, argv, [&info](const char *t, bool f, bool l, const char *a) { info.ParseParam(t, f, l, a); });
  StderrCapture err;
  ConvertOutcome out;
  out.status = info.RunConversion() ? (info.Failed() ? 1 : 0) : -1;
  out.stderrText = err.Finish();
  return out;
}

using Levels = std::vector<std::pair<int, int>>;

Levels LevelSizes(const ParsedPaa &p)
{
  Levels l;
  for (const ParsedPaaLevel &level : p.levels) l.emplace_back(level.width, level.height);
  return l;
}

const Levels Chain64x32 = {{64, 32}, {32, 16}, {16, 8}, {8, 4}, {4, 2}, {2, 1}};

TEST(ConvertHints, FormatSizeAndLevelsFollowTheDestinationName)
{
  TempDir dir;
  std::string soft = dir.File("soft64.tga"), cut = dir.File("cut64.tga"), flat = dir.File("flat.tga");
  ASSERT_TRUE(WriteSource(SourceKind::Tga, ShapeNamed("soft64"), soft));
  ASSERT_TRUE(WriteSource(SourceKind::Tga, ShapeNamed("cut64"), cut));
  std::vector<PackedColor> grey(64 * 32, PackedColor(0x50, 0x60, 0x70, 255));
  ASSERT_EQ(WriteTga(flat.c_str(), 64, 32, reinterpret_cast<const uint32_t *>(grey.data())), 0);

  HintsList hints({
    Hint("FIRST_*.PAA", [](TextureHints &h) { h._enableDXT = false; }),
    Hint("*_4444.paa", [](TextureHints &h) { h._format = TexFormARGB4444; }),
    Hint("*_8888.paa", [](TextureHints &h) { h._format = TexFormARGB8888; }),
    Hint("small_*", [](TextureHints &h) { h._limitSize = 16; }),
    Hint("*_dxt4.paa", [](TextureHints &h) { h._format = TexFormDXT4; }),
    Hint("auto_*", [](TextureHints &h) { h._autoreduce = true; h._format = TexFormDXT5; }),
    Hint("swz_*", [](TextureHints &h) {
      h._format = TexFormARGB4444;
      h._channelSwizzle[0] = TSRed;
      h._channelSwizzle[1] = TSAlpha;
    }),
    Hint("*.paa", [](TextureHints &h) { h._format = TexFormDXT5; }),
  });

  struct Case
  {
    std::string source, destination;
    int typeWord;
    Levels levels;
    ChannelErrors bound; // against the source pixels at level 0
  } cases[] = {
    {cut, "first_cut.paa", 0x1555, Chain64x32, {4, 0}},     // first matching item wins
    {soft, "first_soft.paa", 0x4444, Chain64x32, {8, 8}},
    {soft, "soft_4444.paa", 0x4444, Chain64x32, {8, 8}},
    {soft, "soft_8888.paa", 0x4444, Chain64x32, {8, 8}},    // no 32-bit layout
    {cut, "small_cut.paa", 0xFF01, {{16, 8}, {8, 4}}, {-1, -1}},
    {soft, "soft_dxt4.paa", 0xFF04, {{64, 32}, {32, 16}, {16, 8}, {8, 4}}, {-1, 16}},
    {flat, "auto_flat.paa", 0xFF01, {{4, 4}}, {-1, -1}},    // uniform: 4 x 4; opaque: DXT1
    {soft, "swz_soft.paa", 0x4444, Chain64x32, {8, 8}},
    {cut, "other.paa", 0xFF05, {{64, 32}, {32, 16}, {16, 8}, {8, 4}}, {16, 16}},
    {cut, "other.pac", 0xFF01, {{64, 32}, {32, 16}, {16, 8}, {8, 4}}, {16, 0}}, // no item matches
  };
  for (const Case &c : cases)
  {
    std::string dst = dir.File(c.destination);
    SCOPED_TRACE(c.source + " -> " + dst);
    ConvertOutcome o = Convert(c.source, dst);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.stderrText, "");
    ParsedPaa parsed = ParsePaa(ReadFileBytes(dst));
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.typeWord, c.typeWord);
    EXPECT_EQ(LevelSizes(parsed), c.levels);
    Picture back;
    ASSERT_EQ(back.Load(dst.c_str(), 0), 0);
    EXPECT_EQ(back.Width(), c.levels[0].first);
    EXPECT_EQ(back.Height(), c.levels[0].second);
    if (c.bound.rgb < 0 && c.bound.alpha < 0) continue;
    Picture source;
    ASSERT_EQ(source.Load(c.source.c_str(), 0), 0);
    ChannelErrors e = CompareToPixels(back, PixelsOf(source));
    if (c.bound.rgb >= 0)
    {
      EXPECT_LE(e.rgb, c.bound.rgb);
    }
    EXPECT_LE(e.alpha, c.bound.alpha);
  }

  // DXT4 holds premultiplied colour and reads back as DXT5 marked so.
  Picture dxt4;
  ASSERT_EQ(dxt4.Load(dir.File("soft_dxt4.paa").c_str(), 0), 0);
  EXPECT_EQ(dxt4.GetFormat(), TexFormDXT5);
  EXPECT_TRUE(dxt4.IsPremultiplied());
  // Converted on to PNG, which holds straight alpha, the colours come back
  // unpremultiplied: near the source wherever alpha leaves them precision.
  std::string png = dir.File("from_dxt4.png");
  ConvertOutcome o = Convert(dir.File("soft_dxt4.paa"), png);
  EXPECT_EQ(o.status, 0);
  Picture straight;
  ASSERT_EQ(straight.Load(png.c_str(), 0), 0);
  std::vector<PackedColor> got = PixelsOf(straight), want = ShapeNamed("soft64").pixels;
  ASSERT_EQ(got.size(), want.size());
  int worst = 0;
  for (size_t i = 0; i < got.size(); ++i)
  {
    if (want[i].A8() < 128) continue; // faint pixels keep little colour precision
    worst = std::max({worst, std::abs(got[i].R8() - want[i].R8()), std::abs(got[i].G8() - want[i].G8()),
                      std::abs(got[i].B8() - want[i].B8())});
  }
  EXPECT_LE(worst, 24);
  // The swizzle is recorded, so the reader undoes it.
  ParsedPaa swz = ParsePaa(ReadFileBytes(dir.File("swz_soft.paa")));
  ASSERT_TRUE(swz.HasTag("SWIZ"));
  EXPECT_EQ(swz.tags["SWIZ"], (std::vector<uint8_t>{TSRed, TSAlpha, TSGreen, TSBlue}));
  // The auto-reduced picture keeps its colour.
  Picture flatBack;
  ASSERT_EQ(flatBack.Load(dir.File("auto_flat.paa").c_str(), 0), 0);
  ChannelErrors e = CompareToPixels(flatBack, std::vector<PackedColor>(16, grey[0]));
  EXPECT_LE(e.rgb, 4);
  EXPECT_EQ(e.alpha, 0);
}

TEST(ConvertHints, PaletteTextureRoundTrip)
{
  TempDir dir;
  std::string cut = dir.File("cut64.tga");
  ASSERT_TRUE(WriteSource(SourceKind::Tga, ShapeNamed("cut64"), cut));
  HintsList hints({Hint("*_p8.pac", [](TextureHints &h) { h._format = TexFormP8; })});

  std::string pac = dir.File("cut_p8.pac");
  ConvertOutcome o = Convert(cut, pac);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.stderrText, "");
  ParsedPaa parsed = ParsePaa(ReadFileBytes(pac));
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_EQ(parsed.typeWord, -1);
  EXPECT_GT(parsed.paletteCount, 1);
  EXPECT_LE(parsed.paletteCount, 256);
  EXPECT_EQ(LevelSizes(parsed), Chain64x32);

  Picture indexed;
  ASSERT_EQ(indexed.Load(pac.c_str(), 0), 0);
  ASSERT_TRUE(indexed.HasIndices());
  EXPECT_EQ(indexed.GetFormat(), TexFormP8);
  indexed.ExpandToArgb();
  // The cut-out stays transparent, the rest opaque and near its colour.
  const SourceShape &shape = ShapeNamed("cut64");
  ChannelErrors e = CompareToPixels(indexed, shape.pixels);
  EXPECT_EQ(e.alpha, 0);
  EXPECT_LE(e.rgb, 24);

  // A palette texture as the source: sorted, expanded, saved without loss.
  for (const char *name : {"back.tga", "back.png"})
  {
    std::string dst = dir.File(name);
    SCOPED_TRACE(dst);
    o = Convert(pac, dst);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.stderrText, "");
    Picture back;
    ASSERT_EQ(back.Load(dst.c_str(), 0), 0);
    EXPECT_EQ(PixelsOf(back), PixelsOf(indexed));
  }
  // And into a PAC once more: the palette travels on.
  std::string again = dir.File("again_p8.pac");
  o = Convert(pac, again);
  EXPECT_EQ(o.status, 0);
  Picture twice;
  ASSERT_EQ(twice.Load(again.c_str(), 0), 0);
  twice.ExpandToArgb();
  e = CompareToPixels(twice, PixelsOf(indexed));
  EXPECT_EQ(e.alpha, 0);
  EXPECT_LE(e.rgb, 8);
}
} // namespace
