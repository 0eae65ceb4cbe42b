#pragma once
#include "img/Picture/picture.h"

// The colour lines that the frame shows for a layer: the greatest red, green
// and blue of its straight colours (scaled by the maximum colour), and its
// average colour.
struct LayerColors
{
  int maxR = 0, maxG = 0, maxB = 0;
  PackedColor average{0};
};

// The colours of picture, whose straight colours are straight (picture
// itself unless it is stored premultiplied). The top level shows the average
// its file records, when it records one; every other layer, and a top level
// without one, the average of its pixels.
LayerColors MeasureLayerColors(Picture &picture, const Picture &straight, bool topLevel);

// The same for a level just read, on the reader's thread: a picture stored
// premultiplied is measured on a straight copy of its own. False (and
// nothing measured) for a picture without 32-bit pixels, whose colours are
// taken as it is shown.
bool MeasureReadColors(Picture &picture, bool topLevel, LayerColors &colors);
