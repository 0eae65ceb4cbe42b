#include "img/Picture/mipmapTables.h"
#include "img/Picture/picture.h"

// The average in linear light: channels go through the sRGB tables of the
// gamma-correct halving, so the result matches what the mipmaps converge to.
// The sums are of integers, at most 65280 for each of fewer than 2^30 pixels:
// exact in 64 bits, and so in the doubles they are divided in.
PackedColor Picture::CalcAverageColorLinear()
{
  ExpandToArgb();
  uint64_t n = PixelCount();
  if (!_pixels || n == 0) return PackedColor(0);
  const int32_t *toLinear = SrgbToLinearTable;
  uint64_t sumA = 0, sum[3] = {0, 0, 0};
  for (uint64_t i = 0; i < n; ++i)
  {
    const uint32_t c = _pixels[i].value;
    const uint32_t a = c >> 24;
    if (_premultiplied || a == 255)
    {
      // Opaque colour has the weight 255 / 255.0f, exactly 1.
      sumA += a;
      sum[0] += toLinear[(c >> 16) & 0xFF];
      sum[1] += toLinear[(c >> 8) & 0xFF];
      sum[2] += toLinear[c & 0xFF];
    }
    else if (a > 0)
    {
      float w = static_cast<float>(a) / 255.0f;
      sumA += a;
      for (int k = 0; k < 3; ++k) sum[k] += toLinear[static_cast<int>(static_cast<float>((c >> (16 - 8 * k)) & 0xFF) * w)];
    }
  }
  int alpha = ClampChannel(RoundToInt(static_cast<float>(static_cast<double>(sumA) / static_cast<double>(n))));
  if (sumA == 0) return PackedColor(0, 0, 0, alpha);
  int out[3];
  for (int k = 0; k < 3; ++k)
    out[k] = LinearToSrgb(RoundToInt(static_cast<float>(static_cast<double>(sum[k]) * 255.0 / static_cast<double>(sumA))));
  return PackedColor(out[0], out[1], out[2], alpha);
}

void Picture::UpdateAverageColorLinear() { _averageColor = CalcAverageColorLinear(); }
