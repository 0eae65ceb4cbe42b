// The converter program itself, started as a separate process: exit status
// and standard error as a script calling it sees them.
#include "img/Picture/picture.h"
#include "tests/support/testSupport.h"
#include "tests/viewer/convertFixtures.h"
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace
{
// The converter's outcome as a script calling it sees it; standard error is
// kept in folder/stderr.txt.
ConvertOutcome RunProgram(const std::vector<std::string> &args, const std::string &folder,
                          const std::vector<std::pair<std::string, std::string>> &env = {})
{
  Child child = RunChild(BuiltProgram(), args, folder, env);
  return {child.exited ? child.status : -1, child.stderrText};
}

std::string ProgramPath() { return BuiltProgram().string(); }

// At exit the engine's tables release their strings before the string banks
// go: a clean conversion with the log on standard error logs no late release.
TEST(ConvertProgram, CleanConversionLogsNoLateRelease)
{
  TempDir dir;
  RegistrySandbox registry(dir.Path());
  UseEmptyConvertConfig(dir, registry);
  std::string src = dir.File("small.tga"), dst = dir.File("small.paa");
  ASSERT_TRUE(WriteSource(SourceKind::Tga, ShapeNamed("cut64"), src));
  ConvertOutcome o = RunProgram({"--convert", src, dst}, dir.Path(), {{"MORWICK_LOG", "stderr"}});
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
  std::string src = dir.File("cut64.png"), dst = dir.File("out.paa");
  ASSERT_TRUE(WriteSource(SourceKind::Png, ShapeNamed("cut64"), src));

  ConvertOutcome o = RunProgram({"--convert", src, dst}, dir.Path());
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.stderrText, "Missing registry entry HKEY_LOCAL_MACHINE/Software\\Kelvarn\\Quarnel.\n"
                          "Verify application is installed correctly .\n");
  EXPECT_FALSE(FileExists(dst));

  UseEmptyConvertConfig(dir, registry);
  o = RunProgram({"--convert", src, dst}, dir.Path());
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.stderrText, "");
  Picture back;
  ASSERT_EQ(back.Load(dst.c_str(), 0), 0);
  EXPECT_EQ(back.Width(), 64);
  EXPECT_EQ(back.Height(), 32);
  EXPECT_EQ(FirstWord(dst), 0xFF01);

  std::string missing = dir.File("missing.tga");
  o = RunProgram({"/-convert", missing, dir.File("x.tga")}, dir.Path());
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.stderrText, "Error while loading " + missing + "\n");

  std::string jpg = dir.File("x.jpg");
  o = RunProgram({"--convert", src, jpg}, dir.Path());
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.stderrText, "Error while saving " + jpg + "\n");
  EXPECT_FALSE(FileExists(jpg));
}

// With the switch the program converts or refuses, and never opens a
// window: not where one could be opened (a platform that the toolkit lacks
// would answer with the no-display message), nor where none can.
TEST(ConvertProgram, ALineWithTheSwitchThatLacksAPathIsRefused)
{
  TempDir dir;
  RegistrySandbox registry(dir.Path());
  UseEmptyConvertConfig(dir, registry);
  const std::string src = dir.File("a.tga"), dst = dir.File("out.paa");
  ASSERT_TRUE(WriteSource(SourceKind::Tga, ShapeNamed("cut64"), src));
  ASSERT_TRUE(WriteSource(SourceKind::Tga, ShapeNamed("one"), dir.File("-x.tga")));
  const std::string usage = "--convert takes one source and one destination; ";
  const struct
  {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
    {{"--convert", src, ""}, usage + "the destination is empty\n"},
    {{"--convert", "", dst}, usage + "the source is empty\n"},
    {{"--convert", "-x.tga", dst},
     usage + "the destination is missing; -x.tga is taken as a switch (write ./-x.tga for a file of that name)\n"},
    {{"/-convert", src}, usage + "the destination is missing\n"},
    {{"--convert"}, usage + "the source and the destination are missing\n"},
  };
  const std::vector<std::pair<std::string, std::string>> surroundings[] = {
    {{"QT_QPA_PLATFORM", "morwick-test-none"}},
    {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
  };
  for (const auto &env : surroundings)
    for (const auto &c : cases)
    {
      SCOPED_TRACE(testing::PrintToString(c.args) + " with " + env[0].first + "=" + env[0].second);
      ConvertOutcome o = RunProgram(c.args, dir.Path(), env);
      EXPECT_EQ(o.status, 1);
      EXPECT_EQ(o.stderrText, c.message);
      EXPECT_FALSE(FileExists(dst));
    }
  // The name that the message suggests converts that file.
  ConvertOutcome o = RunProgram({"--convert", "./-x.tga", dst}, dir.Path(), surroundings[0]);
  EXPECT_EQ(o.status, 0) << o.stderrText;
  Picture back;
  ASSERT_EQ(back.Load(dst.c_str(), 0), 0);
  EXPECT_EQ(back.Width(), ShapeNamed("one").width);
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
