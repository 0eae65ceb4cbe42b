#pragma once
#include <cstdint>
#include <functional>
#include <png.h>
#include <string>
#include <vector>
#include "img/Picture/packedColor.h"

// Writes a PNG with libpng itself: rows of packed samples as the file holds
// them (bit depth and colour type as given), optionally Adam7-interlaced,
// with a palette for palette images and an optional text chunk.
struct PngFixture
{
  int width = 1;
  int height = 1;
  int bitDepth = 8;
  int colorType = 0;
  bool interlaced = false;
  std::vector<unsigned char> palette; // RGB triples
  std::string text;                    // a tEXt chunk when not empty
  std::vector<std::vector<unsigned char>> rows;
  // Called before the header is written, to add chunks or set the writer up.
  std::function<void(png_structp, png_infop)> extra;

  bool Write(const std::string &path) const;
};

// Rows of 8-bit samples as a PNG of the colour type holds them, from a
// function giving red, green, blue and alpha.
PngFixture PngFixtureOf(int w, int h, int colorType, const std::function<PackedColor(int, int)> &color);

// PNG files byte by byte, for files that libpng would not write.
using PngBytes = std::vector<unsigned char>;
// PNG numbers are big-endian.
void PutPngWord(PngBytes &b, uint32_t v);
// A whole chunk: length, type, data and CRC.
void PutPngChunk(PngBytes &b, const char *type, const PngBytes &data);
// The signature and the header of an 8-bit RGBA image.
PngBytes PngSignatureAndHeader(uint32_t width, uint32_t height);
