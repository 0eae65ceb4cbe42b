#include "engine/QStream/qstream.h"
#include "img/Picture/ddsHeader.h"
#include "img/Picture/dxtDecode.h"
#include "img/Picture/picture.h"
#include "img/Picture/pictureFormats.h"
#include <cstring>
#include <vector>

namespace
{
constexpr uint64_t DataStart = 4 + 124;

// The bytes one level of width x height occupies in the file: whole blocks
// for DXT (partial blocks of small levels count as whole ones).
uint64_t LevelBytes(const DdsSurfaceKind &kind, uint64_t width, uint64_t height)
{
  if (kind.blockBytes) return ((width + 3) / 4) * ((height + 3) / 4) * kind.blockBytes;
  return width * height * kind.bytesPerPixel;
}

// Decodes whole blocks covering width x height and keeps the top-left
// width x height of them (levels below 4 pixels, or of odd sides).
PixelArray DecodeCroppedDxtLevel(TexFormat format, const uint8_t *data, int width, int height,
                                 ReadProgress *progress)
{
  int w4 = (width + 3) & ~3, h4 = (height + 3) & ~3;
  PixelArray blocks = DecodeDXTLevel(format, data, w4, h4, progress);
  if (!blocks) return nullptr;
  if (w4 == width && h4 == height) return blocks;
  PixelArray cropped = NewUncleared<PackedColor>(static_cast<size_t>(width) * height);
  if (!cropped) return nullptr;
  for (int y = 0; y < height; ++y)
    memcpy(static_cast<void *>(cropped.get() + static_cast<size_t>(y) * width),
           blocks.get() + static_cast<size_t>(y) * w4, sizeof(PackedColor) * width);
  return cropped;
}
} // namespace

int Picture::LoadDds(const char *fileName, int level, ReadProgress *progress)
{
  Clear();
  if (level < 0) return -1;
  QIFStream in;
  in.Open(fileName);
  if (in.fail()) return -1;
  DdsHeader header;
  DdsSurfaceKind kind;
  if (!ReadDdsHeader(in, header) || !GetDdsSurfaceKind(header, kind)) return -1;
  // No side of a picture exceeds 2^30 (and SizeFits multiplies the two).
  if (header.width > (1u << 30) || header.height > (1u << 30)) return -1;
  if (!SizeFits(header.width, header.height)) return -1;

  // The header's data size must cover the top level's blocks (DXT) or
  // match its pixels exactly (uncompressed); only what the level needs is
  // read, and it must be in the file.
  uint64_t topBytes = LevelBytes(kind, header.width, header.height);
  uint64_t stated = DdsStatedDataSize(header, kind);
  if (kind.blockBytes)
  {
    if (header.width % 4 != 0 || header.height % 4 != 0 || stated < topBytes) return -1;
  }
  else if (stated != topBytes) return -1;
  if (static_cast<uint32_t>(level) >= DdsLevelCount(header)) return -1;

  uint64_t fileBytes = static_cast<uint64_t>(in.GetDataSize());
  uint64_t offset = DataStart;
  uint64_t width = header.width, height = header.height;
  for (int l = 0; l < level; ++l)
  {
    offset += LevelBytes(kind, width, height);
    if (offset > fileBytes) return -1;
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
  }
  uint64_t bytes = LevelBytes(kind, width, height);
  if (offset + bytes > fileBytes) return -1;
  UnclearedVector<uint8_t> data(static_cast<size_t>(bytes));
  in.SeekG(static_cast<unsigned>(offset));
  if (in.Read(data.data(), static_cast<int>(bytes)) != static_cast<int>(bytes)) return -1;

  int w = static_cast<int>(width), h = static_cast<int>(height);
  size_t count = static_cast<size_t>(w) * h;
  if (kind.blockBytes)
  {
    PixelArray pixels = DecodeCroppedDxtLevel(kind.format, data.data(), w, h, progress);
    if (!pixels) return -1;
    AdoptPixels(std::move(pixels), w, h);
  }
  else
  {
    // Every pixel is written from the data read in full above.
    if (!AllocPixelsUncleared(w, h)) return -1;
    const uint8_t *src = data.data();
    if (kind.bytesPerPixel == 4) memcpy(static_cast<void *>(_pixels.get()), src, count * 4);
    else
      for (size_t i = 0; i < count; ++i, src += 3) _pixels[i] = PackedColor(src[2], src[1], src[0], 255);
  }
  _format = kind.format;
  _premultiplied = false;
  _paletteCount = 0;
  _maxColor = PackedWhite;
  _procedural = RString();
  return 0;
}

int LoadDdsFile(Picture &pic, const char *fileName, int level, ReadProgress *progress)
{
  return pic.LoadDds(fileName, level, progress);
}
