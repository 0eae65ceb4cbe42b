#include "img/Picture/pngReader.h"
#include "img/Picture/picture.h"
#include "img/Picture/pngMessages.h"
#include "platform/osFile.h"
#include <csetjmp>
#include <cstring>
#include <sys/stat.h>

namespace
{
// zlib's deflate cannot expand data by more than this factor, so a file can
// never hold more raw image bytes than its size times this.
constexpr long long MaxInflateRatio = 1032;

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
  // The compressed data must be able to hold the rows it claims.
  long long rowBytes = (static_cast<long long>(w) * png_get_channels(_png, _info) * depth + 7) / 8;
  if (static_cast<long long>(h) * (rowBytes + 1) > _fileSize * MaxInflateRatio) return false;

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

// The row count is a member, so nothing of this frame changes after the
// recovery point.
bool PngReader::ReadImage(png_bytep *rows, const std::function<void(int)> &rowsDone)
{
  if (!_png || !_info) return false;
  _rowsRead = 0;
  if (setjmp(png_jmpbuf(_png))) return false;
  if (_interlaced)
  {
    png_read_image(_png, rows);
    for (; _rowsRead < _height; ++_rowsRead) OrderRow(rows[_rowsRead]);
    if (rowsDone) rowsDone(_height);
  }
  else
    // Row by row, as png_read_image reads a single pass, so that each row
    // can be used as soon as it is read.
    while (_rowsRead < _height)
    {
      png_read_row(_png, rows[_rowsRead], nullptr);
      OrderRow(rows[_rowsRead]);
      ++_rowsRead;
      if (rowsDone) rowsDone(_rowsRead);
    }
  png_read_end(_png, _endInfo);
  return true;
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
