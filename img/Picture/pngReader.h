#pragma once
#include <cstdio>
#include <png.h>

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
  // The rows come as stored, red-green-blue, for OrderRows to put in order.
  bool _storedRgb = false;

  bool ReadHeader();
  bool ReadStoredImage(png_bytep *rows);
  // Stored RGB rows made blue-green-red-alpha, in place.
  void OrderRows(png_bytep *rows) const;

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
  // Reads the whole image through Height() row pointers of Width() x 4
  // bytes each, then the end of the file.
  bool ReadImage(png_bytep *rows);
  void Close();
};
