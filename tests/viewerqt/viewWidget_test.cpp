// The view widget on the offscreen platform: what it shows, and how mouse,
// wheel and keys reach the view.
#include <gtest/gtest.h>
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <cstdlib>
#include <memory>
#include "img/viewer/qt/morwickViewWidget.h"
#include "tests/viewer/viewFixtures.h"

namespace
{
// Created on the first call and shared by the tests after it, since Qt allows one application
// object at a time.
QApplication &App()
{
  // QApplication keeps references to argc and argv for its whole life, so they must outlive this
  // call.
  static int argc = 1;
  static char name[] = "test_viewerqt";
  static char *argv[] = {name, nullptr};
  // Never destroyed: Qt's own globals may be gone by the time static
  // destructors run.
  static QApplication *app = [] {
    // The platform plugin is picked while QApplication is constructed, so this must come first;
    // the 1 overrides a value already in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return new QApplication(argc, argv);
  }();
  return *app;
}

QRgb Rgb(int r, int g, int b) { return qRgb(r, g, b); }

// A widget over a fake document, shown at a fixed size.
struct WidgetRig
{
  // Declaration order matters: doc is built on host, and the widget, declared last, is destroyed
  // first, while the document and frame it uses still exist.
  ScriptedViewerHost host;
  CMorwickDoc doc{host};
  RecordingFrame frame;
  std::unique_ptr<MorwickViewWidget> widget;

  // A picture without pixels adds no layer, which leaves the document empty.
  explicit WidgetRig(const Picture &layer, int w = 200, int h = 160)
  {
    // Qt needs the application object before the first QWidget is made.
    App();
    if (layer.HasPixels()) doc.AddGeneratedLayer(new PictureData(layer));
    widget = std::make_unique<MorwickViewWidget>(frame);
    widget->View().SetDocument(&doc);
    widget->resize(w, h);
    widget->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    widget->View().OnInitialUpdate();
  }
  QWidget *Viewport() const { return widget->viewport(); }
  // RGB32 makes pixel() report alpha 255, so results compare equal to qRgb() values.
  QImage Grab() const { return Viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  void Wheel(int delta, QPoint at)
  {
    // The empty point is the pixel delta; delta goes in as the vertical angle, where 120 is one
    // wheel notch. sendEvent delivers before it returns, so callers can check the view at once.
    QWheelEvent e(QPointF(at), QPointF(Viewport()->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Viewport(), &e);
  }
};

// Steps of 80 stay within a byte (at most 240) and give each texel its own colour.
Picture FourByFour()
{
  return MakePicture(4, 4, [](int x, int y) { return PackedColor(x * 80, y * 80, 200, 255); });
}

TEST(ViewWidget, ShowsZoomedBlocksFramedOnGrey)
{
  WidgetRig rig(FourByFour());
  rig.widget->View().OnZoomIn();
  rig.widget->View().OnZoomIn();
  QImage img = rig.Grab();
  ASSERT_GE(img.width(), 40);
  // Texel (i, j) covers client (1 + 4i .. 4 + 4i, 1 + 4j .. 4 + 4j).
  for (int y = 1; y <= 16; ++y)
    for (int x = 1; x <= 16; ++x)
      ASSERT_EQ(img.pixel(x, y), Rgb((x - 1) / 4 * 80, (y - 1) / 4 * 80, 200)) << x << "," << y;
  // The frame lies just outside the 16 x 16 block: row 0 above it and column 17 = 1 + 16 to its
  // right.
  for (int i = 0; i <= 17; ++i)
  {
    EXPECT_EQ(img.pixel(i, 0), Rgb(0, 0, 0));
    EXPECT_EQ(img.pixel(17, i), Rgb(0, 0, 0));
  }
  EXPECT_EQ(img.pixel(18, 8), Rgb(128, 128, 128));
  EXPECT_EQ(img.pixel(150, 10), Rgb(128, 128, 128));
  // The size text is drawn in black on the text line (y = 16 + 6).
  bool dark = false;
  // The grey background is 128, so a value under 64 can only come from the text, even if its edges
  // are smoothed.
  for (int y = 22; y < 22 + 17; ++y)
    for (int x = 5; x < 60; ++x) dark = dark || qGray(img.pixel(x, y)) < 64;
  EXPECT_TRUE(dark);
  // Nothing below the text line.
  for (int x = 0; x < img.width(); ++x) ASSERT_EQ(img.pixel(x, 45), Rgb(128, 128, 128)) << x;
}

TEST(ViewWidget, WithoutALayerOnlyGrey)
{
  // Braces are needed: with parentheses this would declare a function instead of a rig.
  WidgetRig rig{Picture()};
  QImage img = rig.Grab();
  for (int y = 0; y < img.height(); y += 3)
    for (int x = 0; x < img.width(); x += 3) ASSERT_EQ(img.pixel(x, y), Rgb(128, 128, 128)) << x << "," << y;
}

TEST(ViewWidget, WheelKeepsTheTexelInPlace)
{
  // Doubling keeps the largest value at 254 and every texel distinct.
  Picture pic = MakePicture(128, 128, [](int x, int y) { return PackedColor(x * 2, y * 2, 0, 255); });
  WidgetRig rig(std::move(pic), 120, 120);
  CMorwickView &view = rig.widget->View();
  QPoint at(61, 41);
  int px, py;
  // At zoom 0 the texture starts at client (1, 1), so (61, 41) is texel (60, 40), coloured (120,
  // 80, 0).
  view.HitTestPixel(at.x(), at.y(), px, py);
  QRgb before = rig.Grab().pixel(at);
  // A negative delta zooms in, a positive one out.
  rig.Wheel(-120, at);
  EXPECT_EQ(view.GetZoom(), 1);
  int qx, qy;
  view.HitTestPixel(at.x(), at.y(), qx, qy);
  EXPECT_EQ(qx, px);
  EXPECT_EQ(qy, py);
  // The scroll bars follow, and the same texel is drawn under the point.
  EXPECT_EQ(rig.widget->horizontalScrollBar()->value(), view.ScrollX());
  // Without this, the comparison above would also pass with both values stuck at 0.
  EXPECT_GT(view.ScrollX(), 0);
  QImage img = rig.Grab();
  EXPECT_EQ(img.pixel(at), before);
  EXPECT_EQ(img.pixel(at), Rgb(px * 2, py * 2, 0));
  // Half a step does nothing; the other half zooms.
  rig.Wheel(60, at);
  EXPECT_EQ(view.GetZoom(), 1);
  rig.Wheel(60, at);
  EXPECT_EQ(view.GetZoom(), 0);
}

TEST(ViewWidget, MouseMoveUpdatesTheProbe)
{
  WidgetRig rig(FourByFour());
  rig.widget->View().OnZoomIn();
  rig.widget->View().OnZoomIn();
  // Client (10, 6) is texel (2, 1) at zoom 2.
  QTest::mouseMove(rig.Viewport(), QPoint(10, 6));
  // Texel x and y, then red 2 * 80, green 1 * 80, blue and alpha.
  const int expected[6] = {2, 1, 160, 80, 200, 255};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(rig.frame.pixel[i], expected[i]) << i;
  EXPECT_EQ(rig.widget->View().GetCursorPixelX(), 2);
  // The last client point of the texture: (16 - 1) / 4 = 3 on both axes.
  QTest::mouseMove(rig.Viewport(), QPoint(16, 16));
  EXPECT_EQ(rig.frame.pixel[0], 3);
  EXPECT_EQ(rig.frame.pixel[1], 3);
  // Outside the texture the last probe stays.
  QTest::mouseMove(rig.Viewport(), QPoint(100, 100));
  EXPECT_EQ(rig.frame.pixel[0], 3);
}

TEST(ViewWidget, RightDragPans)
{
  Picture pic = MakePicture(256, 256, [](int x, int y) { return PackedColor(x, y, 0, 255); });
  WidgetRig rig(std::move(pic), 120, 120);
  CMorwickView &view = rig.widget->View();
  QWidget *vp = rig.Viewport();
  QTest::mousePress(vp, Qt::RightButton, Qt::NoModifier, QPoint(80, 80));
  EXPECT_TRUE(view.IsPanning());
  // A move names no button of its own; the held right button is passed in the buttons state.
  QMouseEvent move(QEvent::MouseMove, QPointF(50, 60), QPointF(vp->mapToGlobal(QPoint(50, 60))), Qt::NoButton,
                   Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(vp, &move);
  // Dragging left and up scrolls right and down: 80 - 50 = 30 and 80 - 60 = 20.
  EXPECT_EQ(view.ScrollX(), 30);
  EXPECT_EQ(view.ScrollY(), 20);
  // The release position counts too: x ends at 80 - 40 = 40, while y stays at 20.
  QTest::mouseRelease(vp, Qt::RightButton, Qt::NoModifier, QPoint(40, 60));
  EXPECT_FALSE(view.IsPanning());
  EXPECT_EQ(view.ScrollX(), 40);
  EXPECT_EQ(rig.widget->horizontalScrollBar()->value(), 40);
  EXPECT_EQ(rig.widget->verticalScrollBar()->value(), 20);
  // The texel at client (1, 1) is now (40, 20).
  EXPECT_EQ(rig.Grab().pixel(1, 1), Rgb(40, 20, 0));
}

TEST(ViewWidget, ScrollBarsScrollTheView)
{
  Picture pic = MakePicture(256, 256, [](int x, int y) { return PackedColor(x, y, 0, 255); });
  WidgetRig rig(std::move(pic), 120, 120);
  rig.widget->horizontalScrollBar()->setValue(100);
  EXPECT_EQ(rig.widget->View().ScrollX(), 100);
  // Client x 0 is one pixel before the texture's origin at 1, hence texel 100 - 1 = 99; y 5 gives
  // 4.
  EXPECT_EQ(rig.Grab().pixel(0, 5), Rgb(99, 4, 0));
}

TEST(ViewWidget, KeysStepLayersAndZoom)
{
  WidgetRig rig(FourByFour());
  // Added after the view's initial update, so stepping has to reach layers that arrive later.
  rig.doc.AddGeneratedLayer(new PictureData(Uniform(2, 2, PackedColor(9, 9, 9, 255))));
  CMorwickView &view = rig.widget->View();
  QTest::keyClick(rig.widget.get(), Qt::Key_Down);
  EXPECT_EQ(view.GetLayerIndex(), 1);
  QTest::keyClick(rig.widget.get(), Qt::Key_Up);
  EXPECT_EQ(view.GetLayerIndex(), 0);
  QTest::keyClick(rig.widget.get(), Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_EQ(view.GetZoom(), 1);
  // From 1 through 0 to -1: zoom may go below the original size.
  QTest::keyClick(rig.widget.get(), Qt::Key_Minus, Qt::KeypadModifier);
  QTest::keyClick(rig.widget.get(), Qt::Key_Minus, Qt::KeypadModifier);
  EXPECT_EQ(view.GetZoom(), -1);
}
} // namespace
