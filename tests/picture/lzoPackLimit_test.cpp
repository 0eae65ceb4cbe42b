// A DXT level's LZO form is kept only when it is shorter than the raw blocks
// and its length fits the 24-bit field; a packing that reaches that length
// stops there, and the ones that stay below it give the same bytes as before.
#include <gtest/gtest.h>
#include <lzo/lzo1x.h>
#include <cstdint>
#include <vector>
#include "img/Picture/paaWrite.h"

namespace
{
std::vector<uint8_t> Noise(size_t size)
{
  std::vector<uint8_t> bytes(size);
  uint32_t seed = 11;
  for (uint8_t &b : bytes)
  {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(seed >> 24);
  }
  return bytes;
}

// What LZO1X-999 gives without any limit, from the library itself.
std::vector<uint8_t> Reference(const std::vector<uint8_t> &data)
{
  std::vector<uint8_t> out(data.size() + data.size() / 16 + 67);
  std::vector<uint8_t> work(LZO1X_999_MEM_COMPRESS);
  lzo_uint size = out.size();
  EXPECT_EQ(lzo1x_999_compress(data.data(), data.size(), out.data(), &size, work.data()), LZO_E_OK);
  out.resize(size);
  return out;
}
} // namespace

TEST(LzoPackLimit, IsTheRawSizeUpToTheLengthField)
{
  EXPECT_EQ(DxtPackLimit(0), 0u);
  EXPECT_EQ(DxtPackLimit(32768), 32768u);
  EXPECT_EQ(DxtPackLimit((1u << 24) - 1), (1u << 24) - 1);
  EXPECT_EQ(DxtPackLimit(1u << 24), 1u << 24);
  // DXT5 of 8192 x 4096 and DXT1 of 8192 x 8192: 32 MiB of blocks.
  EXPECT_EQ(DxtPackLimit(size_t(8192) * 4096), 1u << 24);
  EXPECT_EQ(DxtPackLimit(size_t(8192) * 8192), 1u << 24);
}

TEST(LzoPackLimit, PackingThatReachesTheLimitFails)
{
  const std::vector<uint8_t> data = Noise(256 * 1024);
  const std::vector<uint8_t> whole = Reference(data);
  ASSERT_GT(whole.size(), 64 * 1024u);
  LevelBytes out;
  EXPECT_FALSE(LzoCompress999(data.data(), static_cast<int>(data.size()), out, nullptr, 64 * 1024));
  EXPECT_TRUE(out.empty());
  // Noise does not pack: with the raw size as the limit it is given up too.
  EXPECT_GE(whole.size(), data.size());
  EXPECT_FALSE(LzoCompress999(data.data(), static_cast<int>(data.size()), out, nullptr, DxtPackLimit(data.size())));
  // Exactly the packed length is not below it either.
  EXPECT_FALSE(LzoCompress999(data.data(), static_cast<int>(data.size()), out, nullptr, whole.size()));
}

TEST(LzoPackLimit, PackingBelowTheLimitIsUnchanged)
{
  // Noise in every fourth KiB: it packs to about a quarter.
  std::vector<uint8_t> data = Noise(512 * 1024);
  for (size_t i = 0; i < data.size(); ++i)
    if (i / 1024 % 4 != 0) data[i] = static_cast<uint8_t>(i / 4096);
  const std::vector<uint8_t> whole = Reference(data);
  ASSERT_LT(whole.size(), data.size() / 2);
  for (size_t limit : {whole.size() + 1, DxtPackLimit(data.size()), SIZE_MAX})
  {
    LevelBytes out;
    ASSERT_TRUE(LzoCompress999(data.data(), static_cast<int>(data.size()), out, nullptr, limit)) << limit;
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), whole) << limit;
  }
}
