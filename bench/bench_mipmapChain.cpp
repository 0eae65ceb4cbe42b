// The passes over a level that a conversion makes besides the DXT search:
// the gamma-correct halving chain, the linear average colour, the precision
// check and the opacity test, on an opaque photo-like picture and on one
// with graded alpha, at 512 and 2048 pixels a side.
#include <benchmark/benchmark.h>
#include "bench/grainyGradient.h"
#include "img/Picture/picture.h"
#include "img/Picture/textureHints.h"

namespace
{
// Opaque (range 1 = 0) or with graded alpha, state.range(0) pixels a side.
const Picture &Source(const benchmark::State &state)
{
  static Picture cache[2][2];
  const int side = static_cast<int>(state.range(0));
  const bool alpha = state.range(1) != 0;
  Picture &p = cache[side > 512][alpha];
  if (!p.HasPixels())
  {
    p = GrainyGradient(side);
    if (!alpha)
      for (int i = 0; i < side * side; ++i) p.Pixels()[i] = PackedColor(p.Pixels()[i].value | 0xFF000000u);
  }
  return p;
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
BENCHMARK(BM_AverageColorLinear)->Apply(Sizes);
BENCHMARK(BM_DynamicRangeAndOpacity)->Apply(Sizes);
} // namespace

BENCHMARK_MAIN();
