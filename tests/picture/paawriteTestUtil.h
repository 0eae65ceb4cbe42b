#pragma once
#include <initializer_list>
#include "img/Picture/picture.h"

// A picture of the given pixels, row by row.
inline Picture MakePicture(int w, int h, std::initializer_list<uint32_t> pixels)
{
  Picture p;
  p.AllocPixels(w, h);
  int i = 0;
  for (uint32_t v : pixels) p.Pixels()[i++] = PackedColor(v);
  return p;
}

// A picture filled by a function of the pixel position.
template <class F> Picture MakePictureBy(int w, int h, F f)
{
  Picture p;
  p.AllocPixels(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.Pixels()[y * w + x] = f(x, y);
  return p;
}
