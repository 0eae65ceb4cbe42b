/*
 * Parses the fixed-size start of a DDS file and works out from it the surface format, the stated
 * data size and the number of levels. ReadDdsHeader checks only the magic and the size field and
 * copies the rest unchecked; GetDdsSurfaceKind then accepts or refuses the format, and its result
 * feeds DdsStatedDataSize.
 */
#include "img/Picture/ddsHeader.h"
#include "engine/QStream/qstream.h"
#include "img/Picture/littleEndian.h"

namespace
{
constexpr uint32_t DdsMagic = 0x20534444; // "DDS "
constexpr uint32_t HeaderSize = 124;
constexpr uint32_t FlagPitch = 0x8;
constexpr uint32_t FlagMipMapCount = 0x20000;
constexpr uint32_t FlagLinearSize = 0x80000;
constexpr uint32_t PixelFourCC = 0x4;
constexpr uint32_t PixelRgb = 0x40;

constexpr uint32_t FourCC(char a, char b, char c, char d)
{
  // The first character lands in the lowest byte, matching what LittleEndian32 reads from the
  // file. Going through unsigned char avoids sign extension.
  return static_cast<uint32_t>(static_cast<unsigned char>(a)) |
         static_cast<uint32_t>(static_cast<unsigned char>(b)) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(c)) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(d)) << 24;
}
} // namespace

bool ReadDdsHeader(QIStream &in, DdsHeader &h)
{
  uint8_t bytes[4 + HeaderSize];
  if (in.Read(bytes, sizeof bytes) != static_cast<int>(sizeof bytes)) return false;
  if (LittleEndian32(bytes) != DdsMagic) return false;
  const uint8_t *p = bytes + 4;
  if (LittleEndian32(p) != HeaderSize) return false;
  h.flags = LittleEndian32(p + 4);
  h.height = LittleEndian32(p + 8);
  h.width = LittleEndian32(p + 12);
  h.pitchOrLinearSize = LittleEndian32(p + 16);
  h.mipMapCount = LittleEndian32(p + 24);
  // The pixel format starts at 72 with its own size field.
  h.pixelFlags = LittleEndian32(p + 76);
  h.fourCC = LittleEndian32(p + 80);
  h.rgbBitCount = LittleEndian32(p + 84);
  h.redMask = LittleEndian32(p + 88);
  h.greenMask = LittleEndian32(p + 92);
  h.blueMask = LittleEndian32(p + 96);
  h.alphaMask = LittleEndian32(p + 100);
  return true;
}

bool GetDdsSurfaceKind(const DdsHeader &h, DdsSurfaceKind &kind)
{
  // Reset first, so a refused header leaves the defaults in kind.
  kind = DdsSurfaceKind();
  if (h.pixelFlags & PixelFourCC)
  {
    struct
    {
      uint32_t code;
      TexFormat format;
    } const table[] = {{FourCC('D', 'X', 'T', '1'), TexFormDXT1}, {FourCC('D', 'X', 'T', '2'), TexFormDXT2},
                       {FourCC('D', 'X', 'T', '3'), TexFormDXT3}, {FourCC('D', 'X', 'T', '4'), TexFormDXT4},
                       {FourCC('D', 'X', 'T', '5'), TexFormDXT5}};
    for (const auto &e : table)
      if (e.code == h.fourCC)
      {
        kind.format = e.format;
        // A block covers 4 x 4 pixels, so 8 bytes make 4 bits per pixel and 16 bytes make 8.
        kind.blockBytes = e.format == TexFormDXT1 ? 8 : 16;
        kind.bitsPerPixel = e.format == TexFormDXT1 ? 4 : 8;
        return true;
      }
    return false;
  }
  if (!(h.pixelFlags & PixelRgb)) return false;
  if (h.redMask != 0xFF0000 || h.greenMask != 0xFF00 || h.blueMask != 0xFF) return false;
  // 32-bit pixels need the alpha mask in the top byte, while for 24-bit ones the mask is ignored.
  if (h.rgbBitCount == 32 && h.alphaMask == 0xFF000000u) kind.bytesPerPixel = 4;
  else if (h.rgbBitCount == 24) kind.bytesPerPixel = 3;
  else return false;
  kind.format = TexFormARGB8888;
  kind.bitsPerPixel = kind.bytesPerPixel * 8;
  return true;
}

uint64_t DdsStatedDataSize(const DdsHeader &h, const DdsSurfaceKind &kind)
{
  // A pitch is bytes per row and takes precedence if both flags are set.
  if (h.flags & FlagPitch) return static_cast<uint64_t>(h.height) * h.pitchOrLinearSize;
  if (h.flags & FlagLinearSize) return h.pitchOrLinearSize;
  // DXT1 at 256 x 256 gives 256 * 4 * 256 / 8 = 32768 bytes.
  return static_cast<uint64_t>(h.height) * kind.bitsPerPixel * h.width / 8;
}

uint32_t DdsLevelCount(const DdsHeader &h)
{
  if ((h.flags & FlagMipMapCount) && h.mipMapCount > 0) return h.mipMapCount;
  return 1;
}
