#pragma once
#include "img/Picture/pictureFormat.h"

// PNG through libpng: reads 8-bit RGB, RGBA, grey and grey with alpha (low
// grey bit depths are rescaled to 8 bits); palette and 16-bit files are
// refused. Writes 8-bit RGBA through a temporary file and a rename.
class PictureFormatPNG : public IPictureFormat
{
public:
  int Load(const char *fileName, int &width, int &height, PixelArray &pixels, ReadProgress *progress) override;
  int Save(const char *fileName, int width, int height, const PackedColor *pixels) override;
  int LoadRows(const char *fileName, int &width, std::vector<std::unique_ptr<PackedColor[]>> &rows) override;
};

// The one PNG format object.
extern IPictureFormat *const PngPictureFormat;
