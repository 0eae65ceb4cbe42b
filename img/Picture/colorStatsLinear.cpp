#include "img/Picture/mipmapTables.h"
#include "img/Picture/picture.h"

// The average in linear light: channels go through the sRGB tables of the
// gamma-correct halving, so the result matches what the mipmaps converge to.
PackedColor Picture::CalcAverageColorLinear()
{
  ExpandToArgb();
  uint64_t n = PixelCount();
  if (!_pixels || n == 0) return PackedColor(0);
  double sumA = 0, sum[3] = {0, 0, 0};
  for (uint64_t i = 0; i < n; ++i)
  {
    PackedColor c = _pixels[i];
    int a = c.A8();
    int ch[3] = {c.R8(), c.G8(), c.B8()};
    if (_premultiplied)
    {
      sumA += a;
      for (int k = 0; k < 3; ++k) sum[k] += SrgbToLinearTable[ch[k]];
    }
    else if (a > 0)
    {
      float w = a / 255.0f;
      sumA += a;
      for (int k = 0; k < 3; ++k) sum[k] += SrgbToLinearTable[static_cast<int>(ch[k] * w)];
    }
  }
  int alpha = ClampChannel(RoundToInt(static_cast<float>(sumA / static_cast<double>(n))));
  if (sumA <= 0) return PackedColor(0, 0, 0, alpha);
  int out[3];
  for (int k = 0; k < 3; ++k) out[k] = LinearToSrgb(RoundToInt(static_cast<float>(sum[k] * 255.0 / sumA)));
  return PackedColor(out[0], out[1], out[2], alpha);
}

void Picture::UpdateAverageColorLinear() { _averageColor = CalcAverageColorLinear(); }
