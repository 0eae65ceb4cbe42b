/*
 * Turns one level of a picture into file bytes in two steps. PreparePaaLevel copies the pixels or
 * indices into a PaaLevelData in file byte order, and WritePaaLevelData then packs and writes from
 * that copy alone, so the picture may change between the two. The format stored by the first step
 * picks the header layout in the second. DXT levels are handed on to the DXT functions at both
 * steps, and the WriteLevel members of Picture run the steps back to back.
 */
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
  // The caller has already put the sides into f, so a failure here leaves a partial level in the
  // stream.
  if (packed.IsError() || packed.pcount() <= 0) return -1;
  PutWord24(f, static_cast<uint32_t>(packed.pcount()));
  f.Write(packed.str(), packed.pcount());
  return 0;
}

using ConvertWords = void (*)(uint16_t *dst, const PackedColor *src, int n);

int Prepare16BitLevel(const Picture &pic, ConvertWords convert, PaaLevelData &level)
{
  if (!pic.HasPixels()) return -1;
  int n = pic.Width() * pic.Height();
  // Allocated with nothrow, so running out of memory gives -1 here, as the catch below does for
  // the resize.
  std::unique_ptr<uint16_t[]> words(new (std::nothrow) uint16_t[n]);
  if (!words) return -1;
  try
  {
    // Two bytes a pixel: a 4 x 4 level has n = 16 and takes 32 bytes.
    level.bytes.resize(size_t(n) * 2);
  }
  catch (const std::bad_alloc &)
  {
    return -1;
  }
  convert(words.get(), pic.Pixels(), n);
  // Files hold the words little-endian whatever the machine.
  for (int i = 0; i < n; ++i)
  {
    // Low byte first: the word 0x1234 is stored as 0x34, 0x12.
    level.bytes[2 * i] = static_cast<uint8_t>(words[i] & 0xFF);
    level.bytes[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
  }
  return 0;
}

int PrepareP8Level(const Picture &pic, PaaLevelData &level)
{
  // No indices: the palette could not be built, so there is nothing to write.
  if (!pic.HasIndices()) return -1;
  const uint8_t *indices = pic.Indices();
  try
  {
    // One byte a pixel; the cast makes the product in size_t instead of int.
    level.bytes.assign(indices, indices + static_cast<size_t>(pic.Width()) * pic.Height());
  }
  catch (const std::bad_alloc &)
  {
    return -1;
  }
  return 0;
}
} // namespace

int PreparePaaLevel(const Picture &pic, TexFormat format, PaaLevelData &level)
{
  level.format = format;
  level.width = pic.Width();
  level.height = pic.Height();
  switch (format)
  {
  case TexFormARGB1555: return Prepare16BitLevel(pic, ConvertToArgb1555, level);
  case TexFormARGB4444: return Prepare16BitLevel(pic, ConvertToArgb4444, level);
  case TexFormAI88: return Prepare16BitLevel(pic, ConvertToAi88, level);
  case TexFormP8: return PrepareP8Level(pic, level);
  // A format that is not DXT1 to DXT5 is changed to DXT5 in level.format, which the writing step
  // then follows.
  default: return PrepareDxtLevel(pic, format, level);
  }
}

int WritePaaLevelData(QOStream &f, const PaaLevelData &level)
{
  const int size = static_cast<int>(level.bytes.size());
  switch (level.format)
  {
  case TexFormARGB1555:
  case TexFormARGB4444:
  case TexFormAI88:
    PutWord16(f, static_cast<uint32_t>(level.width));
    PutWord16(f, static_cast<uint32_t>(level.height));
    return WritePackedData(f, level.bytes.data(), size);
  case TexFormP8:
    // The marks stand where other formats have their width, so with the 3-byte length this header
    // takes 11 bytes instead of 7.
    PutWord16(f, PaaLayout::P8LzssMark1);
    PutWord16(f, PaaLayout::P8LzssMark2);
    PutWord16(f, static_cast<uint32_t>(level.width));
    PutWord16(f, static_cast<uint32_t>(level.height));
    return WritePackedData(f, level.bytes.data(), size);
  default: return WriteDxtLevelData(f, level);
  }
}

namespace
{
int WriteLevel(const Picture &pic, QOStream &f, TexFormat format)
{
  PaaLevelData level;
  if (PreparePaaLevel(pic, format, level) < 0) return -1;
  return WritePaaLevelData(f, level);
}
} // namespace

int Picture::WriteLevelArgb1555(QOStream &f) const { return WriteLevel(*this, f, TexFormARGB1555); }

int Picture::WriteLevelArgb4444(QOStream &f) const { return WriteLevel(*this, f, TexFormARGB4444); }

int Picture::WriteLevelAi88(QOStream &f) const { return WriteLevel(*this, f, TexFormAI88); }

int Picture::WriteLevelP8(QOStream &f) const { return WriteLevel(*this, f, TexFormP8); }

int Picture::WriteLevelDXT1(QOStream &f) const { return WriteLevel(*this, f, TexFormDXT1); }

int Picture::WriteLevelDXT2to5(QOStream &f, TexFormat format) const
{
  // Without this, DXT1 would be written as DXT1 and a 16-bit format or P8 would take its own path
  // in WriteLevel.
  if (format < TexFormDXT2 || format > TexFormDXT5) format = TexFormDXT5;
  return WriteLevel(*this, f, format);
}
