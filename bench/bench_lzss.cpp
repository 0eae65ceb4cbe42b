// LZSS pack and unpack speed beside zlib (deflate level 6, inflate) on the
// same inputs: 16-bit texture-like pixels, random bytes and constant bytes.
// Packing is timed on one thread and on all the machine's cores.
#include "engine/QStream/lzss.h"
#include "engine/QStream/lzssEncoder.h"
#include <zlib.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;

// MB/s of fn over bytes of input, repeated for at least 0.3 s.
double Speed(size_t bytes, const std::function<void()> &fn)
{
  using Clock = std::chrono::steady_clock;
  fn(); // warm up
  int runs = 0;
  // The clock starts after the warm-up call, so that call counts in neither runs nor seconds.
  auto start = Clock::now();
  double seconds = 0;
  do
  {
    fn();
    ++runs;
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
  } while (seconds < 0.3);
  // The time really spent is the divisor, so running past 0.3 s does no harm: 524288 bytes, 100
  // runs in 0.4 s give 131 MB/s.
  return static_cast<double>(bytes) * runs / seconds / 1e6;
}

// A 512 x 512 ARGB4444 picture: soft gradients with a little noise.
Bytes TextureLike()
{
  std::mt19937 rng(1);
  Bytes d;
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x)
    {
      // x / 32 runs from 0 to 15; about one pixel in eight gets one more, and the mask wraps 16 to
      // 0 in the last band.
      unsigned r = (x / 32 + (rng() % 8 == 0)) & 15, g = (y / 32) & 15;
      // The sum stays between 1 and 15, so the cast never meets a negative value.
      unsigned b = static_cast<unsigned>(8 + 7 * std::sin((x + y) / 40.0)) & 15;
      unsigned px = 0xF000 | r << 8 | g << 4 | b;
      // Low byte first: r 3, g 2, b 8 make 0xF328, stored as 28 F3.
      d.push_back(static_cast<unsigned char>(px));
      d.push_back(static_cast<unsigned char>(px >> 8));
    }
  return d;
}

void Run(const char *name, const Bytes &data)
{
  const int size = static_cast<int>(data.size());
  QOStrStream packedStream;
  LzssCompress(packedStream, data.data(), size);
  Bytes packed(packedStream.str(), packedStream.str() + packedStream.pcount());

  // zSize goes in as the room available and comes back as the packed length, which the resize
  // below needs.
  uLongf zSize = compressBound(data.size());
  Bytes zPacked(zSize);
  compress2(zPacked.data(), &zSize, data.data(), data.size(), 6);
  zPacked.resize(zSize);

  Bytes out(data.size());
  QIStrStream check(packed.data(), static_cast<int>(packed.size()));
  // A mismatch is only printed; the timings still run.
  if (!LzssDecompress(out.data(), size, check) || out != data) printf("%s: LZSS round trip FAILED\n", name);

  auto packSpeed = [&](int threads) {
    return Speed(data.size(), [&] {
      QOStrStream s;
      LzssEncode(s, data.data(), size, threads);
    });
  };
  double lzssPack1 = packSpeed(1);
  double lzssPackAll = packSpeed(0);
  double zlibPack = Speed(data.size(), [&] {
    // compress2 overwrites n, so each run sets it anew. The buffer's allocation is timed too, as
    // is the fresh stream in packSpeed.
    uLongf n = compressBound(data.size());
    Bytes z(n);
    compress2(z.data(), &n, data.data(), data.size(), 6);
  });
  double lzssUnpack = Speed(data.size(), [&] {
    // Reading uses the stream up, so each run needs a new one.
    QIStrStream in(packed.data(), static_cast<int>(packed.size()));
    LzssDecompress(out.data(), size, in);
  });
  double zlibUnpack = Speed(data.size(), [&] {
    uLongf n = data.size();
    uncompress(out.data(), &n, zPacked.data(), zPacked.size());
  });

  printf("%-12s size %7zu  lzss %7zu (%5.1f%%)  zlib %7zu (%5.1f%%)\n", name, data.size(), packed.size(),
         100.0 * packed.size() / data.size(), zPacked.size(), 100.0 * zPacked.size() / data.size());
  printf("  pack    lzss %8.1f MB/s  deflate %8.1f MB/s  ratio %5.2f  (1 thread)\n", lzssPack1, zlibPack,
         lzssPack1 / zlibPack);
  // zlibPack is the same one-thread figure as above, so this ratio sets LZSS on all cores against
  // deflate on one.
  printf("  pack    lzss %8.1f MB/s  deflate %8.1f MB/s  ratio %5.2f  (%u cores)\n", lzssPackAll, zlibPack,
         lzssPackAll / zlibPack, std::thread::hardware_concurrency());
  printf("  unpack  lzss %8.1f MB/s  inflate %8.1f MB/s  ratio %5.2f\n", lzssUnpack, zlibUnpack,
         lzssUnpack / zlibUnpack);
}
} // namespace

int main()
{
  // Fixed seeds give the same input bytes in every run.
  std::mt19937 rng(2);
  Bytes random(512 * 1024);
  for (unsigned char &c : random) c = static_cast<unsigned char>(rng());
  Run("texture16", TextureLike());
  Run("random", random);
  Run("constant", Bytes(512 * 1024, 0x5A));
  return 0;
}
