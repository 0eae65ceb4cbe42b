// The texture view on a 2048 x 2048 DXT5 texture: building a pane's bitmap
// in every display mode, painting a 1600 x 1000 client from it at zoom -2, 0
// and 2, and switching a pane's format (DXT1, DXT5, ARGB4444) of a 2048 x
// 2048 ARGB8888 layer beside the PAA writer saving that picture in that
// format. And opening a DXT5 PAA with its mipmaps (512, 2048 and 4096
// wide) until the first pane bitmap is built, against decoding its top level
// and building one bitmap from it.
#include <benchmark/benchmark.h>
#include <time.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>
#include "engine/QStream/qstream.h"
#include "bench/grainyGradient.h"
#include "img/Picture/picture.h"
#include "img/Picture/textureHints.h"
#include "img/viewer/morwickView.h"
#include "img/viewer/consoleViewerHost.h"

namespace
{
const int Side = 2048;
const int ClientW = 1600, ClientH = 1000;

Picture MakeSource() { return GrainyGradient(Side); }

// The source as a loaded DXT5 file holds it: decoded pixels labelled DXT5.
const Picture &Dxt5Layer()
{
  static Picture pic = [] {
    Picture p = MakeSource();
    TextureHints hints;
    hints._format = TexFormDXT5;
    p.ConvertViaPaa(hints);
    return p;
  }();
  return pic;
}

const Picture &ArgbLayer()
{
  static Picture pic = [] {
    Picture p = MakeSource();
    p.SetFormat(TexFormARGB8888);
    return p;
  }();
  return pic;
}

// A document of one generated layer, for a view without a display.
struct OneLayer
{
  ConsoleViewerHost host;
  CMorwickDoc doc{host};
  explicit OneLayer(const Picture &p) { doc.AddGeneratedLayer(new PictureData(p)); }
};

void BM_BuildBitmap(benchmark::State &state)
{
  int mode = static_cast<int>(state.range(0));
  const Picture &pic = Dxt5Layer();
  DisplayBitmap bmp;
  for (auto _ : state)
  {
    BuildDisplayBitmap(bmp, pic, pic, mode);
    benchmark::DoNotOptimize(bmp.bits.data());
  }
}

void BM_PaintFrame(benchmark::State &state)
{
  int z = static_cast<int>(state.range(0)), mode = static_cast<int>(state.range(1));
  OneLayer doc(Dxt5Layer());
  ViewWindow window;
  ViewFrame frame;
  CMorwickView view(window, frame);
  view.SetDocument(&doc.doc);
  view.SetClientSize(ClientW, ClientH);
  view.OnInitialUpdate();
  if (mode == ChannelDifference) view.SetRightMode(mode);
  else view.SetLeftMode(mode);
  while (view.GetZoom() < z) view.OnZoomIn();
  while (view.GetZoom() > z) view.OnZoomOut();
  view.ScrollTo(view.ScrollLimitX() / 2, view.ScrollLimitY() / 2);
  std::vector<uint32_t> image(static_cast<size_t>(ClientW) * ClientH);
  for (auto _ : state)
  {
    view.Paint(image.data(), ClientW, {0, 0, ClientW, ClientH});
    benchmark::DoNotOptimize(image.data());
  }
}

void BM_SwitchFormat(benchmark::State &state)
{
  TexFormat format = static_cast<TexFormat>(state.range(0));
  OneLayer doc(ArgbLayer());
  ViewWindow window;
  ViewFrame frame;
  CMorwickView view(window, frame);
  view.SetDocument(&doc.doc);
  view.SetClientSize(ClientW, ClientH);
  view.OnInitialUpdate();
  for (auto _ : state)
  {
    view.SetLeftFormat(format);
    state.PauseTiming();
    view.SetLeftFormat(TexFormARGB8888);
    state.ResumeTiming();
  }
}

void BM_PaaWriter(benchmark::State &state)
{
  TextureHints hints;
  hints._format = static_cast<TexFormat>(state.range(0));
  for (auto _ : state)
  {
    state.PauseTiming();
    Picture p(ArgbLayer());
    state.ResumeTiming();
    QOStrStream out;
    p.SavePaa(out, hints, false);
    benchmark::DoNotOptimize(out.pcount());
  }
}

// A DXT5 PAA of the source at side x side with its mipmaps, written once
// per process.
const std::string &Dxt5File(int side)
{
  static std::map<int, std::string> files;
  std::string &path = files[side];
  if (path.empty())
  {
    path = "/tmp/morwick_bench_view_" + std::to_string(side) + ".paa";
    Picture p = GrainyGradient(side);
    TextureHints hints;
    hints._format = TexFormDXT5;
    if (p.Save(path.c_str(), &hints) != 0) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  }
  return path;
}

double ProcessCpuSeconds()
{
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Decoding the top level and building one bitmap of it: CPU seconds.
double DecodeAndBitmapSeconds(const std::string &path)
{
  const int runs = 3;
  double start = ProcessCpuSeconds();
  for (int i = 0; i < runs; ++i)
  {
    Picture pic;
    pic.Load(path.c_str(), 0);
    DisplayBitmap bmp;
    BuildDisplayBitmap(bmp, pic, pic, ChannelRGBA);
    benchmark::DoNotOptimize(bmp.bits.data());
  }
  return (ProcessCpuSeconds() - start) / runs;
}

// The document opens the file (every level) and the view builds its first
// bitmap; x_decode is the CPU time of that over DecodeAndBitmapSeconds.
void BM_OpenToFirstBitmap(benchmark::State &state)
{
  const std::string &path = Dxt5File(static_cast<int>(state.range(0)));
  const double decode = DecodeAndBitmapSeconds(path);
  double cpu = 0;
  for (auto _ : state)
  {
    double start = ProcessCpuSeconds();
    ConsoleViewerHost host;
    CMorwickDoc doc(host);
    ViewWindow window;
    ViewFrame frame;
    CMorwickView view(window, frame);
    doc.OnOpenDocument(path.c_str());
    view.SetDocument(&doc);
    view.SetClientSize(ClientW, ClientH);
    view.OnInitialUpdate();
    benchmark::DoNotOptimize(view.GetLeftBitmap().bits.data());
    cpu += ProcessCpuSeconds() - start;
  }
  state.counters["decode_ms"] = decode * 1e3;
  state.counters["x_decode"] = cpu / static_cast<double>(state.iterations()) / decode;
}

void Modes(benchmark::internal::Benchmark *b)
{
  for (int mode = ChannelRGB; mode <= ChannelDifference; ++mode) b->Arg(mode);
}

void ZoomsAndModes(benchmark::internal::Benchmark *b)
{
  for (int z : {-2, 0, 2})
    for (int mode = ChannelRGB; mode <= ChannelDifference; ++mode) b->Args({z, mode});
}

void Formats(benchmark::internal::Benchmark *b)
{
  for (int f : {TexFormDXT1, TexFormDXT5, TexFormARGB4444}) b->Arg(f);
}

BENCHMARK(BM_BuildBitmap)->Apply(Modes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintFrame)->Apply(ZoomsAndModes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchFormat)->Apply(Formats)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OpenToFirstBitmap)->Arg(512)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_PaaWriter)->Apply(Formats)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
} // namespace

BENCHMARK_MAIN();
