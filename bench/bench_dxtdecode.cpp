// DXT1 and DXT5 decoding speed of a 2048 x 2048 image beside libsquish's
// DecompressImage, and the load of a whole DXT5 PAA with its mip chain.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <lzo/lzo1x.h>
#include <squish.h>
#include <string>
#include <unistd.h>
#include <vector>
#include "img/Picture/dxtDecode.h"
#include "img/Picture/picture.h"

namespace
{
constexpr int Side = 2048;

// Blocks with smoothly varying endpoints and scattered indices, like a
// compressed photograph rather than noise.
std::vector<uint8_t> MakeBlocks(int side, bool withAlpha, uint32_t seed)
{
  // Blocks are laid out row by row, and the same side and seed give the same generator sequence.
  std::vector<uint8_t> out;
  uint32_t state = seed;
  auto next = [&state]() {
    state = state * 1664525u + 1013904223u;
    // The low bits of a linear congruential generator repeat after short periods, so they are
    // shifted out and 24 bits remain.
    return state >> 8;
  };
  for (int by = 0; by < side / 4; ++by)
    for (int bx = 0; bx < side / 4; ++bx)
    {
      if (withAlpha)
      {
        // One alpha endpoint rises with x and the other with y, so both orders occur across the
        // image and the decoder meets the eight-value mode (a0 > a1) as well as the six-value one.
        int a0 = (bx * 255) / (side / 4), a1 = (by * 255) / (side / 4);
        out.push_back(static_cast<uint8_t>(a0));
        out.push_back(static_cast<uint8_t>(a1));
        for (int i = 0; i < 6; ++i) out.push_back(static_cast<uint8_t>(next()));
      }
      // Packed as 5:6:5. Block bx = 33, by = 2 gives red 1, green 2, blue 3, that is 2048 + 64 + 3
      // = 0x0843. The other endpoint is random, so either one may be the larger, which in DXT1
      // selects between four and three colours.
      uint16_t c0 = static_cast<uint16_t>(((bx & 31) << 11) | ((by & 63) << 5) | ((bx + by) & 31));
      uint16_t c1 = static_cast<uint16_t>(next());
      // A single draw has only 24 bits; the second, shifted by 16, fills the top byte, so that all
      // sixteen 2-bit indices vary.
      uint32_t idx = next() ^ (next() << 16);
      const uint8_t half[8] = {static_cast<uint8_t>(c0), static_cast<uint8_t>(c0 >> 8), static_cast<uint8_t>(c1),
                               static_cast<uint8_t>(c1 >> 8), static_cast<uint8_t>(idx),
                               static_cast<uint8_t>(idx >> 8), static_cast<uint8_t>(idx >> 16),
                               static_cast<uint8_t>(idx >> 24)};
      out.insert(out.end(), half, half + 8);
    }
  return out;
}

template <class F> double SecondsPerRun(F &&run)
{
  run(); // warm up
  int reps = 0;
  auto start = std::chrono::steady_clock::now();
  double elapsed = 0;
  // Repeats until a second has passed and returns the mean, so a slow run still counts at least
  // once.
  do
  {
    run();
    ++reps;
    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  } while (elapsed < 1.0);
  return elapsed / reps;
}

// Each timed run stores one decoded value here; a volatile write cannot be dropped, so the result
// counts as used.
volatile uint32_t Sink;

void CompareDecoders(const char *label, bool dxt5)
{
  std::vector<uint8_t> blocks = MakeBlocks(Side, dxt5, dxt5 ? 5 : 1);
  // Our decoder hands back its pixels anew in every run, while libsquish writes into one buffer
  // made before its timing starts.
  double ours = SecondsPerRun([&] {
    auto px = DecodeDXTLevel(dxt5 ? TexFormDXT5 : TexFormDXT1, blocks.data(), Side, Side);
    Sink = px[12345].value;
  });
  std::vector<uint8_t> rgba(static_cast<size_t>(Side) * Side * 4);
  double theirs = SecondsPerRun([&] {
    squish::DecompressImage(rgba.data(), Side, Side, blocks.data(), dxt5 ? squish::kDxt5 : squish::kDxt1);
    Sink = rgba[12345];
  });
  double mpix = Side * static_cast<double>(Side) / 1e6;
  // The ratio is their time over ours, so above 1 ours is faster: 10 ms against 40 ms prints 4.00.
  printf("%s decode 2048x2048: morwick %.1f MPix/s, libsquish %.1f MPix/s, ratio %.2f\n", label, mpix / ours,
         mpix / theirs, theirs / ours);
}

// A DXT5 PAA of 2048 x 2048 with every level down to 4 x 4, LZO-packed.
std::string WriteMipChainPaa()
{
  std::vector<uint8_t> file = {0x05, 0xFF, 0x00, 0x00};
  lzo_init();
  std::vector<uint8_t> work(LZO1X_1_MEM_COMPRESS);
  for (int side = Side; side >= 4; side /= 2)
  {
    std::vector<uint8_t> blocks = MakeBlocks(side, true, static_cast<uint32_t>(side));
    // This is LZO1X's worst-case growth for data that does not compress; the compressor does not
    // check the space itself.
    std::vector<uint8_t> packed(blocks.size() + blocks.size() / 16 + 64 + 3);
    lzo_uint n = packed.size();
    lzo1x_1_compress(blocks.data(), blocks.size(), packed.data(), &n, work.data());
    // The top bit of the width marks the level as LZO-packed; sides up to 2048 leave it free, and
    // 2048 becomes 0x8800. The length that follows has three bytes, enough even for the worst case
    // of the largest level, about 4.5 million bytes.
    int w = side | 0x8000;
    const uint8_t header[7] = {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(side),
                               static_cast<uint8_t>(side >> 8), static_cast<uint8_t>(n),
                               static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16)};
    file.insert(file.end(), header, header + 7);
    // The compressor has set n to the packed length, so the unused rest of the buffer stays out of
    // the file.
    file.insert(file.end(), packed.begin(), packed.begin() + static_cast<long>(n));
  }
  file.insert(file.end(), 6, 0);
  // The process id keeps benches running at the same time from writing to one file.
  std::string path = "/tmp/morwick-bench-" + std::to_string(getpid()) + ".paa";
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return std::string();
  fwrite(file.data(), 1, file.size(), f);
  fclose(f);
  return path;
}
} // namespace

int main()
{
  CompareDecoders("DXT1", false);
  CompareDecoders("DXT5", true);
  std::string path = WriteMipChainPaa();
  if (path.empty()) return 1;
  int result = -1;
  double load = SecondsPerRun([&] {
    Picture pic;
    // A fresh Picture each time makes every run a complete load; the result kept is that of the
    // last run.
    result = pic.Load(path.c_str(), 0);
  });
  printf("DXT5 PAA 2048x2048 with mip chain, Picture::Load level 0: %.2f ms (%.1f MPix/s), result %d\n",
         load * 1e3, Side * static_cast<double>(Side) / 1e6 / load, result);
  unlink(path.c_str());
  return result == 0 ? 0 : 1;
}
