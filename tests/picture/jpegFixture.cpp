#include "jpegFixture.h"
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace
{
struct FixtureError
{
  jpeg_error_mgr manager;
  jmp_buf jump;
};

[[noreturn]] void FixtureErrorExit(j_common_ptr info) { longjmp(reinterpret_cast<FixtureError *>(info->err)->jump, 1); }

bool Compress(jpeg_compress_struct &c, FixtureError &err, FILE *f, int width, int height, int components,
              const unsigned char *samples, const JpegFixtureOptions &options)
{
  if (setjmp(err.jump)) return false;
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = width;
  c.image_height = height;
  c.input_components = components;
  c.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(&c);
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
} // namespace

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
  jpeg_compress_struct c{};
  FixtureError err{};
  c.err = jpeg_std_error(&err.manager);
  err.manager.error_exit = FixtureErrorExit;
  bool ok = Compress(c, err, f, width, height, components, samples.data(), options);
  jpeg_destroy_compress(&c);
  return fclose(f) == 0 && ok;
}
