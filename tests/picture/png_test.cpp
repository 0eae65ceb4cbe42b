/*
 * Drives PNG loading and saving through Picture and PngPictureFormat, on files made in a temporary
 * folder of each test. Good input comes from Save or from PngFixture, which writes with libpng
 * directly, so the loader is also checked apart from the saver. Broken input starts as a valid
 * file whose bytes are then cut or patched, or is made from raw bytes. PatternColor ties the two
 * sides together: it fills the pixels written and is computed again for those expected. Success is
 * 0 and refusal -1 throughout.
 */
#include "img/Picture/picture.h"
#include "img/Picture/pngFormat.h"
#include "pngFixture.h"
#include "tests/support/testSupport.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <png.h>
#include <zlib.h>

namespace
{
// A pattern that touches every channel with distinct values.
PackedColor PatternColor(int x, int y)
{
  // The mask wraps each channel to 8 bits, and the unequal factors make swapped channels or
  // swapped coordinates show up. Pixel (1, 2) gives red 59, green 147, blue 3 and alpha 68.
  return PackedColor((x * 37 + y * 11) & 0xFF, (x * 5 + y * 71) & 0xFF, (x ^ y) & 0xFF, (x * 3 + y * 29 + 7) & 0xFF);
}

std::vector<unsigned char> Bytes(std::initializer_list<int> values)
{
  std::vector<unsigned char> v;
  for (int x : values) v.push_back(static_cast<unsigned char>(x));
  return v;
}

// Expects the pixels row by row from the top left. A failed ASSERT leaves only this helper, not
// the calling test, but it does keep the loop from indexing past a picture of another size.
void ExpectPixels(const Picture &pic, const std::vector<PackedColor> &expected)
{
  ASSERT_TRUE(pic.HasPixels());
  ASSERT_EQ(static_cast<size_t>(pic.Width()) * pic.Height(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(pic.Pixels()[i].value, expected[i].value) << "pixel " << i;
}
} // namespace

TEST(PngFile, RoundTripKeepsEveryPixel)
{
  TempDir dir;
  // The sizes run from a single pixel over an odd, non-square picture to a larger one. They share
  // one path, so the second and third saves also replace an existing file.
  for (auto [w, h] : {std::pair{1, 1}, std::pair{7, 3}, std::pair{256, 256}})
  {
    Picture pic;
    ASSERT_TRUE(pic.AllocPixels(w, h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pic.SetPixel(x, y, PatternColor(x, y));
    std::string path = dir.File("round.png");
    ASSERT_EQ(pic.Save(path.c_str()), 0) << w << "x" << h;

    Picture back;
    ASSERT_EQ(back.Load(path.c_str(), 0), 0) << w << "x" << h;
    ASSERT_EQ(back.Width(), w);
    ASSERT_EQ(back.Height(), h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(back.GetPixel(x, y).value, PatternColor(x, y).value) << x << "," << y;
    // A plain load must leave the side state neutral too: straight alpha, no palette, and a white
    // maximum colour that scales nothing.
    EXPECT_FALSE(back.IsPremultiplied());
    EXPECT_EQ(back.PaletteCount(), 0);
    EXPECT_EQ(back.GetMaxColorRaw().value, PackedWhite.value);
  }
}

TEST(PngFile, SaveBakesTheMaximumColour)
{
  TempDir dir;
  Picture pic;
  ASSERT_TRUE(pic.AllocPixels(1, 1));
  pic.SetPixel(0, 0, PackedColor(200, 100, 50, 77));
  // The maximum's alpha is 255, so the pixel's alpha of 77 must come through the scaling
  // unchanged.
  pic.SetMaxColor(PackedColor(128, 255, 0, 255));
  std::string path = dir.File("max.png");
  ASSERT_EQ(pic.Save(path.c_str()), 0);
  Picture back;
  ASSERT_EQ(back.Load(path.c_str(), 0), 0);
  // 200 * 128/255 = 100.39 -> 100; 100 * 1 -> 100; 50 * 0 -> 0.
  EXPECT_EQ(back.GetPixel(0, 0).value, PackedColor(100, 100, 0, 77).value);
}

struct PngCase
{
  const char *name;
  PngFixture fixture;
  std::vector<PackedColor> expected; // empty: the file is refused
};

class PngFixtureLoad : public ::testing::TestWithParam<PngCase>
{
};

TEST_P(PngFixtureLoad, LoadsAsExpected)
{
  const PngCase &c = GetParam();
  TempDir dir;
  std::string path = dir.File("fixture.png");
  ASSERT_TRUE(c.fixture.Write(path));
  Picture pic;
  int result = pic.Load(path.c_str(), 0);
  // An empty list cannot mean a picture without pixels here: it selects the refusal branch, which
  // returns before any size or pixel is looked at.
  if (c.expected.empty())
  {
    EXPECT_EQ(result, -1);
    return;
  }
  ASSERT_EQ(result, 0);
  EXPECT_EQ(pic.Width(), c.fixture.width);
  EXPECT_EQ(pic.Height(), c.fixture.height);
  ExpectPixels(pic, c.expected);
}

// Interlacing, palette and text keep their PngFixture defaults, so callers set those afterwards.
// For depths below 8, each row holds packed samples, not one byte per pixel.
PngFixture Fixture(int w, int h, int depth, int type, std::vector<std::vector<unsigned char>> rows)
{
  PngFixture f;
  f.width = w;
  f.height = h;
  f.bitDepth = depth;
  f.colorType = type;
  f.rows = std::move(rows);
  return f;
}

// Rows of PatternColor, RGBA or RGB (which reads back opaque).
PngFixture Pattern(int w, int h, int type, bool interlaced)
{
  PngFixture f = Fixture(w, h, 8, type, {});
  f.interlaced = interlaced;
  for (int y = 0; y < h; ++y)
  {
    std::vector<unsigned char> row;
    for (int x = 0; x < w; ++x)
    {
      PackedColor c = PatternColor(x, y);
      row.insert(row.end(), {static_cast<unsigned char>(c.R8()), static_cast<unsigned char>(c.G8()),
                             static_cast<unsigned char>(c.B8())});
      // Only RGBA rows carry the fourth byte, so a row is 4 * w bytes long, or 3 * w for RGB.
      if (type == PNG_COLOR_TYPE_RGB_ALPHA) row.push_back(static_cast<unsigned char>(c.A8()));
    }
    f.rows.push_back(row);
  }
  return f;
}

std::vector<PackedColor> PatternExpected(int w, int h, bool opaque)
{
  std::vector<PackedColor> v;
  // Row by row, the order in which ExpectPixels indexes. The OR sets the alpha byte to 255, as RGB
  // files store none and must read back opaque.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) v.push_back(PackedColor(PatternColor(x, y).value | (opaque ? 0xFF000000u : 0)));
  return v;
}

// 9 x 9 so that every Adam7 pass has pixels.
PngFixture Interlaced() { return Pattern(9, 9, PNG_COLOR_TYPE_RGB_ALPHA, true); }

// Pixels 0 and 1 index a red and a blue entry. The suite lists this image with no expected pixels,
// so Load must refuse it.
PngFixture Palette()
{
  PngFixture f = Fixture(2, 1, 8, PNG_COLOR_TYPE_PALETTE, {Bytes({0, 1})});
  f.palette = Bytes({255, 0, 0, 0, 0, 255});
  return f;
}

// Packed samples run from the high bits down. 0xA0 starts with bits 1, 0, 1, giving 255, 0, 255;
// 0x1B holds 0, 1, 2, 3, each times 85; 0x3F holds 3 and 15, each times 17, giving 51 and 255. The
// unused low bits of 0xA0 must not become pixels. Case names become part of the test names, so
// they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
  Kinds, PngFixtureLoad,
  ::testing::Values(
    PngCase{"rgb8", Fixture(2, 1, 8, PNG_COLOR_TYPE_RGB, {Bytes({10, 20, 30, 200, 150, 100})}),
            {PackedColor(10, 20, 30, 255), PackedColor(200, 150, 100, 255)}},
    PngCase{"rgba8", Fixture(1, 2, 8, PNG_COLOR_TYPE_RGB_ALPHA, {Bytes({1, 2, 3, 4}), Bytes({250, 251, 252, 0})}),
            {PackedColor(1, 2, 3, 4), PackedColor(250, 251, 252, 0)}},
    PngCase{"grey8", Fixture(3, 1, 8, PNG_COLOR_TYPE_GRAY, {Bytes({0, 128, 255})}),
            {PackedColor(0, 0, 0, 255), PackedColor(128, 128, 128, 255), PackedColor(255, 255, 255, 255)}},
    // Low grey depths come out rescaled to 8 bits.
    PngCase{"grey1", Fixture(3, 1, 1, PNG_COLOR_TYPE_GRAY, {Bytes({0xA0})}),
            {PackedColor(255, 255, 255, 255), PackedColor(0, 0, 0, 255), PackedColor(255, 255, 255, 255)}},
    PngCase{"grey2", Fixture(4, 1, 2, PNG_COLOR_TYPE_GRAY, {Bytes({0x1B})}),
            {PackedColor(0, 0, 0, 255), PackedColor(85, 85, 85, 255), PackedColor(170, 170, 170, 255),
             PackedColor(255, 255, 255, 255)}},
    PngCase{"grey4", Fixture(2, 1, 4, PNG_COLOR_TYPE_GRAY, {Bytes({0x3F})}),
            {PackedColor(51, 51, 51, 255), PackedColor(255, 255, 255, 255)}},
    PngCase{"greyAlpha8", Fixture(2, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA, {Bytes({90, 10, 200, 255})}),
            {PackedColor(90, 90, 90, 10), PackedColor(200, 200, 200, 255)}},
    PngCase{"interlaced", Interlaced(), PatternExpected(9, 9, false)},
    // RGB rows are widened in place: every pixel of a long row, and of the
    // rows that the Adam7 passes fill in pieces.
    PngCase{"rgb8Wide", Pattern(37, 3, PNG_COLOR_TYPE_RGB, false), PatternExpected(37, 3, true)},
    PngCase{"rgb8Interlaced", Pattern(9, 9, PNG_COLOR_TYPE_RGB, true), PatternExpected(9, 9, true)},
    PngCase{"palette", Palette(), {}},
    PngCase{"rgb16", Fixture(1, 1, 16, PNG_COLOR_TYPE_RGB, {Bytes({1, 2, 3, 4, 5, 6})}), {}},
    PngCase{"grey16", Fixture(1, 1, 16, PNG_COLOR_TYPE_GRAY, {Bytes({1, 2})}), {}}),
  [](const ::testing::TestParamInfo<PngCase> &info) { return std::string(info.param.name); });

TEST(PngFile, LoadRowsGivesTheSamePixelsARowEach)
{
  TempDir dir;
  std::string path = dir.File("rows.png");
  ASSERT_TRUE(Interlaced().Write(path));
  // Starts with the wrong number of rows and a zero width, so the checks below pass only if
  // LoadRows sets both itself.
  std::vector<std::unique_ptr<PackedColor[]>> rows(3);
  int width = 0;
  ASSERT_EQ(PngPictureFormat->LoadRows(path.c_str(), width, rows), 0);
  ASSERT_EQ(width, 9);
  ASSERT_EQ(rows.size(), 9u);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(rows[y][x].value, PatternColor(x, y).value);
}

TEST(PngFile, RefusesFilesThatAreNotPng)
{
  TempDir dir;
  Picture pic;
  std::string text = dir.File("text.png");
  ASSERT_TRUE(WriteFileText(text, "this is not a picture at all"));
  EXPECT_EQ(pic.Load(text.c_str(), 0), -1);
  std::string shortFile = dir.File("short.png");
  // Only the first four of the eight signature bytes, so the file ends inside the signature.
  ASSERT_TRUE(WriteFileBytes(shortFile, {0x89, 'P', 'N', 'G'}));
  EXPECT_EQ(pic.Load(shortFile.c_str(), 0), -1);
  EXPECT_EQ(pic.Load(dir.File("missing.png").c_str(), 0), -1);
  EXPECT_EQ(pic.Load(dir.Path().c_str(), 0), -1) << "a directory is not a file";
  // Only level 0 exists.
  std::string good = dir.File("good.png");
  ASSERT_TRUE(Fixture(1, 1, 8, PNG_COLOR_TYPE_GRAY, {Bytes({7})}).Write(good));
  EXPECT_EQ(pic.Load(good.c_str(), 1), -1);
}

TEST(PngFile, TruncatedDataFailsAndLogsOnlyToTheDebugOutput)
{
  TempDir dir;
  std::string path = dir.File("cut.png");
  PngFixture f = Fixture(64, 64, 8, PNG_COLOR_TYPE_RGB_ALPHA, {});
  for (int y = 0; y < 64; ++y)
  {
    std::vector<unsigned char> row;
    for (int x = 0; x < 64 * 4; ++x) row.push_back(static_cast<unsigned char>((x * 131 + y * 17) ^ (x >> 3)));
    f.rows.push_back(row);
  }
  ASSERT_TRUE(f.Write(path));
  std::vector<unsigned char> bytes = ReadFileBytes(path);
  bytes.resize(bytes.size() / 2);
  ASSERT_TRUE(WriteFileBytes(path, bytes));

  // Both captures must exist before Load runs. libpng's default handlers print to stderr, so the
  // empty stderr together with the logged text shows that its messages are redirected.
  LogCapture log;
  StderrCapture err;
  Picture pic;
  EXPECT_EQ(pic.Load(path.c_str(), 0), -1);
  EXPECT_EQ(err.Finish(), "");
  EXPECT_NE(log.Text().find("libpng error"), std::string::npos) << log.Text();
}

TEST(PngFile, WarningsGoToTheDebugOutput)
{
  TempDir dir;
  std::string path = dir.File("warn.png");
  PngFixture f = Fixture(1, 1, 8, PNG_COLOR_TYPE_GRAY, {Bytes({42})});
  f.text = "hello";
  ASSERT_TRUE(f.Write(path));
  // Spoil the text chunk's contents: an ancillary chunk with a bad CRC is
  // dropped with a warning.
  std::vector<unsigned char> bytes = ReadFileBytes(path);
  // Built from a range, so zero bytes do not end the string and an offset found in it is valid in
  // bytes too.
  std::string all(bytes.begin(), bytes.end());
  size_t at = all.find("hello");
  ASSERT_NE(at, std::string::npos);
  // Same length, stale CRC: only this chunk is spoiled, so the load must still succeed with the
  // right pixel.
  bytes[at] = 'j';
  ASSERT_TRUE(WriteFileBytes(path, bytes));

  LogCapture log;
  StderrCapture err;
  Picture pic;
  EXPECT_EQ(pic.Load(path.c_str(), 0), 0);
  EXPECT_EQ(err.Finish(), "");
  EXPECT_NE(log.Text().find("libpng warning"), std::string::npos) << log.Text();
  EXPECT_EQ(pic.GetPixel(0, 0).value, PackedColor(42, 42, 42, 255).value);
}

TEST(PngFile, HugeHeaderInATinyFileIsRefused)
{
  TempDir dir;
  // A valid 2 x 2 grey file whose header is patched to claim 30000 x 30000:
  // the few compressed bytes could never hold those rows.
  std::string path = dir.File("huge.png");
  ASSERT_TRUE(Fixture(2, 2, 8, PNG_COLOR_TYPE_GRAY, {Bytes({1, 2}), Bytes({3, 4})}).Write(path));
  std::vector<unsigned char> bytes = ReadFileBytes(path);
  // IHDR data starts at byte 16; its CRC follows the 13 data bytes.
  auto put32 = [&](size_t at, uint32_t v) {
    // Most significant byte first: 30000 is 0x7530 and is stored as 00 00 75 30.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
  };
  put32(16, 30000);
  put32(20, 30000);
  // The CRC covers the 4 type bytes and 13 data bytes, hence 17 from offset 12. With a stale CRC
  // libpng would reject the header itself, and the claimed size would go untested.
  put32(29, static_cast<uint32_t>(crc32(0, bytes.data() + 12, 17)));
  ASSERT_TRUE(WriteFileBytes(path, bytes));
  // Refused from the header alone, before libpng reads (and fails on) the
  // image data.
  LogCapture log;
  Picture pic;
  EXPECT_EQ(pic.Load(path.c_str(), 0), -1);
  EXPECT_EQ(log.Text(), "");
}

TEST(PngFile, FailedSaveKeepsTheOldFile)
{
  TempDir dir;
  std::string path = dir.File("keep.png");
  ASSERT_TRUE(WriteFileText(path, "old"));
  // libpng refuses rows wider than its user limit of a million pixels.
  std::vector<PackedColor> wide(1000001, PackedColor(1, 2, 3, 4));
  EXPECT_EQ(PngPictureFormat->Save(path.c_str(), 1000001, 1, wide.data()), -1);
  std::vector<unsigned char> still = ReadFileBytes(path);
  EXPECT_EQ(std::string(still.begin(), still.end()), "old");
  EXPECT_EQ(PngPictureFormat->Save(dir.File("no/such/folder.png").c_str(), 1, 1, wide.data()), -1);
  // Nothing but the old file is left behind.
  int count = 0;
  // Any other entry adds 100, so the sum is 1 only when keep.png is alone; a leftover temporary
  // file or a newly made folder would show.
  for (const auto &entry : std::filesystem::directory_iterator(dir.Path()))
    count += entry.path().filename() == "keep.png" ? 1 : 100;
  EXPECT_EQ(count, 1);
}
