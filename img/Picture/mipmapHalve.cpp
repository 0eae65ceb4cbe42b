// Halving a level with a 2 x 2 kernel, and the chain of halvings of Reduce.
#include <cstring>
#include "essentials/Threads/keptThreads.h"
#include "img/Picture/mipmapTables.h"
#include "img/Picture/picture.h"
#include "img/Picture/textureHints.h"
#include "img/Picture/workThreads.h"

namespace {

inline int Channel(PackedColor c, int shift) { return static_cast<int>((c.value >> shift) & 0xFF); }

PackedColor AverageBox(PackedColor q0, PackedColor q1, PackedColor q2, PackedColor q3)
{
  const PackedColor q[4] = {q0, q1, q2, q3};
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8)
  {
    int sum = Channel(q[0], shift) + Channel(q[1], shift) + Channel(q[2], shift) + Channel(q[3], shift);
    out |= static_cast<uint32_t>((sum + 2) >> 2) << shift;
  }
  return PackedColor(out);
}

PackedColor AverageAlphaWeighted(PackedColor q0, PackedColor q1, PackedColor q2, PackedColor q3)
{
  const PackedColor q[4] = {q0, q1, q2, q3};
  int s = q[0].A8() + q[1].A8() + q[2].A8() + q[3].A8();
  if (s == 0 || s == 1020) return AverageBox(q0, q1, q2, q3);
  uint32_t out = static_cast<uint32_t>((s + 2) >> 2) << 24;
  for (int shift = 0; shift < 24; shift += 8)
  {
    int weighted = 0;
    for (int k = 0; k < 4; ++k) weighted += q[k].A8() * Channel(q[k], shift);
    int c = RoundToInt(static_cast<float>(weighted) / static_cast<float>(s));
    out |= static_cast<uint32_t>(ClampChannel(c)) << shift;
  }
  return PackedColor(out);
}

// The sum of the linear light of one channel of four pixels.
inline int LinearSum(uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3, int shift)
{
  const int32_t *toLinear = SrgbToLinearTable;
  return toLinear[(p0 >> shift) & 0xFF] + toLinear[(p1 >> shift) & 0xFF] + toLinear[(p2 >> shift) & 0xFF] +
         toLinear[(p3 >> shift) & 0xFF];
}

typedef int Int4 __attribute__((vector_size(16)));
typedef float Float4 __attribute__((vector_size(16)));

// The alpha-weighted mean in linear light of four pixels whose alphas sum to
// s, neither 0 nor 1020, its channels blue, green, red in the lanes of one
// vector: each lane's conversion, division and rounding are those of single
// floats, so the result is that of the channels one by one. Apart, so that
// the common case keeps its values in registers.
[[gnu::noinline]] uint32_t WeightedLinearMean(const uint32_t p[4], int s)
{
  const int32_t *toLinear = SrgbToLinearTable;
  Int4 weighted = {};
  for (int k = 0; k < 4; ++k)
  {
    const Int4 linear = {toLinear[p[k] & 0xFF], toLinear[(p[k] >> 8) & 0xFF], toLinear[(p[k] >> 16) & 0xFF], 0};
    weighted += static_cast<int>(p[k] >> 24) * linear;
  }
  const Float4 mean = __builtin_convertvector(weighted, Float4) / static_cast<float>(s);
  // RoundToInt in each lane: the low bits of the mean plus 1.5 * 2^23.
  const Float4 shifted = mean + 12582912.0f;
  Int4 bits;
  memcpy(&bits, &shifted, sizeof bits);
  const Int4 m = (bits & 0x7FFFFF) - 0x400000;
  return static_cast<uint32_t>(LinearToSrgb(m[0])) | static_cast<uint32_t>(LinearToSrgb(m[1])) << 8 |
         static_cast<uint32_t>(LinearToSrgb(m[2])) << 16;
}

// Averages in linear light: sRGB -> 8.8 linear, mean (alpha-weighted where
// alpha varies), then back through the 2041-step table.
PackedColor AverageGammaCorrect(PackedColor q0, PackedColor q1, PackedColor q2, PackedColor q3)
{
  const uint32_t p0 = q0.value, p1 = q1.value, p2 = q2.value, p3 = q3.value;
  const int s = static_cast<int>((p0 >> 24) + (p1 >> 24) + (p2 >> 24) + (p3 >> 24));
  const uint32_t alpha = static_cast<uint32_t>((s + 2) >> 2) << 24;
  if (s != 0 && s != 1020)
  {
    const uint32_t p[4] = {p0, p1, p2, p3};
    return PackedColor(alpha | WeightedLinearMean(p, s));
  }
  // The plain mean m = (sum + 2) >> 2 of at most 65280 needs no clamp, and
  // its table step (m + 16) >> 5 is (sum + 66) >> 7: the two floors of a
  // division by 4 and then by 32 are one floor of a division by 128.
  auto mean = [&](int shift) {
    return static_cast<uint32_t>(LinearToSrgbTable[(LinearSum(p0, p1, p2, p3, shift) + 66) >> 7]) << shift;
  };
  return PackedColor(alpha | mean(16) | mean(8) | mean(0));
}

} // namespace

template <PackedColor (*Average)(PackedColor, PackedColor, PackedColor, PackedColor)>
static bool Halve(Picture &pic, Picture::HalvingSpare *spare)
{
  pic.ExpandToArgb();
  const PackedColor *src = pic.Pixels();
  int w = pic.Width(), h = pic.Height();
  if (!src || (w & 1) || (h & 1)) return false;
  int hw = w / 2, hh = h / 2;
  const size_t count = static_cast<size_t>(hw) * hh;
  // Every pixel is written below.
  PixelArray dst;
  if (spare && spare->pixels && spare->count >= count) dst = std::move(spare->pixels);
  else dst = NewUncleared<PackedColor>(count);
  if (!dst) return false;
  // Each pixel depends only on its four sources, so the rows are made on
  // several threads with the same result, one for each 64 Ki pixels.
  PackedColor *out = dst.get();
  const int threads = WorkThreadsFor(count, 64 * 1024);
  KeptThreads::ForEach(hh, threads, [=](int, int y) {
    const PackedColor *row0 = src + static_cast<size_t>(2 * y) * w;
    const PackedColor *row1 = row0 + w;
    for (int x = 0; x < hw; ++x)
      out[static_cast<size_t>(y) * hw + x] = Average(row0[2 * x], row0[2 * x + 1], row1[2 * x], row1[2 * x + 1]);
  });
  PixelArray replaced = pic.AdoptPixels(std::move(dst), hw, hh);
  if (spare)
  {
    spare->pixels = std::move(replaced);
    spare->count = static_cast<size_t>(w) * h;
  }
  return true;
}

bool Picture::HalveBox(HalvingSpare *spare) { return Halve<AverageBox>(*this, spare); }
bool Picture::HalveAlphaWeighted(HalvingSpare *spare) { return Halve<AverageAlphaWeighted>(*this, spare); }
bool Picture::HalveGammaCorrect(HalvingSpare *spare) { return Halve<AverageGammaCorrect>(*this, spare); }

bool Picture::Reduce(int count, int minSize, const TextureHints &hints, HalvingSpare *spare)
{
  HalvingSpare own;
  if (!spare && count > 1) spare = &own;
  for (int i = 0; i < count; ++i)
  {
    bool ok;
    if (hints._enableDynRange) ok = HalveGammaCorrect(spare);
    else if (hints._mipmapFilter == TexMipNormalizeNormalMapAlpha ||
             hints._mipmapFilter == TexMipNormalizeNormalMapNoise)
      ok = HalveAlphaWeighted(spare);
    else ok = HalveBox(spare);
    if (!ok || _width < minSize || _height < minSize) return false;
  }
  return true;
}
