#include "img/viewer/displayBitmap.h"
#include <algorithm>
#include <cstring>
#include <new>
#include "img/Picture/picture.h"
#include "img/viewer/channelDisplayMode.h"

namespace
{
const uint32_t OpaqueTop = 0xFF000000u;

uint32_t Grey(int v) { return OpaqueTop | uint32_t(v) << 16 | uint32_t(v) << 8 | uint32_t(v); }

uint32_t Rgb(int r, int g, int b) { return OpaqueTop | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

// The colour over grey 128 by alpha a, rounded down.
int Blend(int c, int a)
{
  int v = (c * a + (255 - a) * 128) >> 8;
  return v > 255 ? 255 : v;
}

int DifferenceChannel(int v, int o) { return ClampChannel((v - o) * 4 + 128); }


// The other picture's pixel at (x, y); false where it has none.
bool OtherPixel(const Picture &other, int x, int y, PackedColor &o)
{
  if (x >= other.Width() || y >= other.Height() || (!other.HasPixels() && !other.HasIndices())) return false;
  o = other.GetPixel(x, y);
  return true;
}

template <int Mode>
uint32_t DisplayPixel(PackedColor v)
{
  const bool useAlpha = Mode == ChannelRGBA || Mode == ChannelAlpha;
  int a = useAlpha ? v.A8() : 255;
  switch (Mode)
  {
  case ChannelAlpha: return Grey(a);
  case ChannelRed: return Grey(v.R8());
  case ChannelGreen: return Grey(v.G8());
  case ChannelBlue: return Grey(v.B8());
  default:
    if (a == 255) return Rgb(v.R8(), v.G8(), v.B8());
    return Rgb(Blend(v.R8(), a), Blend(v.G8(), a), Blend(v.B8(), a));
  }
}

// The RGBA mode's pixels of a row, four at a time: DisplayPixel<ChannelRGBA>
// in vector lanes (the blend of a translucent pixel never passes 253, so it
// needs no clamp).
void BlendRow(uint32_t *row, const PackedColor *src, int w)
{
  typedef uint32_t U4 __attribute__((vector_size(16)));
  typedef int32_t I4 __attribute__((vector_size(16)));
  int x = 0;
  for (; x + 4 <= w; x += 4)
  {
    U4 v;
    memcpy(&v, src + x, sizeof v);
    const U4 a = v >> 24, grey = (255 - a) * 128;
    const U4 r = (((v >> 16) & 0xFF) * a + grey) >> 8, g = (((v >> 8) & 0xFF) * a + grey) >> 8,
             b = ((v & 0xFF) * a + grey) >> 8;
    const U4 blended = OpaqueTop | r << 16 | g << 8 | b;
    const I4 opaque = a == 255;
    const U4 out = (v & U4(opaque)) | (blended & ~U4(opaque));
    memcpy(row + x, &out, sizeof out);
  }
  for (; x < w; ++x) row[x] = DisplayPixel<ChannelRGBA>(src[x]);
}

// In the sector mode, the first pixel of each 4 x 4 block lightened in row y.
template <int Mode>
void MarkSectorCorners(uint32_t *row, int w, int y)
{
  if (Mode == ChannelDXTSectors && (y & 3) == 0)
    for (int x = 0; x < w; x += 4) row[x] = LightenSectorCorner(row[x]);
}

// A picture of 32-bit pixels shown as stored (white maximum colour), outside
// the difference mode: a row at a time, without a test per pixel.
template <int Mode>
void FillPlainRows(uint32_t *bits, const PackedColor *pixels, int w, int top, int bottom)
{
  for (int y = top; y < bottom; ++y)
  {
    uint32_t *row = bits + static_cast<size_t>(y) * w;
    const PackedColor *src = pixels + static_cast<size_t>(y) * w;
    if (Mode == ChannelRGBA) BlendRow(row, src, w);
    else
      for (int x = 0; x < w; ++x) row[x] = DisplayPixel<Mode>(src[x]);
    MarkSectorCorners<Mode>(row, w, y);
  }
}

// Rows top to bottom - 1 of the bitmap in one mode, which is fixed here so
// that the loop does not ask for it again at each pixel.
template <int Mode>
void FillBitmap(uint32_t *bits, const Picture &picture, const Picture &other, int top, int bottom)
{
  const int w = picture.Width();
  const PackedColor *pixels = picture.Pixels();
  const uint8_t *indices = picture.Indices();
  const bool scale = Mode != ChannelRGBCompressed && picture.GetMaxColorRaw() != PackedWhite;
  if (Mode != ChannelDifference && pixels && !scale) return FillPlainRows<Mode>(bits, pixels, w, top, bottom);
  for (int y = top; y < bottom; ++y)
  {
    uint32_t *row = bits + static_cast<size_t>(y) * w;
    size_t base = static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x)
    {
      PackedColor v = pixels ? pixels[base + x] : picture.PaletteEntry(indices[base + x]);
      if (scale) v = picture.ScaleByMaxColor(v);
      if (Mode == ChannelDifference)
      {
        PackedColor o;
        row[x] = OtherPixel(other, x, y, o)
                   ? Rgb(DifferenceChannel(v.R8(), o.R8()), DifferenceChannel(v.G8(), o.G8()),
                         DifferenceChannel(v.B8(), o.B8()))
                   : Grey(128);
        continue;
      }
      row[x] = DisplayPixel<Mode>(v);
    }
    MarkSectorCorners<Mode>(row, w, y);
  }
}
} // namespace

void DisplayBitmap::Clear()
{
  width = height = 0;
  decltype(bits)().swap(bits);
}

uint32_t LightenSectorCorner(uint32_t p)
{
  uint32_t sum = (p & 0xFEFEFEFEu) + 0x10101010u;
  // A carry out of a channel lands in the cleared low bit of the next one.
  if (sum & 0x100u) sum |= 0xFFu;
  if (sum & 0x10000u) sum |= 0xFF00u;
  if (sum & 0x1000000u) sum |= 0xFF0000u;
  return sum | OpaqueTop;
}

bool BuildDisplayBitmap(DisplayBitmap &bitmap, const Picture &picture, const Picture &other, int mode,
                        const std::atomic<bool> *stop)
{
  // A bitmap rebuilt at the same size keeps its storage.
  decltype(bitmap.bits) bits;
  bits.swap(bitmap.bits);
  bitmap.Clear();
  if (mode == ChannelNone) return true;
  int w = picture.Width(), h = picture.Height();
  if (w <= 0 || h <= 0 || (!picture.HasPixels() && !picture.HasIndices())) return false;
  const size_t n = static_cast<size_t>(w) * h;
  if (bits.size() != n) decltype(bits)().swap(bits);
  try
  {
    bits.resize(n);
  }
  catch (const std::bad_alloc &)
  {
    return false;
  }
  void (*fill)(uint32_t *, const Picture &, const Picture &, int, int);
  switch (mode)
  {
  case ChannelRGBA: fill = FillBitmap<ChannelRGBA>; break;
  case ChannelRGBCompressed: fill = FillBitmap<ChannelRGBCompressed>; break;
  case ChannelAlpha: fill = FillBitmap<ChannelAlpha>; break;
  case ChannelRed: fill = FillBitmap<ChannelRed>; break;
  case ChannelGreen: fill = FillBitmap<ChannelGreen>; break;
  case ChannelBlue: fill = FillBitmap<ChannelBlue>; break;
  case ChannelDXTSectors: fill = FillBitmap<ChannelDXTSectors>; break;
  case ChannelDifference: fill = FillBitmap<ChannelDifference>; break;
  default: fill = FillBitmap<ChannelRGB>; break;
  }
  // In bands of rows, so that a stop is seen soon.
  constexpr int BandRows = 64;
  for (int top = 0; top < h; top += BandRows)
  {
    if (stop && *stop) return false;
    fill(bits.data(), picture, other, top, std::min(top + BandRows, h));
  }
  bitmap.width = w;
  bitmap.height = h;
  bitmap.bits = std::move(bits);
  return true;
}
