// A small picture file whose header claims a huge picture is refused having
// cost memory in proportion to the data it holds, not to the picture it
// claims: a reader weighs the claim against the bytes that carry the pixels
// (with the codec's largest expansion) and backs its buffers only as the
// data fills them.
#include "img/Picture/picture.h"
#include "img/Picture/pictureConvert.h"
#include "img/Picture/textureHints.h"
#include "pngFixture.h"
#include "tests/support/hintsList.h"
#include "tests/support/testSupport.h"
#include <gtest/gtest.h>
#include <random>

namespace
{
using Bytes = PngBytes;
constexpr long long MB = 1 << 20;

Bytes Random(size_t size, uint32_t seed)
{
  std::mt19937 rng(seed);
  Bytes b(size);
  for (unsigned char &c : b) c = static_cast<unsigned char>(rng());
  return b;
}

// 8192 x 8192 RGBA: 8192 rows of 1 + 32768 bytes, which deflate's largest
// expansion (1032 to 1) needs 260 KB of image data to give.
constexpr uint32_t PngSide = 8192;
constexpr size_t PngPadding = 300 << 10; // more than that, but not image data

// One image data chunk of 100 bytes, the end, then padding after the end.
Bytes PngPaddedAfterTheEnd()
{
  Bytes b = PngSignatureAndHeader(PngSide, PngSide);
  PutPngChunk(b, "IDAT", Random(100, 1));
  PutPngChunk(b, "IEND", {});
  b.resize(b.size() + PngPadding);
  return b;
}

// The padding in an unknown ancillary chunk before 100 bytes of image data.
Bytes PngPaddedInAChunk()
{
  Bytes b = PngSignatureAndHeader(PngSide, PngSide);
  PutPngChunk(b, "quUx", Bytes(PngPadding));
  PutPngChunk(b, "IDAT", Random(100, 2));
  PutPngChunk(b, "IEND", {});
  return b;
}

// Image data chunks that could give the rows, but are junk: the decoder
// gives up within the first rows. Converted, its first level is encoded and
// packed as the rows come, so the encoder and the packer must stop there.
Bytes PngOfJunkData()
{
  Bytes b = PngSignatureAndHeader(PngSide, PngSide);
  PutPngChunk(b, "IDAT", Random(PngPadding, 3));
  PutPngChunk(b, "IEND", {});
  return b;
}

// A typed PAA with no tags, an empty palette and one level whose data is
// given; the length field holds the data's size.
Bytes PaaLevel(unsigned type, unsigned widthField, unsigned height, const Bytes &data)
{
  ByteBuilder b;
  b.U16(type).U16(0).U16(widthField).U16(height).U24(static_cast<unsigned>(data.size())).Raw(data);
  return b.bytes;
}

// P8 files: an empty tag list, a palette of one colour, then one level.
Bytes PacLevel(const Bytes &levelHeader, const Bytes &data)
{
  ByteBuilder b;
  b.U16(1).U24(0x102030).Raw(levelHeader).U24(static_cast<unsigned>(data.size())).Raw(data);
  return b.bytes;
}

// A DDS header of a DXT5 top level, its stated size that of the blocks.
Bytes DdsDxt5(uint32_t width, uint32_t height)
{
  ByteBuilder b;
  b.Str("DDS ").U32(124).U32(0x1007 | 0x80000).U32(height).U32(width).U32(width * height).U32(0).U32(0);
  for (int i = 0; i < 11; ++i) b.U32(0);
  b.U32(32).U32(0x4).Str("DXT5").U32(0).U32(0).U32(0).U32(0).U32(0);
  b.U32(0x1000).U32(0).U32(0).U32(0).U32(0);
  return b.bytes;
}

// A top-down 32-bit TGA header.
Bytes TgaHeader(unsigned width, unsigned height)
{
  ByteBuilder b;
  b.U8(0).U8(0).U8(2).U16(0).U16(0).U8(0).U16(0).U16(0).U16(width).U16(height).U8(32).U8(0x28);
  return b.bytes;
}

Bytes Joined(Bytes a, const Bytes &b)
{
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Shape
{
  const char *what;
  const char *extension;
  Bytes bytes;
  bool alsoConverted; // also fed to the PNG-to-PAA conversion
};

std::vector<Shape> Shapes()
{
  constexpr unsigned Lzo = 0x8000;
  // LZO gives at most 256 bytes a byte: 512 KB of junk could give the
  // 128 MB of a 16384 x 8192 DXT5 level or a 16384 x 16384 DXT1 one.
  Bytes lzoJunk = Random(512 << 10, 4);
  // LZSS gives at most 9 bytes a byte and run-length records 64, so 2 MB
  // could give the 16 MB of 4096 x 2048 16-bit words (a 32 MB picture) or
  // of 4096 x 4096 LZSS indices, and the 64 MB of 8192 x 8192 run-length
  // ones. Zero bytes decode to three bytes for two (LZSS) and to one for two
  // (run-length).
  Bytes zeros(2 << 20);
  return {
    {"PNG with padding after its end", ".png", PngPaddedAfterTheEnd(), true},
    {"PNG with padding in an ancillary chunk", ".png", PngPaddedInAChunk(), true},
    {"PNG whose image data is junk", ".png", PngOfJunkData(), true},
    {"PAA DXT5 level of LZO junk", ".paa", PaaLevel(0xFF05, Lzo | 16384, 8192, lzoJunk), false},
    {"PAC DXT1 level of LZO junk", ".pac", PaaLevel(0xFF01, Lzo | 16384, 16384, lzoJunk), false},
    {"PAA ARGB4444 level cut short", ".paa", PaaLevel(0x4444, 4096, 2048, zeros), false},
    {"PAA AI88 level cut short", ".pac", PaaLevel(0x8080, 4096, 2048, zeros), false},
    {"legacy PAA level cut short", ".paa", Joined(ByteBuilder().U16(0).U16(4096).U16(2048).U24(0).bytes, zeros),
     false},
    {"PAC run-length level cut short", ".pac", PacLevel(ByteBuilder().U16(8192).U16(8192).bytes, zeros), false},
    {"PAC LZSS level cut short", ".pac",
     PacLevel(ByteBuilder().U16(1234).U16(8765).U16(4096).U16(4096).bytes, zeros), false},
    {"DDS DXT5 header of a small file", ".dds", Joined(DdsDxt5(16384, 16384), lzoJunk), false},
    {"TGA header of a small file", ".tga", Joined(TgaHeader(16384, 16384), lzoJunk), false},
  };
}
} // namespace

TEST(ClaimedSizeLimits, SmallFilesClaimingHugePicturesFailInLittleMemory)
{
  if (!MemoryLimitsWork()) GTEST_SKIP() << "address-space limits do not work under the address sanitizer";
  TempDir dir;
  // The conversion's DXT5 level is encoded from the rows as they come.
  HintsList hints({Hint("*_dxt5.paa", [](TextureHints &h) { h._format = TexFormDXT5; })});
  for (const Shape &s : Shapes())
  {
    std::string path = dir.File(std::string("hostile") + s.extension);
    ASSERT_TRUE(WriteFileBytes(path, s.bytes));
    ASSERT_LE(s.bytes.size(), size_t(3) << 20) << s.what;
    std::string converted = dir.File("converted_dxt5.paa");
    // Room for the largest claim (a 256 MB picture), so that backing the
    // claimed buffer would succeed and show in the resident memory.
    ExpectZeroUnderMemoryLimitInFreshProcess(
      768 * MB,
      [&] {
        long long before = PeakResidentBytes();
        Picture pic;
        if (pic.Load(path.c_str(), 0) != -1) return 1;
        if (s.alsoConverted && ConvertPictureFile(path.c_str(), converted.c_str()) != ConversionResult::LoadFailed)
          return 2;
        long long grown = PeakResidentBytes() - before;
        return before > 0 && grown < 16 * MB ? 0 : 3;
      },
      s.what);
  }
}

TEST(ClaimedSizeLimits, ImageDataSpreadOverManySmallChunksStillLoads)
{
  // 1024 x 1024 zero pixels deflate to about 4 KB; chunks of 64 bytes make
  // the reader count dozens of them before it has seen enough for the rows.
  PngFixture f;
  f.width = f.height = 1024;
  f.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  f.rows.assign(1024, Bytes(4096, 0));
  f.extra = [](png_structp png, png_infop) { png_set_compression_buffer_size(png, 64); };
  TempDir dir;
  std::string path = dir.File("chunks.png");
  ASSERT_TRUE(f.Write(path));
  Bytes bytes = ReadFileBytes(path);
  const std::string file(bytes.begin(), bytes.end());
  size_t chunks = 0;
  for (size_t at = file.find("IDAT"); at != std::string::npos; at = file.find("IDAT", at + 4)) ++chunks;
  ASSERT_GT(chunks, 16u);
  Picture pic;
  ASSERT_EQ(pic.Load(path.c_str(), 0), 0);
  ASSERT_EQ(pic.Width(), 1024);
  ASSERT_EQ(pic.Height(), 1024);
  for (int i = 0; i < 1024 * 1024; ++i) ASSERT_EQ(pic.Pixels()[i].value, 0u) << i;
}
