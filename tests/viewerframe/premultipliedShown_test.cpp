// A texture stored premultiplied (DXT2) is shown and probed with the straight
// colour that the PNG export of the same file holds, so that it looks like a
// DXT3 copy of the same picture in every mode that shows colour: what the
// window painted on its own, read from its backing store.
#include <gtest/gtest.h>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include "img/Picture/textureHints.h"
#include "img/viewer/qt/morwickViewWidget.h"
#include "img/viewer/viewBarLists.h"
#include "tests/viewerframe/frameRig.h"

namespace
{
const int Side = 32;

// Bright, smooth colour over alpha graded from 136 to 255 in steps of 17,
// each of which the 4-bit alpha of both formats holds exactly.
Picture GradedPicture()
{
  Picture p = SolidPicture(Side, Side, PackedColor(0, 0, 0, 0));
  for (int y = 0; y < Side; ++y)
    for (int x = 0; x < Side; ++x)
      p.Pixels()[y * Side + x] = PackedColor(220, 60 + 4 * x, 230 - 3 * y, 136 + 17 * (x / 4));
  return p;
}

void WriteAs(const Picture &picture, const std::string &path, TexFormat format)
{
  Picture copy(picture);
  TextureHints hints;
  hints._format = format;
  ASSERT_GE(copy.Save(path.c_str(), &hints), 0);
}

// The pane as painted: Side x Side texels at (1, 1) at zoom 0.
QImage PaintedPane(const FrameRig &rig)
{
  return rig.PaintedView().copy(1, 1, Side, Side);
}

int WorstChannelDifference(const QImage &a, const QImage &b)
{
  int worst = 0;
  for (int y = 0; y < Side; ++y)
    for (int x = 0; x < Side; ++x)
    {
      QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                        std::abs(qBlue(p) - qBlue(q))});
    }
  return worst;
}

TEST(PremultipliedShown, Dxt2LooksLikeDxt3AndProbesTheExportedColour)
{
  FrameRig rig;
  const std::string dxt2 = rig.File("graded_dxt2.paa"), dxt3 = rig.File("graded_dxt3.paa");
  WriteAs(GradedPicture(), dxt2, TexFormDXT2);
  WriteAs(GradedPicture(), dxt3, TexFormDXT3);
  // What the PNG export of the DXT2 file holds: straight colour.
  Picture exported;
  {
    Picture read;
    ASSERT_EQ(read.Load(dxt2.c_str(), 0), 0);
    std::string png = rig.File("graded.png");
    ASSERT_GE(read.Save(png.c_str()), 0);
    ASSERT_EQ(exported.Load(png.c_str(), 0), 0);
  }
  rig.Start(dxt3);
  MorwickViewWidget &widget = rig.Frame().ViewWidget();

  // DXT colour is good to a few steps of its 5-6-5 endpoints; undoing the
  // premultiplication at alpha 136 and up at most doubles that. The fault
  // showed colour times alpha: at alpha 136 some 100 too dark.
  const int codecError = 24;
  for (const char *mode : {"RGB", "RGBA"})
  {
    SCOPED_TRACE(mode);
    rig.app->OpenDocumentFile(dxt3);
    rig.WaitForLoad();
    Choose(rig.Frame().ViewBarList(IdLeftModeList), mode);
    QImage straight = PaintedPane(rig);
    rig.app->OpenDocumentFile(dxt2);
    rig.WaitForLoad();
    QImage premultiplied = PaintedPane(rig);
    EXPECT_LE(WorstChannelDifference(premultiplied, straight), codecError);

    // The probe reads what the export holds, to the byte.
    for (auto [x, y] : {std::pair{1, 2}, {9, 20}, {30, 31}})
    {
      // From elsewhere, so that the move is one.
      QTest::mouseMove(widget.viewport(), QPoint(Side + 40, Side + 40));
      QTest::mouseMove(widget.viewport(), QPoint(1 + x, 1 + y));
      PackedColor c = exported.GetPixel(x, y);
      EXPECT_EQ(rig.Frame().InfoLine(1013)->text().toStdString(),
                std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(c.R8()) + "," +
                  std::to_string(c.G8()) + "," + std::to_string(c.B8()) + "  " + std::to_string(c.A8()));
    }
  }
}
// The format lists tell a premultiplied file from a straight one: DXT2 and
// DXT4, which the lists do not offer, show ARGB8888, and the pane's size is
// that format's (32 x 32 x 4 bytes); DXT3 and DXT5 show themselves (one byte
// a texel).
TEST(PremultipliedShown, FormatListsTellDxt2AndDxt4FromDxt3AndDxt5)
{
  const struct
  {
    TexFormat format;
    const char *listed, *size;
  } cases[] = {{TexFormDXT2, "ARGB8888", "Size: 4.0 KB"},
               {TexFormDXT3, "DXT3", "Size: 1.0 KB"},
               {TexFormDXT4, "ARGB8888", "Size: 4.0 KB"},
               {TexFormDXT5, "DXT5", "Size: 1.0 KB"}};
  FrameRig rig;
  rig.Start();
  for (const auto &c : cases)
  {
    SCOPED_TRACE(c.listed);
    const std::string path = rig.File("graded" + std::to_string(c.format) + ".paa");
    WriteAs(GradedPicture(), path, c.format);
    rig.app->OpenDocumentFile(path);
    rig.WaitForLoad();
    for (int list : {IdLeftFormatList, IdRightFormatList})
      EXPECT_EQ(rig.Frame().ViewBarList(list)->currentText().toStdString(), c.listed);
    const std::vector<ViewText> texts = rig.Frame().ViewWidget().View().Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0].text, c.size);
  }
}
} // namespace
