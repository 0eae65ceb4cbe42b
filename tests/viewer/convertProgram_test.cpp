// The converter program itself, started as a separate process: exit status
// and standard error as a script calling it sees them.
#include "img/Picture/picture.h"
#include "tests/support/testSupport.h"
#include "tests/viewer/convertFixtures.h"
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
} // namespace
