/*
 * Writes small JPEG files for tests and decodes JPEG files to RGB through libjpeg. The public
 * functions own the file and the libjpeg object, while Compress and Decompress do the calls that
 * can fail. A libjpeg error jumps back into those helpers, which return false, so cleanup runs in
 * one place on success and failure alike.
 */
#include "jpegFixture.h"
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace
{
// The manager must stay the first member: libjpeg hands back only a pointer to it, which
// FixtureErrorExit casts to the whole struct to reach the jump buffer.
struct FixtureError
{
  jpeg_error_mgr manager;
  jmp_buf jump;
};

[[noreturn]] void FixtureErrorExit(j_common_ptr info) { longjmp(reinterpret_cast<FixtureError *>(info->err)->jump, 1); }

bool Compress(jpeg_compress_struct &c, FixtureError &err, FILE *f, int width, int height, int components,
              const unsigned char *samples, const JpegFixtureOptions &options)
{
  // Must come before the first libjpeg call, because an error jumps here and setjmp then returns
  // nonzero.
  if (setjmp(err.jump)) return false;
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = width;
  c.image_height = height;
  c.input_components = components;
  c.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(&c);
  if (components == 3 && options.three != ThreeComponentForm::YCbCr)
  {
    jpeg_set_colorspace(&c, JCS_RGB);
    // Set after jpeg_set_colorspace, which itself decides whether the marker is written and would
    // overwrite this.
    if (options.three == ThreeComponentForm::RgbNoMarker) c.write_Adobe_marker = FALSE;
  }
  if (components == 4)
  {
    jpeg_set_colorspace(&c, options.four == FourComponentForm::CmykAdobe ? JCS_CMYK : JCS_YCCK);
    if (options.four == FourComponentForm::YcckNoMarker) c.write_Adobe_marker = FALSE;
  }
  jpeg_set_quality(&c, options.quality, TRUE);
  if (options.progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height)
  {
    JSAMPROW row = const_cast<JSAMPROW>(samples + static_cast<size_t>(c.next_scanline) * width * components);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  return true;
}
bool Decompress(jpeg_decompress_struct &d, FixtureError &err, FILE *f, std::vector<unsigned char> &rgb)
{
  if (setjmp(err.jump)) return false;
  jpeg_create_decompress(&d);
  jpeg_stdio_src(&d, f);
  if (jpeg_read_header(&d, TRUE) != JPEG_HEADER_OK) return false;
  d.out_color_space = JCS_RGB; // from the colour space that the header gave
  jpeg_start_decompress(&d);
  size_t stride = static_cast<size_t>(d.output_width) * 3;
  rgb.assign(stride * d.output_height, 0);
  while (d.output_scanline < d.output_height)
  {
    JSAMPROW row = rgb.data() + stride * d.output_scanline;
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  return true;
}
} // namespace

std::vector<unsigned char> DecodeJpegToRgb(const std::string &path)
{
  std::vector<unsigned char> rgb;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return rgb;
  jpeg_decompress_struct d{};
  FixtureError err{};
  d.err = jpeg_std_error(&err.manager);
  err.manager.error_exit = FixtureErrorExit;
  // An error midway leaves some rows decoded; clearing them makes empty the one sign of failure.
  if (!Decompress(d, err, f, rgb)) rgb.clear();
  jpeg_destroy_decompress(&d);
  fclose(f);
  return rgb;
}

bool WriteJpegFixture(const std::string &path, int width, int height, int components,
                      const std::vector<unsigned char> &samples, int quality)
{
  JpegFixtureOptions options;
  options.quality = quality;
  return WriteJpegFixture(path, width, height, components, samples, options);
}

bool WriteJpegFixture(const std::string &path, int width, int height, int components,
                      const std::vector<unsigned char> &samples, const JpegFixtureOptions &options)
{
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  // Zeroed so that jpeg_destroy_compress has nothing to free if creation fails early.
  jpeg_compress_struct c{};
  FixtureError err{};
  c.err = jpeg_std_error(&err.manager);
  err.manager.error_exit = FixtureErrorExit;
  bool ok = Compress(c, err, f, width, height, components, samples.data(), options);
  jpeg_destroy_compress(&c);
  // Closing comes first so it happens even when compression failed; its result also catches
  // buffered data that could not be written.
  return fclose(f) == 0 && ok;
}
