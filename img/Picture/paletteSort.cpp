#include <algorithm>
#include <cstdio>
#include "img/Picture/picture.h"

int Picture::SortPalette()
{
  if (_paletteCount <= 0) return 0;
  int oldCount = _paletteCount;
  uint64_t n = PixelCount();
  // An index beyond the palette has no place in the renumbering: refuse the
  // picture before anything changes.
  if (_indices)
  {
    for (uint64_t i = 0; i < n; ++i)
    {
      if (_indices[i] >= oldCount)
      {
        fputs("Pallete color error.\n", stdout);
        fflush(stdout);
        return -1;
      }
    }
  }

  struct Item
  {
    PackedColor color;
    int oldIndex;
  };
  Item items[MaxPalette];
  for (int i = 0; i < oldCount; ++i)
  {
    PackedColor c = _palette[i];
    if (c == PackedColor(0x0000FFFFu)) c = TransparentKey;
    items[i] = {c, i};
  }
  auto sum = [](PackedColor c) { return c.R8() + c.G8() + c.B8(); };
  // Brightest first; equal sums by the colour as a signed number, largest first.
  std::sort(items, items + oldCount, [&](const Item &a, const Item &b) {
    int sa = sum(a.color), sb = sum(b.color);
    if (sa != sb) return sa > sb;
    int32_t ca = static_cast<int32_t>(a.color.value), cb = static_cast<int32_t>(b.color.value);
    if (ca != cb) return ca > cb;
    return a.oldIndex < b.oldIndex;
  });

  uint8_t map[MaxPalette] = {};
  int count = 0;
  for (int i = 0; i < oldCount; ++i)
  {
    if (count == 0 || !(items[i].color == _palette[count - 1])) _palette[count++] = items[i].color;
    map[items[i].oldIndex] = static_cast<uint8_t>(count - 1);
  }
  _paletteCount = count;

  if (_indices)
    for (uint64_t i = 0; i < n; ++i) _indices[i] = map[_indices[i]];
  return 0;
}
