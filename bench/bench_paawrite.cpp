// Saving a 2048 x 2048 texture as DXT1 and DXT5 with the full mipmap chain:
// the parts (halving, block encoding, LZO) and the whole save, then, when
// ImageMagick is installed, the whole conversion process beside ImageMagick
// writing the same image as a DXT5 DDS with mipmaps.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "engine/QStream/qstream.h"
#include "img/Picture/dxtEncode.h"
#include "img/Picture/dxtLevelEncode.h"
#include "img/Picture/paaWrite.h"
#include "bench/grainyGradient.h"
#include "img/Picture/picture.h"
#include "img/Picture/textureHints.h"
#include "img/Picture/tga.h"

namespace
{
const int Side = 2048;

// Smooth colour with some grain and a graded alpha: neither trivial for the
// encoder nor pure noise.
const Picture &Source()
{
  static const Picture pic = GrainyGradient(Side);
  return pic;
}

void BM_HalveChain(benchmark::State &state)
{
  TextureHints hints;
  for (auto _ : state)
  {
    Picture p(Source());
    while (p.Reduce(1, 1, hints)) {}
    benchmark::DoNotOptimize(p.Pixels());
  }
}

// The top level's blocks, as the writer encodes them (one worker per core).
std::vector<uint8_t> EncodeLevel(const Picture &p, bool dxt5)
{
  int w = p.Width(), h = p.Height();
  std::vector<uint8_t> raw(size_t(w) * h / (dxt5 ? 1 : 2));
  EncodeDXTLevel(raw.data(), p.Pixels(), w, h, dxt5 ? TexFormDXT5 : TexFormDXT1, ErrorMetricWeights, 0);
  return raw;
}

void BM_EncodeTopLevel(benchmark::State &state)
{
  bool dxt5 = state.range(0) != 0;
  SelectErrorMetric(TexErrEye);
  for (auto _ : state) benchmark::DoNotOptimize(EncodeLevel(Source(), dxt5).data());
}

void BM_LzoTopLevel(benchmark::State &state)
{
  bool dxt5 = state.range(0) != 0;
  std::vector<uint8_t> raw = EncodeLevel(Source(), dxt5);
  LevelBytes packed;
  for (auto _ : state)
  {
    LzoCompress999(raw.data(), static_cast<int>(raw.size()), packed);
    benchmark::DoNotOptimize(packed.data());
  }
  state.counters["ratio"] = double(packed.size()) / double(raw.size());
}

void BM_SaveWhole(benchmark::State &state)
{
  TextureHints hints;
  hints._format = state.range(0) ? TexFormDXT5 : TexFormDXT1;
  for (auto _ : state)
  {
    Picture p(Source());
    QOStrStream out;
    if (p.SavePaa(out, hints, true) < 0) state.SkipWithError("save failed");
    benchmark::DoNotOptimize(out.pcount());
  }
}

BENCHMARK(BM_HalveChain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeTopLevel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LzoTopLevel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveWhole)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

double TimeCommand(const std::string &command)
{
  auto start = std::chrono::steady_clock::now();
  int rc = std::system(command.c_str());
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return rc == 0 ? seconds : -1;
}

// Whole-process times of our converter and of ImageMagick on the same TGA.
void CompareWithImageMagick()
{
  if (std::system("command -v convert >/dev/null 2>&1") != 0)
  {
    printf("ImageMagick (convert) is not installed: no comparison.\n");
    return;
  }
  std::string dir = "/tmp/bench_paawrite";
  std::system(("mkdir -p " + dir).c_str());
  std::string tga = dir + "/src.tga";
  const Picture &src = Source();
  if (WriteTga(tga.c_str(), Side, Side, reinterpret_cast<const uint32_t *>(src.Pixels())) != 0) return;
  // The converter needs its config; a sandboxed machine registry points it at
  // a minimal one. Without texture hints a graded-alpha .paa becomes DXT5.
  std::system(("mkdir -p " + dir + "/xdg/morwick").c_str());
  if (FILE *f = fopen((dir + "/xdg/morwick/registry.ini").c_str(), "w"))
  {
    fprintf(f, "[HKEY_LOCAL_MACHINE\\Software\\Kelvarn\\Quarnel]\nconfigPath=%s/config.cpp\n", dir.c_str());
    fclose(f);
  }
  if (FILE *f = fopen((dir + "/config.cpp").c_str(), "w"))
  {
    fprintf(f, "class CfgConvert {};\n");
    fclose(f);
  }
  std::string env = "XDG_CONFIG_DIRS=" + dir + "/xdg XDG_CONFIG_HOME=" + dir + "/home ";
  double ours = TimeCommand(env + MORWICK_BINARY + " --convert " + tga + " " + dir + "/out.paa");
  if (ours < 0)
  {
    // The converter refused the sandbox config: time the same work in process.
    auto start = std::chrono::steady_clock::now();
    Picture p;
    p.Load(tga.c_str(), 0);
    p.Save((dir + "/out.paa").c_str());
    ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    printf("(morwick timed in process: the converter did not accept the sandbox config)\n");
  }
  double theirs = TimeCommand("convert " + tga + " -define dds:compression=dxt5 -define dds:mipmaps=11 " + dir +
                              "/out.dds");
  printf("whole process, DXT5 with mipmaps: morwick %.3f s, ImageMagick %.3f s, ratio %.2f\n", ours, theirs,
         theirs > 0 ? ours / theirs : 0.0);
}
} // namespace

int main(int argc, char **argv)
{
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  CompareWithImageMagick();
  return 0;
}
