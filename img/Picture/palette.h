#pragma once
#include <cstdint>
#include "essentials/Containers/array.h"
#include "img/Picture/packedColor.h"

// One distinct colour of a picture and how many pixels have it.
struct ColorHistogramEntry
{
  float count = 0;
  // 24-bit RGB, alpha 0.
  PackedColor color;
};

using ColorHistogram = AutoArray<ColorHistogramEntry>;

// The brightness shares of red, green and blue: they weight a box's error and
// the choice of the channel to cut.
extern const float ColorBoxChannelWeights[3];
// A channel extent below this neither makes a box worth cutting nor is cut.
constexpr float ColorBoxSmallExtent = 1.0f / 63;

// One box of the median cut: the histogram entries inside it and their
// statistics, channels scaled to 0..1.
struct ColorBox
{
  float minimum[3];
  float maximum[3];
  float mean[3];
  float weight;
  AutoArray<ColorHistogramEntry> entries;
  double error = 0;

  ColorBox() { Clear(); }
  void Clear();
  // Adds one entry's count and colour to the statistics (not to the entries).
  void Merge(const ColorHistogramEntry &entry);
  // Takes the whole histogram, keeping the entries.
  void InitFromHistogram(const ColorHistogram &histogram);
  // Extent below 1/63 on every channel.
  bool IsSmall() const;
  void Collapse();
  void CalcError();
  // Moves this box's entries into low (value on axis below split) or high.
  void Split(int axis, float split, ColorBox &low, ColorBox &high) const;
};

// A box's mean as a palette colour (alpha 0).
PackedColor ColorBoxMeanToColor(const ColorBox &box);
