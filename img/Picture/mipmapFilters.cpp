// Filters applied to each mipmap level after halving.
#include <cmath>
#include "essentials/appFrame.h"
#include "img/Picture/mipmapTables.h"
#include "img/Picture/perlinNoise.h"
#include "img/Picture/picture.h"
#include "img/Picture/textureHints.h"

// The fade factor follows the current size: 1 from a larger side of 128 up,
// one table step further for every halving below that, ending at 0.
float MipmapFadeFactor(int width, int height)
{
  int d = width > height ? width : height;
  int i = 0;
  // Stopping at the last entry also ends the walk for an empty picture.
  while (d < 128 && i < MipmapFadeCount - 1)
  {
    ++i;
    d *= 2;
  }
  return MipmapFadeTable[i];
}

bool Picture::ApplyMipmapFilter(int /*level*/, const TextureHints &hints)
{
  float factor = MipmapFadeFactor(_width, _height);
  switch (hints._mipmapFilter)
  {
  case TexMipDefault: break;
  case TexMipFadeOut: FadeOut(factor); break;
  case TexMipNormalizeNormalMap:
  case TexMipNormalizeNormalMapAlpha: NormalizeNormalMap(1.0f); break;
  case TexMipNormalizeNormalMapFade: NormalizeNormalMap(factor); break;
  case TexMipAlphaNoise: AlphaNoise(128.0f / 255.0f, 127.0f / 255.0f); break;
  case TexMipNormalizeNormalMapNoise:
    NormalizeNormalMap(1.0f);
    AlphaNoise(0.0f, 1.0f);
    break;
  default: LogMessage("Unknown mipmap filter"); break;
  }
  return true;
}

bool Picture::FadeOut(float factor)
{
  int a = RoundToInt(factor * 65536.0f);
  if (a == 65536) return false;
  ExpandToArgb();
  if (!_pixels) return false;
  // Factors come from the fade table (0..1); others are clamped so that no
  // channel spills into its neighbour.
  a = a < 0 ? 0 : a > 65536 ? 65536 : a;
  const int grey = (65536 - a) * 128;
  size_t n = static_cast<size_t>(_width) * _height;
  for (size_t i = 0; i < n; ++i)
  {
    uint32_t c = _pixels[i].value, out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
      int v = static_cast<int>((c >> shift) & 0xFF);
      out |= static_cast<uint32_t>((a * v + grey) >> 16) << shift;
    }
    _pixels[i].value = out;
  }
  return true;
}

void Picture::NormalizeNormalMap(float factor)
{
  ExpandToArgb();
  if (!_pixels) return;
  size_t n = static_cast<size_t>(_width) * _height;
  for (size_t i = 0; i < n; ++i)
  {
    PackedColor c = _pixels[i];
    float nx = c.R8() / 127.5f - 1.0f;
    float ny = c.G8() / 127.5f - 1.0f;
    float nz = c.B8() / 127.5f - 1.0f;
    float X = factor * nx, Y = factor * ny, Z = (1.0f - factor) + factor * nz;
    float len2 = X * X + Y * Y + Z * Z;
    if (!(len2 > 0.0f)) continue; // only reachable with a factor outside 0..1
    float k = 1.0f / sqrtf(len2);
    int r = ClampChannel(RoundToInt((X * k + 1.0f) * 127.5f));
    int g = ClampChannel(RoundToInt((Y * k + 1.0f) * 127.5f));
    int b = ClampChannel(RoundToInt((Z * k + 1.0f) * 127.5f));
    _pixels[i] = PackedColor(r, g, b, c.A8());
  }
}

bool Picture::AlphaNoise(float alphaWeight, float noiseWeight)
{
  ExpandToArgb();
  if (!_pixels) return false;
  int histogram[256] = {};
  for (int y = 0; y < _height; ++y)
  {
    float ny = 500.0f * static_cast<float>(y) / static_cast<float>(_height);
    for (int x = 0; x < _width; ++x)
    {
      PackedColor &p = _pixels[static_cast<size_t>(y) * _width + x];
      float nx = 500.0f * static_cast<float>(x) / static_cast<float>(_width);
      float noise = PerlinNoise::Noise(nx, ny, 0.0f) * 0.5f + 0.5f;
      float mixed = 255.0f * (noise * noiseWeight + p.A8() / 255.0f * alphaWeight);
      int alpha = ClampChannel(RoundToInt(mixed));
      p.value = (p.value & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha) << 24);
      ++histogram[alpha];
    }
  }
  // Equalise: each alpha becomes 255 x the share of pixels at or below it.
  float n = static_cast<float>(static_cast<size_t>(_width) * _height);
  uint32_t table[256];
  float cumulative = 0.0f;
  for (int i = 0; i < 256; ++i)
  {
    cumulative += static_cast<float>(histogram[i]) / n;
    table[i] = static_cast<uint32_t>(ClampChannel(RoundToInt(255.0f * cumulative)));
  }
  size_t count = static_cast<size_t>(_width) * _height;
  for (size_t i = 0; i < count; ++i)
    _pixels[i].value = (_pixels[i].value & 0x00FFFFFFu) | (table[_pixels[i].A8()] << 24);
  return true;
}
