#include <cstring>
#include "engine/QStream/qstream.h"
#include "img/Picture/paaLayout.h"
#include "img/Picture/paaReadLevels.h"
#include "img/Picture/paaReadWalk.h"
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
void PaaRead::ReadP8Levels(QIStream &in, LevelWalk &walk, const Picture &base)
{
  Picture head(base);
  head.Clear();
  // A level that fails keeps what was read before it, without indices;
  // palette colours count as premultiplied when they are expanded.
  auto failFrom = [&](int level) {
    Picture failed(head);
    failed.SetPremultiplied(true);
    walk.GiveRest(level, -1, failed);
  };
  head.ReadTags(in, nullptr);
  int count = GetWord16(in);
  if (in.fail() || count > Picture::MaxPalette) return failFrom(0);
  head.SetPaletteCount(count);
  PackedColor *palette = head.Palette();
  for (int i = 0; i < count; ++i)
  {
    uint32_t rgb = static_cast<uint32_t>(GetWord24(in));
    if (in.fail()) return failFrom(0);
    palette[i] = rgb == 0xFF00FFu ? TransparentKey : PackedColor(rgb | 0xFF000000u);
  }
  head.SetFormat(TexFormP8);
  for (int i = 0; i <= walk.Last(); ++i)
  {
    if (!walk.GoesOn(in)) return failFrom(i);
    P8Level current;
    int step = ReadP8Level(in, current);
    if (step < 0) return failFrom(i);
    if (step == 1)
    {
      // The file ends before this level: an empty picture.
      Picture missing(head);
      missing.Clear();
      missing.SetPremultiplied(false);
      return walk.GiveRest(i, 1, missing);
    }
    if (!walk.Wants(i)) continue;
    Picture level(head);
    level.SetPremultiplied(true);
    if (!current.ok || !level.AllocIndices(current.width, current.height))
    {
      walk.Give(i, -1, std::move(level));
      continue;
    }
    memcpy(level.Indices(), current.bytes.get(), static_cast<size_t>(current.width) * current.height);
    walk.Give(i, 0, std::move(level));
  }
}
