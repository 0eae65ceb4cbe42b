#include "img/Picture/pngReader.h"
#include "img/Picture/picture.h"
#include "img/Picture/pngMessages.h"
#include "platform/osFile.h"
#include "essentials/Memory/largeBlocks.h"
#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// zlib's deflate cannot expand data by more than this factor, so image data
// chunks can never give more raw image bytes than their size times this.
constexpr long long MaxInflateRatio = 1032;

// The pages of a picture buffer are populated this much at a time, as the
// rows reach them: ahead of the data by no more than this.
constexpr size_t PopulatedAhead = size_t(8) << 20;

// A chunk that claims more bytes than the file holds is cut short, but
// libpng allocates and clears the claimed size before it reads the data (it
// only warns about a chunk above its size limit): so no chunk may claim more
// than the file's size, and the ancillary chunks are passed over without a
// buffer, known ones as well as unknown ones.
void LimitChunksToFile(png_structp png, long long fileSize)
{
  png_set_chunk_malloc_max(png, static_cast<png_alloc_size_t>(fileSize));
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  // Every chunk libpng knows but the ones it needs (IHDR, PLTE, tRNS, IDAT,
  // IEND): none changes the pixels this reader asks for, which sets no
  // gamma, background or transparency expansion.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
}

// The pixels that Adam7's pass `pass` reads in the rows above y of an image
// width wide.
int64_t PassPixelsAbove(int pass, int width, int y)
{
  const int rowStart = PNG_PASS_START_ROW(pass), rowStep = 1 << PNG_PASS_ROW_SHIFT(pass);
  const int colStart = PNG_PASS_START_COL(pass), colStep = 1 << PNG_PASS_COL_SHIFT(pass);
  const int64_t rows = y > rowStart ? (y - rowStart + rowStep - 1) / rowStep : 0;
  const int64_t columns = width > colStart ? (width - colStart + colStep - 1) / colStep : 0;
  return rows * columns;
}
} // namespace

bool PngReader::Open(const char *fileName)
{
  Close();
  _file = OsFile::OpenReadStream(fileName);
  if (!_file) return false;
  struct stat st;
  if (fstat(fileno(_file), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  _fileSize = st.st_size;

  png_byte signature[8];
  if (fread(signature, 1, sizeof signature, _file) != sizeof signature) return false;
  if (png_sig_cmp(signature, 0, sizeof signature) != 0) return false;

  _png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngErrorToDebugOutput, PngWarningToDebugOutput);
  if (!_png) return false;
  _info = png_create_info_struct(_png);
  _endInfo = png_create_info_struct(_png);
  if (!_info || !_endInfo) return false;
  LimitChunksToFile(_png, _fileSize);
  return ReadHeader();
}

// Only members change between the recovery point and libpng's calls, so
// nothing of this frame is left indeterminate by a jump back.
bool PngReader::ReadHeader()
{
  if (setjmp(png_jmpbuf(_png))) return false;
  png_init_io(_png, _file);
  png_set_sig_bytes(_png, 8);
  png_read_info(_png, _info);

  png_uint_32 w = 0, h = 0;
  int depth = 0, colorType = 0;
  png_get_IHDR(_png, _info, &w, &h, &depth, &colorType, nullptr, nullptr, nullptr);
  if (!Picture::SizeFits(w, h)) return false;
  // The image data chunks must be able to hold the rows they claim.
  long long rowBytes = (static_cast<long long>(w) * png_get_channels(_png, _info) * depth + 7) / 8;
  if (!ImageDataCanFill(static_cast<long long>(h) * (rowBytes + 1))) return false;

  // 8-bit RGB rows are read as stored and made blue-green-red-alpha by
  // OrderRows, in less time than libpng's filler and swap take together;
  // the other kinds go through libpng's transforms.
  _storedRgb = depth == 8 && colorType == PNG_COLOR_TYPE_RGB;
  if (!_storedRgb)
  {
    if (depth < 8) png_set_packing(_png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(_png);
    if (colorType == PNG_COLOR_TYPE_RGB || colorType == PNG_COLOR_TYPE_GRAY)
      png_set_filler(_png, 0xFF, PNG_FILLER_AFTER);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(_png);
    png_set_bgr(_png);
  }
  png_set_interlace_handling(_png);
  png_read_update_info(_png, _info);

  png_get_IHDR(_png, _info, &w, &h, &depth, &colorType, nullptr, nullptr, nullptr);
  // Palette and 16-bit images end up here in another shape and are refused.
  if ((colorType != PNG_COLOR_TYPE_RGB && colorType != PNG_COLOR_TYPE_RGB_ALPHA) || depth != 8) return false;
  if (png_get_rowbytes(_png, _info) != static_cast<size_t>(w) * (_storedRgb ? 3 : 4)) return false;
  _width = static_cast<int>(w);
  _height = static_cast<int>(h);
  _interlaced = png_get_interlace_type(_png, _info) != PNG_INTERLACE_NONE;
  _opaque = (png_get_color_type(_png, _info) & PNG_COLOR_MASK_ALPHA) == 0;
  return true;
}

// libpng has just read the length and type of the first image data chunk.
// The image data chunks follow one another; only their headers are read,
// and only until they are seen to hold enough.
bool PngReader::ImageDataCanFill(long long rawBytes) const
{
  const int fd = fileno(_file);
  long long at = ftell(_file) - 8, held = 0;
  while (held * MaxInflateRatio < rawBytes)
  {
    png_byte header[8];
    if (at < 0 || pread(fd, header, sizeof header, at) != sizeof header || memcmp(header + 4, "IDAT", 4) != 0)
      return false;
    const long long length = png_get_uint_32(header);
    // A chunk cut short by the end of the file holds only what is there.
    held += std::min(length, _fileSize - (at + 8));
    at += 12 + length;
  }
  return true;
}

// Nothing of this frame but the row pointer and the pass with the pixels of
// the passes before it, which are not read after a jump back, changes after
// the recovery point; the row count is a member.
bool PngReader::ReadImage(const RowTarget &rowAt, const std::function<void(int)> &rowsDone, ReadProgress *progress)
{
  if (!_png || !_info) return false;
  _rowsRead = 0;
  // Every pass of an interlaced image writes rows all over the picture.
  std::unique_ptr<png_bytep[]> all;
  if (_interlaced)
  {
    all.reset(new (std::nothrow) png_bytep[_height]);
    if (!all) return false;
    for (int y = 0; y < _height; ++y)
      if (!(all[y] = rowAt(y))) return false;
  }
  // Progress counts the pixels read, of every pass: an interlaced image's
  // first passes read a sixty-fourth of them, its last one half.
  const int64_t pixels = static_cast<int64_t>(_width) * _height;
  if (setjmp(png_jmpbuf(_png))) return false;
  if (_interlaced)
  {
    // Pass by pass over every row, as png_read_image reads them, so that the
    // progress hears each row.
    int64_t before = 0;
    for (int pass = 0; pass < PNG_INTERLACE_ADAM7_PASSES; ++pass)
    {
      for (_rowsRead = 0; _rowsRead < _height; ++_rowsRead)
      {
        if (!ReadGoesOn(progress, before + PassPixelsAbove(pass, _width, _rowsRead), pixels)) return false;
        png_read_row(_png, all[_rowsRead], nullptr);
      }
      before += PassPixelsAbove(pass, _width, _height);
    }
    for (_rowsRead = 0; _rowsRead < _height; ++_rowsRead) OrderRow(all[_rowsRead]);
    if (rowsDone) rowsDone(_height);
  }
  else
    // Row by row, as png_read_image reads a single pass, so that each row
    // can be used as soon as it is read.
    while (_rowsRead < _height)
    {
      if (!ReadGoesOn(progress, static_cast<int64_t>(_width) * _rowsRead, pixels)) return false;
      png_bytep row = rowAt(_rowsRead);
      if (!row) return false;
      png_read_row(_png, row, nullptr);
      OrderRow(row);
      ++_rowsRead;
      if (rowsDone) rowsDone(_rowsRead);
    }
  png_read_end(_png, _endInfo);
  return true;
}

bool PngReader::ReadInto(png_bytep pixels, const std::function<void(int)> &rowsDone, ReadProgress *progress)
{
  const size_t rowBytes = static_cast<size_t>(_width) * 4;
  const int bandRows = static_cast<int>(std::max<size_t>(1, PopulatedAhead / std::max<size_t>(rowBytes, 1)));
  return ReadImage(
    [&](int y) {
      png_bytep row = pixels + rowBytes * static_cast<size_t>(y);
      if (!_interlaced && y % bandRows == 0)
        PopulateBlock(row, rowBytes * static_cast<size_t>(std::min(bandRows, _height - y)));
      return row;
    },
    rowsDone, progress);
}

void PngReader::OrderRow(png_bytep row) const
{
  if (!_storedRgb) return;
  // From the end, so that no pixel is overwritten before it is read. The
  // four bytes read at a pixel are its own and the next one's red, which
  // lies inside the row and before the pixels already written.
  for (int x = _width - 1; x >= 0; --x)
  {
    uint32_t v;
    memcpy(&v, row + 3 * x, 4);
    v = 0xFF000000u | __builtin_bswap32(v) >> 8;
    memcpy(row + 4 * x, &v, 4);
  }
}

void PngReader::Close()
{
  if (_png) png_destroy_read_struct(&_png, _info ? &_info : nullptr, _endInfo ? &_endInfo : nullptr);
  _png = nullptr;
  _info = _endInfo = nullptr;
  if (_file) fclose(_file);
  _file = nullptr;
  _width = _height = 0;
  _storedRgb = _interlaced = _opaque = false;
  _rowsRead = 0;
}
