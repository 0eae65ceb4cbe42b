#pragma once
#include <atomic>
#include <functional>
#include "essentials/Containers/refCount.h"
#include "img/Picture/picture.h"
#include "img/viewer/displayBitmap.h"
#include "img/viewer/panePicture.h"

// What the view's panes show of a layer: each pane's picture in its format
// and its display bitmap, the straight copy of a layer stored premultiplied
// and the differences between the panes.
struct ViewPanes
{
  PanePicture left, right;
  // The straight copy of straightOf, a picture stored premultiplied.
  Ref<PictureData> straightOf, straight;
  double diffXYZ = 0, diffRGB = 0;
  DisplayBitmap leftBitmap, rightBitmap;

  // The same without the bitmaps: the pictures are shared, not copied.
  ViewPanes WithoutBitmaps() const;
};

// Which panes a rebuild makes anew, and how they show the layer.
struct PaneOrder
{
  bool left = false, right = false;
  int leftMode = 0, rightMode = 0;
  TexFormat leftFormat = TexFormDefault, rightFormat = TexFormDefault;

  // The right pane's bitmap is built too: it is rebuilt, or it shows the
  // difference from a left pane rebuilt.
  bool RightBitmap() const;
  // A pane rebuilt goes through the PAA writer for layer.
  bool Converts(const Picture &layer) const;
  // Both orders' panes, in this one's modes and formats.
  PaneOrder With(const PaneOrder &earlier) const;
};

// Makes the straight copy of a layer picture stored premultiplied, anew when
// fresh is set (the picture may have changed); answers the picture the panes
// are made from.
PictureData &PrepareStraightPicture(ViewPanes &panes, PictureData &layer, bool fresh);

// Rebuilds the panes that order names from layer. Converting hears the format
// of a pane about to go through the PAA writer. A set stop (when given) ends
// the rebuild early: false, and the panes are only fit to be dropped.
bool BuildPanes(ViewPanes &panes, PictureData &layer, const PaneOrder &order,
                const std::function<void(TexFormat)> &converting, const std::atomic<bool> *stop = nullptr);
