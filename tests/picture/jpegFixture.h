#pragma once
#include <string>
#include <vector>

// How a four-component fixture is stored.
enum class FourComponentForm
{
  YcckAdobe,     // YCCK with the Adobe marker that says so (libjpeg's own choice)
  CmykAdobe,     // CMYK samples as they are, with the Adobe marker
  YcckNoMarker,  // YCCK without any Adobe marker
};

struct JpegFixtureOptions
{
  int quality = 95;
  FourComponentForm four = FourComponentForm::YcckAdobe;
  bool progressive = false;
};

// Writes a JPEG with libjpeg itself. components 1 (grey), 3 (RGB samples,
// stored as YCbCr) or 4 (CMYK samples, stored as options.four says);
// samples are interleaved, row by row.
bool WriteJpegFixture(const std::string &path, int width, int height, int components,
                      const std::vector<unsigned char> &samples, const JpegFixtureOptions &options);
bool WriteJpegFixture(const std::string &path, int width, int height, int components,
                      const std::vector<unsigned char> &samples, int quality = 95);
