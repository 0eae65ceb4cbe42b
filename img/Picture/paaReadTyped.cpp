#include "engine/QStream/qstream.h"
#include "img/Picture/dxtDecode.h"
#include "img/Picture/paaLayout.h"
#include "img/Picture/paaReadLevels.h"
#include "img/Picture/picture.h"
#include "img/Picture/pixelFormats.h"

using namespace PaaRead;

namespace
{
// The picture format a type word stands for; TexFormDefault when it is none.
TexFormat FormatOfType(int type)
{
  switch (type)
  {
  case PaaLayout::TypeArgb1555: return TexFormARGB1555;
  case PaaLayout::TypeArgb4444: return TexFormARGB4444;
  case PaaLayout::TypeAi88: return TexFormAI88;
  case PaaLayout::TypeDxt1: return TexFormDXT1;
  case PaaLayout::TypeDxt2:
  case PaaLayout::TypeDxt3: return TexFormDXT3;
  case PaaLayout::TypeDxt4:
  case PaaLayout::TypeDxt5: return TexFormDXT5;
  default: return TexFormDefault;
  }
}

} // namespace

int Picture::LoadPaaTyped(QIStream &in, int level)
{
  Clear();
  if (level < 0) return -1;
  int type = GetWord16(in);
  if (in.fail()) return -1;
  TexFormat format = FormatOfType(type);
  if (format == TexFormDefault) return -1;
  int recorded[4];
  ReadTags(in, recorded);
  if (!SkipPalette(in)) return -1;
  _paletteCount = 0;
  const bool isDxt = format == TexFormDXT1 || format == TexFormDXT3 || format == TexFormDXT5;
  int result = -1;
  for (int i = 0; i <= level; ++i)
  {
    const bool wanted = i == level;
    int widthField = GetWord16(in);
    int height = GetWord16(in);
    if (in.fail()) return -1;
    if (widthField == 0 && height == 0)
    {
      // The file ends before the wanted level.
      Clear();
      _premultiplied = false;
      return 1;
    }
    int width = widthField & ~PaaLayout::LevelLzoFlag;
    int packed = GetWord24(in);
    if (in.fail() || !SizeFits(width, height)) return -1;
    if (isDxt)
    {
      // Blocks cover 4 x 4 pixels; other sides would decode past the data.
      if (width % 4 != 0 || height % 4 != 0) return -1;
      size_t rawSize = static_cast<size_t>(width) * static_cast<size_t>(height);
      if (format == TexFormDXT1) rawSize /= 2;
      const bool lzo = (widthField & PaaLayout::LevelLzoFlag) != 0;
      // Nothing is allocated for data the rest of the stream cannot hold.
      const int64_t stored = lzo ? packed : static_cast<int64_t>(rawSize);
      if (stored > BytesLeft(in) || (lzo && static_cast<int64_t>(rawSize) > LzoMaxOutput(packed))) return -1;
      if (!wanted)
      {
        // An earlier level is replaced by the next one: its size is known,
        // so its data is passed over without decoding.
        if (!SkipExactly(in, stored)) return -1;
        continue;
      }
      // Used only when read or unpacked whole. Raw blocks are in the stream
      // already; unpacked ones back their pages as the decoder writes them,
      // so data that gives out early has cost only what it filled.
      HeapArray<uint8_t> raw = lzo ? NewUnpopulated<uint8_t>(rawSize) : NewUncleared<uint8_t>(rawSize);
      if (!raw) return -1;
      bool ok = lzo ? ReadLzoLevel(in, packed, raw.get(), rawSize)
                    : in.Read(raw.get(), static_cast<int>(rawSize)) == static_cast<int>(rawSize);
      if (!ok) return -1;
      PixelArray pixels = DecodeDXTLevel(format, raw.get(), width, height);
      if (!pixels) return -1;
      AdoptPixels(std::move(pixels), width, height);
      _premultiplied = type == PaaLayout::TypeDxt2 || type == PaaLayout::TypeDxt4;
      result = 0;
    }
    else
    {
      int64_t count = static_cast<int64_t>(width) * height;
      LzssLevel words = ReadLzssLevel(in, count * 2);
      if (!words.bytes) return -1;
      if (!wanted) continue;
      // Data that gave out before the level was full fails it, and no
      // picture is made for what the data never proved it holds.
      if (!words.filled || !AllocPixelsUncleared(width, height)) return -1;
      // The pixels are converted even when the sum fails; the answer says so.
      ConvertFromLittleEndianWords(_pixels.get(), words.bytes.get(), static_cast<int>(count), format);
      _premultiplied = false;
      result = words.ok ? 0 : -1;
    }
  }
  _format = format;
  if (_pixels)
  {
    int inverse[4];
    BuildInverseSwizzle(recorded, inverse);
    ApplySwizzle(inverse);
  }
  return result;
}
