/*
 * Exercises the converter's start-up from end to end: the fixture builds a machine registry in a
 * temporary folder, points its configPath at a config, runs the command line in-process and checks
 * exit status, standard error and output file. Some tests also call LoadConverterConfig directly
 * to see the result code, the reported path and the loaded hints. The cases lead from a missing
 * registry entry through absent, too new and unparsable configs to hints that shape the written
 * texture. The hint list is global, so it is emptied around each test.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>
#include "img/Procedural/converterConfig.h"
#include "img/Picture/paaLayout.h"
#include "img/Picture/picture.h"
#include "img/Picture/textureHints.h"
#include "img/Picture/tga.h"
#include "img/viewer/startup.h"
#include "platform/programPath.h"
#include "tests/support/testSupport.h"

namespace
{
const std::string MissingRegistry = "Missing registry entry HKEY_LOCAL_MACHINE/Software\\Kelvarn\\Quarnel.\n"
                                    "Verify application is installed correctly .\n";

std::string NotFound(const std::string &path)
{
  return "Config file " + path + " not found.\nVerify config folder can be accessed.\n";
}

// A machine registry in a temporary folder, and the program run on it.
class ConfigStartup : public ::testing::Test
{
protected:
  TempDir dir;
  // Members are initialised in order of declaration, so dir must stay above this one and source,
  // which both use its path.
  RegistrySandbox reg{dir.Path()};
  std::string source = dir.File("src.tga");

  void SetUp() override
  {
    ClearTextureHints();
    WriteNoiseTga(source, 64, 64);
  }
  void TearDown() override { ClearTextureHints(); }

  // Each pixel has a top byte of 0xFF over 24 pseudo-random bits. The seed is fixed, so every run
  // writes the same picture. With uniform set, all pixels share one colour, the input that
  // autoreduce cuts down.
  static void WriteNoiseTga(const std::string &path, int w, int h, bool uniform = false)
  {
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    uint32_t seed = 1;
    for (uint32_t &p : px)
    {
      seed = seed * 1103515245u + 12345u;
      p = uniform ? 0xFF408020u : (0xFF000000u | (seed >> 8));
    }
    ASSERT_EQ(WriteTga(path.c_str(), w, h, px.data()), 0);
  }

  void UseConfig(const std::string &path) { reg.SetConfigPath(dir.Path(), path); }
  std::string WriteConfig(const std::string &text)
  {
    std::string path = dir.File("texconvert.cfg");
    WriteFileText(path, text);
    UseConfig(path);
    return path;
  }

  // Runs the program on a command line; the exit status, standard error kept.
  int Run(const std::vector<std::string> &args, std::string &err)
  {
    std::vector<const char *> argv = {"morwick"};
    for (const std::string &a : args) argv.push_back(a.c_str());
    StderrCapture capture;
    int status = RunMorwick(static_cast<int>(argv.size()), argv.data());
    err = capture.Finish();
    return status;
  }
  int Convert(const std::string &destination, std::string &err)
  {
    return Run({"--convert", source, destination}, err);
  }
};

struct PaaShape
{
  // Stays -1 when the file has fewer than two bytes; a word that was read lies between 0 and
  // 65535.
  int typeWord = -1;
  int levels = 0;
  int width = 0, height = 0;
};

PaaShape InspectPaa(const std::string &path)
{
  PaaShape s;
  std::vector<unsigned char> bytes = ReadFileBytes(path);
  if (bytes.size() < 2) return s;
  s.typeWord = bytes[0] | bytes[1] << 8;
  // Counts levels by loading one after another until a load fails or gives zero width; the bound
  // of 16 ends the loop in any case.
  for (int level = 0; level < 16; ++level)
  {
    Picture pic;
    if (pic.Load(path.c_str(), level) != 0 || pic.W() == 0) break;
    if (level == 0)
    {
      s.width = pic.W();
      s.height = pic.H();
    }
    ++s.levels;
  }
  return s;
}
} // namespace

TEST_F(ConfigStartup, RegistryEntryMissingEmptyOrTooLong)
{
  std::string err;
  std::string out = dir.File("out.tga");
  const std::string ini = dir.File("xdg/morwick/registry.ini");
  // The engine log names the file where the entry was looked for.
  const std::string where = "No configPath under [HKEY_LOCAL_MACHINE\\Software\\Kelvarn\\Quarnel] in the machine "
                            "registry " + ini + "\n";
  {
    LogCapture log;
    EXPECT_EQ(Convert(out, err), 1); // no registry file at all
    EXPECT_EQ(log.Text(), where);
  }
  EXPECT_EQ(err, MissingRegistry);
  EXPECT_FALSE(FileExists(out));

  std::filesystem::create_directories(dir.File("xdg/morwick"));
  const std::string tooLong = "The configPath under [HKEY_LOCAL_MACHINE\\Software\\Kelvarn\\Quarnel] in the machine "
                              "registry " + ini + " is 1024 bytes or longer\n";
  // The last two cases straddle the limit. A slash and 1023 letters are 1024 bytes, 1025 with the
  // NUL, and are refused. A slash and 1022 letters fill the 1024 exactly, so the entry is accepted
  // and the run fails later, on the absent config.
  struct Case
  {
    std::string text;
    std::string message;
    std::string logged;
  } cases[] = {
    {"[HKEY_LOCAL_MACHINE\\Software\\Kelvarn\\Quarnel]\n", MissingRegistry, where},
    {"[HKEY_LOCAL_MACHINE\\Software\\Kelvarn\\Other]\nconfigPath=/x.cfg\n", MissingRegistry, where},
    {"[HKEY_LOCAL_MACHINE\\Software\\Kelvarn\\Quarnel]\nconfigPath=\n", MissingRegistry, where},
    // The value and its NUL must fit in 1024 bytes.
    {"[HKEY_LOCAL_MACHINE\\Software\\Kelvarn\\Quarnel]\nconfigPath=/" + std::string(1023, 'a') + "\n",
     MissingRegistry, tooLong},
    {"[HKEY_LOCAL_MACHINE\\Software\\Kelvarn\\Quarnel]\nconfigPath=/" + std::string(1022, 'a') + "\n",
     NotFound("/" + std::string(1022, 'a')), ""},
  };
  for (const Case &c : cases)
  {
    WriteFileText(ini, c.text);
    LogCapture log;
    EXPECT_EQ(Convert(out, err), 1);
    EXPECT_EQ(err, c.message) << c.text.substr(0, 80);
    // An empty logged means that the log is not compared, not that it must be empty.
    if (!c.logged.empty())
    {
      EXPECT_EQ(log.Text(), c.logged) << c.text.substr(0, 80);
    }
    EXPECT_FALSE(FileExists(out));
  }
}

// A folder, an empty file and a file of comments give the same message as an absent one. So does
// an include that cannot be found, although a valid convertVersion follows it.
TEST_F(ConfigStartup, ConfigFileMissingOrWithoutEntries)
{
  const std::string path = dir.File("texconvert.cfg");
  std::filesystem::create_directories(dir.File("folder.cfg"));
  struct Case
  {
    const char *name;
    const char *text; // null: no file is written
  } cases[] = {
    {"missing.cfg", nullptr},
    {"folder.cfg", nullptr},
    {"empty.cfg", ""},
    {"comments.cfg", "// only a comment\n/* and another */\n"},
    {"include.cfg", "#include \"not-there.h\"\nconvertVersion = 8;\n"},
  };
  for (const Case &c : cases)
  {
    std::string cfg = dir.File(c.name);
    if (c.text) WriteFileText(cfg, c.text);
    UseConfig(cfg);
    std::string err;
    std::string out = dir.File("out.tga");
    EXPECT_EQ(Convert(out, err), 1) << c.name;
    EXPECT_EQ(err, NotFound(cfg)) << c.name;
    EXPECT_FALSE(FileExists(out)) << c.name;
  }
}

TEST_F(ConfigStartup, VersionDecides)
{
  std::string err;
  std::string out = dir.File("out.tga");
  std::string cfg = WriteConfig("convertVersion = 9;\nclass textureHints { class A { name = \"*\"; }; };\n");
  EXPECT_EQ(Convert(out, err), 1);
  EXPECT_EQ(err, "Newer version of " + GetProgramFileName() + " is required by " + cfg + ".\n");
  EXPECT_FALSE(FileExists(out));
  // The hints were loaded all the same.
  RString text;
  EXPECT_EQ(LoadConverterConfig(text), CCRTooNew);
  EXPECT_STREQ(text.Data(), cfg.c_str());
  EXPECT_EQ(TextureHintsList.Size(), 1);
  ClearTextureHints();

  for (const char *config : {"convertVersion = 8;\n", "convertVersion = -5;\n",
                             "// no version\nclass textureHints {};\n"})
  {
    WriteConfig(config);
    // Deletes the output of the previous pass, or FileExists below would hold even if this run
    // wrote nothing.
    std::filesystem::remove(out);
    EXPECT_EQ(Convert(out, err), 0) << config;
    EXPECT_EQ(err, "") << config;
    EXPECT_TRUE(FileExists(out)) << config;
  }
  {
    // The last config of the loop, the one without convertVersion, is still in place: loading it
    // logs the missing entry and yet succeeds.
    LogCapture log;
    EXPECT_EQ(LoadConverterConfig(text), CCROk);
    EXPECT_NE(log.Text().find("No entry"), std::string::npos) << log.Text();
  }
  // The message of result 3, which a config that fails to parse gives:
  EXPECT_EQ(ConfigCheckMessage(CCRBad, cfg.c_str(), "morwick"),
            "Config file " + cfg + " is bad.\nContact config administrator.");
}

TEST_F(ConfigStartup, HintsByPatternReachTheWrittenFile)
{
  // The source is the same file throughout, so the hints are chosen by the destination's name.
  // "*_NOHQ.*" has to match rock_nohq.paa and "dxt5" has to name a format, which needs both
  // lookups to ignore case.
  WriteConfig("convertVersion = 8;\n"
              "class textureHints\n"
              "{\n"
              "  class Normal { name = \"*_NOHQ.*\"; format = \"dxt5\"; mipmapFilter = \"NormalizeNormalMap\";\n"
              "                 channelSwizzleA = \"R\"; channelSwizzleR = \"1\"; };\n"
              "  class Small { name = \"*_small.*\"; format = \"ARGB4444\"; limitSize = 16; };\n"
              "  class Big { name = \"*_big.*\"; format = \"ARGB4444\"; };\n"
              "  class Grey { name = \"*_grey.*\"; format = \"AI88\"; errorMetrics = \"Distance\"; };\n"
              "  class Flat { name = \"*_co.*\"; autoreduce = 1; };\n"
              "};\n");
  // Level counts follow from halving. The DXT files stop at 4, so 64, 32, 16, 8, 4 makes five
  // levels; the other types go on to 2 and 1, which makes seven. With limitSize 16 the chain is
  // 16, 8, 4, 2, 1, again five.
  struct Case
  {
    const char *destination;
    int typeWord;
    int width, levels;
  } cases[] = {
    {"plain.paa", PaaLayout::TypeDxt1, 64, 5}, // no pattern: the default hints
    {"rock_nohq.paa", PaaLayout::TypeDxt5, 64, 5},
    {"rock_big.paa", PaaLayout::TypeArgb4444, 64, 7},
    {"rock_small.paa", PaaLayout::TypeArgb4444, 16, 5},
    {"rock_grey.pac", PaaLayout::TypeAi88, 64, 7},
  };
  for (const Case &c : cases)
  {
    std::string out = dir.File(c.destination);
    std::string err;
    ASSERT_EQ(Convert(out, err), 0) << c.destination;
    EXPECT_EQ(err, "");
    PaaShape shape = InspectPaa(out);
    EXPECT_EQ(shape.typeWord, c.typeWord) << c.destination;
    EXPECT_EQ(shape.width, c.width) << c.destination;
    EXPECT_EQ(shape.levels, c.levels) << c.destination;
  }
  // A uniform colour texture is cut to 4 x 4 by autoreduce.
  WriteNoiseTga(source, 64, 64, true);
  std::string err;
  ASSERT_EQ(Convert(dir.File("flat_co.paa"), err), 0);
  PaaShape flat = InspectPaa(dir.File("flat_co.paa"));
  EXPECT_EQ(flat.width, 4);
  EXPECT_EQ(flat.levels, 1);
  // The counter-check: the same one-colour source keeps its width of 64, because flat.paa matches
  // no pattern and autoreduce is not asked for.
  ASSERT_EQ(Convert(dir.File("flat.paa"), err), 0);
  EXPECT_EQ(InspectPaa(dir.File("flat.paa")).width, 64);
}

TEST_F(ConfigStartup, ShippedExampleConfigLoads)
{
  UseConfig(std::string(MORWICK_SOURCE_ROOT) + "/examples/texconvert.cfg");
  LogCapture log;
  RString text;
  ASSERT_EQ(LoadConverterConfig(text), CCROk);
  EXPECT_EQ(log.Text(), ""); // every key and name is known
  ASSERT_GE(TextureHintsList.Size(), 4);
  // A name that no pattern matches yields DefaultTextureHints, not null, so a pattern lost from
  // the example shows up as a wrong value here.
  EXPECT_EQ(FindTextureHints("data/rock_nohq.paa")->_format, TexFormDXT5);
  EXPECT_EQ(FindTextureHints("data/rock_nohq.paa")->_mipmapFilter, TexMipNormalizeNormalMap);
  EXPECT_EQ(FindTextureHints("data/rock_nohq.paa")->_errorMode, TexErrDistance);
  EXPECT_EQ(FindTextureHints("grass_dt.paa")->_mipmapFilter, TexMipFadeOut);
  EXPECT_EQ(FindTextureHints("sky_day.paa")->_limitSize, 2048);
  EXPECT_EQ(FindTextureHints("sky_day.paa")->_errorMode, TexErrDistance);
  EXPECT_FALSE(FindTextureHints("ui_button.paa")->_enableDXT);
  EXPECT_EQ(FindTextureHints("other.paa"), &DefaultTextureHints);
}

// The config and the included file lie in different folders, so joining the absolute path to the
// config's own folder would miss the file. The single hint with its limit of 256 proves that it
// was read.
TEST_F(ConfigStartup, AnAbsoluteIncludeIsThatFile)
{
  std::filesystem::create_directories(dir.File("etc/morwick"));
  std::string hints = dir.File("etc/morwick/hints.cfg");
  WriteFileText(hints, "class textureHints { class Sky { name = \"sky_*\"; limitSize = 256; }; };\n");
  std::filesystem::create_directories(dir.File("configs"));
  std::string cfg = dir.File("configs/texconvert.cfg");
  WriteFileText(cfg, "convertVersion = 8;\n#include \"" + hints + "\"\n");
  UseConfig(cfg);
  RString text;
  ASSERT_EQ(LoadConverterConfig(text), CCROk);
  ASSERT_EQ(TextureHintsList.Size(), 1);
  EXPECT_EQ(FindTextureHints("sky_day.paa")->_limitSize, 256);
}

TEST_F(ConfigStartup, AConfigThatFailsToParseIsBad)
{
  struct Case
  {
    const char *what;
    std::string text;
    int line;             // the line the parser names
    const char *reason;   // part of its message
  } cases[] = {
    {"a value without '=' after good entries",
     "convertVersion = 8;\nclass textureHints { class A { name = \"*\"; }; };\nformat \"DXT5\";\n", 3,
     "encountered instead of '='"},
    {"the very first statement", "convertVersion 8;\n", 1, "encountered instead of '='"},
    {"a class that is never closed", "convertVersion = 8;\nclass textureHints\n{\n  class A { name = \"*\"; };\n",
     5, ""},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.what);
    ClearTextureHints();
    std::string cfg = WriteConfig(c.text);
    std::string out = dir.File("out.tga");
    std::string err;
    EXPECT_EQ(Convert(out, err), 1);
    EXPECT_FALSE(FileExists(out));
    const std::string bad = "Config file " + cfg + " is bad.\nContact config administrator.\n";
    // Guards the substr below: for a shorter err the subtraction would wrap round and substr would
    // throw.
    ASSERT_GE(err.size(), bad.size()) << err;
    EXPECT_EQ(err.substr(err.size() - bad.size()), bad) << err;
    // The parser's reasons come first, naming the file and the line.
    std::string reasons = err.substr(0, err.size() - bad.size());
    EXPECT_NE(reasons.find("File " + cfg + ", line " + std::to_string(c.line) + ": "), std::string::npos)
      << reasons;
    EXPECT_NE(reasons.find(c.reason), std::string::npos) << reasons;

    RString text, messages;
    // The optional second argument receives the parser's text, which must equal what the program
    // printed ahead of its own message.
    EXPECT_EQ(LoadConverterConfig(text, &messages), CCRBad);
    EXPECT_STREQ(text.Data(), cfg.c_str());
    EXPECT_EQ(std::string(messages.Data()), reasons);
    // The first case has a complete textureHints class before its bad line, so a zero here shows
    // that even entries already parsed are dropped.
    EXPECT_EQ(TextureHintsList.Size(), 0); // nothing of a bad config is used
  }
}
