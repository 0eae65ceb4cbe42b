// The window while a texture is read (the read held by the tests' hook): it
// paints a resize on its own, names the file and how far the read has come,
// shows the new file's title over an empty view, closes at once, a second
// open shows the second file, and a preview asked for meanwhile changes
// nothing.
#include <gtest/gtest.h>
#include <QLabel>
#include <QTest>
#include "img/viewer/backgroundLoad.h"
#include "img/viewer/commandTable.h"
#include "img/viewer/qt/morwickViewWidget.h"
#include "tests/viewerframe/frameRig.h"

namespace
{
const PackedColor ColourA(0x20, 0x60, 0xA0, 0xFF), ColourB(0xC0, 0x30, 0x10, 0xFF);
const QRgb Grey = qRgb(0x80, 0x80, 0x80);

QRgb Rgb(PackedColor c) { return qRgb(c.R8(), c.G8(), c.B8()); }

std::string Saved(const FrameRig &rig, const std::string &name, int w, int h, PackedColor c)
{
  std::string path = rig.File(name);
  EXPECT_GE(SolidPicture(w, h, c).Save(path.c_str()), 0) << path;
  return path;
}

// The hook's hold on every read, lifted whatever the test's end.
struct ReadsHeld
{
  explicit ReadsHeld(int percent) { BackgroundLoad::HoldReadsAt(percent); }
  ~ReadsHeld() { BackgroundLoad::HoldReadsAt(-1); }
};

// The events run until a read waits at the hold.
bool ReadWaits() { return QTest::qWaitFor([] { return BackgroundLoad::HeldReads() == 1; }, 10000); }
} // namespace

TEST(BackgroundLoad, WhileAFileIsReadTheWindowPaintsAResizeAndNamesTheRead)
{
  FrameRig rig;
  const std::string a = Saved(rig, "a.tga", 16, 16, ColourA), b = Saved(rig, "b.png", 64, 100, ColourB);
  rig.Start(a);
  ASSERT_EQ(rig.PaintedView().pixel(1, 1), Rgb(ColourA));
  CMainFrame &frame = rig.Frame();
  {
    ReadsHeld held(50);
    rig.app->OpenDocumentFile(b);
    ASSERT_TRUE(ReadWaits());
    // The new file's title over an empty view, and how far the read came:
    // 49 of its 100 rows.
    QImage shown = rig.PaintedView();
    EXPECT_EQ(frame.windowTitle(), "b.png - Texture Viewer");
    EXPECT_EQ(shown.pixel(1, 1), Grey);
    EXPECT_EQ(frame.MessagePane()->text(), "Loading b.png 49%");

    ExpectAResizePaintedGrey(rig);
    EXPECT_EQ(BackgroundLoad::HeldReads(), 1);
  }
  rig.WaitForLoad();
  EXPECT_EQ(rig.PaintedView().pixel(1, 1), Rgb(ColourB));
  EXPECT_EQ(frame.MessagePane()->text(), "Ready");
}

TEST(BackgroundLoad, ClosingTheWindowEndsTheReadAtOnce)
{
  FrameRig rig;
  const std::string b = Saved(rig, "b.png", 64, 100, ColourB);
  rig.Start();
  ReadsHeld held(0);
  rig.app->OpenDocumentFile(b);
  ASSERT_TRUE(ReadWaits());
  EXPECT_TRUE(ClosesWithoutWaiting(rig, [] { BackgroundLoad::HoldReadsAt(-1); })) << "the close waited for the read";
  EXPECT_EQ(BackgroundLoad::HeldReads(), 0);
  EXPECT_FALSE(rig.Doc().IsLoading());
  rig.app->ExitInstance();
  EXPECT_EQ(rig.app->Document(), nullptr);
  // What the read posted before it stopped finds nothing to do.
  QApplication::processEvents();
  rig.app.reset();
}

TEST(BackgroundLoad, ASecondOpenDuringTheFirstShowsTheSecond)
{
  FrameRig rig;
  const std::string a = Saved(rig, "a.png", 64, 100, ColourA), b = Saved(rig, "b.tga", 16, 16, ColourB);
  rig.Start();
  {
    ReadsHeld held(50);
    rig.app->OpenDocumentFile(a);
    ASSERT_TRUE(ReadWaits());
    rig.app->OpenDocumentFile(b);
    EXPECT_EQ(rig.Frame().windowTitle(), "b.tga - Texture Viewer");
  }
  rig.WaitForLoad();
  EXPECT_EQ(rig.Doc().GetPathName(), b);
  EXPECT_EQ(rig.Frame().windowTitle(), "b.tga - Texture Viewer");
  EXPECT_EQ(rig.PaintedView().pixel(1, 1), Rgb(ColourB));
  EXPECT_EQ(rig.Frame().MessagePane()->text(), "Ready");
}

// A mipmap preview asked for while the file is read has no picture to work
// on: the status bar still names the read, and the texture comes in at the
// level shown before the open.
TEST(BackgroundLoad, APreviewDuringTheReadLeavesTheReadAndTheLevel)
{
  FrameRig rig;
  // 16 x 16 PAAs with their mipmap chains.
  const std::string a = Saved(rig, "a.paa", 16, 16, ColourA), b = Saved(rig, "b.paa", 16, 16, ColourB);
  rig.Start(a);
  CMainFrame &frame = rig.Frame();
  for (int i = 0; i < 2; ++i) QTest::keyClick(&frame, Qt::Key_Down);
  ASSERT_EQ(frame.ViewWidget().View().GetLayerIndex(), 2);
  {
    ReadsHeld held(0);
    rig.app->OpenDocumentFile(b);
    ASSERT_TRUE(ReadWaits());
    for (int command : {IdPreviewMipmapsHints, IdPreviewMipmapsNormalMap})
    {
      frame.RunCommand(command);
      EXPECT_EQ(frame.MessagePane()->text().toStdString(), "Loading b.paa") << command;
    }
  }
  rig.WaitForLoad();
  EXPECT_EQ(frame.ViewWidget().View().GetLayerIndex(), 2);
  EXPECT_EQ(rig.PaintedView().pixel(1, 1), Rgb(ColourB));
  EXPECT_FALSE(rig.Doc().IsModified());
  rig.app->OnIdle();
  EXPECT_EQ(frame.SizePane()->text().toStdString(), "4x4 of 16x16");
}
