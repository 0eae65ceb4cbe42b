// Textures as long as a side may be, at the largest zoom and scrolled to the
// far end: every screen pixel of the pane shows its own texel, as the window
// painted it on its own (read from its backing store), and the probe reads it.
#include <gtest/gtest.h>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include "img/viewer/qt/morwickViewWidget.h"
#include "tests/viewerframe/frameRig.h"

namespace
{
// Texel (i, j), i along the strip and j across it: i's low byte in red, its
// high bits in green, j in blue, so that no two texels share a colour.
PackedColor StripTexel(int i, int j) { return PackedColor(i & 0xFF, i >> 8, 60 + 100 * j, 0xFF); }

// A strip as long as a side may be, written as a TGA.
std::string WriteStrip(const FrameRig &rig, bool wide)
{
  const int w = wide ? 32767 : 2, h = wide ? 2 : 32767;
  std::string path = rig.File("strip.tga");
  Picture strip = SolidPicture(w, h, PackedColor(0, 0, 0, 0xFF));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) strip.Pixels()[y * w + x] = wide ? StripTexel(x, y) : StripTexel(y, x);
  EXPECT_GE(strip.Save(path.c_str()), 0);
  return path;
}

TEST(LongStrip, EveryScreenPixelShowsItsOwnTexelAtTheFarEnd)
{
  const int longSide = 32767, zoom = 4, texelSide = 1 << zoom;
  for (bool wide : {true, false})
  {
    SCOPED_TRACE(wide ? "32767 x 2" : "2 x 32767");
    const int w = wide ? longSide : 2, h = wide ? 2 : longSide;
    auto colourAt = [wide](int x, int y) { return wide ? StripTexel(x, y) : StripTexel(y, x); };
    FrameRig rig;
    rig.Start(WriteStrip(rig, wide));

    for (int i = 0; i < zoom; ++i) QTest::keyClick(&rig.Frame(), Qt::Key_Plus, Qt::KeypadModifier);
    MorwickViewWidget &widget = rig.Frame().ViewWidget();
    const CMorwickView &view = widget.View();
    ASSERT_EQ(view.GetZoom(), zoom);
    // Dragged to the far end of the long side.
    QScrollBar *bar = wide ? widget.horizontalScrollBar() : widget.verticalScrollBar();
    bar->setValue(bar->maximum());
    QImage shown = rig.PaintedView();
    ASSERT_FALSE(shown.isNull());

    // The pane lies at (1, 1) of the scrolled view, each texel 16 x 16; one
    // pane of W + 2 scrolls to W + 2 less the client's width.
    const int paneW = w * texelSide, paneH = h * texelSide;
    const int scrollX = view.ScrollX(), scrollY = view.ScrollY();
    if (wide) ASSERT_EQ(scrollX, paneW + 2 - view.ClientWidth());
    else ASSERT_EQ(scrollY, paneH + 25 - view.ClientHeight());
    int checked = 0, wrong = 0;
    std::string first;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
      {
        int sx = scrollX + x - 1, sy = scrollY + y - 1;
        if (sx < 0 || sy < 0 || sx >= paneW || sy >= paneH) continue;
        PackedColor c = colourAt(sx / texelSide, sy / texelSide);
        ++checked;
        if (shown.pixel(x, y) == qRgb(c.R8(), c.G8(), c.B8())) continue;
        if (wrong++ == 0)
          first = "client " + std::to_string(x) + "," + std::to_string(y) + " texel " +
                  std::to_string(sx / texelSide) + "," + std::to_string(sy / texelSide);
      }
    EXPECT_EQ(wrong, 0) << "first at " << first;
    // The whole client width (or height) beyond its frame was checked,
    // the last texel included.
    EXPECT_GE(checked, wide ? (view.ClientWidth() - 2) * paneH : (view.ClientHeight() - 26) * paneW);

    // The probe over the last texel of the far row (or column).
    const int lastX = w - 1, lastY = h - 1;
    QPoint over(lastX * texelSide + 1 - scrollX + 3, lastY * texelSide + 1 - scrollY + 3);
    QTest::mouseMove(widget.viewport(), over);
    PackedColor last = colourAt(lastX, lastY);
    EXPECT_EQ(rig.Frame().InfoLine(1013)->text().toStdString(),
              std::to_string(lastX) + "," + std::to_string(lastY) + ": " + std::to_string(last.R8()) + "," +
                std::to_string(last.G8()) + "," + std::to_string(last.B8()) + "  255");
  }
}
// At the smallest zoom sixteen texels share a screen pixel: the pane's
// pixel at offset d into it shows texel 16 d, and the probe over that pixel
// reads the same texel, at both ends of the strip.
TEST(LongStrip, AtTheSmallestZoomEveryPixelShowsTheTexelItsProbeReads)
{
  const int zoomOuts = 4, step = 1 << zoomOuts;
  for (bool wide : {true, false})
  {
    SCOPED_TRACE(wide ? "32767 x 2" : "2 x 32767");
    FrameRig rig;
    rig.Start(WriteStrip(rig, wide));
    for (int i = 0; i < zoomOuts; ++i) QTest::keyClick(&rig.Frame(), Qt::Key_Minus, Qt::KeypadModifier);
    MorwickViewWidget &widget = rig.Frame().ViewWidget();
    const CMorwickView &view = widget.View();
    ASSERT_EQ(view.GetZoom(), -zoomOuts);
    QScrollBar *bar = wide ? widget.horizontalScrollBar() : widget.verticalScrollBar();
    for (bool farEnd : {false, true})
    {
      SCOPED_TRACE(farEnd ? "far end" : "near end");
      bar->setValue(farEnd ? bar->maximum() : 0);
      const QImage shown = rig.PaintedView();
      ASSERT_FALSE(shown.isNull());
      const int scroll = wide ? view.ScrollX() : view.ScrollY();
      const int paneLength = 32767 / step, clientLength = wide ? view.ClientWidth() : view.ClientHeight();
      int checked = 0, wrong = 0;
      std::string first;
      for (int along = 0; along < clientLength; ++along)
      {
        const int offset = scroll + along - 1; // into the pane along the strip
        if (offset < 0 || offset >= paneLength) continue;
        const QPoint at = wide ? QPoint(along, 1) : QPoint(1, along);
        const int texel = offset * step;
        QRgb painted = shown.pixel(at);
        const int paintedTexel = qRed(painted) | qGreen(painted) << 8;
        QTest::mouseMove(widget.viewport(), at);
        const std::string line = rig.Frame().InfoLine(1013)->text().toStdString();
        const std::string probed = wide ? std::to_string(texel) + ",0:" : "0," + std::to_string(texel) + ":";
        ++checked;
        if (paintedTexel == texel && line.rfind(probed, 0) == 0) continue;
        if (wrong++ == 0)
          first = "offset " + std::to_string(offset) + ": painted " + std::to_string(paintedTexel) + ", line " + line;
      }
      EXPECT_EQ(wrong, 0) << "first at " << first;
      // All of the client beyond the frame (and, down the strip, the text
      // line below the pane).
      EXPECT_GE(checked, clientLength - (wide ? 2 : 26));
    }
  }
}
} // namespace
