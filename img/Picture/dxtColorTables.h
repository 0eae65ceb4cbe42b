#pragma once
// The tables of the DXT colour search: RGB565 channels widened and 8-bit
// ones narrowed as the decoder and the RGB565 conversion do, and the order
// of the exhaustive pair search.
#include <cstdint>
#include "img/Picture/dxtVector.h"
#include "img/Picture/packedColor.h"
#include "img/Picture/pixelFormats.h"

namespace DXTColor {

// RGB565 channels widened exactly as the decoder widens them, and 8-bit
// channels narrowed exactly as Argb8888ToRgb565 narrows them.
struct WideningTables
{
  uint8_t red[32], green[64], blue[32];
  uint8_t narrowRed[256], narrowGreen[256], narrowBlue[256];
  WideningTables()
  {
    for (int v = 0; v < 32; ++v)
    {
      red[v] = static_cast<uint8_t>(Rgb565ToArgb8888(static_cast<uint16_t>(v << 11)).R8());
      blue[v] = static_cast<uint8_t>(Rgb565ToArgb8888(static_cast<uint16_t>(v)).B8());
    }
    for (int v = 0; v < 64; ++v) green[v] = static_cast<uint8_t>(Rgb565ToArgb8888(static_cast<uint16_t>(v << 5)).G8());
    for (int v = 0; v < 256; ++v)
    {
      narrowRed[v] = static_cast<uint8_t>(Argb8888ToRgb565(PackedColor(v, 0, 0, 255)) >> 11);
      narrowGreen[v] = static_cast<uint8_t>(Argb8888ToRgb565(PackedColor(0, v, 0, 255)) >> 5);
      narrowBlue[v] = static_cast<uint8_t>(Argb8888ToRgb565(PackedColor(0, 0, v, 255)));
    }
  }
  int Narrow(PackedColor c) const { return narrowRed[c.R8()] << 11 | narrowGreen[c.G8()] << 5 | narrowBlue[c.B8()]; }
};

// An 8-bit channel v narrowed to one of top + 1 levels (top 31 or 63) by a
// product, for a number or each lane of a vector: the level nearest to
// v x top / 255, which never lies halfway between two. The tables above
// narrow every value to the same level (the tests check it).
template <typename T>
DXT_INLINE constexpr void NarrowByProduct(const T &v, int top, T &level)
{
  level = ((v * top + 128) * 257) >> 16;
}
constexpr bool NarrowingIsNearest()
{
  for (int top : {31, 63})
    for (int v = 0; v < 256; ++v)
    {
      int level = 0;
      NarrowByProduct(v, top, level);
      if (level != (2 * v * top + 255) / 510) return false;
    }
  return true;
}
static_assert(NarrowingIsNearest(), "the product gives the nearest level");

// A level of top + 1 (top 31 or 63) widened to 8 bits by a product, for a
// number or each lane of a vector: the value nearest to level x 255 / top,
// which never lies halfway between two. The tables above widen every level
// to the same value (the tests check it).
template <typename T>
DXT_INLINE constexpr void WidenByProduct(const T &level, int top, T &v)
{
  v = top == 31 ? (level * 527 + 23) >> 6 : (level * 259 + 33) >> 6;
}
constexpr bool WideningIsNearest()
{
  for (int top : {31, 63})
    for (int level = 0; level <= top; ++level)
    {
      int v = 0;
      WidenByProduct(level, top, v);
      if (v != (510 * level + top) / (2 * top)) return false;
    }
  return true;
}
static_assert(WideningIsNearest(), "the product gives the nearest value");

// The tables, made once for the process (dxtColorTables.cpp).
const WideningTables &Widening();

struct Rgb
{
  int r, g, b;
};

inline Rgb Widen(const WideningTables &t, int c565) { return {t.red[c565 >> 11], t.green[(c565 >> 5) & 63], t.blue[c565 & 31]}; }

// The order of the exhaustive pair search: for i = 0.., j = 0..i, padded to
// whole groups of sixteen with the pair (0, 0), but without the pairs of a
// colour i > 0 twice. Such a pair is never taken: its palette is colour i
// alone, and the pair (i, 0) measured before it has colour i in its palette
// in either mode (as an endpoint), so an error at most as large; after it
// the best is at most that error, and the pair (i, i) is not strictly
// better. (The pair (0, 0) is measured first, against the guess alone.)
struct PairOrder
{
  int i[128] = {}, j[128] = {};
  // The number of pairs of m colours (m at least 1).
  static constexpr int Count(int m) { return m * (m - 1) / 2 + 1; }
  PairOrder()
  {
    int k = 1;
    for (int a = 1; a < 16; ++a)
      for (int b = 0; b < a; ++b, ++k)
      {
        i[k] = a;
        j[k] = b;
      }
  }
};

const PairOrder &Pairs();

} // namespace DXTColor
