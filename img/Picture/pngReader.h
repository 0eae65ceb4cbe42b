#pragma once
#include <cstdio>
#include <functional>
#include <png.h>
#include "img/Picture/readProgress.h"

// Reads one PNG file as 8-bit blue-green-red-alpha pixels: the C file, the
// libpng read structure and its info and end-info structures. Closing (or
// dropping the reader) destroys the libpng structures and closes the file.
class PngReader
{
  FILE *_file = nullptr;
  png_structp _png = nullptr;
  png_infop _info = nullptr;
  png_infop _endInfo = nullptr;
  long long _fileSize = 0;
  int _width = 0;
  int _height = 0;
  // The rows come as stored, red-green-blue, for OrderRow to put in order.
  bool _storedRgb = false;
  bool _interlaced = false;
  bool _opaque = false;
  // Rows read so far, a member so that it keeps its value across a jump back
  // from libpng.
  int _rowsRead = 0;

  bool ReadHeader();
  // The image data chunks hold enough bytes to inflate to rawBytes.
  bool ImageDataCanFill(long long rawBytes) const;
  // A stored RGB row made blue-green-red-alpha, in place.
  void OrderRow(png_bytep row) const;

public:
  PngReader() = default;
  PngReader(const PngReader &) = delete;
  PngReader &operator=(const PngReader &) = delete;
  ~PngReader() { Close(); }

  // Opens the file, checks the signature, reads the header and sets the
  // transforms; false when the file is not a PNG this reader takes.
  bool Open(const char *fileName);
  int Width() const { return _width; }
  int Height() const { return _height; }
  // The file has no alpha channel: every pixel is read opaque.
  bool Opaque() const { return _opaque; }
  // Where row y, of Width() x 4 bytes, is to be read; null fails the read.
  // Asked once a row, in order, just before the row is read (for every row
  // before the first is read, in an interlaced image).
  using RowTarget = std::function<png_bytep(int y)>;
  // Reads the whole image into the rows rowAt gives, then the end of the
  // file. rowsDone, when given, is called with the count of leading rows
  // that are final as they are (an interlaced image has its rows final only
  // after its last pass). Progress, when given, hears the pixels read so far
  // (of every pass) before each row and may stop the read there. False when
  // the file fails anywhere, its end included, or the read is stopped.
  bool ReadImage(const RowTarget &rowAt, const std::function<void(int)> &rowsDone = {},
                 ReadProgress *progress = nullptr);
  // ReadImage into one block of Height() rows that is not yet backed (see
  // NewUnpopulated): its pages are populated a part at a time as the rows
  // reach them, so a file that gives out early has cost only what it filled.
  bool ReadInto(png_bytep pixels, const std::function<void(int)> &rowsDone = {}, ReadProgress *progress = nullptr);
  void Close();
};
