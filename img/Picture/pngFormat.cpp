#include "img/Picture/pngFormat.h"
#include "img/Picture/pngMessages.h"
#include "img/Picture/pngReader.h"
#include "platform/atomicFile.h"
#include <bit>
#include <csetjmp>
#include <new>

// The pixels are handed to libpng as blue-green-red-alpha bytes, which is a
// PackedColor in memory on little-endian machines.
static_assert(std::endian::native == std::endian::little, "PackedColor bytes are blue, green, red, alpha");

namespace
{
PictureFormatPNG ThePngFormat;

void WriteToAtomicFile(png_structp png, png_bytep data, size_t size)
{
  auto *out = static_cast<AtomicFileWriter *>(png_get_io_ptr(png));
  if (!out->Write(data, size)) png_error(png, "write failed");
}

void FlushNothing(png_structp) {}

// The libpng part of a save; nothing of this frame changes after the
// recovery point but the row counter, which is not read after a jump.
bool WritePng(png_structp png, png_infop info, AtomicFileWriter &out, int width, int height,
              const PackedColor *pixels)
{
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &out, WriteToAtomicFile, FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_bgr(png);
  for (int y = 0; y < height; ++y)
  {
    const PackedColor *row = pixels + static_cast<size_t>(y) * width;
    png_write_row(png, reinterpret_cast<png_const_bytep>(row));
  }
  png_write_end(png, info);
  return true;
}
} // namespace

IPictureFormat *const PngPictureFormat = &ThePngFormat;

int PictureFormatPNG::Load(const char *fileName, int &width, int &height, PixelArray &pixels, ReadProgress *progress)
{
  PngReader reader;
  if (!reader.Open(fileName)) return -1;
  int w = reader.Width(), h = reader.Height();
  // Not cleared: it is handed on only once libpng has written every row.
  PixelArray block = NewUnpopulated<PackedColor>(static_cast<size_t>(w) * h);
  if (!block || !reader.ReadInto(reinterpret_cast<png_bytep>(block.get()), {}, progress)) return -1;
  reader.Close();
  width = w;
  height = h;
  pixels = std::move(block);
  return 0;
}

int PictureFormatPNG::LoadRows(const char *fileName, int &width, std::vector<std::unique_ptr<PackedColor[]>> &rows)
{
  PngReader reader;
  if (!reader.Open(fileName)) return -1;
  int w = reader.Width(), h = reader.Height();
  std::vector<std::unique_ptr<PackedColor[]>> own(h);
  // Each row is made as the reader comes to it.
  auto rowAt = [&](int y) {
    own[y].reset(new (std::nothrow) PackedColor[w]());
    return reinterpret_cast<png_bytep>(own[y].get());
  };
  if (!reader.ReadImage(rowAt)) return -1;
  reader.Close();
  width = w;
  rows = std::move(own);
  return 0;
}

int PictureFormatPNG::Save(const char *fileName, int width, int height, const PackedColor *pixels)
{
  if (!pixels || width <= 0 || height <= 0) return -1;
  AtomicFileWriter out;
  if (!out.Open(fileName)) return -1;
  png_structp png =
    png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngErrorToDebugOutput, PngWarningToDebugOutput);
  if (!png) return -1;
  png_infop info = png_create_info_struct(png);
  bool written = info && WritePng(png, info, out, width, height, pixels);
  png_destroy_write_struct(&png, info ? &info : nullptr);
  if (!written) return -1;
  return out.Commit() ? 0 : -1;
}
