// What the panes show agrees with the figures beside them: the size text is
// that of the format the format lists show, and a pane keeps at least one
// screen pixel a side at every zoom-out, where the probe reaches it (what
// the window painted on its own, read from its backing store).
#include <gtest/gtest.h>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include "img/Picture/textureHints.h"
#include "img/viewer/qt/morwickViewWidget.h"
#include "img/viewer/viewBarLists.h"
#include "tests/viewerframe/frameRig.h"

namespace
{
std::vector<std::string> TextsOf(const CMorwickView &view)
{
  std::vector<std::string> texts;
  for (const ViewText &t : view.Texts()) texts.push_back(t.text);
  return texts;
}

TEST(PaneFigures, SizeIsThatOfTheFormatTheListShows)
{
  const struct
  {
    const char *file;
    TexFormat saved; // TexFormDefault: no hints (a TGA)
    const char *listed, *size;
  } cases[] = {
    {"plain.tga", TexFormDefault, "ARGB8888", "Size: 256 KB"},
    {"plain.png", TexFormDefault, "ARGB8888", "Size: 256 KB"},
    {"dxt1.paa", TexFormDXT1, "DXT1", "Size: 32 KB"},
    {"argb4444.paa", TexFormARGB4444, "ARGB4444", "Size: 128 KB"},
  };
  FrameRig rig;
  rig.Start();
  CMainFrame &frame = rig.Frame();
  const CMorwickView &view = frame.ViewWidget().View();
  for (const auto &c : cases)
  {
    SCOPED_TRACE(c.file);
    Picture p = SolidPicture(256, 256, PackedColor(0x40, 0x80, 0xC0, 0xFF));
    TextureHints hints;
    hints._format = c.saved;
    ASSERT_GE(p.Save(rig.File(c.file).c_str(), c.saved == TexFormDefault ? nullptr : &hints), 0);
    rig.app->OpenDocumentFile(rig.File(c.file));
    rig.WaitForLoad();
    Choose(frame.ViewBarList(IdRightModeList), "RGB");
    EXPECT_EQ(frame.ViewBarList(IdLeftFormatList)->currentText(), c.listed);
    EXPECT_EQ(frame.ViewBarList(IdRightFormatList)->currentText(), c.listed);
    // Both panes in the listed format read alike, and so they do once that
    // format is chosen again.
    EXPECT_EQ(TextsOf(view), (std::vector<std::string>{c.size, c.size}));
    Choose(frame.ViewBarList(IdLeftFormatList), c.listed);
    EXPECT_EQ(TextsOf(view), (std::vector<std::string>{c.size, c.size}));
    Choose(frame.ViewBarList(IdRightModeList), "None");
  }
}

TEST(PaneFigures, APaneKeepsOnePixelASideAtEveryZoomOut)
{
  const struct
  {
    int w, h, zoom;
  } cases[] = {
    {32767, 2, -2}, {32767, 2, -3}, {32767, 2, -4}, {1, 1, -1}, {1, 1, -2}, {1, 1, -3},
    {1, 1, -4},     {3, 5, -2},     {3, 5, -3},     {3, 5, -4}, {3, 5, -1},
  };
  const PackedColor colour(0xC8, 0x28, 0x5A, 0xFF);
  FrameRig rig;
  rig.Start();
  MorwickViewWidget &widget = rig.Frame().ViewWidget();
  for (const auto &c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " at zoom " << c.zoom);
    std::string path = rig.File(std::to_string(c.w) + "x" + std::to_string(c.h) + ".tga");
    ASSERT_GE(SolidPicture(c.w, c.h, colour).Save(path.c_str()), 0);
    rig.app->OpenDocumentFile(path);
    rig.WaitForLoad();
    while (widget.View().GetZoom() > c.zoom) QTest::keyClick(&rig.Frame(), Qt::Key_Minus, Qt::KeypadModifier);
    while (widget.View().GetZoom() < c.zoom) QTest::keyClick(&rig.Frame(), Qt::Key_Plus, Qt::KeypadModifier);
    ASSERT_EQ(widget.View().GetZoom(), c.zoom);
    // Each side shortened by 2^-zoom, but never below one pixel; the frame
    // lies just around it.
    const int paneW = std::max(1, c.w >> -c.zoom), paneH = std::max(1, c.h >> -c.zoom);
    QImage shown = rig.PaintedView();
    ASSERT_FALSE(shown.isNull());
    const QRgb texel = qRgb(colour.R8(), colour.G8(), colour.B8()), black = qRgb(0, 0, 0);
    EXPECT_EQ(shown.pixel(1, 1), texel);
    EXPECT_EQ(shown.pixel(1, paneH), texel);
    EXPECT_EQ(shown.pixel(std::min(paneW, shown.width() - 1), 1), texel);
    EXPECT_EQ(shown.pixel(0, 1), black);
    EXPECT_EQ(shown.pixel(1, 0), black);
    EXPECT_EQ(shown.pixel(1, paneH + 1), black);
    if (paneW + 1 < shown.width())
    {
      EXPECT_EQ(shown.pixel(paneW + 1, 1), black);
    }

    // The probe over the pane's first pixel reads texel (0, 0).
    QTest::mouseMove(widget.viewport(), QPoint(200, 200));
    QTest::mouseMove(widget.viewport(), QPoint(1, 1));
    EXPECT_EQ(rig.Frame().InfoLine(1013)->text(), "0,0: 200,40,90  255");
  }
}
} // namespace
