#pragma once
#include <cstdint>
#include <memory>
#include "img/Picture/readProgress.h"

// Reads an uncompressed true-colour TGA (type 2; 16, 24 or 32 bits; either
// row order). The result is top row first: 4 bytes a pixel (bits 32) for 24-
// and 32-bit files, the 16-bit words unchanged (bits 16) for 16-bit files.
// Null, with bits 0, on any failure or when progress (stepping by rows) stops
// the read.
std::unique_ptr<uint8_t[]> ReadTga(const char *fileName, int &width, int &height, int &bits,
                                   ReadProgress *progress = nullptr);

// Writes 32-bit top-left TGA through a temporary file and a rename; 0 or -1.
int WriteTga(const char *fileName, int width, int height, const uint32_t *pixels);
