#include "img/Picture/picture.h"

PackedColor Picture::CalcAverageColor()
{
  ExpandToArgb();
  if (!_pixels) return PackedColor(0);
  size_t n = static_cast<size_t>(_width) * static_cast<size_t>(_height);
  double sumA = 0, sumR = 0, sumG = 0, sumB = 0;
  for (size_t i = 0; i < n; ++i)
  {
    PackedColor c = _pixels[i];
    int a = c.A8();
    if (_premultiplied)
    {
      sumA += a;
      sumR += c.R8();
      sumG += c.G8();
      sumB += c.B8();
    }
    else if (a > 0)
    {
      float w = a / 255.0f;
      sumA += a;
      sumR += w * c.R8();
      sumG += w * c.G8();
      sumB += w * c.B8();
    }
  }
  auto cap = [](int v) { return v > 255 ? 255 : v; };
  int alpha = cap(RoundToInt(static_cast<float>(sumA / static_cast<double>(n))));
  if (sumA <= 0) return PackedColor(0, 0, 0, alpha);
  auto chan = [&](double s) { return cap(RoundToInt(static_cast<float>(s * 255.0 / sumA))); };
  return PackedColor(chan(sumR), chan(sumG), chan(sumB), alpha);
}

bool Picture::LooksPremultiplied()
{
  ExpandToArgb();
  if (!_pixels || _width <= 0 || _height <= 0) return false;
  size_t n = static_cast<size_t>(_width) * static_cast<size_t>(_height);
  bool allOpaque = true;
  for (size_t i = 0; i < n; ++i)
  {
    PackedColor c = _pixels[i];
    int a = c.A8();
    if (a == 0)
    {
      if (c.R8() || c.G8() || c.B8()) return false;
    }
    else
    {
      float f = 255.0f / a;
      if (RoundToInt(c.R8() * f) > 256 || RoundToInt(c.G8() * f) > 256 || RoundToInt(c.B8() * f) > 256)
        return false;
    }
    if (a != 255) allOpaque = false;
  }
  return !allOpaque;
}

void Picture::ApplyMaxColor()
{
  ExpandToArgb();
  if (!_pixels) return;
  if (_maxColor.R8() == 255 && _maxColor.G8() == 255 && _maxColor.B8() == 255) return;
  float fr = _maxColor.R8() / 255.0f, fg = _maxColor.G8() / 255.0f, fb = _maxColor.B8() / 255.0f;
  auto scale = [](int v, float f) {
    int r = RoundToInt(v * f);
    return r > 255 ? 255 : r;
  };
  size_t n = static_cast<size_t>(_width) * static_cast<size_t>(_height);
  for (size_t i = 0; i < n; ++i)
  {
    PackedColor c = _pixels[i];
    _pixels[i] = PackedColor(scale(c.R8(), fr), scale(c.G8(), fg), scale(c.B8(), fb), c.A8());
  }
  _maxColor = PackedColor(255, 255, 255, _maxColor.A8());
}
