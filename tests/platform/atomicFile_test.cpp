// Saving through the atomic writer: links, permissions, long names and the
// temporary's removal when the process ends early, each with the unnamed
// temporary of this file system and with the named one of file systems
// that have no unnamed files.
#include "platform/atomicFile.h"
#include "platform/registry.h"
#include "tests/support/testSupport.h"
#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
std::vector<unsigned char> Bytes(const std::string &s) { return {s.begin(), s.end()}; }

std::set<std::string> Names(const std::string &folder)
{
  std::set<std::string> names;
  for (const auto &e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

bool Save(const std::string &target, const std::string &text)
{
  AtomicFileWriter w;
  return w.Open(target.c_str()) && w.Write(text.data(), text.size()) && w.Commit();
}

mode_t ModeOf(const std::string &path)
{
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

enum class Temporary
{
  Unnamed,
  Named,
};

std::string TemporaryName(const testing::TestParamInfo<Temporary> &info)
{
  return info.param == Temporary::Unnamed ? "Unnamed" : "Named";
}

// Every save of a test writes through the temporary of its parameter.
class SavesThrough : public testing::TestWithParam<Temporary>
{
protected:
  void SetUp() override
  {
    SetAtomicFileNamedTemporariesOnly(GetParam() == Temporary::Named);
    AtomicFileWriter probe;
    ASSERT_TRUE(probe.Open((std::filesystem::temp_directory_path() / "morwick-probe").c_str()));
    EXPECT_EQ(probe.WritesUnnamed(), GetParam() == Temporary::Unnamed) << "the temp folder has no unnamed files";
  }
  void TearDown() override { SetAtomicFileNamedTemporariesOnly(false); }
};
class AtomicFileLinks : public SavesThrough
{
};
class AtomicFilePermissions : public SavesThrough
{
};
class AtomicFileNames : public SavesThrough
{
};
class AtomicFileInterrupted : public SavesThrough
{
};
const auto BothTemporaries = testing::Values(Temporary::Unnamed, Temporary::Named);
INSTANTIATE_TEST_SUITE_P(Temporaries, AtomicFileLinks, BothTemporaries, TemporaryName);
INSTANTIATE_TEST_SUITE_P(Temporaries, AtomicFilePermissions, BothTemporaries, TemporaryName);
INSTANTIATE_TEST_SUITE_P(Temporaries, AtomicFileNames, BothTemporaries, TemporaryName);
INSTANTIATE_TEST_SUITE_P(Temporaries, AtomicFileInterrupted, BothTemporaries, TemporaryName);
} // namespace

TEST_P(AtomicFileLinks, TheFinalTargetIsReplacedAndTheLinksStay)
{
  TempDir dir;
  std::filesystem::create_directories(dir.File("data/sub"));
  std::string target = dir.File("data/sub/target.tga");
  WriteFileText(target, "old");
  // link1 -> data/link2 (relative) -> sub/target.tga (relative to data/).
  ASSERT_EQ(symlink("sub/target.tga", dir.File("data/link2").c_str()), 0);
  ASSERT_EQ(symlink("data/link2", dir.File("link1").c_str()), 0);
  std::string absolute = dir.File("abs");
  ASSERT_EQ(symlink(target.c_str(), absolute.c_str()), 0);

  for (const std::string &via : {dir.File("link1"), absolute})
  {
    std::string text = "new through " + via;
    ASSERT_TRUE(Save(via, text)) << via;
    EXPECT_EQ(ReadFileBytes(target), Bytes(text));
    EXPECT_TRUE(std::filesystem::is_symlink(via)) << via;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("data/link2")));
  }
  // The temporaries lived beside the target and are gone.
  EXPECT_EQ(Names(dir.File("data/sub")), std::set<std::string>({"target.tga"}));
  EXPECT_EQ(Names(dir.File("data")), std::set<std::string>({"link2", "sub"}));

  // A link to a file that does not exist yet creates that file.
  ASSERT_EQ(symlink("made.tga", dir.File("dangling").c_str()), 0);
  ASSERT_TRUE(Save(dir.File("dangling"), "made"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("dangling")));
  EXPECT_EQ(ReadFileBytes(dir.File("made.tga")), Bytes("made"));

  // A loop of links is refused and creates nothing.
  ASSERT_EQ(symlink("loopB", dir.File("loopA").c_str()), 0);
  ASSERT_EQ(symlink("loopA", dir.File("loopB").c_str()), 0);
  AtomicFileWriter w;
  EXPECT_FALSE(w.Open(dir.File("loopA").c_str()));
  EXPECT_EQ(w.Errno(), ELOOP);
}

TEST_P(AtomicFileLinks, ConfigSavesFollowTheLinkToo)
{
  TempDir dir;
  std::string real = dir.File("real.ini");
  WriteFileText(real, "[Old]\nx=1\n");
  std::string link = dir.File("morwick.ini");
  ASSERT_EQ(symlink("real.ini", link.c_str()), 0);
  IniFile ini;
  ASSERT_TRUE(ini.Load(link));
  ini.Set("View", "DisplayRGB01", "1");
  ASSERT_TRUE(ini.Save(link));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  IniFile back;
  ASSERT_TRUE(back.Load(real));
  std::string v;
  EXPECT_TRUE(back.Get("Old", "x", v));
  ASSERT_TRUE(back.Get("View", "DisplayRGB01", v));
  EXPECT_EQ(v, "1");
}

TEST_P(AtomicFilePermissions, AFileNobodyMayWriteIsRefusedAlsoForRoot)
{
  TempDir dir;
  struct Case
  {
    mode_t mode;
    bool saved;
  } cases[] = {
    {0444, false}, {0400, false}, {0000, false}, {0644, true}, {0600, true}, {0640, true},
  };
  for (const Case &c : cases)
  {
    std::string path = dir.File("f" + std::to_string(c.mode) + ".paa");
    WriteFileText(path, "old");
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    AtomicFileWriter w;
    bool opened = w.Open(path.c_str());
    EXPECT_EQ(opened, c.saved) << std::oct << c.mode;
    if (opened)
    {
      ASSERT_TRUE(w.Write("new", 3));
      ASSERT_TRUE(w.Commit());
    }
    else EXPECT_EQ(w.Errno(), EACCES);
    // Kept or replaced, the file has its permission bits.
    EXPECT_EQ(ModeOf(path), c.mode) << std::oct << c.mode;
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    EXPECT_EQ(ReadFileBytes(path), Bytes(c.saved ? "new" : "old")) << std::oct << c.mode;
  }
  // Nothing but the files themselves is left in the folder.
  EXPECT_EQ(Names(dir.Path()).size(), std::size(cases));
}

TEST_P(AtomicFilePermissions, ReplacedFileKeepsItsOwnerWhereTheProcessMayGiveIt)
{
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  TempDir dir;
  std::string path = dir.File("other.tga");
  WriteFileText(path, "old");
  ASSERT_EQ(chown(path.c_str(), 12345, 23456), 0);
  ASSERT_EQ(chmod(path.c_str(), 0664), 0);
  ASSERT_TRUE(Save(path, "new"));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 12345u);
  EXPECT_EQ(st.st_gid, 23456u);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
}

TEST_P(AtomicFileNames, TargetsUpToTheFileNameLimitCanBeSaved)
{
  TempDir dir;
  for (size_t length : {245u, 250u, 255u})
  {
    std::string name = std::string(length - 4, 'n') + ".paa";
    std::string path = dir.File(name);
    ASSERT_TRUE(Save(path, "first")) << length;
    ASSERT_TRUE(Save(path, "second")) << length; // replacing it too
    EXPECT_EQ(ReadFileBytes(path), Bytes("second"));
    std::filesystem::remove(path);
  }
  EXPECT_TRUE(Names(dir.Path()).empty());
}

namespace
{
// Runs body in a child process that holds a save open when it ends; answers
// the child's wait status. ready is written once the temporary exists; then
// meanwhile runs here, and sig, when not 0, is sent to the child.
int InChild(const std::string &target, int sig, const std::function<void(int ready)> &end,
            const std::function<void()> &meanwhile = {})
{
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0)
  {
    close(pipeFds[0]);
    // A signal that dumps core leaves no core file behind.
    struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    AtomicFileWriter w;
    if (!w.Open(target.c_str())) _exit(2);
    std::vector<char> big(1 << 20, 'x');
    if (!w.Write(big.data(), big.size())) _exit(3);
    end(pipeFds[1]);
    _exit(4); // not reached: end leaves the process
  }
  close(pipeFds[1]);
  char c;
  (void)!read(pipeFds[0], &c, 1); // the child's signal that it is mid-save
  if (meanwhile) meanwhile();
  if (sig) kill(pid, sig);
  int status = 0;
  waitpid(pid, &status, 0);
  close(pipeFds[0]);
  return status;
}
} // namespace

TEST_P(AtomicFileInterrupted, SignalsAndExitRemoveTheTemporary)
{
  TempDir dir;
  std::string target = dir.File("v.png");
  WriteFileText(target, "intact");
  struct Case
  {
    const char *what;
    int signal; // 0: the child exits
  } cases[] = {
    {"SIGTERM", SIGTERM},
    {"SIGINT", SIGINT},
    {"SIGHUP (the terminal closed)", SIGHUP},
    {"SIGQUIT", SIGQUIT},
    {"exit", 0},
  };
  for (const Case &c : cases)
  {
    const bool exits = c.signal == 0;
    int status = InChild(target, c.signal, [exits](int ready) {
      (void)!write(ready, "r", 1);
      if (exits) exit(0); // the writer's destructor never runs
      for (;;) pause();
    });
    if (c.signal)
    {
      ASSERT_TRUE(WIFSIGNALED(status)) << c.what << " status " << status;
      EXPECT_EQ(WTERMSIG(status), c.signal) << c.what; // the process still ends by the signal
    }
    else
    {
      ASSERT_TRUE(WIFEXITED(status)) << c.what;
      EXPECT_EQ(WEXITSTATUS(status), 0) << c.what;
    }
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>({"v.png"})) << c.what;
    EXPECT_EQ(ReadFileBytes(target), Bytes("intact")) << c.what;
  }
}

// The unnamed temporary needs no one to remove it: a save killed while it
// writes leaves nothing beside the destination, which keeps its contents.
TEST(AtomicFileKilled, ASaveKilledWhileItWritesLeavesNothing)
{
  TempDir dir;
  std::string target = dir.File("big.paa");
  WriteFileText(target, "intact");
  std::set<std::string> whileWriting;
  int status = InChild(
    target, SIGKILL,
    [](int ready) {
      (void)!write(ready, "r", 1);
      for (;;) pause();
    },
    [&] { whileWriting = Names(dir.Path()); });
  EXPECT_EQ(whileWriting, std::set<std::string>({"big.paa"})) << "the temporary has a name";
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>({"big.paa"}));
  EXPECT_EQ(ReadFileBytes(target), Bytes("intact"));
}

TEST_P(AtomicFileInterrupted, AProgramsOwnSignalHandlerIsLeftAlone)
{
  TempDir dir;
  std::string target = dir.File("v.tga");
  pid_t pid = fork();
  if (pid == 0)
  {
    signal(SIGTERM, SIG_IGN);
    AtomicFileWriter w;
    if (!w.Open(target.c_str())) _exit(2);
    raise(SIGTERM); // ignored, as the program chose
    _exit(w.Write("x", 1) && w.Commit() ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFileBytes(target), Bytes("x"));
}

TEST_P(AtomicFileInterrupted, AForkedChildThatExitsLeavesTheParentsSave)
{
  TempDir dir;
  std::string target = dir.File("v.paa");
  AtomicFileWriter w;
  ASSERT_TRUE(w.Open(target.c_str()));
  ASSERT_TRUE(w.Write("parent", 6));
  pid_t pid = fork();
  if (pid == 0) exit(0); // runs the exit handlers of the copied process
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(w.Commit());
  EXPECT_EQ(ReadFileBytes(target), Bytes("parent"));
}
