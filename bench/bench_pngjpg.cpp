// PNG writing and reading, and JPEG reading, of a 1024 x 1024 picture.
#include "img/Picture/picture.h"
#include "img/Picture/pngFormat.h"
#include <benchmark/benchmark.h>
#include <cstdio>
#include <jpeglib.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Makes a square test picture in code, writes it to a temporary file and times saving or loading
// it. The save case rewrites one file on each iteration, while the load cases write theirs once
// before the loop and load it into a new Picture each time.
constexpr int Side = 1024;

// The process id keeps two runs at the same time from sharing a file.
std::string TempName(const char *ext) { return "/tmp/morwick-bench-" + std::to_string(getpid()) + ext; }

std::vector<PackedColor> Pattern()
{
  std::vector<PackedColor> v(static_cast<size_t>(Side) * Side);
  // The channels wrap every 256 pixels: x = 300, y = 5 gives red 44, green 5 and blue 41.
  for (int y = 0; y < Side; ++y)
    for (int x = 0; x < Side; ++x) v[static_cast<size_t>(y) * Side + x] = PackedColor(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF, 255);
  return v;
}

void WriteJpeg(const std::string &path)
{
  FILE *f = fopen(path.c_str(), "wb");
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  // The error handler must be in place before jpeg_create_compress, which can already report
  // errors through it.
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = c.image_height = Side;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so it has to be set first.
  jpeg_set_defaults(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(Side * 3);
  // jpeg_write_scanlines advances next_scanline, which makes it the loop counter.
  while (c.next_scanline < c.image_height)
  {
    // x counts bytes, not pixels, and the sum wraps at 256: byte 300 of row 10 is 310 - 256 = 54.
    for (int x = 0; x < Side * 3; ++x) row[x] = static_cast<unsigned char>(x + c.next_scanline);
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  fclose(f);
}

void BM_PngSave(benchmark::State &state)
{
  std::vector<PackedColor> px = Pattern();
  std::string path = TempName(".png");
  for (auto _ : state) benchmark::DoNotOptimize(PngPictureFormat->Save(path.c_str(), Side, Side, px.data()));
  unlink(path.c_str());
}

void BM_PngLoad(benchmark::State &state)
{
  std::vector<PackedColor> px = Pattern();
  std::string path = TempName(".png");
  PngPictureFormat->Save(path.c_str(), Side, Side, px.data());
  for (auto _ : state)
  {
    Picture pic;
    benchmark::DoNotOptimize(pic.Load(path.c_str(), 0));
  }
  unlink(path.c_str());
}

void BM_JpgLoad(benchmark::State &state)
{
  std::string path = TempName(".jpg");
  WriteJpeg(path);
  for (auto _ : state)
  {
    Picture pic;
    benchmark::DoNotOptimize(pic.Load(path.c_str(), 0));
  }
  unlink(path.c_str());
}
} // namespace

BENCHMARK(BM_PngSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpgLoad)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
