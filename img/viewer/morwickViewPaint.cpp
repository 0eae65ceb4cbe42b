/*
 * Draws the view into a caller's 32-bit pixel buffer and lists the text lines that go with it.
 * Paint fills the clipped area with grey, then draws each pane whose mode is not ChannelNone
 * through PaintPane and puts a frame over it. Paint and Texts both take positions from Layout()
 * and subtract the scroll offsets, so pictures and texts move together.
 */
#include "essentials/Strings/rString.h"
#include "img/viewer/morwickView.h"
#include <algorithm>

namespace
{
const uint32_t BackgroundGrey = 0xFF808080u;
const uint32_t FrameBlack = 0xFF000000u;

// Does no clipping of its own, so callers intersect r with the clip first. The stride counts
// pixels, not bytes: with stride 100, row 2 and left 5 start at index 205.
void Fill(uint32_t *dst, int stride, const ViewRect &r, uint32_t colour)
{
  for (int y = r.top; y < r.bottom; ++y) std::fill_n(dst + static_cast<size_t>(y) * stride + r.left, r.Width(), colour);
}

// A one-pixel black border just inside frame, where it meets clip.
void DrawFrame(uint32_t *dst, int stride, const ViewRect &clip, const ViewRect &frame)
{
  if (frame.Width() <= 0 || frame.Height() <= 0) return;
  // Right and bottom are exclusive, so a frame {0, 0, 10, 8} has its bottom line in row 7. Each
  // edge is clipped by itself; clipping the frame first would draw a border along the clip's edge.
  const ViewRect edges[] = {
    {frame.left, frame.top, frame.right, frame.top + 1},
    {frame.left, frame.bottom - 1, frame.right, frame.bottom},
    {frame.left, frame.top, frame.left + 1, frame.bottom},
    {frame.right - 1, frame.top, frame.right, frame.bottom},
  };
  for (const ViewRect &e : edges) Fill(dst, stride, e.Intersect(clip), FrameBlack);
}
} // namespace

// --- drawing

void CMorwickView::PaintPane(uint32_t *dst, int stride, const ViewRect &clip, const ViewRect &pane,
                             const DisplayBitmap &bitmap) const
{
  ViewRect r = pane.Intersect(clip);
  if (bitmap.Empty() || r.Width() <= 0 || r.Height() <= 0) return;
  // Every screen pixel shows the texel that the probe reads there. (A pane
  // picture that a failed conversion left smaller repeats its last texels.)
  const int shift = GetCurrentLayer()->LevelShift();
  // The offset counts from the pane's own edge, not the clipped one, so a partial repaint picks
  // the same texels as a full one. The minimum keeps the index inside the bitmap: 70 in a side of
  // 64 becomes 63.
  auto texel = [&](int offset, int side) {
    return std::min(LayerTexel(ScreenToTexel(offset, _zoom), shift), side - 1);
  };
  std::vector<int> columns(static_cast<size_t>(r.Width()));
  for (int x = r.left; x < r.right; ++x) columns[x - r.left] = texel(x - pane.left, bitmap.width);
  for (int y = r.top; y < r.bottom; ++y)
  {
    int sy = texel(y - pane.top, bitmap.height);
    const uint32_t *src = bitmap.bits.data() + static_cast<size_t>(sy) * bitmap.width;
    uint32_t *row = dst + static_cast<size_t>(y) * stride + r.left;
    for (size_t i = 0; i < columns.size(); ++i) row[i] = src[columns[i]];
  }
}

void CMorwickView::Paint(uint32_t *dst, int stride, const ViewRect &clipIn) const
{
  ViewRect clip = clipIn.Intersect({0, 0, _clientW, _clientH});
  if (clip.Width() <= 0 || clip.Height() <= 0) return;
  Fill(dst, stride, clip, BackgroundGrey);
  if (!GetShownPicture()) return;
  ViewLayout layout = Layout();
  const int ox = -_scrollX, oy = -_scrollY;
  if (_leftMode != ChannelNone)
  {
    PaintPane(dst, stride, clip, layout.LeftPane().Offset(ox, oy), _panes.leftBitmap);
    DrawFrame(dst, stride, clip, layout.LeftFrame().Offset(ox, oy));
  }
  if (_rightMode != ChannelNone)
  {
    PaintPane(dst, stride, clip, layout.RightPane().Offset(ox, oy), _panes.rightBitmap);
    DrawFrame(dst, stride, clip, layout.RightFrame().Offset(ox, oy));
  }
}

std::vector<ViewText> CMorwickView::Texts() const
{
  std::vector<ViewText> texts;
  if (!GetShownPicture()) return texts;
  ViewLayout layout = Layout();
  int y = layout.TextTop() - _scrollY;
  RString size = FormatByteSize(static_cast<unsigned>(_panes.left.GetDataSize()));
  std::string left = std::string("Size: ") + size.Data();
  int cx = _window.TextWidth(left.c_str());
  texts.push_back({5 - _scrollX, y, left});
  // The left text starts at 5, so cx + 15 leaves a gap of 10 pixels after it. With a text 120 wide
  // and the right pane at 100, the right text starts at 135 before scrolling.
  int x = std::max(layout.RightPaneLeft(), cx + 15) - _scrollX;
  if (_rightMode == ChannelDifference)
    texts.push_back({x, y, Format("Diff: XYZ=%g, RGB=%g", _panes.diffXYZ, _panes.diffRGB).Data()});
  else if (_rightMode != ChannelNone)
    texts.push_back({x, y, std::string("Size: ") + FormatByteSize(static_cast<unsigned>(_panes.right.GetDataSize())).Data()});
  return texts;
}
