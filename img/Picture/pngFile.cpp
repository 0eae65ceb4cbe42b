/*
 * Connects Picture to the PNG format object: a load takes over the decoded block, a save flattens
 * the picture to 32-bit pixels first.
 */
#include "img/Picture/picture.h"
#include "img/Picture/pictureFormats.h"
#include "img/Picture/pngFormat.h"

int Picture::LoadPng(const char *fileName, ReadProgress *progress)
{
  // Reset before the read, so a failed load has changed these fields too.
  _maxColor = PackedWhite;
  _procedural = RString();
  _paletteCount = 0;
  _premultiplied = false;
  int w = 0, h = 0;
  PixelArray pixels;
  if (PngPictureFormat->Load(fileName, w, h, pixels, progress) != 0) return -1;
  AdoptPixels(std::move(pixels), w, h);
  return 0;
}

int Picture::SavePng(const char *fileName)
{
  ExpandToArgb();
  ApplyMaxColor();
  if (!_pixels) return -1;
  return PngPictureFormat->Save(fileName, _width, _height, _pixels.get());
}

int LoadPngFile(Picture &pic, const char *fileName, ReadProgress *progress) { return pic.LoadPng(fileName, progress); }
int SavePngFile(Picture &pic, const char *fileName) { return pic.SavePng(fileName); }
