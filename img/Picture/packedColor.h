/*
 * Defines two forms of a colour, packed 8-bit channels and four floats, and the conversions
 * between them. Going to floats divides by 255; going back rounds and clamps, so values outside
 * 0..1 survive only in the float form. The two types name each other, so the conversions that need
 * a complete ColorP are defined after it.
 */
#pragma once
#include <cstdint>
#include "essentials/Containers/unclearedStorage.h"
#include "essentials/mathRound.h"

struct ColorP;

// A 32-bit colour: alpha in bits 24-31, red 16-23, green 8-15, blue 0-7.
struct PackedColor
{
  uint32_t value = 0;

  constexpr PackedColor() = default;
  constexpr explicit PackedColor(uint32_t v) : value(v) {}
  // Each channel is masked, not clamped: 256 becomes 0 and -1 becomes 255. Values that may leave
  // 0..255 must pass through ClampChannel first.
  constexpr PackedColor(int r, int g, int b, int a)
    : value((static_cast<uint32_t>(a & 0xFF) << 24) | (static_cast<uint32_t>(r & 0xFF) << 16) |
            (static_cast<uint32_t>(g & 0xFF) << 8) | static_cast<uint32_t>(b & 0xFF))
  {
  }
  explicit PackedColor(const ColorP &c);

  constexpr int A8() const { return static_cast<int>(value >> 24); }
  constexpr int R8() const { return static_cast<int>((value >> 16) & 0xFF); }
  constexpr int G8() const { return static_cast<int>((value >> 8) & 0xFF); }
  constexpr int B8() const { return static_cast<int>(value & 0xFF); }
  constexpr operator uint32_t() const { return value; }
  constexpr bool operator==(const PackedColor &o) const { return value == o.value; }
  ColorP ToColorP() const;
};

static_assert(sizeof(PackedColor) == 4, "pixels are 32 bits");

// Pixel storage of picture size (see unclearedStorage.h).
using PixelArray = HeapArray<PackedColor>;

constexpr PackedColor PackedWhite(0xFFFFFFFFu);
constexpr PackedColor PackedBlack(0xFF000000u);
// The palette's transparent entry: magenta with alpha 0.
constexpr PackedColor TransparentKey(0x00FF00FFu);

inline int ClampChannel(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// A colour of four floats, nominally 0..1.
struct ColorP
{
  float r = 0, g = 0, b = 0, a = 0;

  constexpr ColorP() = default;
  constexpr ColorP(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  explicit ColorP(PackedColor c)
  {
    const float k = 1.0f / 255.0f;
    r = c.R8() * k;
    g = c.G8() * k;
    b = c.B8() * k;
    a = c.A8() * k;
  }
  void Saturate()
  {
    auto sat = [](float &v) { v = v < 0 ? 0 : v > 1 ? 1 : v; };
    sat(r);
    sat(g);
    sat(b);
    sat(a);
  }
};

// Clamping has to come before packing: a red of 1.2 gives 306, which becomes 255 here, while the
// mask alone would leave 50.
inline PackedColor::PackedColor(const ColorP &c)
  : PackedColor(ClampChannel(RoundToInt(c.r * 255.0f)), ClampChannel(RoundToInt(c.g * 255.0f)),
                ClampChannel(RoundToInt(c.b * 255.0f)), ClampChannel(RoundToInt(c.a * 255.0f)))
{
}

inline ColorP PackedColor::ToColorP() const { return ColorP(*this); }
