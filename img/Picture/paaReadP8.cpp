#include <cstring>
#include "engine/QStream/qstream.h"
#include "img/Picture/paaLayout.h"
#include "img/Picture/paaReadLevels.h"
#include "img/Picture/picture.h"

using namespace PaaRead;

namespace
{
// One P8 level: LZSS form (after the two marks) or run-length form.
struct P8Level
{
  HeapArray<uint8_t> bytes;
  int width = 0, height = 0;
  bool ok = false;
};

// 1: the level list has ended; -1: the file cannot be read on; 0: the level
// (whose `ok` tells whether its data decoded whole).
int ReadP8Level(QIStream &in, P8Level &out)
{
  int first = GetWord16(in);
  int second = GetWord16(in);
  if (in.fail()) return -1;
  const bool lzss = first == PaaLayout::P8LzssMark1 && second == PaaLayout::P8LzssMark2;
  int width = first, height = second;
  if (lzss)
  {
    width = GetWord16(in);
    height = GetWord16(in);
    if (in.fail()) return -1;
  }
  if (width == 0 && height == 0) return 1;
  GetWord24(in); // the packed length: the decoders find the end themselves
  if (in.fail() || !Picture::SizeFits(width, height)) return -1;
  int64_t size = static_cast<int64_t>(width) * height;
  out.width = width;
  out.height = height;
  if (lzss)
  {
    LzssLevel level = ReadLzssLevel(in, size);
    if (!level.bytes) return -1;
    out.bytes = std::move(level.bytes);
    out.ok = level.ok;
    return 0;
  }
  if (size > RleMaxOutput(BytesLeft(in))) return -1;
  out.bytes = NewCleared<uint8_t>(static_cast<size_t>(size));
  if (!out.bytes) return -1;
  out.ok = ReadRleLevel(in, out.bytes.get(), static_cast<size_t>(size));
  return 0;
}
} // namespace

// Palette files read as ".pac" without a type word: tags, the palette with
// its colours, P8 levels. The stream stands where the file begins.
static int LoadPalettised(Picture &pic, QIStream &in, int level)
{
  pic.ReadTags(in, nullptr);
  int count = GetWord16(in);
  if (in.fail() || count > Picture::MaxPalette) return -1;
  pic.SetPaletteCount(count);
  PackedColor *palette = pic.Palette();
  for (int i = 0; i < count; ++i)
  {
    uint32_t rgb = static_cast<uint32_t>(GetWord24(in));
    if (in.fail()) return -1;
    palette[i] = rgb == 0xFF00FFu ? TransparentKey : PackedColor(rgb | 0xFF000000u);
  }
  pic.SetFormat(TexFormP8);
  P8Level current;
  for (int i = 0; i <= level; ++i)
  {
    current = P8Level();
    int step = ReadP8Level(in, current);
    if (step != 0) return step;
  }
  if (!current.ok) return -1;
  if (!pic.AllocIndices(current.width, current.height)) return -1;
  memcpy(pic.Indices(), current.bytes.get(), static_cast<size_t>(current.width) * current.height);
  return 0;
}

int Picture::LoadPalettisedAt(QIStream &in, int start, int level)
{
  Clear();
  in.clear();
  in.SeekG(static_cast<unsigned>(start));
  int result = LoadPalettised(*this, in, level);
  if (result == 1)
  {
    // The file ends before the wanted level: an empty picture.
    Clear();
    _premultiplied = false;
    return 1;
  }
  if (result < 0) _indices.reset();
  // Palette colours count as premultiplied when they are expanded.
  _premultiplied = true;
  return result;
}

int Picture::LoadPac(QIStream &in, int level)
{
  int start = in.TellG();
  int result = LoadPaaTyped(in, level);
  // A typed file answers for itself; a level it lacks is missing (1).
  if (result != -1 || level < 0) return result;
  return LoadPalettisedAt(in, start, level);
}
