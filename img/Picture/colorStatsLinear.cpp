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
  const bool straight = !_premultiplied;
  float weight[256];
  for (int a = 0; a < 256; ++a) weight[a] = static_cast<float>(a) / 255.0f;
  uint64_t sumA = 0, sumR = 0, sumG = 0, sumB = 0;
  for (uint64_t i = 0; i < n; ++i)
  {
    const uint32_t c = _pixels[i].value;
    const uint32_t a = c >> 24;
    uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    if (a == 0 && straight) continue;
    // Straight colour is weighted by its alpha, except that the weight of
    // opaque colour, 255 / 255.0f, is exactly 1.
    if (a != 255 && straight)
    {
      const float w = weight[a];
      r = static_cast<uint32_t>(static_cast<float>(r) * w);
      g = static_cast<uint32_t>(static_cast<float>(g) * w);
      b = static_cast<uint32_t>(static_cast<float>(b) * w);
    }
    sumA += a;
    sumR += toLinear[r];
    sumG += toLinear[g];
    sumB += toLinear[b];
  }
  const double total = static_cast<double>(sumA);
  const double sum[3] = {static_cast<double>(sumR), static_cast<double>(sumG), static_cast<double>(sumB)};
  int alpha = ClampChannel(RoundToInt(static_cast<float>(total / static_cast<double>(n))));
  if (sumA == 0) return PackedColor(0, 0, 0, alpha);
  int out[3];
  for (int k = 0; k < 3; ++k) out[k] = LinearToSrgb(RoundToInt(static_cast<float>(sum[k] * 255.0 / total)));
  return PackedColor(out[0], out[1], out[2], alpha);
}

