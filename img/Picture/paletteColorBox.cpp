/*
 * Keeps the statistics that drive the median cut of a palette: range, mean, weight and error of
 * the colours in a box. Merge updates all but the error, which CalcError derives afterwards from
 * the finished mean and the stored entries. Split deals one box's entries out to two others, and a
 * finished box's mean becomes a palette colour.
 */
#include "img/Picture/palette.h"

const float ColorBoxChannelWeights[3] = {0.299f, 0.587f, 0.114f};

namespace
{
const float ChannelScale = 1.0f / 255;

void Channels(PackedColor c, float v[3])
{
  v[0] = c.R8() * ChannelScale;
  v[1] = c.G8() * ChannelScale;
  v[2] = c.B8() * ChannelScale;
}
} // namespace

void ColorBox::Clear()
{
  for (int i = 0; i < 3; ++i)
  {
    // The range starts inverted so that the first merged colour sets both ends.
    minimum[i] = 1;
    maximum[i] = 0;
    mean[i] = 0;
  }
  weight = 0;
  entries.Resize(0);
  error = 0;
}

void ColorBox::Merge(const ColorHistogramEntry &entry)
{
  float v[3];
  Channels(entry.color, v);
  float total = weight + entry.count;
  for (int i = 0; i < 3; ++i)
  {
    // Running weighted mean: a mean of 0.2 at weight 3 merged with 0.6 at count 1 gives (0.6 +
    // 0.6) / 4 = 0.3.
    if (total > 0) mean[i] = (mean[i] * weight + v[i] * entry.count) / total;
    if (v[i] < minimum[i]) minimum[i] = v[i];
    if (v[i] > maximum[i]) maximum[i] = v[i];
  }
  weight = total;
}

void ColorBox::InitFromHistogram(const ColorHistogram &histogram)
{
  Clear();
  for (const ColorHistogramEntry &e : histogram) Merge(e);
  entries = histogram;
  CalcError();
}

bool ColorBox::IsSmall() const
{
  for (int i = 0; i < 3; ++i)
    if (maximum[i] - minimum[i] >= ColorBoxSmallExtent) return false;
  return true;
}

void ColorBox::Collapse()
{
  // With every extent 0 the box counts as small, so ChooseBox in the quantiser passes it over from
  // then on.
  for (int i = 0; i < 3; ++i) minimum[i] = maximum[i] = mean[i];
}

void ColorBox::CalcError()
{
  double sum = 0;
  for (const ColorHistogramEntry &e : entries)
  {
    float v[3];
    Channels(e.color, v);
    double d = 0;
    for (int i = 0; i < 3; ++i)
    {
      double t = (mean[i] - v[i]) * ColorBoxChannelWeights[i];
      d += t * t;
    }
    sum += e.count * d;
  }
  error = sum;
}

void ColorBox::Split(int axis, float split, ColorBox &low, ColorBox &high) const
{
  // Neither output may be this box, or clearing it would empty the entries read below.
  low.Clear();
  high.Clear();
  for (const ColorHistogramEntry &e : entries)
  {
    float v[3];
    Channels(e.color, v);
    // Only the split axis decides: comparing the other channels too would
    // send every colour with a channel at 255 to the upper box.
    ColorBox &dst = v[axis] >= split ? high : low;
    dst.Merge(e);
    dst.entries.Add(e);
  }
  low.CalcError();
  high.CalcError();
}

PackedColor ColorBoxMeanToColor(const ColorBox &box)
{
  return PackedColor(ClampChannel(RoundToInt(box.mean[0] * 255.0f)), ClampChannel(RoundToInt(box.mean[1] * 255.0f)),
                     ClampChannel(RoundToInt(box.mean[2] * 255.0f)), 0);
}
