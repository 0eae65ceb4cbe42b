#include <new>
#include <vector>
#include "engine/QStream/qstream.h"
#include "img/Picture/dxtEncode.h"
#include "img/Picture/dxtLevelEncode.h"
#include "img/Picture/paaWrite.h"
#include "img/Picture/picture.h"

// The blocks of a DXT level; DXT1 levels that are not opaque go through the
// alpha pre-pass (transparency in DXT1 is on or off, decided per 8 x 8 tile),
// made strip by strip inside the level encoder. Blocks are shared among one
// worker per core; the bytes do not depend on it.
int PrepareDxtLevel(const Picture &pic, TexFormat format, PaaLevelData &level)
{
  const int w = pic.Width(), h = pic.Height();
  if (!pic.HasPixels() || w % 4 != 0 || h % 4 != 0 || w <= 0 || h <= 0) return -1;
  if (format < TexFormDXT1 || format > TexFormDXT5) format = TexFormDXT5;
  level.format = format;
  const size_t n = static_cast<size_t>(w) * h;
  try
  {
    level.bytes.resize(format == TexFormDXT1 ? n / 2 : n);
  }
  catch (const std::bad_alloc &)
  {
    return -1;
  }
  const bool alphaOnOff = format == TexFormDXT1 && !pic.IsOpaque();
  if (!EncodeDXTLevel(level.bytes.data(), pic.Pixels(), w, h, format, ErrorMetricWeights, 0, alphaOnOff)) return -1;
  return 0;
}

// The level header and the blocks: LZO-packed for wide levels when that is
// smaller (and its size fits the 24-bit length), else raw.
int WriteDxtLevelData(QOStream &f, const PaaLevelData &level)
{
  const std::vector<uint8_t> &raw = level.bytes;
  std::vector<uint8_t> packed;
  int rawSize = static_cast<int>(raw.size());
  if (level.width >= PaaLzoMinWidth && LzoCompress999(raw.data(), rawSize, packed) &&
      packed.size() < raw.size() && packed.size() < (1u << 24))
  {
    PutWord16(f, static_cast<uint32_t>(level.width | PaaLayout::LevelLzoFlag));
    PutWord16(f, static_cast<uint32_t>(level.height));
    PutWord24(f, static_cast<uint32_t>(packed.size()));
    f.Write(packed.data(), static_cast<int>(packed.size()));
    return 0;
  }
  PutWord16(f, static_cast<uint32_t>(level.width));
  PutWord16(f, static_cast<uint32_t>(level.height));
  PutWord24(f, static_cast<uint32_t>(rawSize));
  f.Write(raw.data(), rawSize);
  return 0;
}
