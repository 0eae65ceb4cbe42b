// The windowed program from its command line, as main runs it: start-up,
// the config check's message box, the file opened, File > Exit.
#include <gtest/gtest.h>
#include <QAbstractEventDispatcher>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <filesystem>
#include <set>
#include <sys/wait.h>
#include <unistd.h>
#include "img/viewer/morwickDoc.h"
#include "img/viewer/startup.h"
#include "tests/viewerframe/frameRig.h"

namespace
{
std::set<std::string> FolderEntries(const std::string &folder)
{
  std::set<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// The main window among the top-level widgets, once the program shows it.
CMainFrame *ShownFrame()
{
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *frame = dynamic_cast<CMainFrame *>(w); frame && frame->isVisible()) return frame;
  return nullptr;
}

// The item of the main window's menu bar menu, by their texts.
QAction *MenuItem(CMainFrame &frame, const QString &menu, const QString &item)
{
  for (QAction *top : frame.menuBar()->actions())
    if (top->text() == menu && top->menu())
      for (QAction *a : top->menu()->actions())
        if (a->text() == item) return a;
  return nullptr;
}
} // namespace

TEST(Program, OpensTheFileAndQuitsThroughFileExit)
{
  FrameRig rig; // the registry and profile of the test; no window of its own
  std::string cfg = rig.File("texconvert.cfg");
  WriteFileText(cfg, "convertVersion = 8;\n");
  rig.registry.SetConfigPath(rig.dir.Path(), cfg);
  std::string textures = rig.File("textures");
  std::filesystem::create_directory(textures);
  std::string tga = textures + "/shown.tga";
  ASSERT_GE(SolidPicture(8, 4, PackedColor(10, 20, 30, 255)).Save(tga.c_str()), 0);
  std::set<std::string> before = FolderEntries(textures);

  std::string shownPath, sizePane;
  bool exited = false;
  // Once the window shows the file (it is on screen before the file is read)
  // and the program has next gone idle, which fills the panes: its idle
  // handler was connected first, so it runs before this one.
  QTimer poll;
  QMetaObject::Connection afterIdle;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    CMainFrame *frame = ShownFrame();
    if (!frame || frame->Document().GetPathName().empty() || frame->Document().IsLoading()) return;
    poll.stop();
    afterIdle = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [&] {
      QObject::disconnect(afterIdle);
      CMainFrame *shown = ShownFrame();
      shownPath = shown->Document().GetPathName();
      sizePane = shown->SizePane()->text().toStdString();
      QTimer::singleShot(0, [&] {
        if (QAction *exit = MenuItem(*ShownFrame(), "&File", "E&xit"))
        {
          exited = true;
          exit->trigger();
        }
      });
    });
  });
  poll.start(10);
  int argc = 2;
  char arg0[] = "morwick";
  std::string arg1 = tga;
  char *argv[] = {arg0, arg1.data(), nullptr};
  CMorwickApp app(argc, argv);
  EXPECT_EQ(RunMorwick(argc, argv, &app), 0);
  EXPECT_TRUE(exited);
  EXPECT_EQ(shownPath, tga);
  EXPECT_EQ(sizePane, "8x4 of 8x4");
  EXPECT_EQ(FolderEntries(textures), before); // nothing written beside the texture
  EXPECT_EQ(app.MainFrame(), nullptr);
}

TEST(Program, ConfigCheckFailsInAMessageBoxBeforeAnyWindow)
{
  FrameRig rig; // no config registered
  std::string text, caption;
  bool frameShown = true;
  QTimer::singleShot(0, [&] {
    frameShown = ShownFrame() != nullptr;
    if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
    {
      text = box->text().toStdString();
      caption = box->windowTitle().toStdString();
      box->accept();
    }
  });
  int argc = 4;
  char arg0[] = "morwick", arg1[] = "--convert", arg2[] = "a.tga", arg3[] = "b.paa";
  char *argv[] = {arg0, arg1, arg2, arg3, nullptr};
  // A conversion reports on standard error, never in a window.
  {
    StderrCapture err;
    CMorwickApp app(argc, argv);
    EXPECT_EQ(RunMorwick(argc, argv, &app), 1);
    EXPECT_EQ(err.Finish(), "Missing registry entry HKEY_LOCAL_MACHINE/Software\\Kelvarn\\Quarnel.\n"
                            "Verify application is installed correctly .\n");
  }
  // The viewer's start says it in a message box and shows no window.
  argc = 2;
  char *viewer[] = {arg0, arg2, nullptr};
  CMorwickApp app(argc, viewer);
  EXPECT_EQ(RunMorwick(argc, viewer, &app), 1);
  EXPECT_FALSE(frameShown);
  EXPECT_EQ(caption, "morwick");
  EXPECT_EQ(text, "Missing registry entry HKEY_LOCAL_MACHINE/Software\\Kelvarn\\Quarnel.\n"
                  "Verify application is installed correctly .");
}

TEST(Program, ShellCommandFileIsTheFirstPlainArgument)
{
  const struct
  {
    std::vector<const char *> args;
    std::string file;
  } cases[] = {
    {{"morwick"}, ""},
    {{"morwick", "a.paa"}, "a.paa"},
    {{"morwick", "-convert", "a.tga", "b.paa"}, "a.tga"},
    {{"morwick", "--convert", "a.tga"}, "a.tga"},
    {{"morwick", "/-convert", "/abs/a.tga", "x"}, "/abs/a.tga"},
    {{"morwick", "-x", "--y"}, ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ShellCommandFile(static_cast<int>(c.args.size()), c.args.data()), c.file) << c.args.size();
}

namespace
{
// Runs the built program (build/img/viewer/morwick, beside this test's
// build/tests) with an environment of its own; exit status and standard error.
int RunProgramWithout(const std::vector<std::string> &args, const std::vector<const char *> &unset,
                      const std::string &stderrFile, std::string &err)
{
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  std::string program = (self.parent_path().parent_path() / "img" / "viewer" / "morwick").string();
  pid_t pid = fork();
  if (pid == 0)
  {
    for (const char *name : unset) unsetenv(name);
    if (!freopen(stderrFile.c_str(), "w", stderr)) _exit(127);
    std::vector<char *> argv = {program.data()};
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  std::vector<unsigned char> bytes = ReadFileBytes(stderrFile);
  err.assign(bytes.begin(), bytes.end());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

TEST(Program, WithoutADisplayOnlyTheConversionRuns)
{
  FrameRig rig;
  std::string cfg = rig.File("texconvert.cfg");
  WriteFileText(cfg, "convertVersion = 8;\n");
  rig.registry.SetConfigPath(rig.dir.Path(), cfg);
  std::string tga = rig.File("a.tga");
  ASSERT_GE(SolidPicture(4, 4, PackedColor(1, 2, 3, 255)).Save(tga.c_str()), 0);
  const std::vector<const char *> noDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  std::string err;
  EXPECT_EQ(RunProgramWithout({tga}, noDisplay, rig.File("err.txt"), err), 1);
  EXPECT_EQ(err, NoDisplayMessage);
  // A single dash is no conversion: the viewer would open a.tga.
  EXPECT_EQ(RunProgramWithout({"-convert", tga, rig.File("b.paa")}, noDisplay, rig.File("err.txt"), err), 1);
  EXPECT_EQ(err, NoDisplayMessage);
  EXPECT_FALSE(FileExists(rig.File("b.paa")));
  EXPECT_EQ(RunProgramWithout({"--convert", tga, rig.File("b.paa")}, noDisplay, rig.File("err.txt"), err), 0);
  EXPECT_EQ(err, "");
  EXPECT_TRUE(FileExists(rig.File("b.paa")));
}
