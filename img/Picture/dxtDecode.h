#pragma once
#include <cstdint>
#include <memory>
#include "img/Picture/packedColor.h"
#include "img/Picture/readProgress.h"
#include "img/Picture/texFormat.h"

// DXT blocks to 32-bit pixels. A level of width x height (multiples of 4) is
// (width/4) x (height/4) blocks, row of blocks by row, left to right.

// d / 3 rounded to the nearest integer, sign(d) x floor((|d| + 1) / 3), for
// d = -256..255 at index d + 256: the third of a colour difference.
struct DXTThirds
{
  int8_t values[512];
  constexpr int operator[](int index) const { return values[index]; }
};

constexpr DXTThirds BuildDXTThirdTable()
{
  DXTThirds table{};
  for (int d = -256; d < 256; ++d)
  {
    int t = ((d < 0 ? -d : d) + 1) / 3;
    table.values[d + 256] = static_cast<int8_t>(d < 0 ? -t : t);
  }
  return table;
}

inline constexpr DXTThirds DXTThirdTable = BuildDXTThirdTable();

// Decodes the colour halves into a new width x height pixel array (null when
// it cannot be had). blockStep 1: 8-byte blocks (DXT1); 2: 16-byte blocks,
// with `blocks` pointing at the first block's colour half (its byte 8).
PixelArray DecodeDXTColorBlocks(int height, const uint8_t *blocks, int width, int blockStep);

// Replace the alpha of pixels decoded by DecodeDXTColorBlocks from the alpha
// halves of 16-byte blocks (`blocks` points at the first block).
void DecodeDXTExplicitAlpha(int height, const uint8_t *blocks, PackedColor *pixels, int width);
void DecodeDXTInterpolatedAlpha(int height, const uint8_t *blocks, PackedColor *pixels, int width);

// A whole level of `format` (DXT1 to DXT5) into a new pixel array: the colour
// halves, then the explicit (DXT2, DXT3) or interpolated (DXT4, DXT5) alpha.
// Null when it cannot be had, or when progress stops it (it steps by rows of
// blocks).
PixelArray DecodeDXTLevel(TexFormat format, const uint8_t *blocks, int width, int height,
                          ReadProgress *progress = nullptr);

// The eight alpha values of an interpolated block (a0, a1 of 0..255): a0 > a1 uses eight graded
// values, a0 <= a1 six and then 0 and 255.
void BuildAlphaPalette8(int a0, int a1, uint8_t out[8]);
void BuildAlphaPalette6(int a0, int a1, uint8_t out[8]);

// The rounded quotients the two palettes are built from: for every n they
// form, sevenths[n] = Q(n / 7) (n up to 7 x 255 + 3) and fifths[n] = Q(n / 5)
// (n up to 5 x 255 + 2), so that value k + 1 of the eight-value palette is
// sevenths[(7 - k) a0 + k a1 + 3] and of the six-value one
// fifths[(5 - k) a0 + k a1 + 2].
struct DXTAlphaSteps
{
  uint8_t sevenths[7 * 255 + 4], fifths[5 * 255 + 3];
};
const DXTAlphaSteps &AlphaPaletteSteps();
