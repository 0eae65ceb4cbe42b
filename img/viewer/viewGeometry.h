#pragma once

// Zoom exponents: one texel of the full-size texture covers 2^z x 2^z screen
// pixels.
const int MinZoom = -4;
const int MaxZoom = 4;

// A full-size length on screen at zoom z.
inline int ZoomLength(int size, int z) { return z >= 0 ? size << z : size >> -z; }
// A pane side on screen at zoom z: at least one pixel, so that a texture
// shorter than 2^-z texels still shows (and can be probed) at every zoom-out.
inline int PaneLength(int size, int z)
{
  int length = ZoomLength(size, z);
  return length < 1 && size > 0 ? 1 : length;
}
// A screen offset into a pane to a full-size texel offset; an arithmetic
// shift, so offsets left of or above a pane give negative texels.
inline int ScreenToTexel(int offset, int z) { return z > 0 ? offset >> z : offset << -z; }
// A full-size texel to the texel of a layer halved shift times.
inline int LayerTexel(int fullTexel, int shift) { return fullTexel >> shift; }

struct ViewRect
{
  int left = 0, top = 0, right = 0, bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  // The common part; empty (but never inverted) when there is none.
  ViewRect Intersect(const ViewRect &o) const
  {
    ViewRect r{left > o.left ? left : o.left, top > o.top ? top : o.top, right < o.right ? right : o.right,
               bottom < o.bottom ? bottom : o.bottom};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
  }
  ViewRect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
};

// Where the panes, their frames and the text line lie in the scrolled view
// for a texture of full size fullWidth x fullHeight at zoom z.
struct ViewLayout
{
  int W = 0, H = 0;
  bool twoPanes = false;

  ViewLayout() = default;
  ViewLayout(int fullWidth, int fullHeight, int z, bool two)
    : W(PaneLength(fullWidth, z)), H(PaneLength(fullHeight, z)), twoPanes(two)
  {
  }
  // Left edge of the right pane.
  int RightPaneLeft() const { return W + 13; }
  ViewRect LeftPane() const { return {1, 1, W + 1, H + 1}; }
  ViewRect RightPane() const { return {RightPaneLeft(), 1, RightPaneLeft() + W, H + 1}; }
  // The one-pixel black frames just around the panes.
  ViewRect LeftFrame() const { return {0, 0, W + 2, H + 2}; }
  ViewRect RightFrame() const { return {RightPaneLeft() - 1, 0, RightPaneLeft() + W + 1, H + 2}; }
  int TextTop() const { return H + 1 + 5; }
  int ScrollWidth() const { return twoPanes ? 2 * W + 14 : W + 2; }
  int ScrollHeight() const { return H + 25; }
};
