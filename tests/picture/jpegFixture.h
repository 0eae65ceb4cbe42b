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

// How a three-component fixture is stored.
enum class ThreeComponentForm
{
  YCbCr,       // YCbCr with a JFIF header (libjpeg's own choice)
  RgbAdobe,    // RGB samples as they are, with the Adobe marker that says so
  RgbNoMarker, // RGB samples without a JFIF header or an Adobe marker: only
               // the component ids 'R', 'G', 'B' tell it
};

struct JpegFixtureOptions
{
  int quality = 95;
  ThreeComponentForm three = ThreeComponentForm::YCbCr;
  FourComponentForm four = FourComponentForm::YcckAdobe;
  bool progressive = false;
};

// Writes a JPEG with libjpeg itself. components 1 (grey), 3 (RGB samples,
// stored as options.three says) or 4 (CMYK samples, stored as options.four
// says); samples are interleaved, row by row.
bool WriteJpegFixture(const std::string &path, int width, int height, int components,
                      const std::vector<unsigned char> &samples, const JpegFixtureOptions &options);
bool WriteJpegFixture(const std::string &path, int width, int height, int components,
                      const std::vector<unsigned char> &samples, int quality = 95);

// The file decoded by libjpeg itself in the colour space that it finds in
// the file, to RGB: width x height x 3 samples; empty on failure.
std::vector<unsigned char> DecodeJpegToRgb(const std::string &path);
