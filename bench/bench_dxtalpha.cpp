// The alpha half of DXT5 on its own: for each bench_dxt image the time of
// the alpha blocks beside the colour halves (its share of our DXT5 block)
// and stb_dxt's alpha, then blocks of 1..16 distinct random alpha values,
// where the pair search does all its work. One thread.
// Usage: bench_dxtalpha [repeats].
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>
#define STB_DXT_IMPLEMENTATION
#include <stb_dxt.h>
#include "bench/dxtBenchImages.h"
#include "img/Picture/dxtEncode.h"
#include "img/Picture/dxtEncodeAlpha.h"

namespace {

constexpr int Side = 1024;

// Best of the repeats, in milliseconds, of f over every block.
using BlockFn = std::function<void(const PackedColor *, uint8_t *)>;

double Time(const std::vector<PackedColor> &blocks, int repeats, const BlockFn &f)
{
  std::vector<uint8_t> out(blocks.size());
  double best = 1e30;
  for (int r = 0; r < repeats; ++r)
  {
    auto t0 = std::chrono::steady_clock::now();
    for (size_t b = 0; b < blocks.size() / 16; ++b) f(&blocks[b * 16], &out[b * 16]);
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

void StbAlpha(const PackedColor *block, uint8_t *out)
{
  uint8_t alpha[16];
  for (int i = 0; i < 16; ++i) alpha[i] = static_cast<uint8_t>(block[i].A8());
  stb_compress_bc4_block(out, alpha);
}

} // namespace

int main(int argc, char **argv)
{
  const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const ErrorWeights w = MetricWeights(TexErrDistance);
  auto alpha = [](const PackedColor *b, uint8_t *out) { CompressDXTAlphaBlock(out, b); };
  auto colour = [&](const PackedColor *b, uint8_t *out) { CompressDXTColorBlock(out + 8, b, true, w); };
  std::printf("%-12s %10s %10s %8s %10s\n", "image", "alpha ms", "colour ms", "share", "stb a ms");
  auto row = [&](const char *name, const std::vector<PackedColor> &blocks) {
    const double a = Time(blocks, repeats, alpha), c = Time(blocks, repeats, colour);
    const double s = Time(blocks, repeats, StbAlpha);
    std::printf("%-12s %10.2f %10.2f %7.1f%% %10.2f\n", name, a, c, 100 * a / (a + c), s);
    std::fflush(stdout);
  };
  for (const DxtBenchImage &im : MakeDxtBenchImages(Side))
  {
    std::vector<PackedColor> blocks(im.px.size());
    for (int b = 0; b < Side * Side / 16; ++b)
      for (int i = 0; i < 16; ++i)
        blocks[b * 16 + i] = im.px[((b / (Side / 4)) * 4 + i / 4) * Side + (b % (Side / 4)) * 4 + i % 4];
    row(im.name.c_str(), blocks);
  }
  // 65536 blocks each of 1, 2, 3, 4, 8, 12 and 16 distinct alpha values.
  std::mt19937 rng(7);
  for (int distinct : {1, 2, 3, 4, 8, 12, 16})
  {
    std::vector<PackedColor> blocks(Side * Side);
    for (size_t b = 0; b < blocks.size(); b += 16)
    {
      uint32_t values[16];
      for (int k = 0; k < distinct; ++k) values[k] = rng() & 255;
      for (int i = 0; i < 16; ++i)
        blocks[b + i] = PackedColor(values[i < distinct ? i : rng() % distinct] << 24 | 0x808080u);
    }
    char name[32];
    std::snprintf(name, sizeof name, "%d distinct", distinct);
    row(name, blocks);
  }
  return 0;
}
