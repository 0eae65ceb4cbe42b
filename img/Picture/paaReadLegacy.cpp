#include "engine/QStream/qstream.h"
#include "img/Picture/paaLayout.h"
#include "img/Picture/paaReadLevels.h"
#include "img/Picture/paaReadWalk.h"
#include "img/Picture/picture.h"
#include "img/Picture/pixelFormats.h"

using namespace PaaRead;

// Older ".paa" files have no type word: tags, an unused palette and
// LZSS-packed ARGB4444 levels. The stream stands where the file begins.
void PaaRead::ReadLegacyLevels(QIStream &in, LevelWalk &walk, const Picture &base)
{
  // A failed level is tried in the P8 layout, which answers for it.
  const Picture failed;
  Picture head(base);
  head.Clear();
  head.SetPremultiplied(false);
  int recorded[4] = {TSAlpha, TSRed, TSGreen, TSBlue};
  head.ReadTags(in, recorded);
  if (!SkipPalette(in)) return walk.GiveRest(0, -1, failed);
  head.SetPaletteCount(0);
  int inverse[4];
  BuildInverseSwizzle(recorded, inverse);
  for (int i = 0; i <= walk.Last(); ++i)
  {
    if (!walk.GoesOn(in)) return walk.GiveRest(i, -1, failed);
    int width = GetWord16(in);
    int height = GetWord16(in);
    if (in.fail()) return walk.GiveRest(i, -1, failed);
    if (width == 0 && height == 0)
    {
      Picture missing(head);
      missing.Clear();
      return walk.GiveRest(i, 1, missing);
    }
    GetWord24(in); // the packed length: the decoder finds the end itself
    if (in.fail() || !Picture::SizeFits(width, height)) return walk.GiveRest(i, -1, failed);
    int64_t count = static_cast<int64_t>(width) * height;
    LzssLevel words = ReadLzssLevel(in, count * 2);
    if (!words.bytes) return walk.GiveRest(i, -1, failed);
    if (!walk.Wants(i)) continue;
    // As in the typed layout: a level whose data or sum fails is no picture.
    Picture level(head);
    if (!words.ok || !level.AllocPixelsUncleared(width, height))
    {
      walk.Give(i, -1, Picture(failed));
      continue;
    }
    ConvertFromLittleEndianWords(level.Pixels(), words.bytes.get(), static_cast<int>(count), TexFormARGB4444);
    level.SetFormat(TexFormARGB4444);
    level.ApplySwizzle(inverse);
    walk.Give(i, 0, std::move(level));
  }
}
