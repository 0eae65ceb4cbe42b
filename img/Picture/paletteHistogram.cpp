#include <algorithm>
#include <memory>
#include <new>
#include <vector>
#include "img/Picture/palette.h"
#include "img/Picture/picture.h"

namespace
{
// Below this many pixels (4096 x 2048) the colours are sorted; from it on,
// one counter for every 24-bit colour (64 MiB, filled and walked whole) costs
// no more than sorting them, and at most twice the memory of their sorted
// copy (32 MiB at this size).
constexpr uint64_t CountedPixels = uint64_t(1) << 23;

// The colour a pixel counts as: premultiplied colours are made straight.
// Sets transparent for a pixel that counts as transparent.
uint32_t HistogramKey(PackedColor c, bool premultiplied, bool &transparent)
{
  int a = c.A8();
  uint32_t rgb = c.value & 0xFFFFFFu;
  if (premultiplied)
  {
    if (a < 255)
    {
      transparent = true;
      if (a > 0)
      {
        float f = 255.0f / a;
        auto up = [f](int v) {
          int r = RoundToInt(v * f);
          return r > 255 ? 255 : r;
        };
        rgb = PackedColor(up(c.R8()), up(c.G8()), up(c.B8()), 0).value;
      }
    }
  }
  else if (a < 0xC1) transparent = true;
  return rgb;
}

void AddEntry(ColorHistogram &list, uint32_t rgb, uint32_t count)
{
  ColorHistogramEntry e;
  e.count = static_cast<float>(count);
  e.color = PackedColor(rgb);
  list.Add(e);
}
} // namespace

bool Picture::BuildColorHistogram(ColorHistogram &list)
{
  list.Resize(0);
  if (!_pixels) return false;
  bool transparent = false;
  const uint64_t n = PixelCount();
  if (n >= CountedPixels)
  {
    const size_t tableSize = size_t(1) << 24;
    std::unique_ptr<uint32_t[]> counts(new (std::nothrow) uint32_t[tableSize]());
    if (!counts) return false;
    for (uint64_t i = 0; i < n; ++i) ++counts[HistogramKey(_pixels[i], _premultiplied, transparent)];
    int distinct = 0;
    for (size_t i = 0; i < tableSize; ++i)
      if (counts[i]) ++distinct;
    list.Reserve(distinct);
    for (size_t i = 0; i < tableSize; ++i)
      if (counts[i]) AddEntry(list, static_cast<uint32_t>(i), counts[i]);
    return transparent;
  }
  // Fewer pixels: their colours sorted, so that the work follows the picture.
  std::vector<uint32_t> keys(n);
  for (uint64_t i = 0; i < n; ++i) keys[i] = HistogramKey(_pixels[i], _premultiplied, transparent);
  std::sort(keys.begin(), keys.end());
  int distinct = 0;
  for (size_t i = 0; i < keys.size(); ++i)
    if (i == 0 || keys[i] != keys[i - 1]) ++distinct;
  list.Reserve(distinct);
  for (size_t i = 0; i < keys.size();)
  {
    size_t j = i + 1;
    while (j < keys.size() && keys[j] == keys[i]) ++j;
    AddEntry(list, keys[i], static_cast<uint32_t>(j - i));
    i = j;
  }
  return transparent;
}
