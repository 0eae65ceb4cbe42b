/*
 * Assembles DDS files in memory, loads them through Picture and checks the decoded colours, the
 * reported format, the choice of mip level and the refusal of bad files. A test adjusts a
 * DdsLayout, turns it into header bytes, appends blocks or raw pixels, and hands the result to the
 * fixture's Load, which goes through a real file in a temporary directory. The fixture keeps one
 * file path and one Picture per test, so each load replaces what the previous one left. Data must
 * be appended in file order, largest level first.
 */
#include "img/Picture/picture.h"
#include "tests/support/testSupport.h"
#include <gtest/gtest.h>

namespace
{
// Pitch and linear size share one header field, and their flags tell which of the two it holds:
// bytes per row for plain pixels, bytes of the whole top level for blocks.
constexpr unsigned FlagPitch = 0x8, FlagMipMapCount = 0x20000, FlagLinearSize = 0x80000;
constexpr unsigned PixelFourCC = 0x4, PixelRgb = 0x40, PixelAlpha = 0x1;

// The defaults describe a valid 4 x 4 DXT1 picture, which needs a single block of 8 bytes, so a
// test sets only the fields it is about. An empty fourCC stands for plain pixels described by the
// bit count and masks.
struct DdsLayout
{
  unsigned width = 4, height = 4;
  unsigned flags = 0x1007; // caps, height, width, pixel format
  unsigned pitchOrLinear = 0;
  unsigned mipCount = 0;
  unsigned pixelFlags = PixelFourCC;
  std::string fourCC = "DXT1";
  unsigned bits = 0, r = 0, g = 0, b = 0, a = 0;
  unsigned headerSize = 124;
  std::string magic = "DDS ";
};

// Writes the fields in file order, height before width: 4 bytes of magic and 124 of header, 128 in
// all. The magic and a non-empty fourCC must be four characters long, or every later field would
// shift.
ByteBuilder DdsHeaderBytes(const DdsLayout &s)
{
  ByteBuilder b;
  b.Str(s.magic).U32(s.headerSize).U32(s.flags).U32(s.height).U32(s.width).U32(s.pitchOrLinear).U32(0);
  b.U32(s.mipCount);
  for (int i = 0; i < 11; ++i) b.U32(0);
  b.U32(32).U32(s.pixelFlags);
  if (s.fourCC.empty()) b.U32(0);
  else b.Str(s.fourCC);
  b.U32(s.bits).U32(s.r).U32(s.g).U32(s.b).U32(s.a);
  b.U32(0x1000).U32(0).U32(0).U32(0).U32(0);
  return b;
}

// Plain pixels in rows without padding: 3 pixels of 24 bits make a pitch of 9. Only the 32-bit
// form has an alpha mask and the flag for it.
DdsLayout Rgb(unsigned w, unsigned h, unsigned bits)
{
  DdsLayout s;
  s.width = w;
  s.height = h;
  s.flags |= FlagPitch;
  s.pitchOrLinear = w * bits / 8;
  s.pixelFlags = PixelRgb | (bits == 32 ? PixelAlpha : 0);
  s.fourCC.clear();
  s.bits = bits;
  s.r = 0xFF0000;
  s.g = 0xFF00;
  s.b = 0xFF;
  s.a = bits == 32 ? 0xFF000000u : 0;
  return s;
}

// A DXT1 block (or the colour half of a 16-byte block): pixel i takes
// index indices[i].
ByteBuilder &ColorBlock(ByteBuilder &b, unsigned c0, unsigned c1, const int (&indices)[16])
{
  unsigned bits = 0;
  // Pixel 0 takes the lowest two bits. Indices 0, 1, 2, 3 in a row pack to 0 + 4 + 32 + 192 =
  // 0xE4, one byte per row of the block.
  for (int i = 0; i < 16; ++i) bits |= static_cast<unsigned>(indices[i] & 3) << (2 * i);
  return b.U16(c0).U16(c1).U32(bits);
}

ByteBuilder &ColorBlockAll(ByteBuilder &b, unsigned c0, unsigned c1, int index)
{
  int indices[16];
  for (int &i : indices) i = index;
  return ColorBlock(b, c0, c1, indices);
}

// An interpolated alpha half: a0, a1 and the 3-bit index of every pixel.
ByteBuilder &AlphaBlock(ByteBuilder &b, unsigned a0, unsigned a1, const int (&indices)[16])
{
  b.U8(a0).U8(a1);
  // Sixteen 3-bit indices take 48 bits, too many for one 32-bit value, so they go out as two
  // groups of eight pixels, 24 bits each, lowest byte first.
  for (int half = 0; half < 2; ++half)
  {
    unsigned v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<unsigned>(indices[8 * half + i] & 7) << (3 * i);
    b.U24(v);
  }
  return b;
}

class DdsLoad : public ::testing::Test
{
protected:
  TempDir dir;
  Picture pic;
  // Overwrites the same file on every call and returns the loader's result, 0 for success and -1
  // for refusal. A failed write is reported as a test failure but does not stop the load.
  int Load(const ByteBuilder &b, int level = 0)
  {
    std::string path = dir.File("test.dds");
    EXPECT_TRUE(WriteFileBytes(path, b.bytes));
    return pic.Load(path.c_str(), level);
  }
};
} // namespace

TEST_F(DdsLoad, Dxt1DecodesBothColourModes)
{
  DdsLayout s;
  s.width = 8;
  ByteBuilder b = DdsHeaderBytes(s);
  int cycle[16];
  for (int i = 0; i < 16; ++i) cycle[i] = i % 4;
  ColorBlock(b, 0xFFFF, 0x0000, cycle);
  // Equal endpoints select the mode in which index 3 is transparent. The pixel must have alpha 0
  // yet keep the green of the endpoints.
  ColorBlockAll(b, 0x07E0, 0x07E0, 3);
  ASSERT_EQ(Load(b), 0);
  ASSERT_EQ(pic.Width(), 8);
  ASSERT_EQ(pic.Height(), 4);
  EXPECT_EQ(pic.GetFormat(), TexFormDXT1);
  // With the first endpoint larger, indices 2 and 3 lie at thirds between white and black: 2 * 255
  // / 3 = 170 = 0xAA and 255 / 3 = 85 = 0x55.
  const uint32_t four[4] = {0xFFFFFFFF, 0xFF000000, 0xFFAAAAAA, 0xFF555555};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
    {
      EXPECT_EQ(pic.GetPixel(x, y).value, four[(4 * y + x) % 4]) << x << "," << y;
      EXPECT_EQ(pic.GetPixel(x + 4, y).value, 0x0000FF00u) << "equal endpoints, index 3";
    }
  EXPECT_FALSE(pic.IsPremultiplied());
  EXPECT_EQ(pic.PaletteCount(), 0);
}

TEST_F(DdsLoad, Dxt5TakesItsInterpolatedAlpha)
{
  DdsLayout s;
  s.fourCC = "DXT5";
  ByteBuilder b = DdsHeaderBytes(s);
  int alpha[16];
  for (int i = 0; i < 16; ++i) alpha[i] = i % 8;
  AlphaBlock(b, 255, 0, alpha);
  ColorBlockAll(b, 0xFFFF, 0x0000, 0);
  ASSERT_EQ(Load(b), 0);
  EXPECT_EQ(pic.GetFormat(), TexFormDXT5);
  EXPECT_FALSE(pic.IsPremultiplied());
  // With a0 above a1, indices 2 to 7 step down in sevenths: index 2 is 6 * 255 / 7 = 218.6,
  // rounded to 219, and index 7 is 255 / 7 = 36.4, rounded to 36.
  const int values[8] = {255, 0, 219, 182, 146, 109, 73, 36};
  for (int i = 0; i < 16; ++i)
  {
    PackedColor c = pic.Pixels()[i];
    EXPECT_EQ(c.A8(), values[i % 8]) << i;
    EXPECT_EQ(c.value & 0xFFFFFF, 0xFFFFFFu);
  }
}

TEST_F(DdsLoad, Dxt3TakesItsExplicitAlpha)
{
  for (const char *code : {"DXT2", "DXT3"})
  {
    DdsLayout s;
    s.fourCC = code;
    ByteBuilder b = DdsHeaderBytes(s);
    b.U32(0x88888888).U32(0x0000000F); // nibble 8 for pixels 0-7, F for 8, 0 for the rest
    // The first endpoint is the smaller one, so index 3 would be transparent in a DXT1 block. Here
    // it must give the midpoint of black and red, 255 / 2 cut to 127, with alpha from the nibble:
    // 8 * 17 = 136.
    ColorBlockAll(b, 0x0000, 0xF800, 3);
    ASSERT_EQ(Load(b), 0) << code;
    EXPECT_EQ(pic.GetFormat(), code[3] == '2' ? TexFormDXT2 : TexFormDXT3);
    EXPECT_FALSE(pic.IsPremultiplied()) << "DXT2 is read as not premultiplied";
    EXPECT_EQ(pic.Pixels()[0].value, PackedColor(127, 0, 0, 136).value) << "midpoint colour, alpha from the nibble";
    EXPECT_EQ(pic.Pixels()[8].A8(), 255);
    EXPECT_EQ(pic.Pixels()[9].A8(), 0);
  }
}

TEST_F(DdsLoad, UncompressedPixels)
{
  ByteBuilder b24 = DdsHeaderBytes(Rgb(2, 1, 24));
  // Bytes come as blue, green, red, so 0x10 is the blue of the first pixel. With no alpha stored,
  // 255 is expected.
  b24.U8(0x10).U8(0x80).U8(0xF0).U8(1).U8(2).U8(3);
  ASSERT_EQ(Load(b24), 0);
  EXPECT_EQ(pic.GetFormat(), TexFormARGB8888);
  EXPECT_EQ(pic.GetPixel(0, 0).value, PackedColor(0xF0, 0x80, 0x10, 255).value);
  EXPECT_EQ(pic.GetPixel(1, 0).value, PackedColor(3, 2, 1, 255).value);

  ByteBuilder b32 = DdsHeaderBytes(Rgb(1, 2, 32));
  // A 32-bit pixel has the same layout as PackedColor. The second one has alpha 0 and must still
  // keep its colour.
  b32.U32(0x80102030).U32(0x00FFEEDD);
  ASSERT_EQ(Load(b32), 0);
  EXPECT_EQ(pic.GetFormat(), TexFormARGB8888);
  EXPECT_EQ(pic.GetPixel(0, 0).value, 0x80102030u);
  EXPECT_EQ(pic.GetPixel(0, 1).value, 0x00FFEEDDu);
}

TEST_F(DdsLoad, HugeLinearSizeReadsOnlyTheBlocks)
{
  DdsLayout s;
  s.flags |= FlagLinearSize;
  // The stated size is nearly 4 GB while the file holds one block of 8 bytes. An overstated size
  // must not fail the load, but an understated one is refused in RefusedFiles.
  s.pitchOrLinear = 0xFFFFFFF0u;
  ByteBuilder b = DdsHeaderBytes(s);
  ColorBlockAll(b, 0xFFFF, 0x0000, 1);
  ASSERT_EQ(Load(b), 0);
  EXPECT_EQ(pic.GetPixel(3, 3).value, 0xFF000000u);
}

TEST_F(DdsLoad, RefusedFiles)
{
  // Where the header is at fault, dataBytes usually matches what the layout needs, so the refusal
  // cannot be put down to missing data: 4 x 4 at 16 bits is 32 bytes. The truncated cases have a
  // sound header and fall one byte short, 7 of 8 and 63 of 64.
  struct Case
  {
    const char *name;
    DdsLayout layout;
    size_t dataBytes;
  };
  DdsLayout badMagic;
  badMagic.magic = "DDS_";
  DdsLayout badHeaderSize;
  badHeaderSize.headerSize = 123;
  DdsLayout sixteen = Rgb(4, 4, 16);
  sixteen.r = 0xF800;
  sixteen.g = 0x7E0;
  sixteen.b = 0x1F;
  DdsLayout otherFourCC;
  otherFourCC.fourCC = "DX10";
  DdsLayout noRgbFlag = Rgb(4, 4, 32);
  noRgbFlag.pixelFlags = PixelAlpha;
  DdsLayout wrongAlphaMask = Rgb(4, 4, 32);
  wrongAlphaMask.a = 0xFF;
  DdsLayout swappedMasks = Rgb(4, 4, 24);
  swappedMasks.r = 0xFF;
  swappedMasks.b = 0xFF0000;
  DdsLayout paddedPitch = Rgb(3, 2, 24);
  // Three pixels of 24 bits fill 9 bytes, so a pitch of 12 means padded rows.
  paddedPitch.pitchOrLinear = 12;
  DdsLayout smallLinearSize;
  smallLinearSize.flags |= FlagLinearSize;
  smallLinearSize.pitchOrLinear = 4;
  DdsLayout oddSides;
  oddSides.width = 6;
  DdsLayout hugeSides;
  hugeSides.width = hugeSides.height = 0x10000;
  DdsLayout overflowingSides;
  // In 32-bit signed arithmetic these sides are -2^27 and -8, whose product 2^30 looks like a
  // plausible size. The sides must be checked one by one before they are multiplied. The 0x10000
  // sides above are a similar trap: their product wraps to 0.
  overflowingSides.width = 0xF8000000u;
  overflowingSides.height = 0xFFFFFFF8u;
  DdsLayout bigInSmallFile;
  // This claims 4096 x 4096 blocks of 8 bytes, 128 MB, against 64 bytes of data.
  bigInSmallFile.width = bigInSmallFile.height = 16384;

  const Case cases[] = {
    {"bad magic", badMagic, 8},
    {"header size 123", badHeaderSize, 8},
    {"16-bit", sixteen, 32},
    {"other FourCC", otherFourCC, 8},
    {"no RGB flag", noRgbFlag, 64},
    {"32-bit without the alpha mask", wrongAlphaMask, 64},
    {"swapped masks", swappedMasks, 48},
    {"24-bit rows padded", paddedPitch, 24},
    {"linear size below the blocks", smallLinearSize, 8},
    {"sides not multiples of 4", oddSides, 16},
    {"truncated blocks", DdsLayout(), 7},
    {"truncated pixels", Rgb(4, 4, 32), 63},
    {"sides too large for a picture", hugeSides, 8},
    {"sides whose product overflows", overflowingSides, 8},
    {"blocks beyond the file", bigInSmallFile, 64},
  };
  for (const Case &c : cases)
  {
    ByteBuilder b = DdsHeaderBytes(c.layout);
    for (size_t i = 0; i < c.dataBytes; ++i) b.U8(static_cast<unsigned>(i));
    EXPECT_EQ(Load(b), -1) << c.name;
  }
  ByteBuilder shortHeader;
  shortHeader.Str("DDS ").U32(124).U32(0);
  EXPECT_EQ(Load(shortHeader), -1) << "short header";
  EXPECT_EQ(pic.Load(dir.File("missing.dds").c_str(), 0), -1);
}

TEST_F(DdsLoad, MipLevels)
{
  // 4 x 4, 2 x 2 and 1 x 1 pixels of 32 bits, each pixel its level and index.
  DdsLayout s = Rgb(4, 4, 32);
  s.flags |= FlagMipMapCount;
  s.mipCount = 3;
  ByteBuilder b = DdsHeaderBytes(s);
  int sides[3] = {4, 2, 1};
  // Levels follow one another without gaps, at 0, 64 and 80 bytes into the data. A wrong offset
  // shows in the value: index 3 of level 1 is 0xFF000103.
  for (int l = 0; l < 3; ++l)
    for (int i = 0; i < sides[l] * sides[l]; ++i) b.U32(0xFF000000u | (l << 8) | i);
  for (int l = 0; l < 3; ++l)
  {
    ASSERT_EQ(Load(b, l), 0) << l;
    ASSERT_EQ(pic.Width(), sides[l]);
    ASSERT_EQ(pic.Height(), sides[l]);
    for (int i = 0; i < sides[l] * sides[l]; ++i)
      EXPECT_EQ(pic.Pixels()[i].value, 0xFF000000u | (l << 8) | i);
  }
  EXPECT_EQ(Load(b, 3), -1) << "beyond the stated levels";

  // Levels that the header states but the file does not hold.
  ByteBuilder cut = DdsHeaderBytes(s);
  // Level 0 is complete and level 1 lacks its last pixel, so only the second load fails. It must
  // also drop the pixels that the successful load before it left in the picture.
  for (int i = 0; i < 16 + 3; ++i) cut.U32(0);
  EXPECT_EQ(Load(cut, 0), 0);
  EXPECT_EQ(Load(cut, 1), -1);
  EXPECT_FALSE(pic.HasPixels());

  // Without a level count the file holds one level.
  ByteBuilder single = DdsHeaderBytes(Rgb(1, 1, 32));
  // The second pixel is surplus data, which must not be taken for a level that the header does not
  // state.
  single.U32(0xFF123456).U32(0xFF654321);
  EXPECT_EQ(Load(single, 0), 0);
  EXPECT_EQ(Load(single, 1), -1);
}

TEST_F(DdsLoad, SmallDxtLevelsKeepTheirCornerOfTheBlock)
{
  // 8 x 8 DXT1 with levels 8, 4, 2 and 1: levels 2 and 3 are one block
  // each, of which the top-left 2 x 2 or 1 x 1 pixels count.
  DdsLayout s;
  s.width = s.height = 8;
  s.flags |= FlagMipMapCount;
  s.mipCount = 4;
  ByteBuilder b = DdsHeaderBytes(s);
  // Level 0 takes four blocks, 32 bytes, and each later level one block of 8, even below 4 x 4.
  // Every level uses another index, so a wrong offset gives a wrong colour.
  for (int i = 0; i < 4; ++i) ColorBlockAll(b, 0xFFFF, 0, 0);
  ColorBlockAll(b, 0xFFFF, 0, 1);
  int corner[16];
  // Pixels 0, 1, 4 and 5 are the top-left 2 x 2 corner of the 4-wide block and take index 2, 0xAA
  // grey. The others are white, so reading the first four pixels in a row instead would show.
  for (int i = 0; i < 16; ++i) corner[i] = i == 0 || i == 1 || i == 4 || i == 5 ? 2 : 0;
  ColorBlock(b, 0xFFFF, 0, corner);
  ColorBlockAll(b, 0xFFFF, 0, 3);
  ASSERT_EQ(Load(b, 1), 0);
  EXPECT_EQ(pic.Width(), 4);
  EXPECT_EQ(pic.GetPixel(2, 2).value, 0xFF000000u);
  ASSERT_EQ(Load(b, 2), 0);
  ASSERT_EQ(pic.Width(), 2);
  ASSERT_EQ(pic.Height(), 2);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pic.Pixels()[i].value, 0xFFAAAAAAu);
  ASSERT_EQ(Load(b, 3), 0);
  ASSERT_EQ(pic.Width(), 1);
  EXPECT_EQ(pic.Pixels()[0].value, 0xFF555555u);
  EXPECT_EQ(Load(b, 4), -1);
}
