/*
 * Clamps the dialog's top into the work area, then tries the right side, the left side and a
 * clamped right in turn.
 */
#include "img/viewer/dialogPlacement.h"
#include <algorithm>

namespace
{
// v moved into lo..hi; lo when the range is empty.
int Within(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }
} // namespace

DialogPosition PlaceBesideWindow(const ViewRect &window, int width, int height, const ViewRect &workArea, int gap)
{
  DialogPosition at;
  at.y = Within(window.top, workArea.top, workArea.bottom - height);
  // For a window spanning 100..500, width 200 and gap 8, right is 508 and left is -108.
  int right = window.right + gap, left = window.left - gap - width;
  if (right + width <= workArea.right) at.x = right;
  else if (left >= workArea.left) at.x = left;
  else at.x = Within(right, workArea.left, workArea.right - width);
  return at;
}
