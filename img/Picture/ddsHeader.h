#pragma once
#include <cstdint>
#include "img/Picture/texFormat.h"

class QIStream;

// What the DDS reader takes from the magic and the 124-byte header.
struct DdsHeader
{
  uint32_t flags = 0;
  uint32_t height = 0;
  uint32_t width = 0;
  uint32_t pitchOrLinearSize = 0;
  uint32_t mipMapCount = 0;
  uint32_t pixelFlags = 0;
  uint32_t fourCC = 0;
  uint32_t rgbBitCount = 0;
  uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
};

// The surface kind a header describes: a DXT format with its block size,
// or uncompressed ARGB8888 from 32- or 24-bit pixels.
struct DdsSurfaceKind
{
  TexFormat format = TexFormDefault;
  int blockBytes = 0;    // 8 or 16 for DXT, 0 for uncompressed
  int bytesPerPixel = 0; // 4 or 3 for uncompressed, 0 for DXT
  int bitsPerPixel = 0;  // for the data size when the header gives none
};

// Reads "DDS " and a header whose size field is 124; false otherwise.
bool ReadDdsHeader(QIStream &in, DdsHeader &header);
// The kind of surface, or false for formats the reader does not take
// (other FourCCs, 16-bit and other RGB layouts, no RGB flag).
bool GetDdsSurfaceKind(const DdsHeader &header, DdsSurfaceKind &kind);
// The top level's data size as the header states it.
uint64_t DdsStatedDataSize(const DdsHeader &header, const DdsSurfaceKind &kind);
// The levels in the file (at least 1).
uint32_t DdsLevelCount(const DdsHeader &header);
