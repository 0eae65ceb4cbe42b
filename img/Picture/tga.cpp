/*
 * Reads and writes uncompressed true-colour TGA files. Reading checks the header, then that the
 * file is long enough for the pixels it claims, and only then allocates the result and fills it a
 * row at a time, flipping bottom-up files. The sizes reach the caller only after the last row.
 * Writing has one layout, 32 bits with the top row first, and succeeds only if the final commit
 * does.
 */
#include "img/Picture/tga.h"
#include "img/Picture/picture.h"
#include "platform/atomicFile.h"
#include "platform/osFile.h"
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <vector>

namespace
{
// unique_ptr calls its deleter only for a non-null pointer, so a failed open never reaches fclose.
struct FileCloser
{
  void operator()(FILE *f) const { fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

bool ReadByte(FILE *f, int &v)
{
  int c = getc(f);
  if (c == EOF) return false;
  v = c;
  return true;
}

// Low byte first: 0x80 then 0x02 gives 0x0280, which is 640.
bool ReadWord(FILE *f, int &v)
{
  int lo, hi;
  if (!ReadByte(f, lo) || !ReadByte(f, hi)) return false;
  v = lo | (hi << 8);
  return true;
}

// The header fields that must be zero, and the rest.
bool ReadHeader(FILE *f, int &width, int &height, int &bits, int &descriptor)
{
  int idLength, mapType, imageType, mapFirst, mapLength, mapEntry, x0, y0;
  if (!ReadByte(f, idLength)) return false;
  if (!ReadByte(f, mapType) || mapType != 0) return false;
  if (!ReadByte(f, imageType) || imageType != 2) return false;
  if (!ReadWord(f, mapFirst) || mapFirst != 0) return false;
  if (!ReadWord(f, mapLength) || mapLength != 0) return false;
  if (!ReadByte(f, mapEntry) || mapEntry != 0) return false;
  if (!ReadWord(f, x0) || x0 != 0) return false;
  if (!ReadWord(f, y0) || y0 != 0) return false;
  if (!ReadWord(f, width) || !ReadWord(f, height)) return false;
  if (!ReadByte(f, bits) || !ReadByte(f, descriptor)) return false;
  // The image id follows the 18-byte header.
  for (int i = 0; i < idLength; ++i)
  {
    int skip;
    if (!ReadByte(f, skip)) return false;
  }
  // The row order bit, 0x20, is masked off because both orders are accepted. What remains must be
  // the alpha bit count that goes with the depth: 8 for 32 bits, none for 24, 1 for 16. So 0x28
  // and 0x08 both pass at 32 bits.
  int kind = descriptor & ~0x20;
  switch (bits)
  {
  case 32: return kind == 0x08;
  case 24: return kind == 0x00;
  case 16: return kind == 0x01;
  default: return false;
  }
}
} // namespace

std::unique_ptr<uint8_t[]> ReadTga(const char *fileName, int &width, int &height, int &bits,
                                   ReadProgress *progress)
{
  width = height = bits = 0;
  FilePtr f(OsFile::OpenReadStream(fileName));
  if (!f) return nullptr;
  struct stat st;
  if (fstat(fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  // The buffer has to be set before the first read from the stream.
  if (setvbuf(f.get(), nullptr, _IOFBF, 65536) != 0 && setvbuf(f.get(), nullptr, _IOFBF, 1024) != 0)
    return nullptr;

  int w, h, fileBits, descriptor;
  if (!ReadHeader(f.get(), w, h, fileBits, descriptor)) return nullptr;
  if (!Picture::SizeFits(w, h)) return nullptr;
  // Never allocate more than the rest of the file can fill.
  long long inBytes = static_cast<long long>(w) * h * (fileBits / 8);
  // The position is now just past the header and image id, so this is what remains for pixels. A
  // 100 x 50 image at 24 bits needs 15000 bytes.
  long long left = static_cast<long long>(st.st_size) - ftell(f.get());
  if (inBytes > left) return nullptr;

  int outBytesPerPixel = fileBits == 16 ? 2 : 4;
  size_t rowOut = static_cast<size_t>(w) * outBytesPerPixel;
  std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[rowOut * h]());
  if (!out) return nullptr;
  std::vector<uint8_t> row(static_cast<size_t>(w) * (fileBits / 8));
  bool topDown = (descriptor & 0x20) != 0;
  for (int y = 0; y < h; ++y)
  {
    if (fread(row.data(), 1, row.size(), f.get()) != row.size()) return nullptr;
    // In a bottom-up file of 4 rows, the first row read goes to row 3.
    uint8_t *dst = out.get() + rowOut * static_cast<size_t>(topDown ? y : h - 1 - y);
    // For 16 and 32 bits the file row and the output row have the same size.
    if (fileBits != 24) memcpy(dst, row.data(), rowOut);
    else
      for (int x = 0; x < w; ++x)
      {
        dst[4 * x + 0] = row[3 * x + 0];
        dst[4 * x + 1] = row[3 * x + 1];
        dst[4 * x + 2] = row[3 * x + 2];
        dst[4 * x + 3] = 255;
      }
    if (!ReadGoesOn(progress, y + 1, h)) return nullptr;
  }
  width = w;
  height = h;
  bits = fileBits == 16 ? 16 : 32;
  return out;
}

int WriteTga(const char *fileName, int width, int height, const uint32_t *pixels)
{
  // The header holds 16-bit sides; larger pictures cannot be written.
  if (width < 0 || height < 0 || width > 65535 || height > 65535) return -1;
  AtomicFileWriter out;
  if (!out.Open(fileName)) return -1;
  // Type 2 with 32 bits a pixel; 0x28 is top row first (0x20) plus 8 alpha bits.
  uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                        static_cast<uint8_t>(width & 0xFF), static_cast<uint8_t>(width >> 8),
                        static_cast<uint8_t>(height & 0xFF), static_cast<uint8_t>(height >> 8),
                        32, 0x28};
  if (!out.Write(header, sizeof header)) return -1;
  std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
  for (int y = 0; y < height; ++y)
  {
    const uint32_t *src = pixels + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x)
    {
      // Shifts fix the file order as blue, green, red, alpha on any host: 0xFF102030 is written as
      // 30 20 10 FF.
      uint32_t c = src[x];
      row[4 * x + 0] = static_cast<uint8_t>(c);
      row[4 * x + 1] = static_cast<uint8_t>(c >> 8);
      row[4 * x + 2] = static_cast<uint8_t>(c >> 16);
      row[4 * x + 3] = static_cast<uint8_t>(c >> 24);
    }
    if (!out.Write(row.data(), row.size())) return -1;
  }
  return out.Commit() ? 0 : -1;
}
