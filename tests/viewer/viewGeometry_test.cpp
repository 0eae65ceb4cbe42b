// The view's layout, scroll sizes, zoom limits and the mapping of client
// points to texels.
#include <gtest/gtest.h>
#include "img/viewer/viewGeometry.h"
#include "tests/viewer/viewFixtures.h"

namespace
{
struct LayoutCase
{
  int side, zoom;
  bool two;
  int scrollW, scrollH, rightLeft, textTop;
};

TEST(ViewGeometry, ScrollSizesAndRightPane)
{
  const LayoutCase cases[] = {
    {256, 1, false, 514, 537, 525, 518},
    {256, 1, true, 1038, 537, 525, 518},
    {256, 0, true, 526, 281, 269, 262},
    {256, -2, false, 66, 89, 77, 70},
    {256, 4, false, 4098, 4121, 4109, 4102},
    // 8 >> 4 is 0, but a pane keeps one pixel a side.
    {8, -4, true, 16, 26, 14, 7},
  };
  for (const LayoutCase &c : cases)
  {
    ViewRig rig(100, 100);
    rig.AddLayer(Uniform(c.side, c.side, PackedColor(1, 2, 3, 255)));
    rig.view.OnInitialUpdate();
    while (rig.view.GetZoom() < c.zoom) rig.view.OnZoomIn();
    while (rig.view.GetZoom() > c.zoom) rig.view.OnZoomOut();
    rig.view.SetRightMode(c.two ? ChannelRGB : ChannelNone);
    SCOPED_TRACE(testing::Message() << c.side << " at z=" << c.zoom << (c.two ? " two panes" : " one pane"));
    EXPECT_EQ(rig.view.ScrollWidth(), c.scrollW);
    EXPECT_EQ(rig.view.ScrollHeight(), c.scrollH);
    EXPECT_EQ(rig.view.Layout().RightPaneLeft(), c.rightLeft);
    EXPECT_EQ(rig.view.Layout().TextTop(), c.textTop);
  }
}

TEST(ViewGeometry, NineZoomLevels)
{
  ViewRig rig;
  rig.AddLayer(Uniform(16, 16, PackedColor(1, 2, 3, 255)));
  rig.view.OnInitialUpdate();
  for (int i = 0; i < 6; ++i) rig.view.OnZoomIn();
  EXPECT_EQ(rig.view.GetZoom(), 4);
  EXPECT_EQ(rig.view.ScrollWidth(), 16 * 16 + 2);
  int seen = 1;
  while (true)
  {
    int z = rig.view.GetZoom();
    rig.view.OnZoomOut();
    if (rig.view.GetZoom() == z) break;
    ++seen;
  }
  EXPECT_EQ(seen, 9);
  EXPECT_EQ(rig.view.GetZoom(), -4);
  EXPECT_EQ(rig.view.ScrollWidth(), 1 + 2);
}

struct PointCase
{
  int zoom, scrollX, x, y;
  bool right;
  int px, py;
};

TEST(ViewGeometry, ClientPointsToTexels)
{
  // 64 x 64 texture, two panes; client 50 x 50 so that the view scrolls.
  const PointCase cases[] = {
    {0, 0, 1, 1, false, 0, 0},
    {0, 0, 0, 0, false, -1, -1},
    {0, 0, 64, 64, false, 63, 63},
    {0, 0, 65, 1, false, 64, 0},
    {1, 0, 0, 0, false, -1, -1},    // -1 >> 1 stays negative
    {2, 0, 8, 4, false, 1, 0},      // (8 - 1) >> 2, (4 - 1) >> 2
    {2, 0, -20, 1, false, -6, 0},   // -21 >> 2 rounds toward minus infinity
    {-1, 0, 5, 0, false, 8, -2},    // shifted left at zoom out
    {0, 20, 10, 10, false, 29, 9},  // scroll position added
    {0, 0, 77, 1, true, 0, 0},      // right pane starts at 64 + 13
    {0, 0, 76, 1, false, 75, 0},
    {0, 20, 57, 1, true, 0, 0},     // 57 + 20 is the right pane's first column
  };
  for (const PointCase &c : cases)
  {
    ViewRig rig(50, 50);
    rig.AddLayer(Uniform(64, 64, PackedColor(1, 2, 3, 255)));
    rig.view.OnInitialUpdate();
    rig.view.SetRightMode(ChannelRGB);
    while (rig.view.GetZoom() < c.zoom) rig.view.OnZoomIn();
    while (rig.view.GetZoom() > c.zoom) rig.view.OnZoomOut();
    rig.view.ScrollTo(c.scrollX, 0);
    ASSERT_EQ(rig.view.ScrollX(), c.scrollX);
    int px, py;
    SCOPED_TRACE(testing::Message() << "z=" << c.zoom << " scroll " << c.scrollX << " at " << c.x << "," << c.y);
    EXPECT_EQ(rig.view.HitTestPixel(c.x, c.y, px, py), c.right);
    EXPECT_EQ(px, c.px);
    EXPECT_EQ(py, c.py);
  }
  // Left of the right pane, its texels are negative.
  ViewRig rig(50, 50);
  rig.AddLayer(Uniform(64, 64, PackedColor(1, 2, 3, 255)));
  rig.view.OnInitialUpdate();
  rig.view.SetRightMode(ChannelRGB);
  int px, py;
  rig.view.ClientToPixel(76, 0, true, px, py);
  EXPECT_EQ(px, -1);
  EXPECT_EQ(py, -1);
}

TEST(ViewGeometry, ScrollPositionIsClampedToTheRange)
{
  ViewRig rig(100, 80);
  rig.AddLayer(Uniform(256, 256, PackedColor(1, 2, 3, 255)));
  rig.view.OnInitialUpdate();
  // 258 x 281 in a 100 x 80 client.
  EXPECT_EQ(rig.view.ScrollLimitX(), 158);
  EXPECT_EQ(rig.view.ScrollLimitY(), 201);
  rig.view.ScrollTo(1000, -5);
  EXPECT_EQ(rig.view.ScrollX(), 158);
  EXPECT_EQ(rig.view.ScrollY(), 0);
  // Zooming out shrinks the range and the position with it.
  rig.view.ScrollTo(158, 201);
  rig.view.OnZoomOut();
  EXPECT_EQ(rig.view.ScrollX(), 30);  // 130 - 100
  EXPECT_EQ(rig.view.ScrollY(), 73);  // 153 - 80
  // A client larger than the view has nothing to scroll.
  rig.view.SetClientSize(500, 500);
  EXPECT_EQ(rig.view.ScrollX(), 0);
  EXPECT_EQ(rig.view.ScrollY(), 0);
  EXPECT_FALSE(rig.view.OnScrollBy(10, 10));
}
} // namespace
