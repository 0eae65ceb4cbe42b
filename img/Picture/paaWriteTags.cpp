/*
 * Writes the tagged metadata and the palette of a PAA or PAC file to a stream, low byte first. The
 * wider Put functions build on PutWord16. A tag is a signature, a name and a payload length
 * followed by the payload, so the length given to PutTagHeader must equal the number of bytes
 * written after it.
 */
#include "engine/QStream/qstream.h"
#include "img/Picture/paaWrite.h"
#include "img/Picture/picture.h"
#include "img/Picture/textureHints.h"

void PutWord16(QOStream &f, uint32_t value)
{
  f.Put(static_cast<char>(value & 0xFF));
  f.Put(static_cast<char>((value >> 8) & 0xFF));
}

void PutWord24(QOStream &f, uint32_t value)
{
  PutWord16(f, value);
  f.Put(static_cast<char>((value >> 16) & 0xFF));
}

void PutWord32(QOStream &f, uint32_t value)
{
  PutWord16(f, value);
  PutWord16(f, value >> 16);
}

namespace
{
void PutTagHeader(QOStream &f, uint32_t name, uint32_t length)
{
  PutWord32(f, PaaLayout::TagSignature);
  PutWord32(f, name);
  PutWord32(f, length);
}
} // namespace

int Picture::WriteTags(QOStream &f, const TextureHints &hints, int alphaKind, PackedColor &average)
{
  average = hints._enableDynRange ? CalcAverageColorLinear() : CalcAverageColor();
  PutTagHeader(f, PaaLayout::TagAverageColor, 4);
  PutWord32(f, average.value);
  PutTagHeader(f, PaaLayout::TagMaxColor, 4);
  PutWord32(f, _maxColor.value);
  if (!IsOpaque())
  {
    // A kind of 1 or 2 from the caller is final; with any other value, say 0, the pixels decide: 2
    // when alpha is only on or off, else 1.
    int kind = alphaKind == 1 ? 1 : alphaKind == 2 || IsAlphaOnOff() ? 2 : 1;
    PutTagHeader(f, PaaLayout::TagAlphaFlag, 4);
    PutWord32(f, static_cast<uint32_t>(kind));
  }
  const TexSwizzle *swz = hints._channelSwizzle;
  bool identity = swz[0] == TSAlpha && swz[1] == TSRed && swz[2] == TSGreen && swz[3] == TSBlue;
  if (hints._virtualSwizzle && !identity)
  {
    PutTagHeader(f, PaaLayout::TagSwizzle, 4);
    for (int i = 0; i < 4; ++i) f.Put(static_cast<char>(swz[i]));
  }
  int procLength = _procedural.GetLength();
  if (procLength > 0)
  {
    PutTagHeader(f, PaaLayout::TagProcedural, static_cast<uint32_t>(procLength));
    f.Write(_procedural.Data(), procLength);
  }
  return 0;
}

int Picture::WriteOffsets(QOStream &f, const int *values, int count)
{
  PutTagHeader(f, PaaLayout::TagOffsets, 4 * PaaOffsetCount);
  // The tag keeps its full size whatever count is: slots past count are filled, and values past
  // PaaOffsetCount are dropped.
  for (int i = 0; i < PaaOffsetCount; ++i)
    PutWord32(f, values && i < count ? static_cast<uint32_t>(values[i]) : 0xFFFFFFFFu);
  return 0;
}

int Picture::WritePalette(QOStream &f) const
{
  PutWord16(f, static_cast<uint32_t>(_paletteCount));
  // Three bytes an entry, in the order blue, green, red; the mask drops alpha.
  for (int i = 0; i < _paletteCount; ++i) PutWord24(f, _palette[i].value & 0xFFFFFFu);
  return 0;
}

int Picture::WriteEmptyPalette(QOStream &f)
{
  PutWord16(f, 0);
  return 0;
}
