// The converter program itself, started as a separate process: exit status
// and standard error as a script calling it sees them.
#include "img/Picture/picture.h"
#include "tests/support/testSupport.h"
#include "tests/viewer/convertFixtures.h"
#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// The test program is build/tests/test_viewer, the converter build/img/viewer/morwick.
std::string ProgramPath()
{
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  return (self.parent_path().parent_path() / "img" / "viewer" / "morwick").string();
}

ConvertOutcome RunProgram(const std::vector<std::string> &args, const std::string &stderrFile)
{
  std::string program = ProgramPath();
  std::vector<char *> argv = {const_cast<char *>(program.c_str())};
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  ConvertOutcome out;
  pid_t pid = fork();
  if (pid == 0)
  {
    int err = open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int null = open("/dev/null", O_WRONLY);
    if (err < 0 || null < 0 || dup2(err, 2) < 0 || dup2(null, 1) < 0) _exit(127);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  if (pid < 0) return out;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return out;
  out.status = WEXITSTATUS(status);
  std::vector<unsigned char> text = ReadFileBytes(stderrFile);
  out.stderrText.assign(text.begin(), text.end());
  return out;
}

// At exit the engine's tables release their strings before the string banks
// go: a clean conversion with the log on standard error logs no late release.
TEST(ConvertProgram, CleanConversionLogsNoLateRelease)
{
  TempDir dir;
  RegistrySandbox registry(dir.Path());
  UseEmptyConvertConfig(dir, registry);
  std::string src = dir.File("small.tga"), dst = dir.File("small.paa");
  ASSERT_TRUE(WriteSource(SourceKind::Tga, ShapeNamed("cut64"), src));
  const char *previous = getenv("MORWICK_LOG");
  std::string kept = previous ? previous : "";
  setenv("MORWICK_LOG", "stderr", 1);
  ConvertOutcome o = RunProgram({"--convert", src, dst}, dir.File("stderr.txt"));
  if (previous) setenv("MORWICK_LOG", kept.c_str(), 1);
  else unsetenv("MORWICK_LOG");
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(FileExists(dst));
  EXPECT_NE(o.stderrText.find("RStringBank destruct"), std::string::npos) << o.stderrText;
  EXPECT_EQ(o.stderrText.find("late release"), std::string::npos) << o.stderrText;
}

TEST(ConvertProgram, ExitStatusAndMessages)
{
  ASSERT_TRUE(std::filesystem::is_regular_file(ProgramPath())) << ProgramPath();
  TempDir dir;
  RegistrySandbox registry(dir.Path()); // the child inherits the environment
  std::string err = dir.File("stderr.txt");
  std::string src = dir.File("cut64.png"), dst = dir.File("out.paa");
  ASSERT_TRUE(WriteSource(SourceKind::Png, ShapeNamed("cut64"), src));

  ConvertOutcome o = RunProgram({"--convert", src, dst}, err);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.stderrText, "Missing registry entry HKEY_LOCAL_MACHINE/Software\\Kelvarn\\Quarnel.\n"
                          "Verify application is installed correctly .\n");
  EXPECT_FALSE(FileExists(dst));

  UseEmptyConvertConfig(dir, registry);
  o = RunProgram({"--convert", src, dst}, err);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.stderrText, "");
  Picture back;
  ASSERT_EQ(back.Load(dst.c_str(), 0), 0);
  EXPECT_EQ(back.Width(), 64);
  EXPECT_EQ(back.Height(), 32);
  EXPECT_EQ(FirstWord(dst), 0xFF01);

  std::string missing = dir.File("missing.tga");
  o = RunProgram({"/-convert", missing, dir.File("x.tga")}, err);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.stderrText, "Error while loading " + missing + "\n");

  std::string jpg = dir.File("x.jpg");
  o = RunProgram({"--convert", src, jpg}, err);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.stderrText, "Error while saving " + jpg + "\n");
  EXPECT_FALSE(FileExists(jpg));
}

// A shell glob that matches three textures reaches the program as three
// paths: the line is refused as a whole and the second texture survives.
TEST(ConvertProgram, GlobOfThreeConvertsNothing)
{
  TempDir dir;
  RegistrySandbox registry(dir.Path());
  UseEmptyConvertConfig(dir, registry);
  std::string work = dir.File("textures");
  std::filesystem::create_directory(work);
  std::vector<std::vector<unsigned char>> before;
  const std::pair<const char *, const char *> files[] = {
    {"a_rock.tga", "one"}, {"b_wood.tga", "odd7x3"}, {"c_sky.tga", "soft4"}};
  for (const auto &[name, shape] : files)
  {
    ASSERT_TRUE(WriteSource(SourceKind::Tga, ShapeNamed(shape), work + "/" + name));
    before.push_back(ReadFileBytes(work + "/" + name));
  }
  std::string command = "cd '" + work + "' && '" + ProgramPath() + "' --convert *.tga 2> '" + dir.File("err.txt") + "'";
  int status = system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::vector<unsigned char> err = ReadFileBytes(dir.File("err.txt"));
  EXPECT_EQ(std::string(err.begin(), err.end()), "--convert takes one source and one destination; also given: c_sky.tga\n");
  std::vector<std::vector<unsigned char>> after;
  for (const auto &entry : std::filesystem::directory_iterator(work)) after.push_back(ReadFileBytes(entry.path()));
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before);
}
} // namespace
