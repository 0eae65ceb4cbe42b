// The window while the panes of a texture are built off its thread (the
// threshold lowered to every picture and the build held by the tests' hook):
// it paints a resize on its own, says "Busy", shows the texture once the
// build is in, and closes at once.
#include <gtest/gtest.h>
#include <QLabel>
#include <QTest>
#include "img/viewer/paneBuild.h"
#include "img/viewer/qt/morwickViewWidget.h"
#include "tests/viewerframe/frameRig.h"

namespace
{
const PackedColor Colour(0xC0, 0x30, 0x10, 0xFF);
const QRgb Grey = qRgb(0x80, 0x80, 0x80);

// Every build off the thread and held at its start, whatever the test's end.
struct BuildsHeld
{
  BuildsHeld()
  {
    PaneBuild::SetOffThreadPixels(0);
    PaneBuild::HoldBuilds(true);
  }
  ~BuildsHeld()
  {
    PaneBuild::HoldBuilds(false);
    PaneBuild::SetOffThreadPixels(-1);
  }
};

// Starts the window empty and opens a texture: the events run until its
// read is in and its build waits at the hold.
bool OpenHeld(FrameRig &rig, std::string &path)
{
  path = rig.File("b.png");
  EXPECT_GE(SolidPicture(64, 100, Colour).Save(path.c_str()), 0);
  rig.Start();
  rig.app->OpenDocumentFile(path);
  return QTest::qWaitFor([] { return PaneBuild::HeldBuilds() == 1; }, 10000);
}
} // namespace

TEST(PaneBuild, WhileThePanesAreBuiltTheWindowPaintsAResizeAndSaysBusy)
{
  FrameRig rig;
  std::string path;
  {
    BuildsHeld held;
    ASSERT_TRUE(OpenHeld(rig, path));
    CMainFrame &frame = rig.Frame();
    EXPECT_FALSE(rig.Doc().IsLoading());
    EXPECT_EQ(frame.windowTitle(), "b.png - Texture Viewer");
    EXPECT_EQ(frame.MessagePane()->text(), "Busy");
    EXPECT_EQ(rig.PaintedView().pixel(1, 1), Grey);
    ExpectAResizePaintedGrey(rig);
    EXPECT_EQ(PaneBuild::HeldBuilds(), 1);
  }
  rig.WaitForLoad();
  EXPECT_EQ(rig.PaintedView().pixel(1, 1), qRgb(Colour.R8(), Colour.G8(), Colour.B8()));
  EXPECT_EQ(rig.Frame().MessagePane()->text(), "Ready");
}

TEST(PaneBuild, ClosingTheWindowEndsTheBuildAtOnce)
{
  FrameRig rig;
  std::string path;
  BuildsHeld held;
  ASSERT_TRUE(OpenHeld(rig, path));
  EXPECT_TRUE(ClosesWithoutWaiting(rig, [] { PaneBuild::HoldBuilds(false); })) << "the close waited for the build";
  EXPECT_EQ(PaneBuild::HeldBuilds(), 0);
  EXPECT_FALSE(rig.Frame().ViewWidget().View().IsBuilding());
  rig.app->ExitInstance();
  // What the build posted before it stopped finds nothing to do.
  QApplication::processEvents();
  rig.app.reset();
}
