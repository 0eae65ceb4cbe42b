#include <memory>
#include <new>
#include <vector>
#include "engine/QStream/qstream.h"
#include "img/Picture/dxtEncode.h"
#include "img/Picture/dxtLevelEncode.h"
#include "img/Picture/paaWrite.h"
#include "img/Picture/picture.h"

namespace
{
// The level header and the blocks: LZO-packed for wide levels when that is
// smaller (and its size fits the 24-bit length), else raw.
int WriteDxtLevelData(QOStream &f, int width, int height, const std::vector<uint8_t> &raw)
{
  std::vector<uint8_t> packed;
  int rawSize = static_cast<int>(raw.size());
  if (width >= PaaLzoMinWidth && LzoCompress999(raw.data(), rawSize, packed) &&
      packed.size() < raw.size() && packed.size() < (1u << 24))
  {
    PutWord16(f, static_cast<uint32_t>(width | PaaLayout::LevelLzoFlag));
    PutWord16(f, static_cast<uint32_t>(height));
    PutWord24(f, static_cast<uint32_t>(packed.size()));
    f.Write(packed.data(), static_cast<int>(packed.size()));
    return 0;
  }
  PutWord16(f, static_cast<uint32_t>(width));
  PutWord16(f, static_cast<uint32_t>(height));
  PutWord24(f, static_cast<uint32_t>(rawSize));
  f.Write(raw.data(), rawSize);
  return 0;
}
} // namespace

int Picture::WriteLevelDXT1(QOStream &f) const
{
  if (!_pixels || _width % 4 != 0 || _height % 4 != 0 || _width <= 0 || _height <= 0) return -1;
  size_t n = PixelCount();
  const PackedColor *src = _pixels.get();
  std::unique_ptr<PackedColor[]> scratch;
  if (!IsOpaque())
  {
    // Transparency in DXT1 is on or off: decide it per 8 x 8 tile first.
    scratch.reset(new (std::nothrow) PackedColor[n]);
    if (!scratch) return -1;
    MakeDXT1AlphaOnOff(scratch.get(), _pixels.get(), _width, _height);
    src = scratch.get();
  }
  std::vector<uint8_t> raw(n / 2);
  // Blocks are shared among one worker per core; the bytes do not depend on it.
  if (!EncodeDXTLevel(raw.data(), src, _width, _height, TexFormDXT1, ErrorMetricWeights, 0)) return -1;
  return WriteDxtLevelData(f, _width, _height, raw);
}

int Picture::WriteLevelDXT2to5(QOStream &f, TexFormat format) const
{
  if (!_pixels || _width % 4 != 0 || _height % 4 != 0 || _width <= 0 || _height <= 0) return -1;
  if (format < TexFormDXT2 || format > TexFormDXT5) format = TexFormDXT5;
  std::vector<uint8_t> raw(PixelCount());
  if (!EncodeDXTLevel(raw.data(), _pixels.get(), _width, _height, format, ErrorMetricWeights, 0)) return -1;
  return WriteDxtLevelData(f, _width, _height, raw);
}
