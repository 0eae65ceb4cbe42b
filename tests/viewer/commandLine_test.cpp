#include "img/Picture/tga.h"
#include "img/viewer/commandLineInfo.h"
#include "img/viewer/startup.h"
#include "platform/commandLine.h"
#include "tests/support/testSupport.h"
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

namespace
{
CMorwickCommandLineInfo Parse(std::vector<const char *> args)
{
  args.insert(args.begin(), "morwick");
  CMorwickCommandLineInfo info;
  SplitCommandLine(static_cast<int>(args.size()), args.data(),
                   [&info](const char *t, bool f, bool l) { info.ParseParam(t, f, l); });
  return info;
}

void WriteSampleTga(const std::string &path)
{
  std::vector<uint32_t> px = {0xFF112233u, 0x80445566u, 0x00000000u, 0xFFFFFFFFu};
  ASSERT_EQ(WriteTga(path.c_str(), 2, 2, px.data()), 0);
}
} // namespace

TEST(CommandLine, SplittingTable)
{
  struct Case
  {
    std::vector<const char *> args;
    const char *source, *destination; // empty: no conversion
  } cases[] = {
    {{"--convert", "a.tga", "b.paa"}, "a.tga", "b.paa"},
    {{"/-convert", "a.tga", "b.paa"}, "a.tga", "b.paa"},
    {{"-convert", "a.tga", "b.paa"}, "", ""},
    {{"--CONVERT", "a.png", "b.tga"}, "a.png", "b.tga"},
    {{"--convert", "a.tga"}, "a.tga", ""},
    {{"--convert", "a", "b", "c"}, "a", "b"},
    {{"--convert", "a", "b", "--convert", "c", "d"}, "c", "d"},
    {{"a.paa"}, "", ""},
    {{}, "", ""},
    {{"--convert", "/abs/a.tga", "/tmp/b.tga"}, "/abs/a.tga", "/tmp/b.tga"},
    {{"--other", "--convert", "x", "-v", "y"}, "x", "y"},
  };
  for (const Case &c : cases)
  {
    CMorwickCommandLineInfo info = Parse(c.args);
    EXPECT_EQ(info.Source(), c.source);
    EXPECT_EQ(info.Destination(), c.destination);
  }
  // A single dash is the flag "convert", not the switch.
  std::vector<std::pair<std::string, bool>> seen;
  const char *argv[] = {"morwick", "-convert", "/-x", "/plain", "--y"};
  SplitCommandLine(5, argv, [&](const char *t, bool f, bool) { seen.emplace_back(t, f); });
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{
                    {"convert", true}, {"-x", true}, {"/plain", false}, {"-y", true}}));
}

TEST(CommandLine, RunConversionOutcomes)
{
  TempDir dir;
  std::string good = dir.File("good.tga");
  WriteSampleTga(good);
  std::vector<unsigned char> bytes = ReadFileBytes(good);
  std::string truncated = dir.File("cut.tga");
  WriteFileBytes(truncated, std::vector<unsigned char>(bytes.begin(), bytes.begin() + 20));
  std::string existing = dir.File("existing.tga");
  WriteFileText(existing, "keep me");
  mkdir(dir.File("adir.tga").c_str(), 0755);

  struct Case
  {
    std::string source, destination, message;
    bool failed;
  } cases[] = {
    {good, dir.File("out.tga"), "", false},
    {dir.File("missing.tga"), dir.File("o2.tga"), "Error while loading " + dir.File("missing.tga") + "\n", true},
    {truncated, dir.File("o3.tga"), "Error while loading " + truncated + "\n", true},
    {good, dir.File("adir.tga"), "Error while saving " + dir.File("adir.tga") + "\n", true},
    {good, dir.File("nofolder/x.tga"), "Error while saving " + dir.File("nofolder/x.tga") + "\n", true},
    {good, dir.File("o.jpg"), "Error while saving " + dir.File("o.jpg") + "\n", true},
  };
  for (const Case &c : cases)
  {
    CMorwickCommandLineInfo info = Parse({"--convert", c.source.c_str(), c.destination.c_str()});
    StderrCapture err;
    EXPECT_TRUE(info.RunConversion());
    EXPECT_EQ(err.Finish(), c.message);
    EXPECT_EQ(info.Failed(), c.failed) << c.source << " -> " << c.destination;
  }
  EXPECT_EQ(ReadFileBytes(dir.File("out.tga")), bytes);
  CMorwickCommandLineInfo none = Parse({"--convert", good.c_str()});
  EXPECT_FALSE(none.RunConversion());
}

TEST(Startup, ConfigCheckAndExitStatus)
{
  TempDir dir;
  RegistrySandbox reg(dir.Path());
  std::string good = dir.File("good.tga");
  WriteSampleTga(good);
  std::string out = dir.File("out.tga");
  const char *argv[] = {"morwick", "--convert", good.c_str(), out.c_str()};

  {
    StderrCapture err;
    EXPECT_EQ(RunMorwick(4, argv), 1);
    EXPECT_EQ(err.Finish(), "Missing registry entry HKEY_LOCAL_MACHINE/Software\\Kelvarn\\Quarnel.\n"
                            "Verify application is installed correctly .\n");
    EXPECT_FALSE(FileExists(out));
  }
  std::string cfg = dir.File("convert.cfg");
  reg.SetConfigPath(dir.Path(), cfg);
  {
    StderrCapture err;
    EXPECT_EQ(RunMorwick(4, argv), 1);
    EXPECT_EQ(err.Finish(), "Config file " + cfg + " not found.\nVerify config folder can be accessed.\n");
  }
  WriteFileText(cfg, "convertVersion = 8;\n");
  {
    StderrCapture err;
    EXPECT_EQ(RunMorwick(4, argv), 0);
    EXPECT_EQ(err.Finish(), "");
    EXPECT_TRUE(FileExists(out));
  }
  const char *noConvert[] = {"morwick", good.c_str()};
  StderrCapture err;
  EXPECT_EQ(RunMorwick(2, noConvert), 1);
  EXPECT_NE(err.Finish(), "");
}

TEST(Startup, ConfigMessages)
{
  EXPECT_EQ(ConfigCheckMessage(4, "/etc/c.cfg", "morwick"), "Newer version of morwick is required by /etc/c.cfg.");
  EXPECT_EQ(ConfigCheckMessage(3, "x", "m"), "Config file x is bad.\nContact config administrator.");
  EXPECT_EQ(ConfigCheckMessage(9, "x", "m"), "Config file x not found.\nVerify config folder can be accessed.");
  EXPECT_EQ(ConfigCheckMessage(2, "", "m"), "Config file  not found.\nVerify config folder can be accessed.");
  EXPECT_EQ(FormatString2("%1-%2-%3%", "a", nullptr), "a--%3%");
}
