// Pinned digests of whole PAA and PAC files written by the converter from
// generated textures, one destination name for every hinted format. The
// level chain, the filters, the block search, LZSS and LZO packing all
// reach these bytes, so a faster writer must give exactly these files: the
// digests were taken from the output of the straightforward writer and must
// never be updated to follow a change.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "essentials/Memory/largeBlocks.h"
#include "img/Picture/tga.h"
#include "tests/support/pinnedDigest.h"
#include "tests/support/testSupport.h"
#include "tests/viewer/convertFixtures.h"

namespace
{

struct Texture
{
  std::string name;
  int width, height;
  std::vector<PackedColor> px;
};

// Smooth colour with grain and a graded alpha; leaves cut out with alpha
// 0/255; an opaque strip; a graded picture whose sides are not powers of two.
std::vector<Texture> Textures()
{
  std::vector<Texture> list;
  auto add = [&](const char *name, int w, int h, auto f) {
    Texture t{name, w, h, std::vector<PackedColor>(static_cast<size_t>(w) * h)};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) t.px[static_cast<size_t>(y) * w + x] = f(x, y);
    list.push_back(std::move(t));
  };
  uint32_t seed = 7;
  auto grain = [&] { return static_cast<int>((seed = seed * 1664525u + 1013904223u) >> 28); };
  add("soft", 256, 256, [&](int x, int y) {
    int g = grain();
    return PackedColor((x + g) & 255, (y + g) & 255, ((x ^ y) >> 2) & 255, (x + y) / 2);
  });
  add("cut", 128, 128, [&](int x, int y) {
    float d = std::hypot(x - 64.0f, y - 60.0f) - 40.0f - 12.0f * std::sin(x * 0.2f);
    return PackedColor(60 + grain(), 120 + x / 4, 40 + y / 8, d < 0 ? 255 : 0);
  });
  add("strip", 64, 16, [&](int x, int y) { return PackedColor(x * 4, y * 16, 200 - x - y + grain(), 255); });
  add("odd", 100, 60, [&](int x, int y) { return PackedColor(x * 2, y * 4, grain() * 8, 40 + x + y); });
  return list;
}

// Destination suffix and the hint items that the config gives it.
struct Hinted
{
  const char *suffix;
  const char *items;
};

const Hinted HintedFormats[] = {
  {"_auto.paa", ""},
  {"_1555.paa", "format = \"ARGB1555\";"},
  {"_4444.paa", "format = \"ARGB4444\";"},
  {"_8888.paa", "format = \"ARGB8888\";"},
  {"_ai88.paa", "format = \"AI88\";"},
  {"_dxt1.paa", "format = \"DXT1\";"},
  {"_dxt2.paa", "format = \"DXT2\";"},
  {"_dxt3.paa", "format = \"DXT3\";"},
  {"_dxt4.paa", "format = \"DXT4\";"},
  {"_dxt5.paa", "format = \"DXT5\";"},
  {"_p8.paa", "format = \"P8\";"},
  {"_dist.paa", "format = \"DXT1\"; errorMetrics = \"Distance\"; dynRange = 0; mipmapFilter = \"FadeOut\";"},
  {"_nohq.paa", "format = \"DXT5\"; errorMetrics = \"DistanceXY\"; dynRange = 0; "
                "mipmapFilter = \"NormalizeNormalMap\"; channelSwizzleA = \"R\"; channelSwizzleR = \"1\";"},
  {"_small.paa", "limitSize = 32; mipmapFilter = \"AlphaNoise\";"},
  {"_auto.pac", ""},
};

const std::vector<PinnedDigest> &ExpectedDigests()
{
  static const std::vector<PinnedDigest> expected = {
    {"soft_auto.paa", "d465e2be61de63d4"},
    {"soft_1555.paa", "567e84c4633f70a4"},
    {"soft_4444.paa", "6b09995173e994a8"},
    {"soft_8888.paa", "6b09995173e994a8"},
    {"soft_ai88.paa", "fd1bcfa42d4f4693"},
    {"soft_dxt1.paa", "9a84cf07cac6c124"},
    {"soft_dxt2.paa", "ea80550506f941d0"},
    {"soft_dxt3.paa", "90cc4eaf909b2d8e"},
    {"soft_dxt4.paa", "79f48be70e377859"},
    {"soft_dxt5.paa", "d465e2be61de63d4"},
    {"soft_p8.paa", "d93898511a247945"},
    {"soft_dist.paa", "be23284f440f6f72"},
    {"soft_nohq.paa", "e7fce8dd9c2b6818"},
    {"soft_small.paa", "2f63e744ee07c514"},
    {"soft_auto.pac", "9a84cf07cac6c124"},
    {"cut_auto.paa", "84a7064bd5cdbfc7"},
    {"cut_1555.paa", "0bd76e4defc7e2f6"},
    {"cut_4444.paa", "495be99e13d60d87"},
    {"cut_8888.paa", "495be99e13d60d87"},
    {"cut_ai88.paa", "9d9ce51ea652dd11"},
    {"cut_dxt1.paa", "84a7064bd5cdbfc7"},
    {"cut_dxt2.paa", "4d25814bc2ae309a"},
    {"cut_dxt3.paa", "548b24b6d1f4aead"},
    {"cut_dxt4.paa", "21ad79719cf165bb"},
    {"cut_dxt5.paa", "e4886d59ad7fb310"},
    {"cut_p8.paa", "38eec4b7d36211fd"},
    {"cut_dist.paa", "23c73746cd32a7d5"},
    {"cut_nohq.paa", "c5e640e93cc65b40"},
    {"cut_small.paa", "405c391bb682956f"},
    {"cut_auto.pac", "84a7064bd5cdbfc7"},
    {"strip_auto.paa", "5e2d799991ef62d1"},
    {"strip_1555.paa", "4af21652d1114c1a"},
    {"strip_4444.paa", "8ddeba1a951b91c5"},
    {"strip_8888.paa", "8ddeba1a951b91c5"},
    {"strip_ai88.paa", "efc6b8a1fcf7278a"},
    {"strip_dxt1.paa", "5e2d799991ef62d1"},
    {"strip_dxt2.paa", "f4457235c68a68e8"},
    {"strip_dxt3.paa", "1b471a7f62623d3f"},
    {"strip_dxt4.paa", "aac68428a75f854a"},
    {"strip_dxt5.paa", "95923fa231f84c01"},
    {"strip_p8.paa", "e1cea5f13586e382"},
    {"strip_dist.paa", "7b59d0998b7e5ec0"},
    {"strip_nohq.paa", "cb71aeb4fbab3bc2"},
    {"strip_small.paa", "9e84ddfc3bf96754"},
    {"strip_auto.pac", "5e2d799991ef62d1"},
    {"odd_auto.paa", "a8db8b866275e5b5"},
    {"odd_1555.paa", "3dd2a51726741e70"},
    {"odd_4444.paa", "a8db8b866275e5b5"},
    {"odd_8888.paa", "a8db8b866275e5b5"},
    {"odd_ai88.paa", "fe2726b2f4f7a7f6"},
    {"odd_dxt1.paa", "a8db8b866275e5b5"},
    {"odd_dxt2.paa", "a8db8b866275e5b5"},
    {"odd_dxt3.paa", "a8db8b866275e5b5"},
    {"odd_dxt4.paa", "a8db8b866275e5b5"},
    {"odd_dxt5.paa", "a8db8b866275e5b5"},
    {"odd_p8.paa", "29a597187ecbbe4b"},
    {"odd_dist.paa", "aef6be88409a3e4c"},
    {"odd_nohq.paa", "8999a4dd84aba40e"},
    {"odd_small.paa", "c68b277cbff8a8c7"},
    {"odd_auto.pac", "3dd2a51726741e70"},
  };
  return expected;
}

// Every texture converted to every hinted destination, with the digest of
// each file written.
std::vector<PinnedDigest> ConvertAll()
{
  TempDir dir;
  RegistrySandbox registry(dir.Path());
  std::string cfg = "convertVersion = 8;\nclass textureHints\n{\n";
  int item = 0;
  for (const Hinted &h : HintedFormats)
    cfg += "  class Item" + std::to_string(item++) + " { name = \"*" + h.suffix + "\"; " + h.items + " };\n";
  cfg += "};\n";
  EXPECT_TRUE(WriteFileText(dir.File("convert.cfg"), cfg));
  registry.SetConfigPath(dir.Path(), dir.File("convert.cfg"));

  std::vector<PinnedDigest> got;
  for (const Texture &t : Textures())
  {
    std::string source = dir.File(t.name + ".tga");
    EXPECT_EQ(WriteTga(source.c_str(), t.width, t.height, reinterpret_cast<const uint32_t *>(t.px.data())), 0);
    for (const Hinted &h : HintedFormats)
    {
      std::string destination = dir.File(t.name + h.suffix);
      ConvertOutcome outcome = RunConvert(source, destination);
      EXPECT_EQ(outcome.status, 0) << destination << ": " << outcome.stderrText;
      std::vector<unsigned char> bytes = ReadFileBytes(destination);
      got.push_back({t.name + h.suffix, DigestOf(bytes.data(), bytes.size())});
    }
  }
  return got;
}

TEST(OutputDigest, ConvertedFiles) { ExpectDigests(ExpectedDigests(), ConvertAll()); }

// The same files from a process set up for one job, as the program is for a
// conversion: its blocks come from the pool, taken again as they are freed.
TEST(OutputDigest, ConvertedFilesOnTheOneJobHeap)
{
  ExpectZeroInFreshProcess(
    [] {
      KeepHeapForOneJob();
      std::vector<PinnedDigest> got = ConvertAll();
      ExpectDigests(ExpectedDigests(), got);
      return testing::Test::HasFailure() ? 1 : 0;
    },
    "the pinned digests on the one-job heap");
}

} // namespace
