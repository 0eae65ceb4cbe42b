#pragma once
#include <memory>
#include <vector>
#include "img/Picture/packedColor.h"
#include "img/Picture/readProgress.h"

// An external picture file format read and written as 32-bit pixels, row by
// row from the top. Every operation answers 0 or -1.
class IPictureFormat
{
public:
  virtual ~IPictureFormat() = default;
  // One block of width x height pixels; progress (may be null) hears the
  // rows read and may stop the read.
  virtual int Load(const char *fileName, int &width, int &height, PixelArray &pixels, ReadProgress *progress) = 0;
  virtual int Save(const char *fileName, int width, int height, const PackedColor *pixels) = 0;
  // The same image with one allocation a row; rows is resized to the height.
  virtual int LoadRows(const char *fileName, int &width, std::vector<std::unique_ptr<PackedColor[]>> &rows) = 0;
};
