#include "img/Picture/dxtDecode.h"
#include <algorithm>
#include "img/Picture/littleEndian.h"
#include "img/Picture/pixelFormats.h"

namespace
{
// The four colours of one colour half.
inline void BuildColorPalette(uint16_t w0, uint16_t w1, uint32_t out[4])
{
  PackedColor c0 = Rgb565ToArgb8888(w0), c1 = Rgb565ToArgb8888(w1);
  out[0] = c0.value;
  out[1] = c1.value;
  if (w0 > w1)
  {
    int tr = DXTThirdTable[c1.R8() - c0.R8() + 256];
    int tg = DXTThirdTable[c1.G8() - c0.G8() + 256];
    int tb = DXTThirdTable[c1.B8() - c0.B8() + 256];
    out[2] = PackedColor(c0.R8() + tr, c0.G8() + tg, c0.B8() + tb, 255).value;
    out[3] = PackedColor(c1.R8() - tr, c1.G8() - tg, c1.B8() - tb, 255).value;
  }
  else if (w0 == w1)
  {
    out[2] = c0.value;
    out[3] = c0.value & 0x00FFFFFFu;
  }
  else
  {
    // The transparent entry keeps the midpoint's colour.
    PackedColor mid((c0.R8() + c1.R8()) / 2, (c0.G8() + c1.G8()) / 2, (c0.B8() + c1.B8()) / 2, 255);
    out[2] = mid.value;
    out[3] = mid.value & 0x00FFFFFFu;
  }
}

// Q(n x scale): n x scale - 0.5 formed in double (both steps exact there),
// rounded once to single, then to the nearest integer with halves to even.
// Rounding the product to single first would lose the part of scale above
// 1/7 or 1/5 that decides some exact halves (n = 7: 1, not 0).
inline uint8_t AlphaStep(int n, float scale)
{
  double shifted = static_cast<double>(n) * static_cast<double>(scale) - 0.5;
  return static_cast<uint8_t>(RoundToInt(static_cast<float>(shifted)));
}

// Q for every n that the palettes form. Built once; the encoder builds
// palettes by the thousand.
DXTAlphaSteps BuildAlphaSteps()
{
  DXTAlphaSteps steps;
  const float c7 = 1.0f / 7.0f, c5 = 0.2f;
  for (int n = 0; n < static_cast<int>(sizeof steps.sevenths); ++n) steps.sevenths[n] = AlphaStep(n, c7);
  for (int n = 0; n < static_cast<int>(sizeof steps.fifths); ++n) steps.fifths[n] = AlphaStep(n, c5);
  return steps;
}
} // namespace

const DXTAlphaSteps &AlphaPaletteSteps()
{
  static const DXTAlphaSteps steps = BuildAlphaSteps();
  return steps;
}

void BuildAlphaPalette8(int a0, int a1, uint8_t out[8])
{
  const uint8_t *q = AlphaPaletteSteps().sevenths;
  out[0] = static_cast<uint8_t>(a0);
  out[1] = static_cast<uint8_t>(a1);
  for (int k = 1; k <= 6; ++k) out[k + 1] = q[(7 - k) * a0 + k * a1 + 3];
}

void BuildAlphaPalette6(int a0, int a1, uint8_t out[8])
{
  const uint8_t *q = AlphaPaletteSteps().fifths;
  out[0] = static_cast<uint8_t>(a0);
  out[1] = static_cast<uint8_t>(a1);
  for (int k = 1; k <= 4; ++k) out[k + 1] = q[(5 - k) * a0 + k * a1 + 2];
  out[6] = 0;
  out[7] = 255;
}

namespace
{
// Pixels for a level of width x height: whole blocks write every pixel, and
// sides that are not multiples of 4 leave the rest zero. Not yet backed in
// the first case (the decoding populates its pages as it comes to them).
PixelArray NewLevelPixels(int width, int height)
{
  if (width <= 0 || height <= 0) return nullptr;
  size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  return width % 4 == 0 && height % 4 == 0 ? NewUnpopulated<PackedColor>(count) : NewCleared<PackedColor>(count);
}

// The colour halves of (height / 4) rows of blocks into the pixel rows from
// out on.
void DecodeColorRows(int height, const uint8_t *blocks, int width, int blockStep, PackedColor *out)
{
  const size_t stride = 8 * static_cast<size_t>(blockStep);
  const uint8_t *block = blocks;
  uint32_t *rows = reinterpret_cast<uint32_t *>(out);
  for (int by = 0; by < height / 4; ++by)
  {
    uint32_t *blockRow = rows + static_cast<size_t>(by) * 4 * static_cast<size_t>(width);
    for (int bx = 0; bx < width / 4; ++bx, block += stride)
    {
      uint32_t colors[4];
      BuildColorPalette(LittleEndian16(block), LittleEndian16(block + 2), colors);
      uint32_t bits = LittleEndian32(block + 4);
      uint32_t *pixel = blockRow + 4 * bx;
      for (int y = 0; y < 4; ++y, pixel += width, bits >>= 8)
      {
        pixel[0] = colors[bits & 3];
        pixel[1] = colors[(bits >> 2) & 3];
        pixel[2] = colors[(bits >> 4) & 3];
        pixel[3] = colors[(bits >> 6) & 3];
      }
    }
  }
}

// Rows of blocks decoded between two steps of a level's progress: some
// milliseconds of work on a wide level, so that a stop takes effect soon.
constexpr int BlockRowsAStep = 16;
} // namespace

PixelArray DecodeDXTColorBlocks(int height, const uint8_t *blocks, int width, int blockStep)
{
  PixelArray pixels = NewLevelPixels(width, height);
  if (!pixels) return nullptr;
  PopulateBlock(pixels.get(), sizeof(PackedColor) * static_cast<size_t>(width) * static_cast<size_t>(height));
  DecodeColorRows(height, blocks, width, blockStep, pixels.get());
  return pixels;
}

void DecodeDXTExplicitAlpha(int height, const uint8_t *blocks, PackedColor *pixels, int width)
{
  const uint8_t *block = blocks;
  for (int by = 0; by < height / 4; ++by)
  {
    PackedColor *blockRow = pixels + static_cast<size_t>(by) * 4 * static_cast<size_t>(width);
    for (int bx = 0; bx < width / 4; ++bx, block += 16)
    {
      PackedColor *out = blockRow + 4 * bx;
      for (int y = 0; y < 4; ++y, out += width)
      {
        unsigned lo = block[2 * y], hi = block[2 * y + 1];
        unsigned nibbles[4] = {lo & 15, lo >> 4, hi & 15, hi >> 4};
        for (int x = 0; x < 4; ++x) out[x].value = (out[x].value & 0x00FFFFFFu) | ((nibbles[x] * 17u) << 24);
      }
    }
  }
}

void DecodeDXTInterpolatedAlpha(int height, const uint8_t *blocks, PackedColor *pixels, int width)
{
  const uint8_t *block = blocks;
  int lastA0 = -1, lastA1 = -1;
  uint8_t values[8] = {};
  for (int by = 0; by < height / 4; ++by)
  {
    PackedColor *blockRow = pixels + static_cast<size_t>(by) * 4 * static_cast<size_t>(width);
    for (int bx = 0; bx < width / 4; ++bx, block += 16)
    {
      int a0 = block[0], a1 = block[1];
      // Neighbouring blocks often share their endpoints.
      if (a0 != lastA0 || a1 != lastA1)
      {
        if (a0 > a1) BuildAlphaPalette8(a0, a1, values);
        else BuildAlphaPalette6(a0, a1, values);
        lastA0 = a0;
        lastA1 = a1;
      }
      uint32_t halves[2] = {LittleEndian24(block + 2), LittleEndian24(block + 5)};
      PackedColor *out = blockRow + 4 * bx;
      for (int y = 0; y < 4; ++y, out += width)
      {
        uint32_t bits = halves[y >> 1] >> (12 * (y & 1));
        for (int x = 0; x < 4; ++x, bits >>= 3)
          out[x].value = (out[x].value & 0x00FFFFFFu) | (static_cast<uint32_t>(values[bits & 7]) << 24);
      }
    }
  }
}

PixelArray DecodeDXTLevel(TexFormat format, const uint8_t *blocks, int width, int height, ReadProgress *progress)
{
  PixelArray pixels = NewLevelPixels(width, height);
  if (!pixels) return nullptr;
  const bool wide = format != TexFormDXT1;
  const size_t blockRowBytes = static_cast<size_t>(width / 4) * (wide ? 16 : 8);
  const int blockRows = height / 4;
  // A band of block rows at a time, each pixel's alpha after its colour. Its
  // pages are backed as it comes to them: a long wait for the memory of the
  // whole level would hold up every other thread that maps memory.
  for (int by = 0; by < blockRows; by += BlockRowsAStep)
  {
    const int rows = 4 * std::min(BlockRowsAStep, blockRows - by);
    const uint8_t *band = blocks + blockRowBytes * static_cast<size_t>(by);
    PackedColor *out = pixels.get() + static_cast<size_t>(by) * 4 * static_cast<size_t>(width);
    PopulateBlock(out, sizeof(PackedColor) * static_cast<size_t>(rows) * static_cast<size_t>(width));
    DecodeColorRows(rows, wide ? band + 8 : band, width, wide ? 2 : 1, out);
    if (format == TexFormDXT2 || format == TexFormDXT3) DecodeDXTExplicitAlpha(rows, band, out, width);
    if (format == TexFormDXT4 || format == TexFormDXT5) DecodeDXTInterpolatedAlpha(rows, band, out, width);
    if (!ReadGoesOn(progress, by + rows / 4, blockRows)) return nullptr;
  }
  return pixels;
}
