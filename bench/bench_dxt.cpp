// DXT1 and DXT5 encoding of 1024 x 1024 test images, ours beside libsquish
// (cluster fit, range fit) and stb_dxt (high quality), all on one thread.
// Each output is decoded by its own library's decoder (stb has none: its
// blocks go through libsquish's), and one RMSE is taken for all.
// Usage: bench_dxt [repeats] [baseline|avx2|avx512]. t/stb is the time ratio
// to stb_dxt high quality; the single-thread target for ours is at most 3.
// The last argument forces that build of our colour and alpha searches
// (default: the best the processor has).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include <squish.h>
#define STB_DXT_IMPLEMENTATION
#include <stb_dxt.h>
#include "img/Picture/dxtDecode.h"
#include "img/Picture/dxtEncode.h"
#include "img/Picture/dxtEncodeAlpha.h"
#include "img/Picture/dxtLevelEncode.h"
#include "img/Picture/dxtVectorBuild.h"
#include "bench/dxtBenchImages.h"
#include "bench/dxtBuildArg.h"
#include <thread>

namespace {

constexpr int Side = 1024;

using Image = DxtBenchImage;

using Encoder = std::function<void(const PackedColor block[16], uint8_t *out, bool dxt5)>;
using Decoder = std::function<void(const uint8_t *in, PackedColor block[16], bool dxt5)>;

void ToRgba(const PackedColor block[16], uint8_t rgba[64])
{
  for (int i = 0; i < 16; ++i)
  {
    rgba[4 * i] = static_cast<uint8_t>(block[i].R8());
    rgba[4 * i + 1] = static_cast<uint8_t>(block[i].G8());
    rgba[4 * i + 2] = static_cast<uint8_t>(block[i].B8());
    rgba[4 * i + 3] = static_cast<uint8_t>(block[i].A8());
  }
}

void SquishDecode(const uint8_t *in, PackedColor block[16], bool dxt5)
{
  uint8_t rgba[64];
  squish::Decompress(rgba, in, dxt5 ? squish::kDxt5 : squish::kDxt1);
  for (int i = 0; i < 16; ++i) block[i] = PackedColor(rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]);
}

void OurDecode(const uint8_t *in, PackedColor block[16], bool dxt5)
{
  auto px = DecodeDXTColorBlocks(4, dxt5 ? in + 8 : in, 4, dxt5 ? 2 : 1);
  if (dxt5) DecodeDXTInterpolatedAlpha(4, in, px.get(), 4);
  std::memcpy(block, px.get(), 16 * sizeof(PackedColor));
}

struct Result
{
  double seconds, rgbRmse, alphaRmse;
};

Result Run(const Image &im, bool dxt5, const Encoder &enc, const Decoder &dec, int repeats)
{
  const int blockBytes = dxt5 ? 16 : 8;
  const int blocks = (Side / 4) * (Side / 4);
  std::vector<PackedColor> gathered(static_cast<size_t>(blocks) * 16);
  for (int b = 0; b < blocks; ++b)
    for (int i = 0; i < 16; ++i)
    {
      int x = (b % (Side / 4)) * 4 + i % 4, y = (b / (Side / 4)) * 4 + i / 4;
      gathered[b * 16 + i] = im.px[y * Side + x];
    }
  std::vector<uint8_t> out(static_cast<size_t>(blocks) * blockBytes);
  double best = 1e30;
  for (int r = 0; r < repeats; ++r)
  {
    auto t0 = std::chrono::steady_clock::now();
    for (int b = 0; b < blocks; ++b) enc(&gathered[b * 16], &out[static_cast<size_t>(b) * blockBytes], dxt5);
    double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    best = std::min(best, t);
  }
  // RGB over visible pixels (DXT1: source alpha 128 and more), alpha for DXT5.
  double rgb = 0, alpha = 0;
  long visible = 0;
  for (int b = 0; b < blocks; ++b)
  {
    PackedColor decoded[16];
    dec(&out[static_cast<size_t>(b) * blockBytes], decoded, dxt5);
    for (int i = 0; i < 16; ++i)
    {
      PackedColor s = gathered[b * 16 + i], d = decoded[i];
      if (dxt5 || s.A8() >= 128)
      {
        int dr = s.R8() - d.R8(), dg = s.G8() - d.G8(), db = s.B8() - d.B8();
        rgb += dr * dr + dg * dg + db * db;
        ++visible;
      }
      int da = s.A8() - d.A8();
      alpha += da * da;
    }
  }
  return {best, std::sqrt(rgb / (3.0 * std::max(visible, 1L))), std::sqrt(alpha / (Side * Side))};
}

} // namespace

int main(int argc, char **argv)
{
  int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  if (argc > 2)
  {
    if (!UseDXTBuildNamed("bench_dxt", argv[2])) return 1;
    std::printf("colour and alpha search build: %s\n", argv[2]);
  }
  const ErrorWeights uniform = MetricWeights(TexErrDistance);
  const ErrorWeights eye = MetricWeights(TexErrEye);
  struct Codec
  {
    const char *name;
    Encoder enc;
    Decoder dec;
  };
  auto ours = [](const ErrorWeights &w) {
    return [w](const PackedColor block[16], uint8_t *out, bool dxt5) {
      if (dxt5)
      {
        CompressDXTAlphaBlock(out, block);
        CompressDXTColorBlock(out + 8, block, true, w);
      }
      else CompressDXTColorBlock(out, block, false, w);
    };
  };
  auto squishWith = [](int fit) {
    return [fit](const PackedColor block[16], uint8_t *out, bool dxt5) {
      uint8_t rgba[64];
      ToRgba(block, rgba);
      squish::Compress(rgba, out, fit | (dxt5 ? squish::kDxt5 : squish::kDxt1));
    };
  };
  const Codec codecs[] = {
    {"squish cluster", squishWith(squish::kColourClusterFit), SquishDecode},
    {"squish range", squishWith(squish::kColourRangeFit), SquishDecode},
    {"stb hq", [](const PackedColor block[16], uint8_t *out, bool dxt5) {
       uint8_t rgba[64];
       ToRgba(block, rgba);
       stb_compress_dxt_block(out, rgba, dxt5 ? 1 : 0, STB_DXT_HIGHQUAL);
     }, SquishDecode},
    {"ours distance", ours(uniform), OurDecode},
    {"ours eye", ours(eye), OurDecode},
    // The colour half alone (DXT5: the alpha half is left as it was), the
    // colour search's share of the time above.
    {"ours colour", [uniform](const PackedColor block[16], uint8_t *out, bool dxt5) {
       CompressDXTColorBlock(dxt5 ? out + 8 : out, block, dxt5, uniform);
     }, OurDecode},
  };
  std::printf("%-10s %-5s %-15s %10s %9s %9s %8s %8s %8s\n", "image", "fmt", "encoder", "ms", "rgb rmse", "a rmse",
              "t/clus", "e/clus", "t/stb");
  for (const Image &im : MakeDxtBenchImages(Side))
    for (bool dxt5 : {false, true})
    {
      Result ref{}, stb{};
      for (const Codec &c : codecs)
      {
        Result r = Run(im, dxt5, c.enc, c.dec, repeats);
        if (&c == &codecs[0]) ref = r;
        if (&c == &codecs[2]) stb = r;
        char toStb[16] = "-";
        if (stb.seconds > 0) std::snprintf(toStb, sizeof toStb, "%.2f", r.seconds / stb.seconds);
        std::printf("%-10s %-5s %-15s %10.1f %9.3f %9.3f %8.2f %8.3f %8s\n", im.name.c_str(), dxt5 ? "DXT5" : "DXT1",
                    c.name, r.seconds * 1000, r.rgbRmse, r.alphaRmse, r.seconds / ref.seconds,
                    ref.rgbRmse > 0 ? r.rgbRmse / ref.rgbRmse : 1.0, toStb);
        std::fflush(stdout);
      }
      // The whole level on every core: the same bytes as one thread.
      const TexFormat f = dxt5 ? TexFormDXT5 : TexFormDXT1;
      std::vector<uint8_t> one(Side * Side), all(Side * Side);
      auto time = [&](std::vector<uint8_t> &out, int threads) {
        auto t0 = std::chrono::steady_clock::now();
        EncodeDXTLevel(out.data(), im.px.data(), Side, Side, f, uniform, threads);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      };
      double t1 = time(one, 1), tn = time(all, 0);
      std::printf("%-10s %-5s %-15s %10.1f %9s %9s %8.2f %8s %8.2f  (%u threads, 1 thread %.1f ms, bytes %s)\n",
                  im.name.c_str(), dxt5 ? "DXT5" : "DXT1", "ours level", tn * 1000, "", "", tn / ref.seconds, "",
                  tn / stb.seconds, std::thread::hardware_concurrency(), t1 * 1000,
                  one == all ? "identical" : "DIFFER");
    }
  return 0;
}
