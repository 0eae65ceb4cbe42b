/*
 * Makes PNG files for tests in two ways. A fixture's rows are written to disk by libpng, with
 * optional palette, text, interlacing and a hook for further chunks; the rows can be generated
 * from a colour function and the fields altered before writing. Alternatively, signature, header
 * and chunks are put together in memory byte by byte, which lets a test append chunks that libpng
 * would not write.
 */
#include "pngFixture.h"
#include <csetjmp>
#include <cstdio>
#include <png.h>
#include <utility>
#include <zlib.h>

namespace
{
bool WriteAll(png_structp png, png_infop info, FILE *f, const PngFixture &fx, png_bytep *rows, png_colorp pal,
              png_textp text)
{
  // A libpng error jumps back here. The vectors and handles belong to the caller, so the jump
  // skips no destructor of theirs and the caller still cleans up.
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, f);
  png_set_IHDR(png, info, fx.width, fx.height, fx.bitDepth, fx.colorType,
               fx.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (pal) png_set_PLTE(png, info, pal, static_cast<int>(fx.palette.size() / 3));
  if (text) png_set_text(png, info, text, 1);
  // The hook must run before the info is written, since that call emits the chunks set so far.
  if (fx.extra) fx.extra(png, info);
  png_write_info(png, info);
  // Takes whole rows and runs the interlace passes itself.
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}
} // namespace

bool PngFixture::Write(const std::string &path) const
{
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rowPointers;
  for (const auto &r : rows) rowPointers.push_back(const_cast<png_bytep>(r.data()));
  std::vector<png_color> pal;
  // An incomplete triple at the end is dropped: 8 bytes give 2 colours.
  for (size_t i = 0; i + 2 < palette.size(); i += 3) pal.push_back({palette[i], palette[i + 1], palette[i + 2]});
  png_text chunk{};
  std::string key = "Comment";
  chunk.compression = PNG_TEXT_COMPRESSION_NONE;
  chunk.key = key.data();
  chunk.text = const_cast<char *>(text.c_str());
  chunk.text_length = text.size();
  bool ok = WriteAll(png, info, f, *this, rowPointers.data(), pal.empty() ? nullptr : pal.data(),
                     text.empty() ? nullptr : &chunk);
  png_destroy_write_struct(&png, &info);
  // The file is closed even after a failed write, and an error in flushing it counts as failure.
  return fclose(f) == 0 && ok;
}

void PutPngWord(PngBytes &b, uint32_t v)
{
  // Most significant byte first, as PNG requires.
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<unsigned char>(v >> shift));
}

void PutPngChunk(PngBytes &b, const char *type, const PngBytes &data)
{
  PutPngWord(b, static_cast<uint32_t>(data.size()));
  // The checksum covers type and data but not the length, so it starts here.
  size_t start = b.size();
  b.insert(b.end(), type, type + 4);
  b.insert(b.end(), data.begin(), data.end());
  PutPngWord(b, static_cast<uint32_t>(crc32(0, b.data() + start, static_cast<uInt>(b.size() - start))));
}

PngBytes PngSignatureAndHeader(uint32_t width, uint32_t height)
{
  PngBytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PngBytes header;
  PutPngWord(header, width);
  PutPngWord(header, height);
  // Bit depth 8, colour type 6 (RGB with alpha), then default compression and filter and no
  // interlacing.
  header.insert(header.end(), {8, 6, 0, 0, 0});
  PutPngChunk(b, "IHDR", header);
  return b;
}

PngFixture PngFixtureOf(int w, int h, int colorType, const std::function<PackedColor(int, int)> &color)
{
  PngFixture f;
  f.width = w;
  f.height = h;
  f.colorType = colorType;
  for (int y = 0; y < h; ++y)
  {
    std::vector<unsigned char> row;
    for (int x = 0; x < w; ++x)
    {
      PackedColor c = color(x, y);
      // Grey types take the green channel as their one sample.
      if (colorType & PNG_COLOR_MASK_COLOR)
      {
        row.push_back(static_cast<unsigned char>(c.R8()));
        row.push_back(static_cast<unsigned char>(c.G8()));
        row.push_back(static_cast<unsigned char>(c.B8()));
      }
      else row.push_back(static_cast<unsigned char>(c.G8()));
      if (colorType & PNG_COLOR_MASK_ALPHA) row.push_back(static_cast<unsigned char>(c.A8()));
    }
    f.rows.push_back(std::move(row));
  }
  return f;
}
