// The set-up's config step (tools/install-config.sh): a machine without a
// texture-conversion config gets the example's, so that the documented
// conversion works in any later shell; an existing entry or file is never
// replaced.
#include "img/Picture/picture.h"
#include "tests/support/testSupport.h"
#include "tests/viewer/convertFixtures.h"
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace
{
const std::string SourceRoot = MORWICK_SOURCE_ROOT;
const std::string Section = "[HKEY_LOCAL_MACHINE\\Software\\Kelvarn\\Quarnel]\n";

std::string Text(const std::string &path)
{
  std::vector<unsigned char> bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

class InstallConfig : public ::testing::Test
{
protected:
  TempDir dir;
  const std::string folder = dir.File("xdg/morwick");
  const std::string registry = folder + "/registry.ini";
  const std::string config = folder + "/texconvert.cfg";
  std::string output;

  // Runs the script in the temporary folder with XDG_CONFIG_DIRS set to
  // dirs; its exit status, with standard output and error in output.
  int Run(const std::string &dirs)
  {
    std::string command = "cd '" + dir.Path() + "' && XDG_CONFIG_DIRS='" + dirs + "' bash '" + SourceRoot +
                          "/tools/install-config.sh' > '" + dir.File("out.txt") + "' 2>&1";
    int status = system(command.c_str());
    output = Text(dir.File("out.txt"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The program converts the example in a shell of its own that knows only
  // the registry folder, in a folder of its own.
  void ExpectConversionWorks()
  {
    std::string dst = dir.File("sample.paa"), elsewhere = dir.File("elsewhere");
    std::filesystem::remove(dst);
    std::filesystem::create_directories(elsewhere);
    Child convert = RunChild(BuiltProgram(), {"--convert", SourceRoot + "/examples/sample.tga", dst}, elsewhere,
                             {{"XDG_CONFIG_DIRS", dir.File("xdg")}});
    EXPECT_EQ(convert.status, 0) << convert.stderrText;
    Picture back;
    EXPECT_EQ(back.Load(dst.c_str(), 0), 0);
  }
};

TEST_F(InstallConfig, AMachineWithoutAConfigGetsTheExample)
{
  ASSERT_EQ(Run(dir.File("xdg") + ":/etc/xdg"), 0) << output; // the first folder only
  EXPECT_EQ(Text(registry), Section + "configPath=" + config + "\n");
  EXPECT_EQ(ReadFileBytes(config), ReadFileBytes(SourceRoot + "/examples/texconvert.cfg"));
  // The message names both files and where to point the config elsewhere.
  EXPECT_NE(output.find(config + " (a copy of examples/texconvert.cfg)"), std::string::npos) << output;
  EXPECT_NE(output.find(registry + " (configPath=" + config + ")"), std::string::npos) << output;
  EXPECT_NE(output.find("change configPath in " + registry), std::string::npos) << output;
  ExpectConversionWorks();

  // A second run keeps everything as it is.
  ASSERT_EQ(Run(dir.File("xdg")), 0) << output;
  EXPECT_EQ(Text(registry), Section + "configPath=" + config + "\n");
  EXPECT_NE(output.find("already names a config; it is kept"), std::string::npos) << output;
}

TEST_F(InstallConfig, AnExistingEntryOrFileIsKept)
{
  std::filesystem::create_directories(folder);
  // Another entry, and no line end at the end of the file: the section is
  // added after a line end of its own.
  const std::string scc = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\SourceCodeControlProvider]\nProviderRegKey=SOFTWARE\\X";
  WriteFileText(registry, scc);
  WriteFileText(config, "convertVersion = 8;\nclass textureHints {};\n");
  ASSERT_EQ(Run(dir.File("xdg")), 0) << output;
  EXPECT_EQ(Text(registry), scc + "\n" + Section + "configPath=" + config + "\n");
  EXPECT_EQ(Text(config), "convertVersion = 8;\nclass textureHints {};\n");
  EXPECT_NE(output.find(config + " is there already and is kept"), std::string::npos) << output;
  ExpectConversionWorks();

  // An entry of the machine's own, wherever it points, is left alone.
  const std::string own = Section + "configPath = /somewhere/else.cfg\n";
  WriteFileText(registry, own);
  std::filesystem::remove(config);
  ASSERT_EQ(Run(dir.File("xdg")), 0) << output;
  EXPECT_EQ(Text(registry), own);
  EXPECT_FALSE(FileExists(config));
}

// The script judges the registry's entry as morwick reads it: only a value
// that is not empty under the converter's section (compared ignoring case)
// names a config; any other gets the example's entry after it.
TEST_F(InstallConfig, OnlyAnEntryThatMorwickReadsIsKept)
{
  const std::string ownEntry = "configPath = /somewhere/else.cfg\n";
  const struct
  {
    const char *what;
    std::string registry;
    std::string kept; // the config path that the kept entry names; empty: not kept
  } cases[] = {
    {"an entry in another section", "[HKEY_LOCAL_MACHINE\\Software\\Other]\n" + ownEntry, ""},
    {"an entry before any section", ownEntry + "[HKEY_LOCAL_MACHINE\\Software\\Other]\n", ""},
    {"an empty value", Section + "configPath=\n", ""},
    {"blanks only", Section + "configPath = \t \r\n", ""},
    {"a value emptied by a later line", Section + ownEntry + "CONFIGPATH=\n", ""},
    {"a commented-out entry", Section + "; " + ownEntry, ""},
    {"a value too long to read", Section + "configPath=/" + std::string(1023, 'p') + "\n", ""},
    {"a value that just fits", Section + "configPath=/" + std::string(1022, 'p') + "\n",
     "/" + std::string(1022, 'p')},
    {"the section and name in other case",
     "[hkey_local_machine\\SOFTWARE\\kelvarn\\quarnel]\nCONFIGPATH=/x.cfg\n", "/x.cfg"},
    {"blanks, CR LF and a byte-order mark",
     "\xEF\xBB\xBF [" + Section.substr(1, Section.size() - 3) + "] \r\n\t" + ownEntry, "/somewhere/else.cfg"},
  };
  for (const auto &c : cases)
  {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir.File("xdg"));
    std::filesystem::create_directories(folder);
    WriteFileText(registry, c.registry);
    ASSERT_EQ(Run(dir.File("xdg")), 0) << output;
    if (!c.kept.empty())
    {
      EXPECT_EQ(Text(registry), c.registry);
      EXPECT_FALSE(FileExists(config));
      EXPECT_NE(output.find("already names a config; it is kept"), std::string::npos) << output;
      // The program reads the same entry.
      Child convert = RunChild(BuiltProgram(), {"--convert", "a.tga", "b.paa"}, dir.Path(),
                               {{"XDG_CONFIG_DIRS", dir.File("xdg")}});
      EXPECT_EQ(convert.stderrText.rfind("Config file " + c.kept + " not found.", 0), 0u) << convert.stderrText;
      continue;
    }
    EXPECT_EQ(Text(registry), c.registry + Section + "configPath=" + config + "\n");
    ExpectConversionWorks();
  }
}

// A relative XDG_CONFIG_DIRS names a folder below the current one: the
// config path written there is absolute, so that it works from any folder.
TEST_F(InstallConfig, ARelativeFolderGetsAnAbsoluteConfigPath)
{
  ASSERT_EQ(Run("xdg"), 0) << output;
  EXPECT_EQ(Text(registry), Section + "configPath=" + config + "\n");
  EXPECT_NE(output.find(registry + " (configPath=" + config + ")"), std::string::npos) << output;
  ExpectConversionWorks();
}

TEST_F(InstallConfig, ARegistryThatCannotBeWrittenFails)
{
  // A folder below a regular file cannot be made, even by root.
  WriteFileText(dir.File("file"), "");
  EXPECT_EQ(Run(dir.File("file/xdg")), 1);
  EXPECT_NE(output.find("cannot write the machine registry " + dir.File("file/xdg/morwick/registry.ini")),
            std::string::npos)
    << output;
}
} // namespace
