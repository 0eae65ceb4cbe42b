/*
 * Rebuilds what the view's panes show of a layer. BuildPanes first gets the picture to work from,
 * then makes the left pane, the right pane and the differences in that order, since each step may
 * read the one before. A PaneOrder says which panes are made anew; the results stay in ViewPanes,
 * so a pane left out of the order keeps its earlier picture for comparison.
 */
#include "img/viewer/viewPanes.h"
#include "img/Picture/errorMetric.h"
#include "img/viewer/channelDisplayMode.h"

ViewPanes ViewPanes::WithoutBitmaps() const
{
  ViewPanes copy;
  copy.left = left;
  copy.right = right;
  copy.straightOf = straightOf;
  copy.straight = straight;
  copy.diffXYZ = diffXYZ;
  copy.diffRGB = diffRGB;
  return copy;
}

// With only left set and rightMode at ChannelDifference this is true, yet the right picture itself
// is not prepared again.
bool PaneOrder::RightBitmap() const { return right || (left && rightMode == ChannelDifference); }

bool PaneOrder::Converts(const Picture &layer) const
{
  return (left && leftMode != ChannelNone && PanePicture::Converts(leftFormat, layer)) ||
         (right && rightMode != ChannelNone && PanePicture::Converts(rightFormat, layer));
}

PaneOrder PaneOrder::With(const PaneOrder &earlier) const
{
  PaneOrder both = *this;
  both.left |= earlier.left;
  both.right |= earlier.right;
  return both;
}

PictureData &PrepareStraightPicture(ViewPanes &panes, PictureData &layer, bool fresh)
{
  // The copy is recognised by the layer's address alone, so pixels changed in place go unnoticed
  // unless fresh is set.
  if (layer.IsPremultipliedByFormat() && !fresh && panes.straightOf.GetRef() == &layer) return *panes.straight;
  panes.straightOf.Free();
  panes.straight.Free();
  if (!layer.IsPremultipliedByFormat()) return layer;
  // Straight as the converter exports it, so that a DXT2 and a DXT3 copy of
  // one texture look alike and the RGBA blend darkens only once.
  Ref<PictureData> straight = new PictureData(layer);
  // Memory short: the layer as it is.
  if (!straight->HasPixels()) return layer;
  straight->Unpremultiply();
  panes.straight = straight;
  // Recorded only once the copy exists: after a failed copy straightOf stays empty and the next
  // call tries again.
  panes.straightOf = &layer;
  return *panes.straight;
}

namespace
{
void PreparePane(PanePicture &pane, int mode, TexFormat format, PictureData &pic,
                 const std::function<void(TexFormat)> &converting)
{
  if (mode == ChannelNone)
  {
    pane.Clear();
    return;
  }
  if (PanePicture::Converts(format, pic)) converting(format);
  pane.Prepare(format, pic);
}
} // namespace

bool BuildPanes(ViewPanes &panes, PictureData &layer, const PaneOrder &order,
                const std::function<void(TexFormat)> &converting, const std::atomic<bool> *stop)
{
  auto stopped = [&] { return stop && *stop; };
  // Only an order for both panes forces a new straight copy; a single pane reuses the one its
  // neighbour was made from.
  PictureData *pic = &PrepareStraightPicture(panes, layer, order.left && order.right);
  if (order.left)
  {
    if (stopped()) return false;
    PreparePane(panes.left, order.leftMode, order.leftFormat, *pic, converting);
    // A false result ends the rebuild only when stop is set; a bitmap that fails otherwise does
    // not keep the right pane from being built.
    if (!BuildDisplayBitmap(panes.leftBitmap, panes.left.Get(), panes.right.Get(), order.leftMode, stop) && stopped())
      return false;
  }
  if (order.right)
  {
    if (stopped()) return false;
    PreparePane(panes.right, order.rightMode, order.rightFormat, *pic, converting);
  }
  // A difference pane compares with the left pane as it is now.
  if (order.RightBitmap())
  {
    if (stopped()) return false;
    if (order.rightMode == ChannelDifference)
    {
      // Own weights: the encoder's process-wide ones are left as they are.
      const Picture &left = panes.left.Get(), &right = panes.right.Get();
      panes.diffRGB = right.Difference(left, MetricWeights(TexErrEye));
      panes.diffXYZ = right.Difference(left, MetricWeights(TexErrDistance));
    }
    if (!BuildDisplayBitmap(panes.rightBitmap, panes.right.Get(), panes.left.Get(), order.rightMode, stop) &&
        stopped())
      return false;
  }
  return true;
}
