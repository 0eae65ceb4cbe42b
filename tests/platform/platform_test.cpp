/*
 * Checks the platform layer on a real file system: ini files and where they are looked for,
 * backslashes in paths, the atomic writer, the debug log and the program's own name. The file
 * tests work in temporary folders, and environment variables steer the registry paths and the log.
 * FIFOs show how paths that are no regular files are treated: the atomic writer writes straight
 * into one, while loading an ini file refuses it.
 */
#include "platform/atomicFile.h"
#include "platform/debugOutput.h"
#include "platform/osDirectory.h"
#include "platform/osFile.h"
#include "platform/osPath.h"
#include "platform/programPath.h"
#include "platform/registry.h"
#include "tests/support/testSupport.h"
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

TEST(Registry, IniSectionsAndNamesIgnoreCase)
{
  TempDir dir;
  // The blanks around '=' and after the value must not end up in the name or the value.
  WriteFileText(dir.File("r.ini"), "; comment\n[HKEY_LOCAL_MACHINE\\Software\\Kelvarn\\Quarnel]\n"
                                   "configPath = /data/conv.cfg \n\n[Other]\nx=1\n");
  IniFile ini;
  ASSERT_TRUE(ini.Load(dir.File("r.ini")));
  std::string v;
  ASSERT_TRUE(ini.Get("hkey_local_machine\\software\\kelvarn\\quarnel", "CONFIGPATH", v));
  EXPECT_EQ(v, "/data/conv.cfg");
  EXPECT_FALSE(ini.Get("Other", "y", v));
  // The loaded file has no such section, so Set has to make it.
  ini.Set("Scc", "connected", "1");
  ASSERT_TRUE(ini.Save(dir.File("r2.ini")));
  IniFile back;
  ASSERT_TRUE(back.Load(dir.File("r2.ini")));
  // The case differs from that used in Set, so names ignore case after a save and a load as well.
  ASSERT_TRUE(back.Get("scc", "Connected", v));
  EXPECT_EQ(v, "1");
  EXPECT_FALSE(IniFile().Load(dir.File("missing.ini")));
}

TEST(Registry, XdgPaths)
{
  TempDir dir;
  {
    // For the length of this block the registry and the user profile are looked for below the
    // test's folder.
    RegistrySandbox sandbox(dir.Path());
    EXPECT_EQ(MachineRegistryPath(), dir.Path() + "/xdg/morwick/registry.ini");
    EXPECT_EQ(UserProfilePath("Haldrune", "morwick"), dir.Path() + "/home/Haldrune/morwick.ini");
    std::string v;
    // Nothing has been stored yet, so the read answers false.
    EXPECT_FALSE(ReadMachineRegistryValue("HKEY_LOCAL_MACHINE\\Software\\Kelvarn\\Quarnel", "configPath", v));
    sandbox.SetConfigPath(dir.Path(), "/x.cfg");
    ASSERT_TRUE(ReadMachineRegistryValue("HKEY_LOCAL_MACHINE\\Software\\Kelvarn\\Quarnel", "configPath", v));
    EXPECT_EQ(v, "/x.cfg");
    setenv("XDG_CONFIG_DIRS", (dir.Path() + "/first:/second").c_str(), 1);
    // Only the first folder of the list is used.
    EXPECT_EQ(MachineRegistryPath(), dir.Path() + "/first/morwick/registry.ini");
    setenv("XDG_CONFIG_DIRS", "", 1);
    // A variable that is set but empty counts as unset and gives the standard folder.
    EXPECT_EQ(MachineRegistryPath(), "/etc/xdg/morwick/registry.ini");
  }
}

// '\\' separates folders like '/' for reading, writing, saving and listing.
TEST(OsPath, BackslashSeparatesFolders)
{
  EXPECT_EQ(OsPath("a\\b/c\\d.tga"), "a/b/c/d.tga");
  // The two leading separators stay two; they are not merged.
  EXPECT_EQ(OsPath("\\\\host\\x"), "//host/x");
  EXPECT_EQ(OsPath(nullptr), "");

  TempDir dir;
  // On Linux a backslash is a legal character in a name: unconverted, the write below would make a
  // file called "p\w.bin" beside this folder instead of one inside it.
  std::filesystem::create_directory(dir.File("p"));
  OsFileHandle out = OsFile::OpenWrite(dir.File("p\\w.bin").c_str());
  ASSERT_NE(out, OsFileHandle::None);
  EXPECT_TRUE(OsFile::Write(out, "w", 1));
  EXPECT_TRUE(OsFile::Close(out));
  AtomicFileWriter saved;
  ASSERT_TRUE(saved.Open(dir.File("p\\s.bin").c_str()));
  ASSERT_TRUE(saved.Write("s", 1));
  ASSERT_TRUE(saved.Commit());
  // Reading back with '/' proves that the file really lies in the folder p.
  EXPECT_EQ(ReadFileBytes(dir.File("p/w.bin")), std::vector<unsigned char>{'w'});
  EXPECT_EQ(ReadFileBytes(dir.File("p/s.bin")), std::vector<unsigned char>{'s'});
  OsFileHandle in = OsFile::OpenRead(dir.File("p\\s.bin").c_str());
  ASSERT_NE(in, OsFileHandle::None);
  OsFile::Close(in);
  int listed = 0;
  EXPECT_TRUE(OsDirectory::List((dir.Path() + "\\p").c_str(), [&](const char *, OsDirectory::EntryKind) { ++listed; }));
  // These are w.bin and s.bin; a temporary left by the atomic save would be counted too.
  EXPECT_EQ(listed, 2);
}

TEST(AtomicFile, CommitReplacesAbortKeeps)
{
  TempDir dir;
  std::string target = dir.File("t.bin");
  WriteFileText(target, "old");
  {
    AtomicFileWriter w;
    ASSERT_TRUE(w.Open(target.c_str()));
    ASSERT_TRUE(w.Write("new!", 4));
    // Dropped without Commit: the old file stays, the temporary goes.
  }
  EXPECT_EQ(ReadFileBytes(target), std::vector<unsigned char>({'o', 'l', 'd'}));
  {
    AtomicFileWriter w;
    ASSERT_TRUE(w.Open(target.c_str()));
    ASSERT_TRUE(w.Write("new!", 4));
    // The offset is from the start of the file, so this replaces the 'n' and leaves the other
    // three bytes.
    ASSERT_TRUE(w.WriteAt("N", 1, 0));
    ASSERT_TRUE(w.Commit());
  }
  EXPECT_EQ(ReadFileBytes(target), std::vector<unsigned char>({'N', 'e', 'w', '!'}));
  int entries = 0;
  for (auto &e : std::filesystem::directory_iterator(dir.Path())) (void)e, ++entries;
  // Neither the dropped writer nor the committed one left a second file.
  EXPECT_EQ(entries, 1);
  AtomicFileWriter bad;
  EXPECT_FALSE(bad.Open(dir.Path().c_str())); // a directory is not a file
  // Missing folders are not created on the way to the target.
  EXPECT_FALSE(bad.Open(dir.File("no/such/folder").c_str()));
}

TEST(AtomicFile, FifoIsWrittenInOrderEvenAtAnOffset)
{
  TempDir dir;
  std::string fifo = dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  std::vector<unsigned char> received;
  // Opening a FIFO for reading waits for a writer and the other way round, so the two ends need
  // separate threads.
  std::thread reader([&] { received = ReadFileBytes(fifo); });
  {
    AtomicFileWriter w;
    bool opened = w.Open(fifo.c_str());
    // This is no ASSERT, because an early return would destroy the thread before it is joined,
    // which ends the program.
    EXPECT_TRUE(opened);
    if (!opened) close(open(fifo.c_str(), O_WRONLY)); // lets the reader go
    EXPECT_TRUE(w.Write("ab", 2));
    EXPECT_TRUE(w.WriteAt("cd", 2, 0)); // a pipe cannot seek: the bytes follow
    EXPECT_TRUE(w.Commit());
  }
  // The reader sees the end of the data only when the writer above has closed its end, and
  // received may be looked at only after the join.
  reader.join();
  EXPECT_EQ(received, std::vector<unsigned char>({'a', 'b', 'c', 'd'}));
  struct stat st;
  ASSERT_EQ(stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)); // nothing was renamed over it
}

TEST(DebugOutput, EnvironmentChoosesTarget)
{
  TempDir dir;
  std::string log = dir.File("log.txt");
  setenv("MORWICK_LOG", log.c_str(), 1);
  PlatformDebugOutput("one\n");
  // The second call adds to the file instead of starting it again.
  PlatformDebugOutput("two\n");
  unsetenv("MORWICK_LOG");
  // The variable is looked up on each call, so unsetting it stops the output at once.
  PlatformDebugOutput("silent\n");
  EXPECT_EQ(ReadFileBytes(log), std::vector<unsigned char>({'o', 'n', 'e', '\n', 't', 'w', 'o', '\n'}));
}

TEST(ProgramPath, FileNameOfRunningProgram)
{
  // This is the name of the test program's own file; renaming that program means changing it here.
  EXPECT_EQ(GetProgramFileName(), "test_platform");
}

TEST(Registry, ByteOrderMarkAndCrLfLineEnds)
{
  TempDir dir;
  RegistrySandbox sandbox(dir.Path());
  // The sandbox looks for the registry in this folder, which must exist before the file can be
  // written.
  std::filesystem::create_directories(dir.File("xdg/morwick"));
  const std::string bom = "\xEF\xBB\xBF";
  // A mark left in place would stand before the first '[' and hide the section, and a CR left in
  // place would become part of the value. The last case ends without a line end, so its final line
  // must still count.
  struct Case
  {
    const char *what;
    std::string text;
  } cases[] = {
    {"BOM", bom + "[HKEY_LOCAL_MACHINE\\Software\\Kelvarn\\Quarnel]\nconfigPath=/etc/morwick/t.cfg\n"},
    {"CR LF", "[HKEY_LOCAL_MACHINE\\Software\\Kelvarn\\Quarnel]\r\nconfigPath=/etc/morwick/t.cfg\r\n"},
    {"BOM and CR LF, no last line end",
     bom + "; machine values\r\n[HKEY_LOCAL_MACHINE\\Software\\Kelvarn\\Quarnel]\r\nconfigPath = /etc/morwick/t.cfg"},
  };
  for (const Case &c : cases)
  {
    WriteFileText(dir.File("xdg/morwick/registry.ini"), c.text);
    std::string v;
    ASSERT_TRUE(ReadMachineRegistryValue("HKEY_LOCAL_MACHINE\\Software\\Kelvarn\\Quarnel", "configPath", v))
      << c.what;
    EXPECT_EQ(v, "/etc/morwick/t.cfg") << c.what;
  }
  // The user profile is read the same way.
  std::string profile = UserProfilePath("Haldrune", "morwick");
  // The profile lies in a folder of its own, which has to be made first.
  std::filesystem::create_directories(std::filesystem::path(profile).parent_path());
  WriteFileText(profile, bom + "[View]\r\nDisplayRGB01=1\r\n[Recent File List]\r\nFile1=/data/a.paa\r\n");
  IniFile ini;
  ASSERT_TRUE(ini.Load(profile));
  std::string v;
  ASSERT_TRUE(ini.Get("View", "DisplayRGB01", v));
  EXPECT_EQ(v, "1");
  ASSERT_TRUE(ini.Get("Recent File List", "File1", v));
  EXPECT_EQ(v, "/data/a.paa");
}

TEST(Registry, AFifoIsNoRegistry)
{
  TempDir dir;
  std::string fifo = dir.File("r.ini");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  alarm(30); // a read that waits for a writer ends the test by SIGALRM
  // The FIFO has no writer, so a plain blocking open would wait here; the load has to answer false
  // instead.
  EXPECT_FALSE(IniFile().Load(fifo));
  // Cancels the alarm, which would otherwise end a later test.
  alarm(0);
}
