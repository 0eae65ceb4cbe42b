// Packing one large DXT level with LZO1X-999: a level whose packed form
// cannot be kept (as long as its raw blocks, or past the 24-bit length) is
// given up once its output reaches that length. The blocks are those of a
// grainy gradient, encoded once and laid side by side (beyond the reach of
// LZO's matches), so that every part packs like a real texture.
#include <benchmark/benchmark.h>
#include <vector>
#include "bench/grainyGradient.h"
#include "img/Picture/dxtEncode.h"
#include "img/Picture/dxtLevelEncode.h"
#include "img/Picture/paaWrite.h"

namespace
{
const std::vector<uint8_t> &Tile()
{
  static const std::vector<uint8_t> blocks = [] {
    const int side = 1024;
    Picture p = GrainyGradient(side);
    std::vector<uint8_t> raw(size_t(side) * side);
    SelectErrorMetric(TexErrEye);
    EncodeDXTLevel(raw.data(), p.Pixels(), side, side, TexFormDXT5, ErrorMetricWeights, 0);
    return raw;
  }();
  return blocks;
}

// A DXT5 level of width x height made of the tile's blocks.
PaaLevelData Level(int width, int height)
{
  PaaLevelData level;
  level.format = TexFormDXT5;
  level.width = width;
  level.height = height;
  const std::vector<uint8_t> &tile = Tile();
  level.bytes.resize(size_t(width) * height);
  for (size_t i = 0; i < level.bytes.size(); ++i) level.bytes[i] = tile[i % tile.size()];
  return level;
}

void BM_PackDxtLevel(benchmark::State &state)
{
  const PaaLevelData level = Level(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  LevelBytes lzo;
  for (auto _ : state)
  {
    PackDxtLevel(level, lzo, nullptr);
    benchmark::DoNotOptimize(lzo.data());
  }
  state.counters["kept"] = lzo.empty() ? 0 : 1;
  state.counters["MiB"] = double(level.bytes.size()) / (1 << 20);
}
// 2048 x 2048 (4 MiB) and 4096 x 4096 (16 MiB) pack and are kept; 8192 x 4096
// (32 MiB) and 8192 x 8192 (64 MiB) pack past the 24-bit length.
BENCHMARK(BM_PackDxtLevel)
    ->Args({2048, 2048})
    ->Args({4096, 4096})
    ->Args({8192, 4096})
    ->Args({8192, 8192})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
} // namespace

BENCHMARK_MAIN();
