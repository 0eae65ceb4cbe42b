// The passes over a level that a conversion makes besides the DXT search:
// the gamma-correct halving chain, the linear average colour, the precision
// check and the opacity test, on an opaque photo-like picture and on one
// with graded alpha, at 512 and 2048 pixels a side.
#include <benchmark/benchmark.h>
#include <vector>
#include "bench/grainyGradient.h"
#include "img/Picture/mipmapHalveGamma.h"
#include "img/Picture/picture.h"
#include "img/Picture/textureHints.h"

namespace
{
// Opaque or with graded alpha, 512 or 2048 pixels a side.
const Picture &Source(int side, bool alpha)
{
  static Picture cache[2][2];
  Picture &p = cache[side > 512][alpha];
  if (!p.HasPixels())
  {
    p = GrainyGradient(side);
    if (!alpha)
      for (int i = 0; i < side * side; ++i) p.Pixels()[i] = PackedColor(p.Pixels()[i].value | 0xFF000000u);
  }
  return p;
}

// Opaque (range 1 = 0) or with graded alpha, state.range(0) pixels a side.
const Picture &Source(const benchmark::State &state)
{
  return Source(static_cast<int>(state.range(0)), state.range(1) != 0);
}

void BM_HalveGammaChain(benchmark::State &state)
{
  TextureHints hints;
  hints._enableDynRange = true;
  Picture p;
  for (auto _ : state)
  {
    state.PauseTiming();
    p = Source(state);
    state.ResumeTiming();
    while (p.Reduce(1, 1, hints)) {}
    benchmark::DoNotOptimize(p.Pixels());
  }
}

// One gamma-correct halving of the 2048 picture, row by row on one thread,
// in the build of range(0) (0 baseline, 1 AVX2, 2 AVX-512); range(1) as
// above.
void BM_HalveGammaRowsBuild(benchmark::State &state)
{
  const auto build = static_cast<DXTVectorBuild>(state.range(0));
  if (!DXTVectorBuildSupported(build))
  {
    state.SkipWithError("build not supported here");
    return;
  }
  const Picture &p = Source(2048, state.range(1) != 0);
  const int w = p.Width(), hw = w / 2;
  std::vector<PackedColor> out(static_cast<size_t>(hw));
  for (auto _ : state)
    for (int y = 0; y < p.Height() / 2; ++y)
    {
      const PackedColor *row0 = p.Pixels() + static_cast<size_t>(2 * y) * w;
      HalveGammaCorrectRowBuild(build, row0, row0 + w, out.data(), hw);
      benchmark::DoNotOptimize(out.data());
    }
}

void BM_AverageColorLinear(benchmark::State &state)
{
  Picture p(Source(state));
  for (auto _ : state) benchmark::DoNotOptimize(p.CalcAverageColorLinear());
}

void BM_DynamicRangeAndOpacity(benchmark::State &state)
{
  Picture p(Source(state));
  for (auto _ : state)
  {
    p.CheckDynamicRange();
    benchmark::DoNotOptimize(p.IsOpaque());
  }
}

void Sizes(benchmark::internal::Benchmark *b) { b->ArgsProduct({{512, 2048}, {0, 1}})->Unit(benchmark::kMicrosecond); }

BENCHMARK(BM_HalveGammaChain)->Apply(Sizes);
BENCHMARK(BM_HalveGammaRowsBuild)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AverageColorLinear)->Apply(Sizes);
BENCHMARK(BM_DynamicRangeAndOpacity)->Apply(Sizes);
} // namespace

BENCHMARK_MAIN();
