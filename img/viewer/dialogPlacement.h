#pragma once
#include "img/viewer/viewGeometry.h"

// Where a modeless dialog's frame goes: beside the window's frame, at its
// top, on the right or else on the left, gap pixels away, where the work
// area (the screen less its panels) holds the whole dialog; otherwise inside
// the work area, as near to the window's right as it fits. A dialog larger
// than the work area keeps its top-left corner on it. Rectangles exclude
// their right and bottom edges.
struct DialogPosition
{
  int x = 0, y = 0;
};
DialogPosition PlaceBesideWindow(const ViewRect &window, int width, int height, const ViewRect &workArea, int gap);
