// A decoder that gives up part-way stops the level encoder that follows its
// rows, and the LZO packer that follows the encoder's blocks: both are woken
// from their waits, the encode reports failure and the packing fails, and
// neither touches what was never made. The rows and blocks never made lie on
// pages that can be neither read nor written, so a single touch ends the
// test program.
#include <gtest/gtest.h>
#include <chrono>
#include <cstring>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include "img/Picture/arrivingRows.h"
#include "img/Picture/bytesReady.h"
#include "img/Picture/dxtLevelEncode.h"
#include "img/Picture/paaWrite.h"
#include "img/Picture/pixelFormats.h"

namespace
{
const size_t Page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
// A row of pixels fills one page, and so does a row of DXT5 blocks.
const int Width = static_cast<int>(Page / 4);
constexpr int Height = 256, Decoded = 64;

// Pages of which the leading ones are open to reading and writing and the
// rest to neither.
class GuardedPages
{
  void *_at;
  size_t _bytes;

public:
  GuardedPages(size_t bytes, size_t openBytes) : _bytes(bytes)
  {
    _at = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (_at == MAP_FAILED || mprotect(_at, openBytes, PROT_READ | PROT_WRITE) != 0) _at = nullptr;
  }
  ~GuardedPages()
  {
    if (_at) munmap(_at, _bytes);
  }
  GuardedPages(const GuardedPages &) = delete;
  GuardedPages &operator=(const GuardedPages &) = delete;
  uint8_t *Bytes() const { return static_cast<uint8_t *>(_at); }
};

PackedColor Pixel(int x, int y)
{
  const uint32_t h = (static_cast<uint32_t>(x) * 0x9E3779B1u) ^ (static_cast<uint32_t>(y) * 0x85EBCA77u);
  // Alpha on and off in patches, as the DXT1 pre-pass needs to show.
  return PackedColor((x + (h >> 29)) & 255, (y * 3) & 255, (x ^ y) & 255, (x / 6 + y / 5) % 3 ? 255 : 0);
}
} // namespace

TEST(RowsStopComing, EncoderAndPackerThatFollowStopWithoutTouchingWhatWasNeverMade)
{
  struct Case
  {
    const char *name;
    TexFormat format;
    bool alphaOnOff;
    bool failFirst; // the decoder gives up before the encoder and packer begin
  } cases[] = {
    {"DXT5, failing while they wait", TexFormDXT5, false, false},
    {"DXT5, failed before they begin", TexFormDXT5, false, true},
    {"DXT1 with the alpha pre-pass, failing while they wait", TexFormDXT1, true, false},
    {"DXT1 with the alpha pre-pass, failed before they begin", TexFormDXT1, true, true},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.name);
    const size_t blockBytes = c.format == TexFormDXT1 ? 8 : 16;
    const size_t rowBytes = static_cast<size_t>(Width) * 4;
    const size_t levelBytes = static_cast<size_t>(Width / 4) * (Height / 4) * blockBytes;
    const size_t madeBytes = levelBytes / Height * Decoded;
    // What the rows the decoder reached encode to on their own.
    std::vector<PackedColor> decoded(static_cast<size_t>(Width) * Decoded);
    for (int y = 0; y < Decoded; ++y)
      for (int x = 0; x < Width; ++x) decoded[static_cast<size_t>(y) * Width + x] = Pixel(x, y);
    std::vector<uint8_t> want(madeBytes);
    ASSERT_TRUE(EncodeDXTLevel(want.data(), decoded.data(), Width, Decoded, c.format, MetricWeights(TexErrEye), 1,
                               c.alphaOnOff));

    GuardedPages pixels(rowBytes * Height, rowBytes * Decoded), level(levelBytes, madeBytes);
    ASSERT_TRUE(pixels.Bytes() && level.Bytes());
    memcpy(pixels.Bytes(), decoded.data(), rowBytes * Decoded);
    ArrivingRows rows(false);
    auto decoderGivesUp = [&] {
      rows.Set(Decoded);
      rows.Finish(false);
    };
    if (c.failFirst) decoderGivesUp();

    BytesReady ready;
    bool encoded = true, packed = true;
    LevelBytes lzo;
    std::thread encoder([&] {
      encoded = EncodeDXTLevel(level.Bytes(), reinterpret_cast<const PackedColor *>(pixels.Bytes()), Width, Height,
                               c.format, MetricWeights(TexErrEye), 2, c.alphaOnOff, &ready, &rows);
      // As the writer does with an encode that failed: the rest of the
      // blocks will never come.
      if (!encoded) ready.Fail();
    });
    std::thread packer([&] { packed = LzoCompress999(level.Bytes(), static_cast<int>(levelBytes), lzo, &ready); });
    if (!c.failFirst)
    {
      // Both wait for rows or blocks by now: the encoder for the first rows,
      // the packer for the first blocks.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      decoderGivesUp();
    }
    encoder.join();
    packer.join();
    EXPECT_FALSE(encoded);
    EXPECT_FALSE(packed);
    EXPECT_TRUE(lzo.empty());
    EXPECT_EQ(memcmp(level.Bytes(), want.data(), madeBytes), 0);
    EXPECT_FALSE(rows.WaitForEnd());
  }
}
