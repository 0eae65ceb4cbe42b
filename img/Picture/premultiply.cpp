/*
 * Converts pixels in place between straight colour and colour multiplied by alpha, with
 * _premultiplied telling which form they are in, so that a repeated call changes nothing. The
 * round trip loses precision: 200 at alpha 128 is stored as 100 and comes back as 199.
 */
#include "img/Picture/picture.h"

void Picture::Premultiply()
{
  ExpandToArgb();
  if (_premultiplied || !_pixels) return;
  size_t n = static_cast<size_t>(_width) * static_cast<size_t>(_height);
  for (size_t i = 0; i < n; ++i)
  {
    PackedColor c = _pixels[i];
    int a = c.A8();
    if (a == 0)
    {
      _pixels[i] = PackedColor(0);
      continue;
    }
    float f = a / 255.0f;
    _pixels[i] = PackedColor(ClampChannel(RoundToInt(c.R8() * f)), ClampChannel(RoundToInt(c.G8() * f)),
                             ClampChannel(RoundToInt(c.B8() * f)), a);
  }
  _premultiplied = true;
}

void Picture::Unpremultiply()
{
  ExpandToArgb();
  if (!_premultiplied || !_pixels) return;
  // Taken before the loop starts to overwrite the pixels.
  PackedColor avg = CalcAverageColor();
  size_t n = static_cast<size_t>(_width) * static_cast<size_t>(_height);
  for (size_t i = 0; i < n; ++i)
  {
    PackedColor c = _pixels[i];
    int a = c.A8();
    if (a == 0)
    {
      _pixels[i] = PackedColor(avg.R8(), avg.G8(), avg.B8(), 0);
      continue;
    }
    float f = 255.0f / a;
    auto up = [f](int v) {
      int r = RoundToInt(v * f);
      // A channel above its alpha would overflow: 120 at alpha 100 gives 306.
      return r > 255 ? 255 : r;
    };
    _pixels[i] = PackedColor(up(c.R8()), up(c.G8()), up(c.B8()), a);
  }
  _premultiplied = false;
}
