/*
 * Gathers statistics over a picture's pixels: average, least and greatest colours, and tests for
 * uniformity, opacity and premultiplied alpha. The non-const methods that scan pixels run
 * ExpandToArgb first, directly or through one another, while the const ones read _pixels as it
 * stands. _maxColor acts as a per-channel scale on the stored values: some getters return raw
 * values, others scale the result, and ApplyMaxColor writes the scale into the pixels themselves.
 */
#include "img/Picture/picture.h"
#include <algorithm>
#include <cstring>
#include "essentials/appFrame.h"

// Sums are kept in double precision and pixel counts in 64 bits, so large
// pictures neither overflow nor lose the small contributions of late pixels.

namespace
{
// The least (or the greatest) of each channel over the pixels that show
// (alpha above 0), folded into r, g, b, a: byte by byte, four pixels at a
// time in one vector, a hidden pixel made neutral (all ones for the least,
// zero for the greatest).
template <bool Greatest>
void VisibleExtremes(const PackedColor *pixels, uint64_t n, int &r, int &g, int &b, int &a)
{
  typedef uint32_t U4 __attribute__((vector_size(16)));
  typedef uint8_t Bytes16 __attribute__((vector_size(16)));
  // Starts at the neutral value, so with no full group of four pixels the fold below leaves r, g,
  // b and a as the caller set them.
  Bytes16 acc = Greatest ? Bytes16{} : ~Bytes16{};
  uint64_t i = 0;
  for (; i + 4 <= n; i += 4)
  {
    U4 v;
    memcpy(&v, pixels + i, sizeof v);
    // A vector comparison gives all ones in each lane where it holds, so the mask covers the whole
    // hidden pixel: 0x00FF8040 becomes 0xFFFFFFFF for the least and 0 for the greatest.
    const U4 hidden = U4((v >> 24) == 0);
    v = Greatest ? v & ~hidden : v | hidden;
    Bytes16 bytes;
    memcpy(&bytes, &v, sizeof bytes);
    acc = Greatest ? (bytes > acc ? bytes : acc) : (bytes < acc ? bytes : acc);
  }
  auto fold = [](int x, int y) { return Greatest ? std::max(x, y) : std::min(x, y); };
  // Bytes 0-3 of each lane are blue, green, red, alpha.
  for (int k = 0; k < 16; k += 4)
  {
    b = fold(b, acc[k]);
    g = fold(g, acc[k + 1]);
    r = fold(r, acc[k + 2]);
    a = fold(a, acc[k + 3]);
  }
  // The last one to three pixels that do not fill a vector.
  for (; i < n; ++i)
  {
    PackedColor c = pixels[i];
    if (c.A8() == 0) continue;
    r = fold(r, c.R8());
    g = fold(g, c.G8());
    b = fold(b, c.B8());
    a = fold(a, c.A8());
  }
}

// The least and the greatest of each channel over all pixels, alpha
// included: byte by byte, four pixels at a time in one vector.
void ChannelExtremes(const PackedColor *pixels, uint64_t n, PackedColor &least, PackedColor &greatest)
{
  typedef uint8_t Bytes16 __attribute__((vector_size(16)));
  Bytes16 lo = ~Bytes16{}, hi = Bytes16{};
  uint64_t i = 0;
  for (; i + 4 <= n; i += 4)
  {
    Bytes16 v;
    memcpy(&v, pixels + i, sizeof v);
    lo = v < lo ? v : lo;
    hi = v > hi ? v : hi;
  }
  uint8_t l[16], h[16];
  for (int k = 0; k < 16; ++k)
  {
    l[k] = lo[k];
    h[k] = hi[k];
  }
  // Leftover pixels go into the first four bytes, which the folding loop below then merges with
  // the other twelve. For fewer than four pixels those twelve still hold 255 and 0, which change
  // nothing.
  for (; i < n; ++i)
  {
    uint8_t v[4];
    memcpy(v, pixels + i, sizeof v);
    for (int k = 0; k < 4; ++k)
    {
      l[k] = std::min(l[k], v[k]);
      h[k] = std::max(h[k], v[k]);
    }
  }
  for (int k = 4; k < 16; ++k)
  {
    l[k % 4] = std::min(l[k % 4], l[k]);
    h[k % 4] = std::max(h[k % 4], h[k]);
  }
  memcpy(&least.value, l, sizeof least.value);
  memcpy(&greatest.value, h, sizeof greatest.value);
}
} // namespace

uint64_t Picture::PixelCount() const
{
  if (_width <= 0 || _height <= 0) return 0;
  // Widened before multiplying: 65536 x 65536 is 2^32, which a 32-bit product could not hold.
  return static_cast<uint64_t>(_width) * static_cast<uint64_t>(_height);
}

PackedColor Picture::CalcAverageColor()
{
  ExpandToArgb();
  uint64_t n = PixelCount();
  if (!_pixels || n == 0) return PackedColor(0);
  double sumA = 0, sumR = 0, sumG = 0, sumB = 0;
  for (uint64_t i = 0; i < n; ++i)
  {
    PackedColor c = _pixels[i];
    int a = c.A8();
    // Premultiplied channels already carry their alpha weight, so they are summed as they are;
    // straight ones are weighted here, and fully transparent pixels add nothing.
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
  // Alpha is averaged over all pixels, but colour is divided by the alpha sum. Straight red 200 at
  // alpha 255 and red 100 at alpha 51 give sumA 306 and sumR 220: alpha 153, red 220 * 255 / 306 =
  // 183.
  int alpha = ClampChannel(RoundToInt(static_cast<float>(sumA / static_cast<double>(n))));
  // Wholly transparent pictures give black, and the division by sumA below is never by zero.
  if (sumA <= 0) return PackedColor(0, 0, 0, alpha);
  auto chan = [&](double s) { return ClampChannel(RoundToInt(static_cast<float>(s * 255.0 / sumA))); };
  return PackedColor(chan(sumR), chan(sumG), chan(sumB), alpha);
}

void Picture::UpdateAverageColor() { _averageColor = CalcAverageColor(); }

PackedColor Picture::GetAverageColor() const { return ScaleByMaxColor(_averageColor); }

PackedColor Picture::ComputeAverageColor()
{
  PackedColor avg = CalcAverageColor();
  // Tested after the call above, since that is where ExpandToArgb runs.
  if (!_pixels) return PackedColor(0);
  return ScaleByMaxColor(avg);
}

int Picture::GetMinChannels(int &r, int &g, int &b, int &a) const
{
  if (!_pixels)
  {
    r = g = b = a = 0;
    return 0;
  }
  // If every pixel is hidden these starting values are returned, so the least (255) then lies
  // above the greatest (0) from GetMaxChannels. Callers must not assume least <= greatest.
  r = g = b = a = 255;
  VisibleExtremes<false>(_pixels.get(), PixelCount(), r, g, b, a);
  return std::min(r, std::min(g, b));
}

int Picture::GetMaxChannels(int &r, int &g, int &b, int &a) const
{
  if (!_pixels)
  {
    r = g = b = a = 255;
    return 255;
  }
  r = g = b = a = 0;
  VisibleExtremes<true>(_pixels.get(), PixelCount(), r, g, b, a);
  return std::max(r, std::max(g, b));
}

// Scales the colour channels by _maxColor but leaves alpha alone. With a maximum of 128, a
// greatest value of 200 becomes 200 * 128 / 255, about 100.
int Picture::GetMaxChannelsScaled(int &r, int &g, int &b, int &a) const
{
  GetMaxChannels(r, g, b, a);
  auto scale = [](int v, int m) { return ClampChannel(RoundToInt(v * (m / 255.0f))); };
  r = scale(r, _maxColor.R8());
  g = scale(g, _maxColor.G8());
  b = scale(b, _maxColor.B8());
  return std::max(r, std::max(g, b));
}

PackedColor Picture::GetMinColorUnscaled()
{
  ExpandToArgb();
  int r, g, b, a;
  GetMinChannels(r, g, b, a);
  return PackedColor(r, g, b, a);
}

PackedColor Picture::GetMaxColorUnscaled()
{
  ExpandToArgb();
  int r, g, b, a;
  GetMaxChannels(r, g, b, a);
  return PackedColor(r, g, b, a);
}

PackedColor Picture::GetMinColor() { return ScaleByMaxColor(GetMinColorUnscaled()); }

PackedColor Picture::GetMaxColor() { return ScaleByMaxColor(GetMaxColorUnscaled()); }

void Picture::ApplyMaxColor()
{
  ExpandToArgb();
  if (!_pixels) return;
  if (_maxColor.R8() == 255 && _maxColor.G8() == 255 && _maxColor.B8() == 255) return;
  float fr = _maxColor.R8() / 255.0f, fg = _maxColor.G8() / 255.0f, fb = _maxColor.B8() / 255.0f;
  auto scale = [](int v, float f) { return ClampChannel(RoundToInt(v * f)); };
  uint64_t n = PixelCount();
  for (uint64_t i = 0; i < n; ++i)
  {
    PackedColor c = _pixels[i];
    _pixels[i] = PackedColor(scale(c.R8(), fr), scale(c.G8(), fg), scale(c.B8(), fb), c.A8());
  }
  // The scale now lives in the pixels, so it is reset to white; otherwise a second call or a
  // scaling getter would apply it twice. Alpha is kept, as it was never applied.
  _maxColor = PackedColor(255, 255, 255, _maxColor.A8());
}

void Picture::CheckDynamicRange()
{
  // This check changes the picture: the scale is written into the pixels so that the maxima are
  // true values.
  ApplyMaxColor();
  if (!_pixels) return;
  PackedColor least, greatest;
  ChannelExtremes(_pixels.get(), PixelCount(), least, greatest);
  const int maxR = greatest.R8(), maxG = greatest.G8(), maxB = greatest.B8();
  bool varies = least.R8() < maxR || least.G8() < maxG || least.B8() < maxB;
  // A picture of one flat dark colour is not reported; some channel must vary and all three maxima
  // must stay below 64.
  if (varies && maxR < 64 && maxG < 64 && maxB < 64)
    LogError("Bit precision not used effectively. Max is %d,%d,%d of 255,255,255", maxR, maxG, maxB);
}

bool Picture::IsUniform() const
{
  uint64_t n = PixelCount();
  // Comes before the pixel test, so an empty or one-pixel picture counts as uniform even without
  // pixels.
  if (n <= 1) return true;
  if (!_pixels) return false;
  PackedColor first = _pixels[0];
  for (uint64_t i = 1; i < n; ++i)
    if (!(_pixels[i] == first)) return false;
  return true;
}

bool Picture::IsOpaque() const
{
  if (!_pixels) return true;
  PackedColor least, greatest;
  ChannelExtremes(_pixels.get(), PixelCount(), least, greatest);
  // Alpha from 240 up passes as opaque, unlike in IsAlphaOnOff, which accepts exactly 0 and 255
  // only.
  return least.A8() >= 240;
}

bool Picture::IsAlphaOnOff() const
{
  if (!_pixels) return true;
  uint64_t n = PixelCount();
  for (uint64_t i = 0; i < n; ++i)
  {
    int a = _pixels[i].A8();
    if (a != 0 && a != 255) return false;
  }
  return true;
}

bool Picture::LooksPremultiplied()
{
  ExpandToArgb();
  uint64_t n = PixelCount();
  if (!_pixels || n == 0) return false;
  bool allOpaque = true;
  for (uint64_t i = 0; i < n; ++i)
  {
    PackedColor c = _pixels[i];
    int a = c.A8();
    if (a == 0)
    {
      if (c.R8() || c.G8() || c.B8()) return false;
    }
    else
    {
      // A premultiplied channel cannot exceed its alpha, so dividing by alpha must not go past
      // 255; 256 is let through for rounding. At alpha 200, a channel of 201 gives 256 and passes,
      // while 202 gives over 257 and fails.
      float f = 255.0f / a;
      if (RoundToInt(c.R8() * f) > 256 || RoundToInt(c.G8() * f) > 256 || RoundToInt(c.B8() * f) > 256)
        return false;
    }
    if (a != 255) allOpaque = false;
  }
  // With every pixel opaque, straight and premultiplied colour are identical, so the pixels prove
  // nothing and the answer is false.
  return !allOpaque;
}
