#include <memory>
#include <new>
#include <vector>
#include "engine/QStream/lzss.h"
#include "engine/QStream/qstream.h"
#include "img/Picture/paaWrite.h"
#include "img/Picture/picture.h"
#include "img/Picture/pixelFormats.h"

// Levels of the 16-bit formats and of P8: the data is LZSS-packed into memory
// first, since the level header records the packed size.

namespace
{
// LZSS of the bytes, then the u24 length and the packed bytes.
int WritePackedData(QOStream &f, const void *data, int size)
{
  QOStrStream packed;
  LzssCompress(packed, data, size);
  if (packed.IsError() || packed.pcount() <= 0) return -1;
  PutWord24(f, static_cast<uint32_t>(packed.pcount()));
  f.Write(packed.str(), packed.pcount());
  return 0;
}

using ConvertWords = void (*)(uint16_t *dst, const PackedColor *src, int n);

int Write16BitLevel(const Picture &pic, QOStream &f, ConvertWords convert)
{
  if (!pic.HasPixels()) return -1;
  int n = pic.Width() * pic.Height();
  std::unique_ptr<uint16_t[]> words(new (std::nothrow) uint16_t[n]);
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size_t(n) * 2]);
  if (!words || !bytes) return -1;
  convert(words.get(), pic.Pixels(), n);
  // Files hold the words little-endian whatever the machine.
  for (int i = 0; i < n; ++i)
  {
    bytes[2 * i] = static_cast<uint8_t>(words[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
  }
  PutWord16(f, static_cast<uint32_t>(pic.Width()));
  PutWord16(f, static_cast<uint32_t>(pic.Height()));
  return WritePackedData(f, bytes.get(), n * 2);
}
} // namespace

int Picture::WriteLevelArgb1555(QOStream &f) const { return Write16BitLevel(*this, f, ConvertToArgb1555); }

int Picture::WriteLevelArgb4444(QOStream &f) const { return Write16BitLevel(*this, f, ConvertToArgb4444); }

int Picture::WriteLevelAi88(QOStream &f) const { return Write16BitLevel(*this, f, ConvertToAi88); }

int Picture::WriteLevelP8(QOStream &f) const
{
  // No indices: the palette could not be built, so there is nothing to write.
  if (!_indices) return -1;
  PutWord16(f, PaaLayout::P8LzssMark1);
  PutWord16(f, PaaLayout::P8LzssMark2);
  PutWord16(f, static_cast<uint32_t>(_width));
  PutWord16(f, static_cast<uint32_t>(_height));
  return WritePackedData(f, _indices.get(), _width * _height);
}
