// DDS files written by ImageMagick's DDS writer, compared with ImageMagick's
// own decoding of them (its writer makes no DXT3). Skipped when ImageMagick is not installed.
#include "img/Picture/picture.h"
#include "img/Picture/pngFormat.h"
#include "tests/support/testSupport.h"
#include <cstdlib>
#include <gtest/gtest.h>

namespace
{
bool RunCommand(const std::string &command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// A picture with smooth colours, a few hard edges and varied alpha.
std::vector<PackedColor> Source(int w, int h)
{
  std::vector<PackedColor> v;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      v.push_back(PackedColor(x * 255 / (w - 1), y * 255 / (h - 1), (x / 4 + y / 4) % 2 ? 200 : 30,
                              (x * 16 + y * 8) & 0xFF));
  return v;
}

struct ImCase
{
  const char *compression;
  TexFormat format;
  int tolerance; // the two decoders round interpolated entries differently
};
} // namespace

class DdsFromImageMagick : public ::testing::TestWithParam<ImCase>
{
};

TEST_P(DdsFromImageMagick, MatchesImageMagicksDecoding)
{
  const ImCase &c = GetParam();
  TempDir dir;
  const int w = 16, h = 8;
  std::vector<PackedColor> src = Source(w, h);
  std::string png = dir.File("src.png"), dds = dir.File("out.dds"), raw = dir.File("out.rgba");
  ASSERT_EQ(PngPictureFormat->Save(png.c_str(), w, h, src.data()), 0);
  if (!RunCommand("convert " + png + " -define dds:compression=" + c.compression + " -define dds:mipmaps=0 " + dds) ||
      !FileExists(dds))
    GTEST_SKIP() << "ImageMagick's convert with DDS support is not installed";
  ASSERT_TRUE(RunCommand("convert " + dds + " -depth 8 rgba:" + raw));
  std::vector<unsigned char> ref = ReadFileBytes(raw);
  ASSERT_EQ(ref.size(), static_cast<size_t>(w * h * 4));

  Picture pic;
  ASSERT_EQ(pic.Load(dds.c_str(), 0), 0);
  ASSERT_EQ(pic.Width(), w);
  ASSERT_EQ(pic.Height(), h);
  EXPECT_EQ(pic.GetFormat(), c.format);
  for (int i = 0; i < w * h; ++i)
  {
    PackedColor p = pic.Pixels()[i];
    int got[4] = {p.R8(), p.G8(), p.B8(), p.A8()};
    // A transparent DXT1 entry carries no colour that both must agree on.
    int channels = c.format == TexFormDXT1 && got[3] == 0 ? 0 : 3;
    for (int k = 0; k < channels; ++k) EXPECT_NEAR(got[k], ref[4 * i + k], c.tolerance) << "pixel " << i << " channel " << k;
    EXPECT_NEAR(got[3], ref[4 * i + 3], c.tolerance) << "pixel " << i << " alpha";
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, DdsFromImageMagick,
                         ::testing::Values(ImCase{"none", TexFormARGB8888, 0}, ImCase{"dxt1", TexFormDXT1, 1},
                                           ImCase{"dxt5", TexFormDXT5, 1}),
                         [](const ::testing::TestParamInfo<ImCase> &info) {
                           return std::string(info.param.compression);
                         });
