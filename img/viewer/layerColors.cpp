/*
 * Measures the colours shown for a layer, taking the maxima from the straight picture and the
 * average from the picture itself.
 */
#include "img/viewer/layerColors.h"

LayerColors MeasureLayerColors(Picture &picture, const Picture &straight, bool topLevel)
{
  LayerColors colors;
  int alpha;
  straight.GetMaxChannelsScaled(colors.maxR, colors.maxG, colors.maxB, alpha);
  PackedColor avg = picture.GetAverageColor();
  // A recorded average of 0,0,0 counts as none, whatever its alpha, so a truly black one is
  // computed again from the pixels.
  if ((avg.R8() == 0 && avg.G8() == 0 && avg.B8() == 0) || !topLevel) avg = picture.ComputeAverageColor();
  colors.average = avg;
  return colors;
}

bool MeasureReadColors(Picture &picture, bool topLevel, LayerColors &colors)
{
  if (!picture.HasPixels()) return false;
  if (!picture.IsPremultipliedByFormat())
  {
    colors = MeasureLayerColors(picture, picture, topLevel);
    return true;
  }
  // Straight as the view shows it (memory short: the picture as it is).
  Picture straight(picture);
  // The copy may have no pixels when memory is short; the maxima then come from the premultiplied
  // picture.
  if (straight.HasPixels()) straight.Unpremultiply();
  colors = MeasureLayerColors(picture, straight.HasPixels() ? straight : picture, topLevel);
  return true;
}
