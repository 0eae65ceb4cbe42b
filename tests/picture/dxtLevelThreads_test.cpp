// The level encoder shares its blocks among threads; when only some (or
// none) of its helper threads can start, those that did share the blocks and
// the bytes are the same.
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>
#include "img/Picture/dxtLevelEncode.h"
#include "img/Picture/pixelFormats.h"
#include "tests/support/testSupport.h"

namespace
{
TEST(DxtLevelThreads, SameBlocksWhenHelperThreadsCannotStart)
{
  if (!MemoryLimitsWork()) GTEST_SKIP() << "address-space limits do not work under the address sanitizer";
  constexpr int W = 128, H = 64;
  std::mt19937 rng(29);
  std::vector<PackedColor> pixels(W * H);
  for (PackedColor &p : pixels) p = PackedColor(static_cast<uint32_t>(rng()));
  for (TexFormat format : {TexFormDXT1, TexFormDXT5})
  {
    const size_t size = static_cast<size_t>(W) * H / (format == TexFormDXT1 ? 2 : 1);
    std::vector<uint8_t> expected(size);
    ASSERT_TRUE(EncodeDXTLevel(expected.data(), pixels.data(), W, H, format, MetricWeights(TexErrEye), 1));
    constexpr unsigned long long MB = 1 << 20;
    // Each thread's stack takes several MB (8 by default): none, one or a
    // few helpers start.
    for (unsigned long long headroom : {4 * MB, 16 * MB, 32 * MB})
      ExpectZeroUnderMemoryLimitInFreshProcess(
        headroom,
        [&] {
          std::vector<uint8_t> out(size);
          return EncodeDXTLevel(out.data(), pixels.data(), W, H, format, MetricWeights(TexErrEye), 8) && out == expected
                   ? 0
                   : 1;
        },
        std::to_string(format) + ", " + std::to_string(headroom / MB) + " MB");
  }
}
} // namespace
