// The view model: panes and their formats, the difference figures, the
// probe, the wheel, the pan, painting and the texts.
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include "img/Picture/errorMetric.h"
#include "tests/viewer/viewFixtures.h"

namespace
{
uint32_t Rgb(int r, int g, int b) { return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }
const uint32_t Grey = 0xFF808080u;
const uint32_t Black = 0xFF000000u;

// A gradient that no 16-bit or DXT format keeps exactly.
Picture Gradient(int w, int h, TexFormat format = TexFormARGB8888)
{
  return MakePicture(
    w, h, [](int x, int y) { return PackedColor(x * 7 + 3, y * 5 + 1, (x * y) & 255, 255 - x * 3); }, format);
}

// The weighted RMS difference of red, green and blue, worked out here.
double Rms(const Picture &a, const Picture &b, int wr, int wg, int wb)
{
  double sum = 0;
  int n = a.Width() * a.Height();
  for (int i = 0; i < n; ++i)
  {
    PackedColor p = a.Pixels()[i], q = b.Pixels()[i];
    double dr = (p.R8() - q.R8()) * wr, dg = (p.G8() - q.G8()) * wg, db = (p.B8() - q.B8()) * wb;
    sum += dr * dr + dg * dg + db * db;
  }
  return std::sqrt(sum / (double(wr * wr + wg * wg + wb * wb) / 3 * n));
}

TEST(View, ConstructionDefaults)
{
  ViewRig rig;
  EXPECT_EQ(rig.view.GetLeftMode(), ChannelRGBA);
  EXPECT_EQ(rig.view.GetRightMode(), ChannelNone);
  EXPECT_EQ(rig.view.GetLeftFormat(), TexFormARGB8888);
  EXPECT_EQ(rig.view.GetRightFormat(), TexFormARGB8888);
  EXPECT_EQ(rig.view.GetZoom(), 0);
  EXPECT_EQ(rig.view.GetLayerIndex(), 0);
  EXPECT_EQ(rig.view.GetCursorPixelX(), -1);
  EXPECT_EQ(rig.view.GetCursorPixelY(), -1);
  EXPECT_FALSE(rig.view.IsPanning());
}

TEST(View, UpdateTakesTheLayerFormatAndShowsTheLayerUnchanged)
{
  ViewRig rig;
  Picture layer = Gradient(8, 8, TexFormDXT5);
  rig.AddLayer(layer);
  rig.view.OnInitialUpdate();
  EXPECT_EQ(rig.view.GetLeftFormat(), TexFormDXT5);
  EXPECT_EQ(rig.view.GetRightFormat(), TexFormDXT5);
  EXPECT_EQ(rig.host.selectedFormats, std::vector<int>{TexFormDXT5});
  EXPECT_EQ(rig.frame.pixel[0], -1);
  const Picture &pane = rig.view.GetLeftPanePicture();
  ASSERT_EQ(pane.Width(), 8);
  EXPECT_EQ(0, memcmp(pane.Pixels(), layer.Pixels(), 8 * 8 * 4));
  // Rebuilt under "Busy", then "Ready".
  ASSERT_GE(rig.host.statusTexts.size(), 2u);
  EXPECT_EQ(rig.host.statusTexts[rig.host.statusTexts.size() - 2], "Busy");
  EXPECT_EQ(rig.host.statusTexts.back(), "Ready");
  EXPECT_EQ(rig.host.waitDepth, 0);
  EXPECT_GE(rig.host.waitCursors, 1);
}

TEST(View, DxtShownAsArgb8888IsOnlyRelabelled)
{
  ViewRig rig;
  Picture layer = Gradient(32, 32, TexFormDXT5);
  rig.AddLayer(layer);
  rig.view.OnInitialUpdate();
  ASSERT_EQ(rig.view.Texts().at(0).text, "Size: 1.0 KB");  // 32 * 32 bytes
  rig.view.SetLeftFormat(TexFormARGB8888);
  const Picture &pane = rig.view.GetLeftPanePicture();
  EXPECT_EQ(rig.view.GetLeftPaneFormat(), TexFormARGB8888);
  ASSERT_EQ(pane.Width(), 32);
  EXPECT_EQ(0, memcmp(pane.Pixels(), layer.Pixels(), 32 * 32 * 4));
  EXPECT_EQ(rig.view.Texts().at(0).text, "Size: 4.0 KB");
}

// A pane in the layer's own format, or relabelled ARGB8888, shows the
// layer's picture itself: nothing is copied.
TEST(View, PanesThatNeedNoConversionShareTheLayerPicture)
{
  ViewRig rig;
  rig.AddLayer(Gradient(32, 32, TexFormDXT5));
  rig.view.OnInitialUpdate();
  rig.view.SetRightMode(ChannelRGB);
  const PackedColor *layerPixels = rig.LayerPicture(0).Pixels();
  EXPECT_EQ(rig.view.GetLeftPanePicture().Pixels(), layerPixels);
  EXPECT_EQ(rig.view.GetRightPanePicture().Pixels(), layerPixels);
  rig.view.SetLeftFormat(TexFormARGB8888);
  EXPECT_EQ(rig.view.GetLeftPanePicture().Pixels(), layerPixels);
  rig.view.SetLeftFormat(TexFormDXT1);
  EXPECT_NE(rig.view.GetLeftPanePicture().Pixels(), layerPixels);
  EXPECT_EQ(rig.view.GetLeftPaneFormat(), TexFormDXT1);
  EXPECT_EQ(rig.view.Texts().at(0).text, "Size: 512 B"); // 32 * 32 / 2 bytes
}

TEST(View, OtherFormatsGoThroughTheWriterWithTheirLosses)
{
  struct FormatCase
  {
    TexFormat format;
    const char *size;
  } cases[] = {
    {TexFormDXT1, "Size: 512 B"}, {TexFormDXT5, "Size: 1.0 KB"}, {TexFormARGB4444, "Size: 2.0 KB"},
    {TexFormARGB1555, "Size: 2.0 KB"}, {TexFormAI88, "Size: 2.0 KB"},
  };
  for (const FormatCase &c : cases)
  {
    ViewRig rig;
    Picture layer = Gradient(32, 32);
    rig.AddLayer(layer);
    rig.view.OnInitialUpdate();
    rig.view.SetLeftFormat(c.format);
    const Picture &pane = rig.view.GetLeftPanePicture();
    SCOPED_TRACE(c.size);
    EXPECT_EQ(pane.GetFormat(), c.format);
    ASSERT_EQ(pane.Width(), 32);
    ASSERT_TRUE(pane.HasPixels());
    EXPECT_NE(0, memcmp(pane.Pixels(), layer.Pixels(), 32 * 32 * 4));
    EXPECT_EQ(rig.view.Texts().at(0).text, c.size);
    // The document's picture is not touched.
    EXPECT_EQ(0, memcmp(rig.LayerPicture(0).Pixels(), layer.Pixels(), 32 * 32 * 4));
  }
}

TEST(View, ArgbFourBitsShowsFourBitChannels)
{
  ViewRig rig;
  rig.AddLayer(Gradient(8, 8));
  rig.view.OnInitialUpdate();
  rig.view.SetLeftFormat(TexFormARGB4444);
  const Picture &pane = rig.view.GetLeftPanePicture();
  for (int i = 0; i < 64; ++i)
  {
    PackedColor c = pane.Pixels()[i];
    // A 4-bit channel widened to 8 bits repeats its nibble.
    EXPECT_EQ(c.R8() >> 4, c.R8() & 15) << i;
    EXPECT_EQ(c.A8() >> 4, c.A8() & 15) << i;
  }
}

TEST(View, DifferenceOfIdenticalPanesIsFlatGreyAndZero)
{
  ViewRig rig;
  rig.AddLayer(Gradient(16, 16));
  rig.view.OnInitialUpdate();
  rig.view.SetRightMode(ChannelDifference);
  EXPECT_EQ(rig.view.GetDifferenceXYZ(), 0);
  EXPECT_EQ(rig.view.GetDifferenceRGB(), 0);
  const DisplayBitmap &bmp = rig.view.GetRightBitmap();
  ASSERT_EQ(bmp.width, 16);
  for (uint32_t v : bmp.bits) EXPECT_EQ(v, Rgb(128, 128, 128));
  std::vector<ViewText> texts = rig.view.Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1].text, "Diff: XYZ=0, RGB=0");
}

TEST(View, DifferenceFiguresFollowEitherPaneAndKeepTheEncoderWeights)
{
  ViewRig rig;
  rig.AddLayer(Gradient(16, 16));
  rig.view.OnInitialUpdate();
  rig.view.SetRightMode(ChannelDifference);
  SelectErrorMetric(TexErrDistanceXY);
  // Changing the left pane alone recomputes the figures and the right pane.
  rig.view.SetLeftFormat(TexFormARGB4444);
  const Picture &left = rig.view.GetLeftPanePicture();
  const Picture &right = rig.view.GetRightPanePicture();
  double xyz = Rms(right, left, 5, 5, 5), rgb = Rms(right, left, 5, 9, 2);
  ASSERT_GT(xyz, 0);
  EXPECT_NEAR(rig.view.GetDifferenceXYZ(), xyz, 1e-6);
  EXPECT_NEAR(rig.view.GetDifferenceRGB(), rgb, 1e-6);
  EXPECT_NE(rig.view.GetRightBitmap().At(3, 3), Rgb(128, 128, 128));
  EXPECT_EQ(ErrorMetricWeights.r, 5);
  EXPECT_EQ(ErrorMetricWeights.g, 5);
  EXPECT_EQ(ErrorMetricWeights.b, 0);
  SelectErrorMetric(TexErrEye);
  EXPECT_EQ(rig.view.Texts().at(1).text, std::string(Format("Diff: XYZ=%g, RGB=%g", rig.view.GetDifferenceXYZ(),
                                                           rig.view.GetDifferenceRGB()).Data()));
  // And back to the same format: zero again.
  rig.view.SetLeftFormat(TexFormARGB8888);
  EXPECT_EQ(rig.view.GetDifferenceXYZ(), 0);
}

TEST(View, DifferenceOfAPaneWithoutPixelsIsMinusOne)
{
  ViewRig rig;
  rig.AddLayer(Gradient(8, 8));
  rig.view.OnInitialUpdate();
  rig.view.SetLeftMode(ChannelNone);
  rig.view.SetRightMode(ChannelDifference);
  EXPECT_EQ(rig.view.GetDifferenceXYZ(), -1);
  EXPECT_EQ(rig.view.GetDifferenceRGB(), -1);
  for (uint32_t v : rig.view.GetRightBitmap().bits) EXPECT_EQ(v, Rgb(128, 128, 128));
}

TEST(View, UnchangedValuesDoNotRebuild)
{
  ViewRig rig;
  rig.AddLayer(Gradient(8, 8));
  rig.view.OnInitialUpdate();
  size_t n = rig.host.statusTexts.size();
  rig.view.SetLeftMode(ChannelRGBA);
  rig.view.SetRightMode(ChannelNone);
  rig.view.SetLeftFormat(TexFormARGB8888);
  rig.view.SetRightFormat(TexFormARGB8888);
  EXPECT_EQ(rig.host.statusTexts.size(), n);
  rig.view.SetLeftMode(ChannelAlpha);
  EXPECT_EQ(rig.host.statusTexts.size(), n + 2);
  EXPECT_EQ(rig.view.GetLeftBitmap().At(1, 0), Rgb(252, 252, 252));  // 255 - 1 * 3
}

TEST(View, CursorPixelReadsTheLayerAtItsShift)
{
  ViewRig rig(400, 300);
  rig.AddLayer(MakePicture(256, 256, [](int x, int y) { return PackedColor(x, y, 7, 200); }));
  rig.view.OnInitialUpdate();
  // Layers 1 to 7: the texture halved 1 to 7 times.
  rig.doc.PreviewMipmaps(MipmapPreviewDefault);
  ASSERT_EQ(rig.doc.LayerCount(), 8);
  ASSERT_EQ(rig.doc.GetLayer(2)->LevelShift(), 2);
  ASSERT_EQ(rig.LayerPicture(2).Width(), 64);
  // The layer steps stop at both ends.
  for (int i = 0; i < 9; ++i) rig.view.OnNextLayer();
  EXPECT_EQ(rig.view.GetLayerIndex(), 7);
  for (int i = 0; i < 9; ++i) rig.view.OnPrevLayer();
  EXPECT_EQ(rig.view.GetLayerIndex(), 0);
  rig.view.OnNextLayer();
  rig.view.OnNextLayer();
  ASSERT_EQ(rig.view.GetLayerIndex(), 2);
  // Client (101, 61) is full-size texel (100, 60) at zoom 0.
  rig.view.OnMouseMove(101, 61);
  PackedColor texel = rig.LayerPicture(2).GetPixel(25, 15);
  // Texels 100..103 and 60..63 of the top level, averaged.
  ASSERT_TRUE(texel.R8() >= 101 && texel.R8() <= 102 && texel.G8() >= 61 && texel.G8() <= 62);
  const int expected[6] = {100, 60, texel.R8(), texel.G8(), texel.B8(), texel.A8()};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(rig.frame.pixel[i], expected[i]) << i;
  int a, r, g, b;
  rig.view.GetCursorPixel(a, r, g, b);
  EXPECT_EQ(r, texel.R8());
  EXPECT_EQ(g, texel.G8());
  // Outside the texture the last probe stays.
  rig.view.OnMouseMove(300, 10);
  EXPECT_EQ(rig.view.GetCursorPixelX(), 100);
  EXPECT_EQ(rig.frame.pixel[0], 100);
  EXPECT_EQ(rig.view.CursorAt(300, 10), ViewCursor::Arrow);
  EXPECT_EQ(rig.view.CursorAt(101, 61), ViewCursor::Probe);
  // Another layer is probed under the pointer: beside the texture, nothing.
  rig.view.OnPrevLayer();
  EXPECT_EQ(rig.view.GetLayerIndex(), 1);
  EXPECT_EQ(rig.frame.pixel[0], -1);
  rig.view.OnMouseMove(101, 61);
  EXPECT_EQ(rig.frame.pixel[0], 100);
  EXPECT_EQ(rig.frame.pixel[2], rig.LayerPicture(1).GetPixel(50, 30).R8());
  // A document update forgets the probe and clears the line.
  rig.view.OnUpdate();
  EXPECT_EQ(rig.view.GetCursorPixelX(), -1);
  EXPECT_EQ(rig.frame.pixel[0], -1);
}

// The pixel line follows what is under a pointer that does not move: a
// change of layer, zoom or scroll position probes the texel there anew, or
// clears the line when the pointer is not over the texture.
TEST(View, PixelLineFollowsTheLayerZoomAndScrollUnderAStillPointer)
{
  using Step = std::function<void(CMorwickView &)>;
  const Step nothing = [](CMorwickView &) {};
  const struct
  {
    const char *what;
    Step prepare, act;
    int layer, x, y; // the texel expected on the line; x -1: cleared
  } cases[] = {
    {"next layer", nothing, [](CMorwickView &v) { v.OnNextLayer(); }, 1, 100, 60},
    {"three layers down", nothing,
     [](CMorwickView &v) {
       for (int i = 0; i < 3; ++i) v.OnNextLayer();
     },
     3, 100, 60},
    {"previous layer", [](CMorwickView &v) { v.OnNextLayer(); }, [](CMorwickView &v) { v.OnPrevLayer(); }, 0, 100,
     60},
    // Client (101, 61) is texel (50, 30) at zoom 1 and (200, 120) at -1.
    {"zoom in", nothing, [](CMorwickView &v) { v.OnZoomIn(); }, 0, 50, 30},
    {"zoom out", nothing, [](CMorwickView &v) { v.OnZoomOut(); }, 0, 200, 120},
    {"scroll", [](CMorwickView &v) { v.OnZoomIn(); }, [](CMorwickView &v) { v.ScrollTo(40, 20); }, 0, 70, 40},
    // A pan probes when it ends: held at the scroll range, the texture
    // stayed and the pointer went on to another texel.
    {"pan at the edge", [](CMorwickView &v) { v.OnZoomIn(); },
     [](CMorwickView &v) {
       v.OnRButtonDown(101, 61);
       v.OnMouseMove(141, 81);
       v.OnRButtonUp(141, 81);
     },
     0, 70, 40},
    // At zoom -2 the texture is 64 x 64 on screen: the pointer is beside it.
    {"zoomed out from under the pointer", nothing,
     [](CMorwickView &v) {
       v.OnZoomOut();
       v.OnZoomOut();
     },
     0, -1, -1},
    {"pointer gone from the view", nothing,
     [](CMorwickView &v) {
       v.OnMouseLeave();
       v.OnNextLayer();
     },
     1, -1, -1},
  };
  for (const auto &c : cases)
  {
    SCOPED_TRACE(c.what);
    ViewRig rig(400, 300);
    rig.AddLayer(MakePicture(256, 256, [](int x, int y) { return PackedColor(x, y, 7, 200); }));
    rig.view.OnInitialUpdate();
    rig.doc.PreviewMipmaps(MipmapPreviewDefault);
    c.prepare(rig.view);
    rig.view.OnMouseMove(101, 61);
    ASSERT_NE(rig.frame.pixel[0], -1);
    c.act(rig.view);
    ASSERT_EQ(rig.view.GetLayerIndex(), c.layer);
    if (c.x < 0)
    {
      EXPECT_EQ(rig.frame.pixel[0], -1);
      EXPECT_EQ(rig.view.GetCursorPixelX(), -1);
      continue;
    }
    PackedColor texel = rig.LayerPicture(c.layer).GetPixel(c.x >> c.layer, c.y >> c.layer);
    const int expected[6] = {c.x, c.y, texel.R8(), texel.G8(), texel.B8(), texel.A8()};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(rig.frame.pixel[i], expected[i]) << i;
  }
}

TEST(View, CursorPixelIsScaledByTheMaxColour)
{
  ViewRig rig;
  Picture p = Uniform(4, 4, PackedColor(255, 100, 0, 255));
  p.SetMaxColor(PackedColor(128, 255, 255, 255));
  rig.AddLayer(std::move(p));
  rig.view.OnInitialUpdate();
  rig.view.OnMouseMove(2, 2);
  EXPECT_EQ(rig.frame.pixel[2], 128);
  EXPECT_EQ(rig.frame.pixel[3], 100);
}

TEST(View, WithoutALayerOnlyTheBackground)
{
  ViewRig rig(40, 30);
  rig.doc.ClearLayers();  // one empty layer
  rig.view.OnInitialUpdate();
  for (uint32_t v : rig.Paint()) ASSERT_EQ(v, Grey);
  EXPECT_TRUE(rig.view.Texts().empty());
  rig.view.OnMouseWheel(-240, 10, 10);
  EXPECT_EQ(rig.view.GetZoom(), 0);
  rig.view.OnMouseMove(5, 5);
  EXPECT_EQ(rig.view.GetCursorPixelX(), -1);
  EXPECT_EQ(rig.view.CursorAt(5, 5), ViewCursor::Arrow);
  EXPECT_TRUE(rig.view.GetLeftBitmap().Empty());
  // An index beyond a shorter layer list is the same.
  ViewRig rig2(40, 30);
  rig2.AddLayer(Gradient(8, 8));
  rig2.AddLayer(Gradient(4, 4));
  rig2.view.OnInitialUpdate();
  rig2.view.OnNextLayer();
  rig2.doc.ClearLayers();
  rig2.AddLayer(Gradient(8, 8));
  rig2.view.OnUpdate();
  EXPECT_EQ(rig2.view.GetLayerIndex(), 1);
  EXPECT_EQ(rig2.view.GetCurrentLayer(), nullptr);
  for (uint32_t v : rig2.Paint()) ASSERT_EQ(v, Grey);
  EXPECT_TRUE(rig2.view.Texts().empty());
  // And a view without a document.
  RecordingFrame frame;
  RecordingWindow window;
  CMorwickView alone(window, frame);
  alone.SetClientSize(8, 8);
  alone.OnInitialUpdate();
  alone.OnNextLayer();
  std::vector<uint32_t> img(64, 0);
  alone.Paint(img.data(), 8, {0, 0, 8, 8});
  for (uint32_t v : img) ASSERT_EQ(v, Grey);
}

TEST(View, WheelStepsCarryOverAndStopAtTheLimits)
{
  struct Step
  {
    int delta, zoom;
  } steps[] = {
    {-60, 0}, {-60, 1}, {119, 1}, {1, 0}, {-360, 3}, {-240, 4}, {-120, 4},
    // At the limit the delta is used up: one step back out.
    {120, 3}, {600, -2}, {480, -4}, {-119, -4}, {-1, -3},
  };
  ViewRig rig(200, 200);
  rig.AddLayer(Gradient(16, 16));
  rig.view.OnInitialUpdate();
  for (const Step &s : steps)
  {
    rig.view.OnMouseWheel(s.delta, 5, 5);
    EXPECT_EQ(rig.view.GetZoom(), s.zoom) << "after " << s.delta;
  }
  // The zoom commands drop a partial delta.
  rig.view.OnMouseWheel(-100, 5, 5);
  rig.view.OnZoomIn();
  rig.view.OnMouseWheel(-100, 5, 5);
  EXPECT_EQ(rig.view.GetZoom(), -2);
}

TEST(View, WheelKeepsTheTexelUnderTheCursor)
{
  struct Case
  {
    int side, client, x, y, delta;
  } cases[] = {
    {256, 200, 101, 61, -120},  // scrolls the whole way
    {256, 200, 150, 190, -240},
    {256, 200, 199, 199, 240},  // zooms out after zooming in
    {64, 300, 33, 33, -120},    // nothing to scroll: the pointer moves
    {256, 200, 3, 3, -120},     // at the top-left edge the scroll stays 0
  };
  for (const Case &c : cases)
  {
    ViewRig rig(c.client, c.client);
    rig.AddLayer(Gradient(c.side, c.side));
    rig.view.OnInitialUpdate();
    if (c.delta > 0)
    {
      rig.view.OnZoomIn();
      rig.view.OnZoomIn();
      rig.view.ScrollTo(300, 300);
    }
    int px, py, qx, qy;
    rig.view.HitTestPixel(c.x, c.y, px, py);
    rig.view.OnMouseWheel(c.delta, c.x, c.y);
    // Where the pointer is now (moved by the part that could not scroll).
    rig.view.HitTestPixel(c.x + rig.window.cursorMovedX, c.y + rig.window.cursorMovedY, qx, qy);
    SCOPED_TRACE(testing::Message() << c.side << " at " << c.x << "," << c.y << " delta " << c.delta);
    EXPECT_EQ(qx, px);
    EXPECT_EQ(qy, py);
  }
}

TEST(View, WheelMovesThePointerByWhatCouldNotScroll)
{
  ViewRig rig(300, 300);
  rig.AddLayer(Gradient(64, 64));
  rig.view.OnInitialUpdate();
  // Texel 32 at zoom 0 is at client 33; at zoom 1 it is at client 65.
  rig.view.OnMouseWheel(-120, 33, 33);
  EXPECT_EQ(rig.view.GetZoom(), 1);
  EXPECT_EQ(rig.view.ScrollX(), 0);
  EXPECT_EQ(rig.window.cursorMovedX, 32);
  EXPECT_EQ(rig.window.cursorMovedY, 32);
}

TEST(View, RightDragPans)
{
  ViewRig rig(100, 100);
  rig.AddLayer(Gradient(256, 256));
  rig.view.OnInitialUpdate();
  rig.view.ScrollTo(50, 50);
  rig.view.OnRButtonDown(50, 50);
  EXPECT_TRUE(rig.view.IsPanning());
  EXPECT_TRUE(rig.window.captured);
  EXPECT_EQ(rig.window.shape, ViewCursor::SizeAll);
  EXPECT_EQ(rig.view.CursorAt(50, 50), ViewCursor::SizeAll);
  // The texture follows the mouse: dragging left and up scrolls right and down.
  rig.view.OnMouseMove(30, 20);
  EXPECT_EQ(rig.view.ScrollX(), 70);
  EXPECT_EQ(rig.view.ScrollY(), 80);
  rig.view.OnMouseMove(60, 70);
  EXPECT_EQ(rig.view.ScrollX(), 40);
  EXPECT_EQ(rig.view.ScrollY(), 30);
  // No probe during a pan.
  EXPECT_EQ(rig.view.GetCursorPixelX(), -1);
  // Clamped at the range, the pan goes on from there.
  rig.view.OnMouseMove(200, 50);
  EXPECT_EQ(rig.view.ScrollX(), 0);
  rig.view.OnRButtonUp(150, 50);
  EXPECT_EQ(rig.view.ScrollX(), 50);
  EXPECT_FALSE(rig.view.IsPanning());
  EXPECT_FALSE(rig.window.captured);
  EXPECT_EQ(rig.window.shape, ViewCursor::Probe);
  rig.view.OnMouseMove(10, 10);
  EXPECT_EQ(rig.view.ScrollX(), 50);
  // Losing the capture ends a pan.
  rig.view.OnRButtonDown(10, 10);
  rig.view.OnCaptureChanged();
  rig.view.OnMouseMove(40, 40);
  EXPECT_EQ(rig.view.ScrollX(), 50);
}

TEST(View, PaintShowsZoomedBlocksInsideBlackFrames)
{
  ViewRig rig(60, 40);
  rig.AddLayer(MakePicture(4, 4, [](int x, int y) { return PackedColor(x * 60, y * 60, 9, 255); }));
  rig.view.OnInitialUpdate();
  rig.view.SetLeftMode(ChannelRGB);
  rig.view.OnZoomIn();
  rig.view.OnZoomIn();
  std::vector<uint32_t> img = rig.Paint();
  auto at = [&](int x, int y) { return img[y * 60 + x]; };
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 18; ++x)
    {
      uint32_t want;
      if (x == 0 || y == 0 || x == 17 || y == 17) want = Black;
      else want = Rgb((x - 1) / 4 * 60, (y - 1) / 4 * 60, 9);
      ASSERT_EQ(at(x, y), want) << x << "," << y;
    }
  EXPECT_EQ(at(18, 5), Grey);
  EXPECT_EQ(at(5, 18), Grey);
  // Scrolled, the picture moves with the position.
  rig.view.SetClientSize(10, 10);
  rig.view.ScrollTo(5, 9);
  img.assign(100, 0);
  rig.view.Paint(img.data(), 10, {0, 0, 10, 10});
  EXPECT_EQ(img[0], Rgb(60, 120, 9));  // view (5, 9) is texel (1, 2)
}

TEST(View, PaintOfTwoPanesAndZoomOut)
{
  ViewRig rig(60, 20);
  rig.AddLayer(MakePicture(8, 8, [](int x, int y) { return PackedColor(x * 30, y * 30, 0, 255); }));
  rig.view.OnInitialUpdate();
  rig.view.SetLeftMode(ChannelRGB);
  rig.view.SetRightMode(ChannelRed);
  rig.view.OnZoomOut();
  // W = 4: left pane at 1..4, right pane at 17..20, frames around them.
  std::vector<uint32_t> img = rig.Paint();
  auto at = [&](int x, int y) { return img[y * 60 + x]; };
  EXPECT_EQ(at(0, 1), Black);
  EXPECT_EQ(at(5, 1), Black);
  EXPECT_EQ(at(6, 1), Grey);
  EXPECT_EQ(at(16, 1), Black);
  EXPECT_EQ(at(21, 1), Black);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
    {
      // Each screen pixel shows one texel of its 2 x 2 group.
      uint32_t v = at(1 + x, 1 + y);
      int r = (v >> 16) & 255, g = (v >> 8) & 255;
      EXPECT_TRUE(r / 30 / 2 == x && g / 30 / 2 == y) << x << "," << y;
      uint32_t red = at(17 + x, 1 + y);
      EXPECT_EQ(red & 255, (red >> 8) & 255);
      EXPECT_EQ((red & 255) / 30 / 2, uint32_t(x));
    }
}

TEST(View, TextsOfTheTextLine)
{
  ViewRig rig(400, 300);
  rig.AddLayer(Gradient(8, 8));
  rig.view.OnInitialUpdate();
  std::vector<ViewText> t = rig.view.Texts();
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].text, "Size: 256 B");
  EXPECT_EQ(t[0].x, 5);
  EXPECT_EQ(t[0].y, 14);  // H + 6
  rig.view.SetRightMode(ChannelRGB);
  rig.view.SetRightFormat(TexFormDXT1);
  t = rig.view.Texts();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[1].text, "Size: 32 B");
  // The right pane begins at 21; the first text is 11 * 7 wide, so 92.
  EXPECT_EQ(t[1].x, 92);
  EXPECT_EQ(t[1].y, 14);
  // At zoom 4 the right pane lies further right than that.
  for (int i = 0; i < 4; ++i) rig.view.OnZoomIn();
  t = rig.view.Texts();
  EXPECT_EQ(t[1].x, 128 + 13);
  EXPECT_EQ(t[1].y, 128 + 6);
}

TEST(View, ColourLinesUseTheStoredAverageOnlyOnTheTopLayer)
{
  ViewRig rig;
  Picture top = Uniform(8, 8, PackedColor(200, 100, 50, 255));
  top.SetAverageColor(PackedColor(10, 20, 30, 255));
  rig.AddLayer(top);
  rig.view.OnInitialUpdate();
  EXPECT_EQ(rig.frame.avg[0], 10);
  EXPECT_EQ(rig.frame.avg[2], 30);
  EXPECT_EQ(rig.frame.max[0], 200);
  EXPECT_EQ(rig.frame.max[1], 100);
  rig.doc.PreviewMipmaps(MipmapPreviewDefault);
  rig.LayerPicture(1).SetAverageColor(PackedColor(10, 20, 30, 255));
  rig.view.OnNextLayer();
  PackedColor shown = rig.LayerPicture(1).GetPixel(0, 0);
  EXPECT_EQ(rig.frame.avg[0], shown.R8());
  EXPECT_EQ(rig.frame.avg[2], shown.B8());
  // A black stored average is computed anew.
  rig.LayerPicture(0).SetAverageColor(PackedColor(0, 0, 0, 255));
  rig.view.OnPrevLayer();
  EXPECT_EQ(rig.frame.avg[1], 100);
}

TEST(View, LayerAndZoomCommands)
{
  ViewRig rig;
  rig.AddLayer(Gradient(8, 8));
  rig.AddLayer(Gradient(8, 8));
  rig.view.OnInitialUpdate();
  struct Step
  {
    int id, layer, zoom;
  } steps[] = {{32776, 1, 0}, {32776, 1, 0}, {32780, 1, 1}, {32777, 0, 1}, {32781, 0, 0}, {32781, 0, -1}};
  for (const Step &s : steps)
  {
    EXPECT_TRUE(rig.view.OnCommand(s.id));
    EXPECT_EQ(rig.view.GetLayerIndex(), s.layer) << s.id;
    EXPECT_EQ(rig.view.GetZoom(), s.zoom) << s.id;
  }
  EXPECT_FALSE(rig.view.OnCommand(57601));
}

TEST(View, PreviewCommandsGoBackToTheTopLayer)
{
  struct PreviewCase
  {
    int command;
    MipmapPreviewKind kind;
  } cases[] = {
    {32811, MipmapPreviewHints},         {32814, MipmapPreviewFadeOut},
    {32817, MipmapPreviewNormalMap},     {32834, MipmapPreviewNormalMapFade},
    {32816, MipmapPreviewDefault},       {32836, MipmapPreviewAlphaNoise},
  };
  for (const PreviewCase &c : cases)
  {
    ViewRig rig, direct;
    rig.AddLayer(Gradient(16, 16));
    rig.AddLayer(Gradient(8, 8));
    direct.AddLayer(Gradient(16, 16));
    rig.view.OnInitialUpdate();
    rig.view.OnNextLayer();
    EXPECT_TRUE(rig.view.OnCommand(c.command));
    direct.doc.PreviewMipmaps(c.kind);
    SCOPED_TRACE(static_cast<int>(c.kind));
    EXPECT_EQ(rig.view.GetLayerIndex(), 0);
    ASSERT_EQ(rig.doc.LayerCount(), direct.doc.LayerCount());
    ASSERT_EQ(rig.doc.LayerCount(), 4);
    // The view shows the preview's top level: the update reached it.
    EXPECT_EQ(0, memcmp(rig.view.GetLeftPanePicture().Pixels(), rig.LayerPicture(0).Pixels(), 16 * 16 * 4));
    for (int i = 0; i < 4; ++i)
    {
      int n = rig.LayerPicture(i).Width() * rig.LayerPicture(i).Height();
      EXPECT_EQ(0, memcmp(rig.LayerPicture(i).Pixels(), direct.LayerPicture(i).Pixels(), size_t(n) * 4)) << i;
    }
  }
}
} // namespace
