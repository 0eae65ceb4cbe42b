#include "essentials/appFrame.h"
#include "img/Picture/palette.h"
#include "img/Picture/picture.h"

namespace
{
// Which channel to cut: each extent is weighted by the channel's share of
// brightness; extents below 1/63 do not count.
int ChooseSplitAxis(const ColorBox &box)
{
  float e[3];
  for (int i = 0; i < 3; ++i)
  {
    float raw = box.maximum[i] - box.minimum[i];
    e[i] = raw < ColorBoxSmallExtent ? 0 : raw * ColorBoxChannelWeights[i];
  }
  if (e[0] < e[1] && e[1] > e[2]) return 1;
  if (e[0] > e[1] && e[0] > e[2]) return 0;
  return 2;
}

// The box worth splitting most: greatest error above 0 among boxes that are
// not small, the first of equal ones; -1 when there is none.
int ChooseBox(const AutoArray<ColorBox> &boxes)
{
  int best = -1;
  double bestError = 0;
  for (int i = 0; i < boxes.Size(); ++i)
  {
    const ColorBox &b = boxes[i];
    if (b.IsSmall() || b.error <= 0) continue;
    if (best < 0 || b.error > bestError)
    {
      best = i;
      bestError = b.error;
    }
  }
  return best;
}
} // namespace

void Picture::Quantize()
{
  if (!_pixels) return;
  _paletteCount = 0;
  ColorHistogram histogram;
  bool transparent = BuildColorHistogram(histogram);
  int room = transparent ? MaxPalette - 1 : MaxPalette;

  int count = 0;
  if (histogram.Size() <= room)
  {
    for (const ColorHistogramEntry &e : histogram) _palette[count++] = PackedColor(e.color.value & 0xFFFFFFu);
  }
  else
  {
    AutoArray<ColorBox> boxes;
    boxes.Append();
    boxes[0].InitFromHistogram(histogram);
    histogram.Clear();
    while (boxes.Size() < room)
    {
      int chosen = ChooseBox(boxes);
      if (chosen < 0) break;
      int axis = ChooseSplitAxis(boxes[chosen]);
      int low = boxes.Append();
      int high = boxes.Append();
      boxes[chosen].Split(axis, boxes[chosen].mean[axis], boxes[low], boxes[high]);
      if (boxes[low].weight <= 0 || boxes[high].weight <= 0)
      {
        ReportFailureAt("Picture/picture", 3779, "Singular color range");
        boxes.Delete(low, 2);
        boxes[chosen].Collapse();
      }
      else boxes.Delete(chosen);
    }
    for (const ColorBox &b : boxes) _palette[count++] = ColorBoxMeanToColor(b);
  }
  if (transparent) _palette[count++] = TransparentKey;
  _paletteCount = count;
  for (int i = count; i < MaxPalette; ++i) _palette[i] = PackedColor(0);
}
