// Reading every level of a PAA or PAC file as the viewer's document does:
// level by level (each read decodes the LZSS levels below the one asked for
// again) against all levels in one pass.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <unistd.h>
#include "bench/grainyGradient.h"
#include "engine/QStream/qstream.h"
#include "img/Picture/picture.h"
#include "img/Picture/pictureLevels.h"
#include "img/Picture/textureHints.h"

namespace
{
constexpr int Levels = 12;
std::string Written[TexFormP8 + 1];

// The file of a 2048 x 2048 grainy gradient in format, written once.
const std::string &File(TexFormat format)
{
  std::string &path = Written[format];
  if (path.empty())
  {
    path = "/tmp/bench_paaLevels_" + std::to_string(getpid()) + "_" + std::to_string(format) +
           (format == TexFormP8 ? ".pac" : ".paa");
    TextureHints hints;
    hints._format = format;
    Picture p = GrainyGradient(2048);
    p.Save(path.c_str(), &hints);
  }
  return path;
}

void BM_LevelByLevel(benchmark::State &state)
{
  const std::string &path = File(static_cast<TexFormat>(state.range(0)));
  for (auto _ : state)
    for (int level = 0; level < Levels; ++level)
    {
      Picture p;
      benchmark::DoNotOptimize(p.Load(path.c_str(), level));
    }
}

void BM_AllLevels(benchmark::State &state)
{
  const std::string &path = File(static_cast<TexFormat>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ReadFileLevels(path.c_str(), Levels).data());
}

void Formats(benchmark::internal::Benchmark *b)
{
  for (TexFormat f : {TexFormARGB4444, TexFormARGB1555, TexFormAI88, TexFormP8, TexFormDXT5}) b->Arg(f);
  b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_LevelByLevel)->Apply(Formats);
BENCHMARK(BM_AllLevels)->Apply(Formats);
} // namespace

int main(int argc, char **argv)
{
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const std::string &path : Written)
    if (!path.empty()) std::remove(path.c_str());
  return 0;
}
