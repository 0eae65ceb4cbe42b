#pragma once
#include <string>
#include <vector>

// Writes a JPEG with libjpeg itself. components 1 (grey), 3 (RGB samples,
// stored as YCbCr) or 4 (CMYK samples, stored as YCCK); samples are
// interleaved, row by row.
bool WriteJpegFixture(const std::string &path, int width, int height, int components,
                      const std::vector<unsigned char> &samples, int quality = 95);
