/*
 * Converts pixels between 32-bit ARGB and the 16-bit layouts of texture files, and rearranges the
 * channels of a picture in place. The single-pixel functions do the bit work, several of them
 * through one shared set of lookup tables, and the array forms call them pixel by pixel. The
 * Picture methods size a level in bytes and apply a swizzle, four codes that name the source of
 * each channel; InvertSwizzle builds the codes that undo one.
 */
#include "img/Picture/pixelFormats.h"
#include "img/Picture/littleEndian.h"
#include "img/Picture/picture.h"

namespace
{
// Every conversion goes through a table built once from the single-precision
// formula, so the rounding is that of RoundToInt and the loops stay cheap.
struct FormatTables
{
  uint8_t widen5[32];
  uint8_t widen6[64];
  uint8_t narrow4[256];
  uint8_t narrow5[256];
  uint8_t narrow6[256];
  uint8_t narrow1[256];

  FormatTables()
  {
    // Both ends stay exact: 31 and 63 widen to 255. A 5-bit 16 becomes 16 * 255 / 31 = 131.6,
    // stored as 132.
    const float k31 = 255.0f / 31.0f, k63 = 255.0f / 63.0f;
    for (int v = 0; v < 32; ++v) widen5[v] = static_cast<uint8_t>(ClampChannel(RoundToInt(v * k31)));
    for (int v = 0; v < 64; ++v) widen6[v] = static_cast<uint8_t>(ClampChannel(RoundToInt(v * k63)));
    // No clamp here: the largest input, 255, lands on the largest code of each width. Narrowing
    // undoes widening, as 132 gives 16.05 and so 16 again. The single bit turns on between 127
    // (0.498) and 128 (0.502).
    const float n15 = 15.0f / 255.0f, n31 = 31.0f / 255.0f, n63 = 63.0f / 255.0f, n1 = 1.0f / 255.0f;
    for (int v = 0; v < 256; ++v)
    {
      narrow4[v] = static_cast<uint8_t>(RoundToInt(v * n15));
      narrow5[v] = static_cast<uint8_t>(RoundToInt(v * n31));
      narrow6[v] = static_cast<uint8_t>(RoundToInt(v * n63));
      narrow1[v] = static_cast<uint8_t>(RoundToInt(v * n1));
    }
  }
};

const FormatTables &Tables()
{
  // Built on first use, so a static initializer elsewhere that converts a pixel before
  // TablesAtStart is set still finds the tables filled.
  static const FormatTables tables;
  return tables;
}

// Built before main like the other static tables.
const FormatTables &TablesAtStart = Tables();
} // namespace

// Multiplying by 17 repeats the four bits in both halves of the byte, 0xA giving 0xAA, so 15
// reaches 255 without a table.
PackedColor Argb4444ToArgb8888(uint16_t w)
{
  return PackedColor(((w >> 8) & 15) * 17, ((w >> 4) & 15) * 17, (w & 15) * 17, (w >> 12) * 17);
}

PackedColor Argb1555ToArgb8888(uint16_t w)
{
  const FormatTables &t = Tables();
  return PackedColor(t.widen5[(w >> 10) & 31], t.widen5[(w >> 5) & 31], t.widen5[w & 31], (w >> 15) * 255);
}

PackedColor Rgb565ToArgb8888(uint16_t w)
{
  const FormatTables &t = Tables();
  return PackedColor(t.widen5[w >> 11], t.widen6[(w >> 5) & 63], t.widen5[w & 31], 255);
}

PackedColor Ai88ToArgb8888(uint16_t w)
{
  int i = w & 0xFF;
  return PackedColor(i, i, i, w >> 8);
}

uint16_t Argb8888ToArgb4444(PackedColor c)
{
  const uint8_t *n = Tables().narrow4;
  return static_cast<uint16_t>((n[c.A8()] << 12) | (n[c.R8()] << 8) | (n[c.G8()] << 4) | n[c.B8()]);
}

uint16_t Argb8888ToArgb1555(PackedColor c)
{
  const FormatTables &t = Tables();
  return static_cast<uint16_t>((t.narrow1[c.A8()] << 15) | (t.narrow5[c.R8()] << 10) | (t.narrow5[c.G8()] << 5) |
                               t.narrow5[c.B8()]);
}

// Alpha has no bits in this format and is lost; Rgb565ToArgb8888 puts 255 in its place.
uint16_t Argb8888ToRgb565(PackedColor c)
{
  const FormatTables &t = Tables();
  return static_cast<uint16_t>((t.narrow5[c.R8()] << 11) | (t.narrow6[c.G8()] << 5) | t.narrow5[c.B8()]);
}

uint16_t Argb8888ToAi88(PackedColor c)
{
  // Pure red gives 76.245, stored as 76. The clamp keeps the rounded sum out of the alpha byte
  // above it.
  float intensity = 0.299f * c.R8() + 0.587f * c.G8() + 0.114f * c.B8();
  return static_cast<uint16_t>((c.A8() << 8) | ClampChannel(RoundToInt(intensity)));
}

void ConvertFromArgb4444(PackedColor *dst, const uint16_t *src, int n)
{
  for (int i = 0; i < n; ++i) dst[i] = Argb4444ToArgb8888(src[i]);
}

void ConvertFromArgb1555(PackedColor *dst, const uint16_t *src, int n)
{
  for (int i = 0; i < n; ++i) dst[i] = Argb1555ToArgb8888(src[i]);
}

void ConvertFromAi88(PackedColor *dst, const uint16_t *src, int n)
{
  for (int i = 0; i < n; ++i) dst[i] = Ai88ToArgb8888(src[i]);
}

void ConvertToArgb4444(uint16_t *dst, const PackedColor *src, int n)
{
  for (int i = 0; i < n; ++i) dst[i] = Argb8888ToArgb4444(src[i]);
}

void ConvertToArgb1555(uint16_t *dst, const PackedColor *src, int n)
{
  for (int i = 0; i < n; ++i) dst[i] = Argb8888ToArgb1555(src[i]);
}

void ConvertToAi88(uint16_t *dst, const PackedColor *src, int n)
{
  for (int i = 0; i < n; ++i) dst[i] = Argb8888ToAi88(src[i]);
}

void ConvertFromLittleEndianWords(PackedColor *dst, const uint8_t *bytes, int n, TexFormat format)
{
  // Chosen once for the whole run; a format other than ARGB1555 and AI88 is read as ARGB4444.
  PackedColor (*widen)(uint16_t) = format == TexFormARGB1555 ? Argb1555ToArgb8888
                                   : format == TexFormAI88   ? Ai88ToArgb8888
                                                             : Argb4444ToArgb8888;
  for (int i = 0; i < n; ++i) dst[i] = widen(LittleEndian16(bytes + 2 * i));
}

int Picture::GetDataSize() const { return DataSize(_format, _width, _height); }

int Picture::DataSize(TexFormat format, int width, int height)
{
  // Widened first, so the product of two ints cannot overflow before it is scaled: 256 x 256 gives
  // 32768 bytes as DXT1, 65536 as P8 and 131072 in a 16-bit format.
  long long n = static_cast<long long>(width) * height;
  switch (format)
  {
  case TexFormARGB8888: return static_cast<int>(n * 4);
  case TexFormDXT1: return static_cast<int>(n / 2);
  case TexFormDXT2:
  case TexFormDXT3:
  case TexFormDXT4:
  case TexFormDXT5:
  case TexFormP8: return static_cast<int>(n);
  default: return static_cast<int>(n * 2);
  }
}

void Picture::ApplySwizzle(const TexSwizzle codes[4])
{
  int c[4] = {codes[0], codes[1], codes[2], codes[3]};
  ApplySwizzle(c);
}

void Picture::ApplySwizzle(const int codes[4])
{
  if (!_pixels) return;
  if (codes[0] == 0 && codes[1] == 1 && codes[2] == 2 && codes[3] == 3) return;
  // Destination channels alpha, red, green, blue sit at these bit positions;
  // a source code 0..3 names the channel at the same position.
  static const int shiftOf[4] = {24, 16, 8, 0};
  int shift[4], sign[4], offset[4];
  for (int d = 0; d < 4; ++d)
  {
    int code = codes[d];
    // A code a file or a caller made up (outside 0..8) leaves its channel as
    // it is rather than reading an undefined source.
    if (code < 0 || code > TSOne) code = d;
    // The low two bits name the source for plain and inverted codes alike. Code 5 at alpha takes
    // red with sign -1 and offset 255, so red 200 gives alpha 55; TSOne has sign 0, which leaves
    // the constant 255.
    shift[d] = shiftOf[code & 3];
    sign[d] = code == TSOne ? 0 : code >= TSInvAlpha ? -1 : 1;
    offset[d] = code >= TSInvAlpha ? 255 : 0;
  }
  size_t n = static_cast<size_t>(_width) * static_cast<size_t>(_height);
  for (size_t i = 0; i < n; ++i)
  {
    // All four channels read this copy, so codes that swap two channels work in place.
    uint32_t old = _pixels[i].value;
    uint32_t out = 0;
    for (int d = 0; d < 4; ++d)
    {
      int v = static_cast<int>((old >> shift[d]) & 255) * sign[d] + offset[d];
      out |= static_cast<uint32_t>(v) << shiftOf[d];
    }
    _pixels[i].value = out;
  }
}

// If red was taken from blue (swizzle[1] = 3), blue is got back from red (inverse[3] = 1). An
// inverted source stays inverted, since inverting twice restores the value. When two channels name
// the same source, the later call wins.
void InvertSwizzle(int inverse[4], const int swizzle[4], int channel)
{
  int code = swizzle[channel];
  if (code >= TSAlpha && code <= TSBlue) inverse[code] = channel;
  else if (code >= TSInvAlpha && code <= TSInvBlue) inverse[code - TSInvAlpha] = channel + TSInvAlpha;
}
