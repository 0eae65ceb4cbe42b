// PNG chunks whose claimed length the file cannot hold fail at once and in
// little memory; ancillary chunks that the file does hold leave the pixels
// as they are.
#include "img/Picture/picture.h"
#include "pngFixture.h"
#include "tests/support/testSupport.h"
#include <cstring>
#include <gtest/gtest.h>
#include <random>

namespace
{
using Bytes = PngBytes;

// A chunk that claims length bytes and ends after three.
Bytes Claim(Bytes b, const char *type, uint32_t length)
{
  PutPngWord(b, length);
  b.insert(b.end(), type, type + 4);
  b.insert(b.end(), {'a', 'b', 'c'});
  return b;
}

struct Hostile
{
  const char *name;
  Bytes bytes;
};

std::vector<Hostile> HostileFiles(const Bytes &validImage)
{
  constexpr uint32_t TwoGB = 0x7ffffff0, Large = 192u << 20;
  // The valid image without its end chunk, so that a claim follows the pixels.
  Bytes image(validImage.begin(), validImage.end() - 12);
  return {
    {"text claiming 2 GB", Claim(PngSignatureAndHeader(16, 16), "tEXt", TwoGB)},
    {"text claiming 192 MB", Claim(PngSignatureAndHeader(16, 16), "tEXt", Large)},
    {"compressed text", Claim(PngSignatureAndHeader(16, 16), "zTXt", Large)},
    {"international text", Claim(PngSignatureAndHeader(16, 16), "iTXt", Large)},
    {"colour profile", Claim(PngSignatureAndHeader(16, 16), "iCCP", Large)},
    {"exif", Claim(PngSignatureAndHeader(16, 16), "eXIf", Large)},
    {"unknown ancillary claiming 2 GB", Claim(PngSignatureAndHeader(16, 16), "quUx", TwoGB)},
    {"unknown ancillary claiming 192 MB", Claim(PngSignatureAndHeader(16, 16), "quUx", Large)},
    {"image data claiming 2 GB", Claim(PngSignatureAndHeader(16, 16), "IDAT", TwoGB)},
    {"image data claiming 192 MB", Claim(PngSignatureAndHeader(16, 16), "IDAT", Large)},
    {"image data of a large header", Claim(PngSignatureAndHeader(8192, 8192), "IDAT", TwoGB)},
    {"text after the pixels", Claim(image, "tEXt", Large)},
  };
}

PngFixture Rgba(int width, int height, uint32_t seed)
{
  PngFixture f;
  f.width = width;
  f.height = height;
  f.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  std::mt19937 rng(seed);
  for (int y = 0; y < height; ++y)
  {
    Bytes row(static_cast<size_t>(width) * 4);
    for (unsigned char &c : row) c = static_cast<unsigned char>(rng());
    f.rows.push_back(row);
  }
  return f;
}

// The pixels of an 8-bit RGBA fixture as the reader gives them.
std::vector<uint32_t> RgbaPixels(const PngFixture &f)
{
  std::vector<uint32_t> v;
  for (const Bytes &row : f.rows)
    for (size_t x = 0; x + 3 < row.size(); x += 4) v.push_back(PackedColor(row[x], row[x + 1], row[x + 2], row[x + 3]).value);
  return v;
}

std::vector<uint32_t> PixelsOf(const Picture &pic)
{
  std::vector<uint32_t> v;
  for (int i = 0; i < pic.Width() * pic.Height(); ++i) v.push_back(pic.Pixels()[i].value);
  return v;
}
} // namespace

TEST(PngChunkLimits, ClaimsTheFileCannotHoldFailInLittleMemory)
{
  if (!MemoryLimitsWork()) GTEST_SKIP() << "address-space limits do not work under the address sanitizer";
  TempDir dir;
  std::string valid = dir.File("valid.png");
  ASSERT_TRUE(Rgba(4, 4, 1).Write(valid));
  std::vector<Hostile> files = HostileFiles(ReadFileBytes(valid));
  // The signature, the header chunk (length, type, 13 bytes, CRC), then the
  // claim's length and type and the three bytes the file still holds.
  EXPECT_EQ(files[0].bytes.size(), 8u + (4 + 4 + 13 + 4) + (4 + 4 + 3));
  constexpr long long MB = 1 << 20;
  for (const Hostile &h : files)
  {
    std::string path = dir.File("hostile.png");
    ASSERT_TRUE(WriteFileBytes(path, h.bytes));
    // Room for the claimed 192 MB, so that an allocation of the claim would
    // succeed and show in the resident memory.
    ExpectZeroUnderMemoryLimitInFreshProcess(
      512 * MB,
      [&] {
        long long before = PeakResidentBytes();
        Picture pic;
        int result = pic.Load(path.c_str(), 0);
        long long grown = PeakResidentBytes() - before;
        if (result != -1) return 1;
        return before > 0 && grown < 16 * MB ? 0 : 2;
      },
      h.name);
  }
}

TEST(PngChunkLimits, AncillaryChunksLeaveThePixelsAlone)
{
  TempDir dir;
  std::string path = dir.File("chunks.png");

  // Every kind of ancillary chunk that libpng writes, beside RGB pixels; the
  // transparency colour is not applied (the reader asks for no expansion).
  PngFixture rgb;
  rgb.width = 2;
  rgb.colorType = PNG_COLOR_TYPE_RGB;
  rgb.rows = {{10, 20, 30, 200, 150, 100}};
  rgb.extra = [](png_structp png, png_infop info) {
    png_color_16 trans{0, 10, 20, 30, 0};
    png_set_tRNS(png, info, nullptr, 0, &trans);
    png_set_gAMA(png, info, 0.45455);
    png_set_cHRM(png, info, 0.3127, 0.329, 0.64, 0.33, 0.3, 0.6, 0.15, 0.06);
    png_color_16 background{0, 1, 2, 3, 0};
    png_set_bKGD(png, info, &background);
    png_set_pHYs(png, info, 2835, 2835, PNG_RESOLUTION_METER);
    png_color_8 bits{8, 8, 8, 0, 0};
    png_set_sBIT(png, info, &bits);
    png_time when{2024, 5, 6, 7, 8, 9};
    png_set_tIME(png, info, &when);
    static char key[] = "Comment", zipped[] = "a compressed comment", intl[] = "international";
    png_text texts[2] = {};
    texts[0].compression = PNG_TEXT_COMPRESSION_zTXt;
    texts[0].key = key;
    texts[0].text = zipped;
    texts[1].compression = PNG_ITXT_COMPRESSION_NONE;
    texts[1].key = key;
    texts[1].text = intl;
    png_set_text(png, info, texts, 2);
    static png_byte data[] = {1, 2, 3};
    png_unknown_chunk unknown{{'p', 'r', 'V', 't', 0}, data, sizeof data, PNG_HAVE_IHDR};
    png_set_unknown_chunks(png, info, &unknown, 1);
  };
  ASSERT_TRUE(rgb.Write(path));
  Picture pic;
  ASSERT_EQ(pic.Load(path.c_str(), 0), 0);
  EXPECT_EQ(PixelsOf(pic), (std::vector<uint32_t>{PackedColor(10, 20, 30, 255).value, PackedColor(200, 150, 100, 255).value}));

  // A larger image in one image-data chunk, with a text of a megabyte.
  PngFixture large = Rgba(1024, 1024, 7);
  large.extra = [](png_structp png, png_infop info) {
    png_set_compression_buffer_size(png, 8u << 20);
    static std::string comment(1 << 20, 'x');
    static char key[] = "Comment";
    png_text text = {};
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = key;
    text.text = comment.data();
    text.text_length = comment.size();
    png_set_text(png, info, &text, 1);
  };
  ASSERT_TRUE(large.Write(path));
  Bytes bytes = ReadFileBytes(path);
  std::string all(bytes.begin(), bytes.end());
  size_t idat = all.find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  uint32_t idatLength = 0;
  for (size_t i = idat - 4; i < idat; ++i) idatLength = idatLength << 8 | bytes[i];
  EXPECT_GT(idatLength, 4u << 20) << "one image-data chunk of all the pixels";
  ASSERT_EQ(pic.Load(path.c_str(), 0), 0);
  EXPECT_EQ(PixelsOf(pic), RgbaPixels(large));
}
