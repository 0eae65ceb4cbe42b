// Conversions of PNG files to PAA and PAC, whose first level may be encoded
// while the rows are still decoded: the files must be those of loading the
// whole picture first and saving it, and a file that turns out bad on the way
// must fail as a load and leave the destination as it was.
#include "img/Picture/picture.h"
#include "img/Picture/pictureConvert.h"
#include "img/Picture/textureHints.h"
#include "img/Picture/workThreads.h"
#include "pngFixture.h"
#include "tests/support/hintsList.h"
#include "tests/support/testSupport.h"
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// One destination suffix for each road the writer takes: DXT levels encoded
// as the rows come, and every choice that needs the whole picture first (a
// format chosen from the alpha, a premultiplied or reduced picture, filters
// and swizzles, a DXT1 whose alpha pre-pass depends on all pixels).
std::vector<TextureHints> Hints()
{
  return {
    Hint("*_dxt5.paa", [](TextureHints &h) { h._format = TexFormDXT5; }),
    Hint("*_dxt3.paa", [](TextureHints &h) { h._format = TexFormDXT3; }),
    Hint("*_dxt1.paa", [](TextureHints &h) { h._format = TexFormDXT1; }),
    Hint("*_dxt4.paa", [](TextureHints &h) { h._format = TexFormDXT4; }),
    Hint("*_flat.paa", [](TextureHints &h) {
      h._format = TexFormDXT5;
      h._enableDynRange = false;
    }),
    Hint("*_small.paa", [](TextureHints &h) {
      h._format = TexFormDXT5;
      h._limitSize = 32;
    }),
    Hint("*_reduce.paa", [](TextureHints &h) {
      h._format = TexFormDXT5;
      h._autoreduce = true;
    }),
    Hint("*_fade.paa", [](TextureHints &h) {
      h._format = TexFormDXT5;
      h._mipmapFilter = TexMipFadeOut;
    }),
    Hint("*_swz.paa", [](TextureHints &h) {
      h._format = TexFormDXT5;
      h._channelSwizzle[1] = TSGreen;
    }),
    Hint("*_4444.paa", [](TextureHints &h) { h._format = TexFormARGB4444; }),
  };
}
const char *const Suffixes[] = {"_dxt5.paa", "_dxt3.paa", "_dxt1.paa", "_dxt4.paa", "_flat.paa", "_small.paa",
                                "_reduce.paa", "_fade.paa", "_swz.paa", "_4444.paa", "_auto.paa", "_auto.pac"};

// Smooth colour and alpha with grain of a few levels, as in a photo.
PackedColor Soft(int x, int y)
{
  uint32_t h = static_cast<uint32_t>(x) * 0x9E3779B1u ^ static_cast<uint32_t>(y) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  int g = static_cast<int>(h >> 28);
  return PackedColor((x + g) & 255, (y * 3 + g) & 255, ((x ^ y) >> 1) & 255, (x + y + g) / 2 & 255);
}

PackedColor CutOut(int x, int y)
{
  float d = std::hypot(x - 30.0f, y - 34.0f) - 20.0f - 6.0f * std::sin(x * 0.3f);
  return PackedColor(60 + x, 120 + y / 2, 40 + (x ^ y), d < 0 ? 255 : 0);
}

struct Source
{
  const char *name;
  PngFixture png;
};

std::vector<Source> Sources()
{
  std::vector<Source> list = {
    // Large enough to be decoded beside the encoding, in many batches of rows.
    {"soft", PngFixtureOf(512, 512, PNG_COLOR_TYPE_RGB_ALPHA, Soft)},
    {"opaque", PngFixtureOf(1024, 256, PNG_COLOR_TYPE_RGB, Soft)},
    {"laced", PngFixtureOf(512, 512, PNG_COLOR_TYPE_RGB_ALPHA, Soft)},
    // Smaller ones are read whole first.
    {"small", PngFixtureOf(256, 256, PNG_COLOR_TYPE_RGB_ALPHA, Soft)},
    {"cut", PngFixtureOf(64, 64, PNG_COLOR_TYPE_RGB_ALPHA, CutOut)},
    {"grey", PngFixtureOf(32, 64, PNG_COLOR_TYPE_GRAY, Soft)},
    {"greyalpha", PngFixtureOf(16, 16, PNG_COLOR_TYPE_GRAY_ALPHA, Soft)},
    {"odd", PngFixtureOf(100, 60, PNG_COLOR_TYPE_RGB_ALPHA, Soft)},
    {"flat", PngFixtureOf(64, 32, PNG_COLOR_TYPE_RGB_ALPHA, [](int, int) { return PackedColor(9, 20, 30, 200); })},
  };
  list[2].png.interlaced = true;
  return list;
}

struct ThreadCount
{
  int saved = PictureWorkThreads;
  explicit ThreadCount(int n) { PictureWorkThreads = n; }
  ~ThreadCount() { PictureWorkThreads = saved; }
};

const std::vector<unsigned char> OldBytes = {'o', 'l', 'd'};
} // namespace

TEST(PictureConvert, PngGivesTheFilesOfTheWholePicture)
{
  TempDir dir;
  HintsList hints(Hints());
  for (const Source &s : Sources())
  {
    std::string png = dir.File(std::string(s.name) + ".png");
    ASSERT_TRUE(s.png.Write(png));
    for (int threads : {0, 1})
    {
      ThreadCount count(threads);
      for (const char *suffix : Suffixes)
      {
        std::string name = std::string(s.name) + suffix;
        SCOPED_TRACE(name + " on " + std::to_string(threads) + " threads");
        std::string whole = dir.File("whole_" + name), piped = dir.File("piped_" + name);
        Picture pic;
        ASSERT_EQ(pic.Load(png.c_str(), 0), 0);
        ASSERT_EQ(pic.Save(whole.c_str()), 0);
        ASSERT_EQ(ConvertPictureFile(png.c_str(), piped.c_str()), ConversionResult::Done);
        std::vector<unsigned char> want = ReadFileBytes(whole);
        ASSERT_GT(want.size(), 100u);
        EXPECT_TRUE(ReadFileBytes(piped) == want);
      }
    }
  }
}

namespace
{
// Offset of the last chunk of the type in a PNG file, or 0.
size_t LastChunk(const std::vector<unsigned char> &b, const char *type)
{
  size_t found = 0;
  for (size_t at = 8; at + 12 <= b.size();)
  {
    size_t length = static_cast<size_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
    if (memcmp(&b[at + 4], type, 4) == 0) found = at;
    at += 12 + length;
  }
  return found;
}
} // namespace

TEST(PictureConvert, BadPngFailsAsALoadAndKeepsTheDestination)
{
  TempDir dir;
  HintsList hints(Hints());
  std::string good = dir.File("good.png");
  ASSERT_TRUE(PngFixtureOf(512, 512, PNG_COLOR_TYPE_RGB_ALPHA, Soft).Write(good));
  const std::vector<unsigned char> bytes = ReadFileBytes(good);
  const size_t lastData = LastChunk(bytes, "IDAT"), end = LastChunk(bytes, "IEND");
  ASSERT_GT(lastData, bytes.size() / 2);
  ASSERT_EQ(end + 12, bytes.size());

  std::vector<std::pair<std::string, std::vector<unsigned char>>> bad;
  // Cut inside the image data, well after the first rows.
  bad.emplace_back("cut", std::vector<unsigned char>(bytes.begin(), bytes.begin() + bytes.size() * 7 / 10));
  // Every row there, the end of the file missing.
  bad.emplace_back("noend", std::vector<unsigned char>(bytes.begin(), bytes.begin() + end));
  // A byte of the last image data changed: its chunk's check fails.
  bad.emplace_back("crc", bytes);
  bad.back().second[lastData + 10] ^= 0x40;
  // A picture small enough to be read whole before the encoding, cut short.
  {
    ASSERT_TRUE(PngFixtureOf(256, 256, PNG_COLOR_TYPE_RGB_ALPHA, Soft).Write(dir.File("small.png")));
    std::vector<unsigned char> small = ReadFileBytes(dir.File("small.png"));
    bad.emplace_back("smallcut", std::vector<unsigned char>(small.begin(), small.begin() + small.size() * 7 / 10));
  }
  // Kinds the reader refuses: 16-bit samples and a palette.
  {
    PngFixture deep = PngFixtureOf(64, 64, PNG_COLOR_TYPE_RGB_ALPHA, Soft);
    deep.bitDepth = 16;
    for (auto &row : deep.rows) row.insert(row.end(), row.begin(), row.end());
    ASSERT_TRUE(deep.Write(dir.File("deep.png")));
    bad.emplace_back("deep", ReadFileBytes(dir.File("deep.png")));
    PngFixture palette = PngFixtureOf(64, 64, PNG_COLOR_TYPE_GRAY, Soft);
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    for (int i = 0; i < 256; ++i) palette.palette.insert(palette.palette.end(), {0, (unsigned char)i, 0});
    ASSERT_TRUE(palette.Write(dir.File("palette.png")));
    bad.emplace_back("palette", ReadFileBytes(dir.File("palette.png")));
  }

  for (const auto &[name, file] : bad)
  {
    std::string source = dir.File("bad_" + name + ".png");
    ASSERT_TRUE(WriteFileBytes(source, file));
    Picture whole;
    EXPECT_LT(whole.Load(source.c_str(), 0), 0) << name;
    for (int threads : {0, 1})
    {
      ThreadCount count(threads);
      for (const char *suffix : {"_dxt5.paa", "_dxt1.paa", "_small.paa", "_auto.pac"})
      {
        SCOPED_TRACE(name + suffix + " on " + std::to_string(threads) + " threads");
        std::string destination = dir.File(std::string("out") + suffix);
        ASSERT_TRUE(WriteFileBytes(destination, OldBytes));
        EXPECT_EQ(ConvertPictureFile(source.c_str(), destination.c_str()), ConversionResult::LoadFailed);
        EXPECT_EQ(ReadFileBytes(destination), OldBytes);
      }
    }
  }
}
