/*
 * Manages the storage of one picture level, held as palette indices, as 32-bit pixels or as both,
 * and converts between the two forms. GetPixel and SetPixel prefer the pixels when both exist. The
 * Alloc functions and AdoptPixels set the size together with the buffer they install.
 * ConvertToPalette needs a palette and pixels beforehand and keeps the pixels; ExpandToArgb goes
 * the other way and frees the indices. Running out of memory during a conversion shows only as a
 * missing buffer, which callers must test for.
 */
#include "img/Picture/picture.h"
#include <cstring>

Picture::Picture(const Picture &src) { *this = src; }

Picture &Picture::operator=(const Picture &src)
{
  if (this == &src) return *this;
  _indices.reset();
  _pixels.reset();
  _width = src._width;
  _height = src._height;
  memcpy(_palette, src._palette, sizeof _palette);
  _paletteCount = src._paletteCount;
  _averageColor = src._averageColor;
  _maxColor = src._maxColor;
  size_t n = static_cast<size_t>(_width) * static_cast<size_t>(_height);
  if (src._indices)
  {
    _indices = NewUncleared<uint8_t>(n);
    if (_indices) memcpy(_indices.get(), src._indices.get(), n);
  }
  if (src._pixels)
  {
    _pixels = NewUncleared<PackedColor>(n);
    if (_pixels) memcpy(static_cast<void *>(_pixels.get()), src._pixels.get(), n * sizeof(PackedColor));
  }
  if ((src._indices && !_indices) || (src._pixels && !_pixels))
  {
    // Out of memory: the copy is empty, and whatever works on it fails.
    _indices.reset();
    _pixels.reset();
    _width = _height = 0;
  }
  _format = src._format;
  _procedural = src._procedural;
  _premultiplied = src._premultiplied;
  return *this;
}

Picture::~Picture() { Clear(); }

// Palette, palette count and premultiplied flag stay as they are; Create and LoadTransparent set
// the latter two themselves.
void Picture::Clear()
{
  _indices.reset();
  _pixels.reset();
  _width = _height = 0;
  _averageColor = PackedColor(0);
  _maxColor = PackedWhite;
  _format = TexFormDefault;
  _procedural = RString();
}

bool Picture::SizeFits(long long width, long long height)
{
  // Divide instead of multiplying so that no pair of sides can overflow.
  return width > 0 && height > 0 && width <= 0xFFFFFFFFll / 4 / height;
}

namespace
{
template <class T>
bool Allocate(HeapArray<T> &to, int width, int height, bool cleared)
{
  // After a false answer the old buffer is gone while the picture keeps its former width and
  // height, so a caller has to test the answer.
  to.reset();
  if (!Picture::SizeFits(width, height)) return false;
  size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  to = cleared ? NewCleared<T>(n) : NewUncleared<T>(n);
  return to != nullptr;
}
} // namespace

bool Picture::AllocPixels(int width, int height)
{
  _indices.reset();
  if (!Allocate(_pixels, width, height, true)) return false;
  _width = width;
  _height = height;
  return true;
}

bool Picture::AllocPixelsUncleared(int width, int height)
{
  _indices.reset();
  if (!Allocate(_pixels, width, height, false)) return false;
  _width = width;
  _height = height;
  return true;
}

bool Picture::AllocIndices(int width, int height)
{
  if (!Allocate(_indices, width, height, true)) return false;
  _width = width;
  _height = height;
  return true;
}

PixelArray Picture::AdoptPixels(PixelArray pixels, int width, int height)
{
  _indices.reset();
  std::swap(_pixels, pixels);
  _width = width;
  _height = height;
  return pixels;
}

bool Picture::Create(int width, int height)
{
  Clear();
  _paletteCount = 0;
  _premultiplied = false;
  if (!AllocPixelsUncleared(width, height)) return false;
  size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  for (size_t i = 0; i < n; ++i) _pixels[i] = PackedColor(0xFF808080u);
  return true;
}

PackedColor Picture::PaletteEntry(int index) const
{
  return index >= 0 && index < _paletteCount ? _palette[index] : _palette[0];
}

PackedColor Picture::ScaleByMaxColor(PackedColor c) const
{
  if (_maxColor == PackedWhite) return c;
  // Integer division rounds down: a channel of 200 under a maximum of 128 gives 25600 / 255 = 100.
  return PackedColor(c.R8() * _maxColor.R8() / 255, c.G8() * _maxColor.G8() / 255,
                     c.B8() * _maxColor.B8() / 255, c.A8() * _maxColor.A8() / 255);
}

PackedColor Picture::GetPixel(int x, int y) const
{
  // x and y must lie inside the picture; widening them first keeps the product from overflowing
  // int.
  size_t i = static_cast<size_t>(y) * static_cast<size_t>(_width) + static_cast<size_t>(x);
  PackedColor c = _pixels ? _pixels[i] : _indices ? PaletteEntry(_indices[i]) : PackedColor(0);
  return ScaleByMaxColor(c);
}

void Picture::SetPixel(int x, int y, PackedColor c)
{
  size_t i = static_cast<size_t>(y) * static_cast<size_t>(_width) + static_cast<size_t>(x);
  // Without pixels the palette entry itself is recoloured, and with it every pixel that shares the
  // index.
  if (_pixels) _pixels[i] = c;
  else if (_indices && _indices[i] < _paletteCount) _palette[_indices[i]] = c;
}

void Picture::FixPaletteKeys()
{
  for (int i = 0; i < _paletteCount; ++i)
    if (_palette[i] == PackedColor(0x0000FFFFu)) _palette[i] = TransparentKey;
}

void Picture::ExpandToArgb()
{
  if (!_indices || _pixels) return;
  FixPaletteKeys();
  size_t n = static_cast<size_t>(_width) * static_cast<size_t>(_height);
  // Out of memory: the picture stays palettised, without pixels, and every
  // operation that needs them fails.
  _pixels = NewUncleared<PackedColor>(n);
  if (!_pixels) return;
  for (size_t i = 0; i < n; ++i)
  {
    PackedColor c = PaletteEntry(_indices[i]);
    // Both keys become fully transparent black. The second test still matters when the palette
    // count is 0: PaletteEntry then reads entry 0, which FixPaletteKeys does not visit.
    _pixels[i] = c == TransparentKey || c == PackedColor(0x0000FFFFu) ? PackedColor(0) : c;
  }
  // Palette colours count as premultiplied.
  _premultiplied = true;
  Unpremultiply();
  _premultiplied = false;
  _indices.reset();
}

int Picture::FindNearestPaletteIndex(PackedColor c, int count) const
{
  if (count < 0 || count > _paletteCount) count = _paletteCount;
  // An exact match includes alpha, and only here can the transparent key be found, since the
  // search below skips it. Quantize leaves its colours with alpha 0, so an opaque pixel goes on to
  // that search, which compares red, green and blue alone.
  for (int i = 0; i < count; ++i)
    if (_palette[i] == c) return i;
  int best = 0;
  long bestDist = -1;
  for (int i = 0; i < count; ++i)
  {
    PackedColor p = _palette[i];
    if (p == TransparentKey) continue;
    long dr = p.R8() - c.R8(), dg = p.G8() - c.G8(), db = p.B8() - c.B8();
    long d = dr * dr + dg * dg + db * db;
    if (bestDist < 0 || d < bestDist)
    {
      bestDist = d;
      best = i;
    }
  }
  return best;
}

int Picture::GetTransparentIndex() const
{
  // Quantize puts the key last, so that entry is tried first; otherwise an exact key elsewhere or
  // the colour nearest to magenta serves.
  if (_paletteCount > 0 && _palette[_paletteCount - 1] == TransparentKey) return _paletteCount - 1;
  return FindNearestPaletteIndex(TransparentKey, 256);
}

void Picture::ConvertToPalette()
{
  if (_paletteCount == 0 || !_pixels) return;
  _indices.reset();
  Unpremultiply();
  size_t n = static_cast<size_t>(_width) * static_cast<size_t>(_height);
  _indices = NewUncleared<uint8_t>(n);
  if (!_indices) return; // out of memory: no indices, so the P8 level fails
  int transparent = GetTransparentIndex();
  for (size_t i = 0; i < n; ++i)
  {
    PackedColor c = _pixels[i];
    // Alpha 47 still takes the transparent index, 48 takes a colour. An index is below MaxPalette,
    // so it fits the byte.
    _indices[i] = static_cast<uint8_t>(c.A8() > 0x2F ? FindNearestPaletteIndex(c, 256) : transparent);
  }
}

void Picture::LoadTransparent()
{
  Clear();
  AllocPixels(8, 8);
  // Black with alpha 0 is the same colour premultiplied or straight, so the flag agrees with the
  // zeroed pixels.
  _premultiplied = true;
  _paletteCount = 0;
}
