#include "engine/QStream/qstream.h"
#include "img/Picture/dxtDecode.h"
#include "img/Picture/paaLayout.h"
#include "img/Picture/paaReadLevels.h"
#include "img/Picture/paaReadWalk.h"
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

// The pixels of one DXT level whose data stands at the stream position;
// false when it cannot be read.
bool ReadDxtPixels(QIStream &in, Picture &level, TexFormat format, int width, int height, bool lzo, int packed,
                   size_t rawSize, ReadProgress *progress)
{
  // Used only when read or unpacked whole. Raw blocks are in the stream
  // already; unpacked ones back their pages as the decoder writes them,
  // so data that gives out early has cost only what it filled.
  HeapArray<uint8_t> raw = lzo ? NewUnpopulated<uint8_t>(rawSize) : NewUncleared<uint8_t>(rawSize);
  if (!raw) return false;
  bool ok = lzo ? ReadLzoLevel(in, packed, raw.get(), rawSize)
                : in.Read(raw.get(), static_cast<int>(rawSize)) == static_cast<int>(rawSize);
  if (!ok) return false;
  PixelArray pixels = DecodeDXTLevel(format, raw.get(), width, height, progress);
  if (!pixels) return false;
  level.AdoptPixels(std::move(pixels), width, height);
  return true;
}
} // namespace

void PaaRead::ReadTypedLevels(QIStream &in, LevelWalk &walk, const Picture &base)
{
  // A failed level is tried in the other layouts, which answer for it.
  const Picture failed;
  Picture head(base);
  head.Clear();
  int type = GetWord16(in);
  TexFormat format = in.fail() ? TexFormDefault : FormatOfType(type);
  int recorded[4];
  if (format != TexFormDefault) head.ReadTags(in, recorded);
  if (format == TexFormDefault || !SkipPalette(in)) return walk.GiveRest(0, -1, failed);
  head.SetPaletteCount(0);
  int inverse[4];
  BuildInverseSwizzle(recorded, inverse);
  const bool isDxt = format == TexFormDXT1 || format == TexFormDXT3 || format == TexFormDXT5;
  const bool premultiplied = type == PaaLayout::TypeDxt2 || type == PaaLayout::TypeDxt4;
  // Every level up to the last wanted one is read; one that is not wanted is
  // only passed over.
  for (int i = 0; i <= walk.Last(); ++i)
  {
    if (!walk.GoesOn(in)) return walk.GiveRest(i, -1, failed);
    int widthField = GetWord16(in);
    int height = GetWord16(in);
    if (in.fail()) return walk.GiveRest(i, -1, failed);
    if (widthField == 0 && height == 0)
    {
      // The file ends before this level.
      Picture missing(head);
      missing.Clear();
      missing.SetPremultiplied(false);
      return walk.GiveRest(i, 1, missing);
    }
    int width = widthField & ~PaaLayout::LevelLzoFlag;
    int packed = GetWord24(in);
    if (in.fail() || !Picture::SizeFits(width, height)) return walk.GiveRest(i, -1, failed);
    Picture level(head);
    bool read = false;
    if (isDxt)
    {
      // Blocks cover 4 x 4 pixels; other sides would decode past the data.
      if (width % 4 != 0 || height % 4 != 0) return walk.GiveRest(i, -1, failed);
      size_t rawSize = static_cast<size_t>(width) * static_cast<size_t>(height);
      if (format == TexFormDXT1) rawSize /= 2;
      const bool lzo = (widthField & PaaLayout::LevelLzoFlag) != 0;
      // Nothing is allocated for data the rest of the stream cannot hold.
      const int64_t stored = lzo ? packed : static_cast<int64_t>(rawSize);
      if (stored > BytesLeft(in) || (lzo && static_cast<int64_t>(rawSize) > LzoMaxOutput(packed)))
        return walk.GiveRest(i, -1, failed);
      const unsigned at = static_cast<unsigned>(in.TellG());
      if (walk.Wants(i))
      {
        // The decoding steps through the stretch of the stream the level fills.
        ReadProgressPart part(walk.Progress(), at, stored, in.GetDataSize());
        read = ReadDxtPixels(in, level, format, width, height, lzo, packed, rawSize, walk.Progress() ? &part : nullptr);
        level.SetPremultiplied(premultiplied);
        // The next level starts where the data ends, however the reading went.
        in.SeekG(at);
      }
      // A level that is not wanted is passed over without decoding: its size
      // is known, and the stream holds it (checked above).
      SkipExactly(in, stored);
    }
    else
    {
      int64_t count = static_cast<int64_t>(width) * height;
      LzssLevel words = ReadLzssLevel(in, count * 2);
      if (!words.bytes) return walk.GiveRest(i, -1, failed);
      // A level whose data or sum fails is no picture of this layout.
      read = walk.Wants(i) && words.ok && level.AllocPixelsUncleared(width, height);
      if (read)
      {
        ConvertFromLittleEndianWords(level.Pixels(), words.bytes.get(), static_cast<int>(count), format);
        level.SetPremultiplied(false);
      }
    }
    if (!walk.Wants(i)) continue;
    if (!read)
    {
      walk.Give(i, -1, Picture(failed));
      continue;
    }
    level.SetFormat(format);
    level.ApplySwizzle(inverse);
    walk.Give(i, 0, std::move(level));
  }
}
