// The texture view on a 2048 x 2048 DXT5 texture: building a pane's bitmap
// in every display mode, painting a 1600 x 1000 client from it at zoom -2, 0
// and 2, and switching a pane's format (DXT1, DXT5, ARGB4444) of a 2048 x
// 2048 ARGB8888 layer beside the PAA writer saving that picture in that
// format.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <vector>
#include "engine/QStream/qstream.h"
#include "bench/grainyGradient.h"
#include "img/Picture/picture.h"
#include "img/Picture/textureHints.h"
#include "img/viewer/morwickView.h"
#include "img/viewer/panePicture.h"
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
BENCHMARK(BM_PaaWriter)->Apply(Formats)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
} // namespace

BENCHMARK_MAIN();
