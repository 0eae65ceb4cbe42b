// A file whose top level does not load, on every road that opens a file: the
// window speaks of that file, shown empty, already while the error is up.
// Its name is the title and the first recent file, the info bar shows no
// colours of an earlier texture, there is nothing to save, Reload waits
// until the file changes on disk, and Page Down goes on from it.
#include <gtest/gtest.h>
#include <QLabel>
#include <QTest>
#include <functional>
#include "img/viewer/commandTable.h"
#include "img/viewer/qt/staticColorRect.h"
#include "tests/viewerframe/frameRig.h"

namespace
{
// Not a texture in any format; shorter than any texture the tests write.
const char *const Junk = "junk, not a texture";

void WriteTexture(const FrameRig &rig, const std::string &name, PackedColor c)
{
  ASSERT_GE(SolidPicture(8, 8, c).Save(rig.File(name).c_str()), 0);
}

TEST(FailedOpen, EveryRoadShowsTheFailedFileEmpty)
{
  using Step = std::function<void(FrameRig &)>;
  // The folder lists bad.paa, a.tga, z.tga (by extension, then by name).
  const struct
  {
    const char *road;
    const char *start; // the file the program starts on
    Step act;          // the road to the file that fails
    const char *failed, *next;
  } cases[] = {
    {"command line", "bad.paa", [](FrameRig &) {}, "bad.paa", "a.tga"},
    {"File > Open", "z.tga",
     [](FrameRig &rig) {
       std::string folder;
       AnswerFileDialog(rig.File("bad.paa"), &folder);
       rig.Frame().RunCommand(IdFileOpen);
       // The dialog started in the folder of the texture shown.
       EXPECT_EQ(folder, rig.dir.Path());
     },
     "bad.paa", "a.tga"},
    {"Page Down onto it", "z.tga", [](FrameRig &rig) { QTest::keyClick(&rig.Frame(), Qt::Key_PageDown); }, "bad.paa",
     "a.tga"},
    {"recent file since corrupted", "a.tga",
     [](FrameRig &rig) {
       rig.app->OpenDocumentFile(rig.File("z.tga"));
       ASSERT_TRUE(WriteFileText(rig.File("a.tga"), Junk));
       rig.Frame().RunCommand(IdFileRecent1 + 1); // a.tga, behind z.tga
     },
     "a.tga", "z.tga"},
    {"F5 after the file was corrupted", "a.tga",
     [](FrameRig &rig) {
       ASSERT_TRUE(WriteFileText(rig.File("a.tga"), Junk));
       rig.app->OnIdle();
       ASSERT_TRUE(rig.Frame().Action(IdFileReload)->isEnabled());
       QTest::keyClick(&rig.Frame(), Qt::Key_F5);
     },
     "a.tga", "z.tga"},
  };
  for (const auto &c : cases)
  {
    SCOPED_TRACE(c.road);
    FrameRig rig;
    ASSERT_TRUE(WriteFileText(rig.File("bad.paa"), Junk));
    WriteTexture(rig, "a.tga", PackedColor(0x20, 0x60, 0xA0, 0xFF));
    WriteTexture(rig, "z.tga", PackedColor(0xC0, 0x30, 0x10, 0xFF));
    const std::string failed = rig.File(c.failed);
    // While the error is up, the window already shows the failed file,
    // empty.
    std::vector<std::string> messages = MessageBoxesDuring(
      [&] {
        rig.Start(rig.File(c.start));
        c.act(rig);
        rig.WaitForLoad();
      },
      [&] {
        CMainFrame &frame = rig.Frame();
        EXPECT_EQ(frame.windowTitle().toStdString(), std::string(c.failed) + " - Texture Viewer");
        EXPECT_EQ(frame.InfoLine(1011)->text(), "Max: -");
        // The view is painted grey where the texture was (before the
        // window is first shown, nothing is painted).
        if (frame.isVisible())
        {
          EXPECT_EQ(rig.PaintedView().pixel(1, 1), qRgb(0x80, 0x80, 0x80));
        }
      });
    EXPECT_EQ(messages, std::vector<std::string>{"Error loading file '" + failed + "'."});

    CMainFrame &frame = rig.Frame();
    rig.app->OnIdle();
    EXPECT_EQ(frame.windowTitle().toStdString(), std::string(c.failed) + " - Texture Viewer");
    EXPECT_EQ(rig.Doc().GetPathName(), failed);
    const std::vector<std::string> &recent = rig.app->RecentFiles().Paths();
    EXPECT_EQ(recent.empty() ? "" : recent.front(), failed);
    // The info bar: maximum, average and pixel lines without a colour.
    EXPECT_EQ(frame.InfoLine(1011)->text(), "Max: -");
    EXPECT_EQ(frame.InfoLine(1012)->text(), "Avg: -");
    EXPECT_EQ(frame.InfoLine(1013)->text(), "");
    for (int swatch : {1016, 1017, 1018}) EXPECT_FALSE(frame.Swatch(swatch)->HasColor()) << swatch;
    EXPECT_EQ(frame.SizePane()->text(), "0x0 of 0x0");
    // Nothing to save; reload waits for the file to change on disk.
    EXPECT_FALSE(frame.Action(IdFileSave)->isEnabled());
    EXPECT_FALSE(frame.Action(IdFileSaveAs)->isEnabled());
    EXPECT_FALSE(frame.Action(IdFileReload)->isEnabled());
    WriteTexture(rig, c.failed, PackedColor(0x10, 0xB0, 0x50, 0xFF));
    rig.app->OnIdle();
    EXPECT_TRUE(frame.Action(IdFileReload)->isEnabled());

    QTest::keyClick(&frame, Qt::Key_PageDown);
    EXPECT_EQ(rig.Doc().GetPathName(), rig.File(c.next));
    EXPECT_EQ(frame.windowTitle().toStdString(), std::string(c.next) + " - Texture Viewer");
  }
}
} // namespace
