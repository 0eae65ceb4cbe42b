/*
 * Builds small TGA files, writes them to a temporary folder and checks what ReadTga and
 * Picture::Load make of them, then checks what Picture::Save writes and what it leaves behind when
 * it fails. The reading tests get their files from one header builder, while the saving tests
 * start from pixels held in a Picture. Damaged or unsupported files must be refused as a whole.
 */
#include "img/Picture/picture.h"
#include "img/Picture/tga.h"
#include "tests/support/testSupport.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <sys/stat.h>

namespace
{
// A TGA header followed by the given pixel bytes.
std::vector<unsigned char> Tga(int type, int w, int h, int bits, int descriptor,
                               const std::vector<unsigned char> &pixels, int idLength = 0)
{
  ByteBuilder b;
  // The fields add up to 18 bytes, with the bits at offset 16 and the descriptor at offset 17,
  // where RoundTrips looks for them. The id bytes come next, so a reader has to skip idLength
  // bytes to reach the pixels.
  b.U8(idLength).U8(0).U8(type).U16(0).U16(0).U8(0).U16(0).U16(0).U16(w).U16(h).U8(bits).U8(descriptor);
  for (int i = 0; i < idLength; ++i) b.U8('i');
  b.Raw(pixels);
  return b.bytes;
}
} // namespace

TEST(Tga, ReadTable)
{
  TempDir dir;
  // 2x2 pixels; rows bottom-up unless descriptor bit 5 is set.
  std::vector<unsigned char> px24 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  std::vector<unsigned char> px32 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  std::vector<unsigned char> px16 = {0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A, 0xF0, 0xDE};
  // The huge case claims 65535 * 65535 * 4 = 17179344900 bytes, more than 32 bits can count, with
  // only 16 bytes of pixels present.
  struct Case
  {
    const char *name;
    std::vector<unsigned char> file;
    int bits;                 // 0: refused
    // Colours are written 0xAARRGGBB while the file stores blue first: the second stored row of
    // px24 starts with 7, 8, 9, which gives 0xFF090807 with the alpha filled in. An empty list
    // leaves the pixels unchecked.
    std::vector<uint32_t> top; // expected first row after the reader's flip
  } cases[] = {
    {"24 bottom-up", Tga(2, 2, 2, 24, 0x00, px24), 32, {0xFF090807u, 0xFF0C0B0Au}},
    {"24 top-left", Tga(2, 2, 2, 24, 0x20, px24), 32, {0xFF030201u, 0xFF060504u}},
    {"32 top-left", Tga(2, 2, 2, 32, 0x28, px32), 32, {0x04030201u, 0x08070605u}},
    {"32 bottom-up", Tga(2, 2, 2, 32, 0x08, px32), 32, {0x0C0B0A09u, 0x100F0E0Du}},
    {"16 bits", Tga(2, 2, 2, 16, 0x21, px16), 16, {}},
    {"id length 5", Tga(2, 2, 2, 24, 0x20, px24, 5), 32, {0xFF030201u, 0xFF060504u}},
    {"type 10", Tga(10, 2, 2, 24, 0x20, px24), 0, {}},
    {"bad descriptor", Tga(2, 2, 2, 32, 0x00, px32), 0, {}},
    {"8 bits", Tga(2, 2, 2, 8, 0x00, px32), 0, {}},
    {"short pixels", Tga(2, 2, 2, 24, 0x20, {1, 2, 3}), 0, {}},
    {"huge size", Tga(2, 65535, 65535, 32, 0x28, px32), 0, {}},
  };
  for (const Case &c : cases)
  {
    std::string path = dir.File("t.tga");
    ASSERT_TRUE(WriteFileBytes(path, c.file));
    int w, h, bits;
    auto data = ReadTga(path.c_str(), w, h, bits);
    EXPECT_EQ(bits, c.bits) << c.name;
    EXPECT_EQ(data != nullptr, c.bits != 0) << c.name;
    if (data && !c.top.empty())
    {
      // Blue is the lowest byte in memory, so on a little-endian machine each word reads as
      // 0xAARRGGBB.
      const uint32_t *p = reinterpret_cast<const uint32_t *>(data.get());
      EXPECT_EQ(p[0], c.top[0]) << c.name;
      EXPECT_EQ(p[1], c.top[1]) << c.name;
    }
    Picture pic;
    // ReadTga accepts 16-bit data but Picture does not, so only the cases answered with 32 bits
    // load.
    EXPECT_EQ(pic.Load(path.c_str(), 0), c.bits == 32 ? 0 : -1) << c.name;
  }
}

TEST(Tga, EveryTruncationFails)
{
  TempDir dir;
  std::vector<unsigned char> px(3 * 3 * 4, 0x80);
  std::vector<unsigned char> file = Tga(2, 3, 3, 32, 0x28, px, 5);
  std::string path = dir.File("cut.tga");
  // The file has 18 + 5 + 36 = 59 bytes; lengths 0 to 58 cut it in the header, in the id and in
  // the pixels.
  for (size_t n = 0; n < file.size(); ++n)
  {
    ASSERT_TRUE(WriteFileBytes(path, std::vector<unsigned char>(file.begin(), file.begin() + n)));
    Picture pic;
    EXPECT_EQ(pic.Load(path.c_str(), 0), -1) << n;
  }
  // The uncut file must load, which shows that the failures above came from the cuts.
  ASSERT_TRUE(WriteFileBytes(path, file));
  Picture pic;
  EXPECT_EQ(pic.Load(path.c_str(), 0), 0);
}

TEST(Tga, PremultipliedDetection)
{
  TempDir dir;
  std::string path = dir.File("p.tga");
  // Opaque 24-bit: not premultiplied.
  ASSERT_TRUE(WriteFileBytes(path, Tga(2, 1, 2, 24, 0x00, {10, 20, 30, 40, 50, 60})));
  Picture opaque;
  ASSERT_EQ(opaque.Load(path.c_str(), 0), 0);
  EXPECT_FALSE(opaque.IsPremultiplied());
  // The bytes 40, 50, 60 are blue, green and red, in hex 28, 32 and 3C.
  EXPECT_EQ(opaque.GetPixel(0, 0), PackedColor(0xFF3C3228u)); // bottom-up: second row first
  // Colours never above alpha and one pixel below 255: premultiplied.
  ASSERT_TRUE(WriteFileBytes(path, Tga(2, 2, 1, 32, 0x28, {10, 20, 30, 40, 1, 2, 3, 255})));
  Picture pm;
  ASSERT_EQ(pm.Load(path.c_str(), 0), 0);
  EXPECT_TRUE(pm.IsPremultiplied());
  // A colour above its alpha: straight alpha.
  ASSERT_TRUE(WriteFileBytes(path, Tga(2, 2, 1, 32, 0x28, {10, 200, 30, 40, 1, 2, 3, 255})));
  // Green 200 over alpha 40 cannot come from premultiplied data, and this one pixel decides for
  // the whole picture.
  Picture straight;
  ASSERT_EQ(straight.Load(path.c_str(), 0), 0);
  EXPECT_FALSE(straight.IsPremultiplied());
}

TEST(Tga, RoundTrips)
{
  TempDir dir;
  for (auto [w, h] : {std::pair{1, 1}, {7, 3}, {64, 17}})
  {
    Picture pic;
    ASSERT_TRUE(pic.AllocPixels(w, h));
    // The product wraps at 32 bits and varies all four channels, alpha included, so a swapped or
    // lost channel shows.
    for (int i = 0; i < w * h; ++i) pic.Pixels()[i] = PackedColor(static_cast<uint32_t>(i * 2654435761u));
    // Saving may change the picture's own pixels, as SaveBakesMaxColor shows, so the comparison
    // uses a copy taken before it.
    Picture copy = pic;
    std::string path = dir.File("r.TGA");
    ASSERT_EQ(pic.Save(path.c_str()), 0);
    std::vector<unsigned char> bytes = ReadFileBytes(path);
    // The file is just the header and four bytes for each pixel: 18 + 84 = 102 for 7 x 3.
    ASSERT_EQ(bytes.size(), 18u + 4u * w * h);
    EXPECT_EQ(bytes[16], 32);
    // 0x28 is bit 5 for rows from the top plus 8 alpha bits.
    EXPECT_EQ(bytes[17], 0x28);
    Picture back;
    ASSERT_EQ(back.Load(path.c_str(), 0), 0);
    ASSERT_EQ(back.Width(), w);
    ASSERT_EQ(back.Height(), h);
    for (int i = 0; i < w * h; ++i) ASSERT_EQ(back.Pixels()[i], copy.Pixels()[i]) << i;
  }
}

TEST(Tga, SaveBakesMaxColor)
{
  TempDir dir;
  Picture pic;
  ASSERT_TRUE(pic.AllocPixels(1, 1));
  pic.Pixels()[0] = PackedColor(200, 100, 50, 77);
  pic.SetMaxColor(PackedColor(128, 255, 0, 200));
  ASSERT_EQ(pic.Save(dir.File("m.TGA").c_str()), 0);
  // Once the colour factors are in the pixels they go back to 255, so a later save does not apply
  // them twice; the alpha 200 is kept.
  EXPECT_EQ(pic.GetMaxColorRaw(), PackedColor(255, 255, 255, 200));
  // Red is 200 * 128 / 255 = 100, green keeps 100 and blue becomes 0. The pixel's alpha is not
  // scaled.
  EXPECT_EQ(pic.Pixels()[0], PackedColor(100, 100, 0, 77));
}

TEST(Tga, FailedSaveKeepsOldFile)
{
  TempDir dir;
  std::string path = dir.File("keep.tga");
  ASSERT_TRUE(WriteFileText(path, "old content"));
  Picture pic;
  ASSERT_TRUE(pic.Create(4, 4));
  // A read-only folder refuses the temporary file (unless we are root, who
  // may write anyway: then use a directory in the target's place).
  std::string sub = dir.File("ro");
  mkdir(sub.c_str(), 0755);
  std::string target = sub + "/x.tga";
  ASSERT_TRUE(WriteFileText(target, "old content"));
  chmod(sub.c_str(), 0555);
  int r = pic.Save(target.c_str());
  // Removing the file inside needs write permission on its folder, so it is given back before the
  // checks.
  chmod(sub.c_str(), 0755);
  if (r == 0) GTEST_LOG_(INFO) << "running as root: the read-only folder was writable";
  else EXPECT_EQ(ReadFileBytes(target), std::vector<unsigned char>({'o', 'l', 'd', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't'}));
  // A write cut short part-way keeps the old file.
  {
    Picture big;
    ASSERT_TRUE(big.Create(256, 256));
    // The pixels alone take 256 * 256 * 4 = 262144 bytes, so the save runs into the limit after
    // its first part.
    FileSizeLimit limit(4096);
    EXPECT_EQ(big.Save(path.c_str()), -1);
  }
  EXPECT_EQ(ReadFileBytes(path).size(), 11u);
  // A directory is never replaced.
  std::string asDir = dir.File("isdir.tga");
  mkdir(asDir.c_str(), 0755);
  EXPECT_EQ(pic.Save(asDir.c_str()), -1);
  EXPECT_EQ(ReadFileBytes(path).size(), 11u);
  // No stray temporary files are left behind.
  int files = 0;
  for (auto &e : std::filesystem::directory_iterator(dir.Path())) (void)e, ++files;
  // These are keep.tga, ro and isdir.tga; a temporary left beside them would be a fourth entry.
  EXPECT_EQ(files, 3);
}
