#include <memory>
#include <new>
#include "img/Picture/palette.h"
#include "img/Picture/picture.h"

bool Picture::BuildColorHistogram(ColorHistogram &list)
{
  list.Resize(0);
  if (!_pixels) return false;
  // One counter for every 24-bit colour, so counting is a single pass.
  const size_t tableSize = size_t(1) << 24;
  std::unique_ptr<uint32_t[]> counts(new (std::nothrow) uint32_t[tableSize]());
  if (!counts) return false;

  bool transparent = false;
  uint64_t n = PixelCount();
  for (uint64_t i = 0; i < n; ++i)
  {
    PackedColor c = _pixels[i];
    int a = c.A8();
    uint32_t rgb = c.value & 0xFFFFFFu;
    if (_premultiplied)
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
    ++counts[rgb];
  }

  int distinct = 0;
  for (size_t i = 0; i < tableSize; ++i)
    if (counts[i]) ++distinct;
  list.Reserve(distinct);
  for (size_t i = 0; i < tableSize; ++i)
  {
    if (!counts[i]) continue;
    ColorHistogramEntry e;
    e.count = static_cast<float>(counts[i]);
    e.color = PackedColor(static_cast<uint32_t>(i));
    list.Add(e);
  }
  return transparent;
}
