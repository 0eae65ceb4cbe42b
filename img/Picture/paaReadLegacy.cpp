#include "engine/QStream/qstream.h"
#include "img/Picture/paaLayout.h"
#include "img/Picture/paaReadLevels.h"
#include "img/Picture/picture.h"
#include "img/Picture/pixelFormats.h"

using namespace PaaRead;

// Older ".paa" files have no type word: tags, an unused palette and
// LZSS-packed ARGB4444 levels. The stream stands where the file begins.
static int LoadLegacyArgb4444(Picture &pic, QIStream &in, int level, int recorded[4])
{
  pic.ReadTags(in, recorded);
  if (!SkipPalette(in)) return -1;
  pic.SetPaletteCount(0);
  int result = -1;
  for (int i = 0; i <= level; ++i)
  {
    int width = GetWord16(in);
    int height = GetWord16(in);
    if (in.fail()) return -1;
    if (width == 0 && height == 0)
    {
      pic.Clear();
      return 1;
    }
    GetWord24(in); // the packed length: the decoder finds the end itself
    if (in.fail() || !Picture::SizeFits(width, height)) return -1;
    int64_t count = static_cast<int64_t>(width) * height;
    LzssLevel words = ReadLzssLevel(in, count * 2);
    if (!words.bytes) return -1;
    if (i < level) continue;
    // As in the typed layout: a level its data did not fill makes no picture.
    if (!words.filled || !pic.AllocPixelsUncleared(width, height)) return -1;
    ConvertFromLittleEndianWords(pic.Pixels(), words.bytes.get(), static_cast<int>(count), TexFormARGB4444);
    result = words.ok ? 0 : -1;
  }
  return result;
}

int Picture::LoadPaa(QIStream &in, int level)
{
  int start = in.TellG();
  int result = LoadPaaTyped(in, level);
  if (result != -1 || level < 0) return result;
  // No type word (or a typed file that failed, which the legacy layout
  // refuses too: a type word is above any palette count).
  Clear();
  _premultiplied = false;
  in.clear();
  in.SeekG(static_cast<unsigned>(start));
  int recorded[4] = {TSAlpha, TSRed, TSGreen, TSBlue};
  result = LoadLegacyArgb4444(*this, in, level, recorded);
  if (result == 1) return 1;
  // Neither layout: a palette texture written under ".paa" has the P8
  // layout, which is tried last so that every file the writer makes loads.
  if (result < 0) return LoadPalettisedAt(in, start, level);
  _format = TexFormARGB4444;
  _premultiplied = false;
  if (_pixels)
  {
    int inverse[4];
    BuildInverseSwizzle(recorded, inverse);
    ApplySwizzle(inverse);
  }
  return result;
}
