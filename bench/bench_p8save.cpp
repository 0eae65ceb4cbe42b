// Saving pictures of several sizes as P8 (PAC): the palette is made from a
// histogram of the picture's colours, whose cost should follow the picture.
#include <benchmark/benchmark.h>
#include "bench/grainyGradient.h"
#include "engine/QStream/qstream.h"
#include "img/Picture/palette.h"
#include "img/Picture/picture.h"
#include "img/Picture/textureHints.h"

namespace
{
void BM_ColorHistogram(benchmark::State &state)
{
  Picture p = GrainyGradient(static_cast<int>(state.range(0)));
  ColorHistogram list;
  for (auto _ : state) benchmark::DoNotOptimize(p.BuildColorHistogram(list));
  state.counters["colours"] = list.Size();
}
BENCHMARK(BM_ColorHistogram)->Arg(4)->Arg(64)->Arg(512)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

void BM_SaveP8(benchmark::State &state)
{
  const Picture source = GrainyGradient(static_cast<int>(state.range(0)));
  TextureHints hints;
  hints._format = TexFormP8;
  for (auto _ : state)
  {
    Picture p(source);
    QOStrStream out;
    benchmark::DoNotOptimize(p.SavePaa(out, hints, false));
  }
}
BENCHMARK(BM_SaveP8)->Arg(4)->Arg(64)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
