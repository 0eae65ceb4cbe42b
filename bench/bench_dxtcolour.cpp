// The colour half of DXT blocks alone, for one build of the colour search:
// every 4 x 4 block of the pictures named: files, or the bench_dxt images
// (512 x 512) and a grainy gradient by their names, all of these by
// "builtin" (the default), as DXT1 and as four-colour blocks,
// each with the Eye and the Distance weights. Prints the best time of the
// repeats and a digest of the bytes per picture, so that two builds (or two
// versions) can be compared for speed and for identical output; with one
// repeat it also serves instruction counts (valgrind --tool=callgrind).
// Usage: bench_dxtcolour [repeats] [baseline|avx2|avx512] [picture...].
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "bench/dxtBenchImages.h"
#include "bench/dxtBuildArg.h"
#include "bench/grainyGradient.h"
#include "img/Picture/dxtEncode.h"
#include "img/Picture/dxtVectorBuild.h"
#include "img/Picture/picture.h"

namespace {

struct Blocks
{
  std::string name;
  std::vector<PackedColor> px; // 16 a block
};

Blocks Gather(const std::string &name, const PackedColor *px, int w, int h)
{
  Blocks b{name, {}};
  for (int by = 0; by + 4 <= h; by += 4)
    for (int bx = 0; bx + 4 <= w; bx += 4)
      for (int i = 0; i < 16; ++i) b.px.push_back(px[(by + i / 4) * w + bx + i % 4]);
  return b;
}

uint64_t Fnv(uint64_t h, const uint8_t *p, size_t n)
{
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}

} // namespace

int main(int argc, char **argv)
{
  const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  if (argc > 2)
  {
    if (!UseDXTBuildNamed("bench_dxtcolour", argv[2])) return 1;
  }
  std::vector<Blocks> builtin;
  for (const DxtBenchImage &im : MakeDxtBenchImages(512)) builtin.push_back(Gather(im.name, im.px.data(), 512, 512));
  const Picture grainy = GrainyGradient(512);
  builtin.push_back(Gather("grainy", grainy.Pixels(), 512, 512));
  std::vector<Blocks> sets;
  std::vector<std::string> names(argv + std::min(argc, 3), argv + argc);
  if (names.empty()) names = {"builtin"};
  for (const std::string &name : names)
  {
    bool found = false;
    for (const Blocks &b : builtin)
      if (name == "builtin" || name == b.name)
      {
        sets.push_back(b);
        found = true;
      }
    if (found) continue;
    Picture p;
    if (p.Load(name.c_str(), 0) != 0 || !p.Pixels())
    {
      std::fprintf(stderr, "bench_dxtcolour: cannot read %s\n", name.c_str());
      return 1;
    }
    sets.push_back(Gather(name, p.Pixels(), p.W(), p.H()));
  }
  const ErrorWeights weights[2] = {MetricWeights(TexErrEye), MetricWeights(TexErrDistance)};
  std::printf("%-24s %10s  %s\n", "picture", "ms", "digest");
  double total = 0;
  for (const Blocks &set : sets)
  {
    const size_t blocks = set.px.size() / 16;
    std::vector<uint8_t> out(blocks * 8);
    double best = 1e30;
    uint64_t digest = 0xCBF29CE484222325ull;
    for (int r = 0; r < repeats; ++r)
    {
      digest = 0xCBF29CE484222325ull;
      const auto t0 = std::chrono::steady_clock::now();
      for (const ErrorWeights &w : weights)
        for (bool four : {false, true})
        {
          for (size_t b = 0; b < blocks; ++b) CompressDXTColorBlock(&out[b * 8], &set.px[b * 16], four, w);
          digest = Fnv(digest, out.data(), out.size());
        }
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    total += best;
    std::printf("%-24s %10.2f  %016llx\n", set.name.c_str(), best * 1000, static_cast<unsigned long long>(digest));
  }
  std::printf("%-24s %10.2f\n", "total", total * 1000);
}
