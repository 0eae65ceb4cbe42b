// The writer builds, encodes and packs levels on several threads at once;
// the file must be the same whatever the number of threads.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "engine/QStream/qstream.h"
#include "img/Picture/bytesReady.h"
#include "img/Picture/paaWrite.h"
#include "img/Picture/picture.h"
#include "img/Picture/textureHints.h"
#include "img/Picture/workThreads.h"
#include "tests/picture/paawriteTestUtil.h"

namespace
{
enum AlphaKind
{
  Opaque,
  OnOff,
  Graded
};

// Gradients with grain, so that the blocks and their packing vary.
Picture Grained(int w, int h, AlphaKind kind)
{
  uint32_t seed = 29;
  return MakePictureBy(w, h, [&](int x, int y) {
    seed = seed * 1664525u + 1013904223u;
    const int g = static_cast<int>(seed >> 29);
    const int a = kind == Opaque ? 255 : kind == OnOff ? ((x / 5 + y / 3) % 3 ? 255 : 0) : (x * 3 + y * 5 + g) & 255;
    return PackedColor((x + g) & 255, (y * 2 + g) & 255, ((x ^ y) + g) & 255, a);
  });
}

struct ThreadCount
{
  int saved = PictureWorkThreads;
  explicit ThreadCount(int n) { PictureWorkThreads = n; }
  ~ThreadCount() { PictureWorkThreads = saved; }
};

std::vector<uint8_t> SaveAt(int threads, Picture pic, const TextureHints &hints)
{
  ThreadCount count(threads);
  QOStrStream out;
  EXPECT_EQ(pic.SavePaa(out, hints, true), 0);
  return std::vector<uint8_t>(out.str(), out.str() + out.pcount());
}

TEST(PaaWriteThreads, SameFileAtEveryThreadCount)
{
  struct Case
  {
    const char *name;
    int width, height;
    AlphaKind alpha;
    TexFormat format;
    bool dynRange;
    TexMipmapFilter filter;
  } cases[] = {
    // LZO for the levels 1024 to 256 wide, raw blocks below; not square.
    {"wide DXT1", 1024, 256, Opaque, TexFormDXT1, false, TexMipDefault},
    // The alpha pre-pass of DXT1; gamma-correct halving.
    {"cut-out DXT1", 512, 512, OnOff, TexFormDXT1, true, TexMipDefault},
    {"tall DXT5", 256, 1024, Graded, TexFormDXT5, true, TexMipDefault},
    {"DXT3", 512, 128, Graded, TexFormDXT3, false, TexMipDefault},
    // Premultiplied, filtered on a copy of each level.
    {"faded DXT4", 256, 256, Graded, TexFormDXT4, false, TexMipFadeOut},
    {"smallest DXT2", 4, 4, Graded, TexFormDXT2, false, TexMipDefault},
    // LZSS levels; sides that are not powers of two, halved to odd ones.
    {"ARGB4444", 600, 200, Graded, TexFormARGB4444, true, TexMipDefault},
    {"ARGB1555", 520, 260, OnOff, TexFormARGB1555, false, TexMipNormalizeNormalMapAlpha},
    {"P8", 256, 128, Opaque, TexFormP8, false, TexMipDefault},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.name);
    TextureHints hints;
    hints._format = c.format;
    hints._enableDynRange = c.dynRange;
    hints._mipmapFilter = c.filter;
    const Picture pic = Grained(c.width, c.height, c.alpha);
    const std::vector<uint8_t> one = SaveAt(1, pic, hints);
    ASSERT_GT(one.size(), 100u);
    for (int threads : {2, 3, 8, 33}) EXPECT_EQ(SaveAt(threads, pic, hints), one) << threads << " threads";
  }
}

TEST(PaaWriteThreads, HalvingIsTheSameAtEveryThreadCount)
{
  TextureHints box, gamma, weighted;
  box._enableDynRange = false;
  weighted._enableDynRange = false;
  weighted._mipmapFilter = TexMipNormalizeNormalMapNoise;
  for (const TextureHints *hints : {&box, &gamma, &weighted})
  {
    // 150 rows after halving: bands of rows do not divide it evenly.
    Picture one = Grained(1000, 300, Graded);
    {
      ThreadCount count(1);
      ASSERT_TRUE(one.Reduce(1, 1, *hints));
    }
    for (int threads : {2, 7, 64})
    {
      SCOPED_TRACE(threads);
      Picture many = Grained(1000, 300, Graded);
      ThreadCount count(threads);
      ASSERT_TRUE(many.Reduce(1, 1, *hints));
      ASSERT_EQ(many.Width(), 500);
      ASSERT_EQ(many.Height(), 150);
      EXPECT_EQ(std::memcmp(many.Pixels(), one.Pixels(), sizeof(PackedColor) * 500 * 150), 0);
    }
  }
}

// LZO reading bytes that are still being made gives what it gives for the
// finished bytes. Bytes not yet made hold other values, so reading one of
// them too early would show in the result.
TEST(PaaWriteThreads, LzoOfBytesInTheMakingEqualsLzoOfTheWhole)
{
  std::vector<uint8_t> data(512 * 1024);
  uint32_t seed = 5;
  for (size_t i = 0; i < data.size(); ++i)
  {
    seed = seed * 1664525u + 1013904223u;
    data[i] = static_cast<uint8_t>((i / 16 % 64) + (seed >> 30) + ((i & 15) < 8 ? 0 : 100));
  }
  LevelBytes whole, streamed;
  ASSERT_TRUE(LzoCompress999(data.data(), static_cast<int>(data.size()), whole));

  std::vector<uint8_t> making(data.size(), 0xA5);
  BytesReady ready;
  std::thread maker([&] {
    // Small steps with pauses, slower than the packer, so that it catches up
    // and waits.
    constexpr size_t step = 1024;
    for (size_t at = 0; at < making.size(); at += step)
    {
      std::memcpy(&making[at], &data[at], step);
      ready.Set(at + step);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });
  const bool ok = LzoCompress999(making.data(), static_cast<int>(making.size()), streamed, &ready);
  maker.join();
  ASSERT_TRUE(ok);
  EXPECT_EQ(streamed, whole);
}

// More packings at once than there are kept work memories: each packs as it
// would alone, whether its work memory is kept or its own. The bytes are
// let out to all the packings together once all have begun, so they hold
// their work memories side by side.
TEST(PaaWriteThreads, PackingsAtOnceEachPackAsAlone)
{
  constexpr int packings = 7;
  constexpr size_t size = 256 * 1024;
  std::vector<std::vector<uint8_t>> data(packings, std::vector<uint8_t>(size));
  std::vector<LevelBytes> alone(packings), together(packings);
  for (int p = 0; p < packings; ++p)
  {
    uint32_t seed = 11 + p;
    for (size_t i = 0; i < size; ++i)
    {
      seed = seed * 1664525u + 1013904223u;
      data[p][i] = static_cast<uint8_t>((i / 32 % 16) * (p + 1) + (seed >> 29));
    }
    ASSERT_TRUE(LzoCompress999(data[p].data(), static_cast<int>(size), alone[p]));
  }
  std::vector<BytesReady> ready(packings);
  std::atomic<int> begun{0};
  bool ok[packings] = {};
  std::vector<std::thread> packers;
  for (int p = 0; p < packings; ++p)
    packers.emplace_back([&, p] {
      ++begun;
      ok[p] = LzoCompress999(data[p].data(), static_cast<int>(size), together[p], &ready[p]);
    });
  while (begun < packings) std::this_thread::yield();
  for (BytesReady &r : ready) r.Set(size);
  for (std::thread &t : packers) t.join();
  for (int p = 0; p < packings; ++p)
  {
    SCOPED_TRACE(p);
    EXPECT_TRUE(ok[p]);
    EXPECT_EQ(together[p], alone[p]);
  }
}
} // namespace
