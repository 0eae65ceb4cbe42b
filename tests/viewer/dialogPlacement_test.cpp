// A modeless dialog beside its window, kept whole on the work area.
#include <gtest/gtest.h>
#include "img/viewer/dialogPlacement.h"

namespace
{
// Checks where a dialog is put next to its window, through a table of rectangles given as left,
// top, right, bottom. The dialog is expected on the right, on the left where only that side has
// room, and otherwise against the work area's right edge. Its top follows the window's until the
// work area limits it.
TEST(DialogPlacement, BesideTheWindowWhereTheWorkAreaHasRoomElseInsideIt)
{
  const ViewRect screen{0, 0, 1600, 1000};
  const struct
  {
    const char *name;
    ViewRect window;
    int width, height;
    ViewRect work;
    int x, y;
  } cases[] = {
    {"room on the right", {100, 50, 500, 450}, 300, 400, screen, 508, 50},
    {"just room on the right", {100, 50, 1292, 450}, 300, 400, screen, 1300, 50},
    {"room on the left only", {700, 50, 1500, 450}, 300, 400, screen, 392, 50},
    {"just room on the left", {308, 50, 1500, 450}, 300, 400, screen, 0, 50},
    {"as wide as the screen", {0, 0, 1600, 1000}, 300, 400, screen, 1300, 0},
    {"1400 wide", {0, 0, 1400, 900}, 300, 400, screen, 1300, 0},
    {"low on the screen", {100, 800, 500, 990}, 300, 400, screen, 508, 600},
    {"above the work area", {100, -40, 500, 400}, 300, 400, screen, 508, 0},
    {"larger than the work area", {100, 50, 500, 450}, 2000, 1200, screen, 0, 0},
    {"second screen", {1700, 100, 2100, 500}, 300, 400, {1600, 0, 3200, 1000}, 2108, 100},
    {"second screen, no room", {1600, 0, 3200, 1000}, 300, 400, {1600, 0, 3200, 1000}, 2900, 0},
    {"panel at the top", {0, 0, 1600, 1000}, 300, 400, {0, 30, 1600, 1000}, 1300, 30},
  };
  for (const auto &c : cases)
  {
    // With the gap of 8, a window ending at 1292 needs 1292 + 8 + 300 = 1600, which just fits.
    DialogPosition at = PlaceBesideWindow(c.window, c.width, c.height, c.work, 8);
    EXPECT_EQ(at.x, c.x) << c.name;
    EXPECT_EQ(at.y, c.y) << c.name;
  }
}
} // namespace
