// Halving a level with a 2 x 2 kernel, and the chain of halvings of Reduce.
#include "essentials/Threads/keptThreads.h"
#include "img/Picture/mipmapHalveGamma.h"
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
    // The added 2 rounds to nearest, halves upward: a sum of 6 gives 8 >> 2 = 2. The largest sum,
    // 1020, gives 255, so no channel spills into the next.
    out |= static_cast<uint32_t>((sum + 2) >> 2) << shift;
  }
  return PackedColor(out);
}

PackedColor AverageAlphaWeighted(PackedColor q0, PackedColor q1, PackedColor q2, PackedColor q3)
{
  const PackedColor q[4] = {q0, q1, q2, q3};
  int s = q[0].A8() + q[1].A8() + q[2].A8() + q[3].A8();
  // A sum of 0 leaves nothing to divide by, and at 1020 all weights are equal, so the plain mean
  // serves both.
  if (s == 0 || s == 1020) return AverageBox(q0, q1, q2, q3);
  uint32_t out = static_cast<uint32_t>((s + 2) >> 2) << 24;
  for (int shift = 0; shift < 24; shift += 8)
  {
    int weighted = 0;
    for (int k = 0; k < 4; ++k) weighted += q[k].A8() * Channel(q[k], shift);
    // Clear pixels add no colour: one opaque pixel of red 200 beside three clear ones gives 51000
    // / 255 = 200, with alpha (255 + 2) >> 2 = 64.
    int c = RoundToInt(static_cast<float>(weighted) / static_cast<float>(s));
    out |= static_cast<uint32_t>(ClampChannel(c)) << shift;
  }
  return PackedColor(out);
}

// A row of outputs from the rows 2y and 2y + 1 of the level, one pixel at a
// time.
template <PackedColor (*Average)(PackedColor, PackedColor, PackedColor, PackedColor)>
void EachPixel(const PackedColor *row0, const PackedColor *row1, PackedColor *out, int count)
{
  for (int x = 0; x < count; ++x) out[x] = Average(row0[2 * x], row0[2 * x + 1], row1[2 * x], row1[2 * x + 1]);
}

} // namespace

// HalveRow must fill all the outputs of its row, because the target array starts with uncleared or
// old pixels.
template <void (*HalveRow)(const PackedColor *, const PackedColor *, PackedColor *, int)>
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
  // The spare may be larger than the new level needs; only its first count pixels are used.
  if (spare && spare->pixels && spare->count >= count) dst = std::move(spare->pixels);
  else dst = NewUncleared<PackedColor>(count);
  if (!dst) return false;
  // Each pixel depends only on its four sources, so the rows are made on
  // several threads with the same result, one for each 64 Ki pixels.
  PackedColor *out = dst.get();
  const int threads = WorkThreadsFor(count, 64 * 1024);
  KeptThreads::ForEach(hh, threads, [=](int, int y) {
    const PackedColor *row0 = src + static_cast<size_t>(2 * y) * w;
    HalveRow(row0, row0 + w, out + static_cast<size_t>(y) * hw, hw);
  });
  // Only after the rows are done, since src points into the array that is replaced here.
  PixelArray replaced = pic.AdoptPixels(std::move(dst), hw, hh);
  if (spare)
  {
    spare->pixels = std::move(replaced);
    // w and h are still the sizes before halving. The replaced array may itself have been an
    // oversized spare, so this count can be below its real size but not above it.
    spare->count = static_cast<size_t>(w) * h;
  }
  return true;
}

bool Picture::HalveBox(HalvingSpare *spare) { return Halve<EachPixel<AverageBox>>(*this, spare); }
bool Picture::HalveAlphaWeighted(HalvingSpare *spare) { return Halve<EachPixel<AverageAlphaWeighted>>(*this, spare); }
bool Picture::HalveGammaCorrect(HalvingSpare *spare) { return Halve<HalveGammaCorrectRow>(*this, spare); }

bool Picture::Reduce(int count, int minSize, const TextureHints &hints, HalvingSpare *spare)
{
  HalvingSpare own;
  // A single halving has no later step to reuse the replaced array, so a local spare is set up
  // only for two or more.
  if (!spare && count > 1) spare = &own;
  for (int i = 0; i < count; ++i)
  {
    bool ok;
    // Dynamic range takes precedence over the kernel the mipmap filter would pick.
    if (hints._enableDynRange) ok = HalveGammaCorrect(spare);
    else if (hints._mipmapFilter == TexMipNormalizeNormalMapAlpha ||
             hints._mipmapFilter == TexMipNormalizeNormalMapNoise)
      ok = HalveAlphaWeighted(spare);
    else ok = HalveBox(spare);
    // The size is tested after halving, so a false result can leave the picture already reduced: 8
    // x 8 with a minSize of 8 ends as 4 x 4.
    if (!ok || _width < minSize || _height < minSize) return false;
  }
  return true;
}
