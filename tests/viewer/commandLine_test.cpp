/*
 * Follows a command line from its separate arguments to a parsed request, a converted file or an
 * opened window, the text on standard error and the exit status. The parser tests go through Parse
 * and look at the resulting object directly, while two of the Startup tests call RunMorwick, so
 * the configuration check runs as well. Those tests need a RegistrySandbox in place before the
 * first run, because the check reads the registry. RecordingFrontEnd stands in for the display, so
 * a test can tell an opened window from none.
 */
#include "img/Picture/picture.h"
#include "img/Picture/tga.h"
#include "img/viewer/commandLineInfo.h"
#include "img/viewer/startup.h"
#include "platform/commandLine.h"
#include "tests/support/testSupport.h"
#include "tests/viewer/convertFixtures.h"
#include "tests/viewer/scriptedViewerHost.h"
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <tuple>
#include <vector>

namespace
{
// Puts the program name in front, as in a real argv, and feeds each argument that SplitCommandLine
// reports to ParseParam of one info object. Callers therefore list only the arguments after the
// program name; an empty list is valid.
CMorwickCommandLineInfo Parse(std::vector<const char *> args)
{
  args.insert(args.begin(), "morwick");
  CMorwickCommandLineInfo info;
  SplitCommandLine(static_cast<int>(args.size()), args.data(),
                   [&info](const char *t, bool f, bool l, const char *a) { info.ParseParam(t, f, l, a); });
  return info;
}

// The ASSERT leaves only this helper when writing fails, so the calling test goes on and fails
// later at the missing file.
void WriteSampleTga(const std::string &path)
{
  // The four pixels differ in their top byte too (FF, 80, 00, FF), so a round trip that dropped or
  // flattened it would change the file's bytes.
  std::vector<uint32_t> px = {0xFF112233u, 0x80445566u, 0x00000000u, 0xFFFFFFFFu};
  ASSERT_EQ(WriteTga(path.c_str(), 2, 2, px.data()), 0);
}
// A display that is always there: records the file the window would open.
class RecordingFrontEnd : public WindowedFrontEnd
{
  ScriptedViewerHost _host;

public:
  // One entry for each Run. Empty means that no window was asked for, which differs from one entry
  // holding an empty string: a window without a file.
  std::vector<std::string> opened;
  bool OpenDisplay() override { return true; }
  ViewerHost &Host() override { return _host; }
  int Run(const std::string &fileToOpen) override
  {
    opened.push_back(fileToOpen);
    // Becomes the exit status that the viewer rows of OneConversionPerCommandLine expect.
    return 0;
  }
};

// Every file of the folder with its bytes.
std::map<std::string, std::vector<unsigned char>> FolderContent(const std::string &folder)
{
  std::map<std::string, std::vector<unsigned char>> content;
  // Looks at the folder's own entries only, not into subfolders. The map sorts by bare file name,
  // so two snapshots compare equal whatever order the listing gives.
  for (const auto &entry : std::filesystem::directory_iterator(folder))
    content[entry.path().filename().string()] = ReadFileBytes(entry.path().string());
  return content;
}
} // namespace

// By these rows, the paths after the last switch that has a path behind it fill the source, then
// the destination. So "--convert a --convert b" gives source b and no destination, while a
// trailing --convert in "--convert a b --convert" leaves the pair a, b alone. Other flags between
// the paths are skipped.
TEST(CommandLine, SplittingTable)
{
  struct Case
  {
    std::vector<const char *> args;
    const char *source, *destination; // empty: no conversion
    // A refused line still reports the pair it found: "--convert a b c" answers a and b, and only
    // this flag shows that c was too many.
    bool refused;
  } cases[] = {
    {{"--convert", "a.tga", "b.paa"}, "a.tga", "b.paa", false},
    {{"/-convert", "a.tga", "b.paa"}, "a.tga", "b.paa", false},
    {{"-convert", "a.tga", "b.paa"}, "", "", false},
    {{"--CONVERT", "a.png", "b.tga"}, "a.png", "b.tga", false},
    {{"--convert", "a.tga"}, "a.tga", "", true},
    {{"--convert", "a", "b", "c"}, "a", "b", true},
    {{"--convert", "a", "b", "--convert", "c", "d"}, "c", "d", true},
    {{"a.paa"}, "", "", false},
    {{}, "", "", false},
    {{"--convert", "/abs/a.tga", "/tmp/b.tga"}, "/abs/a.tga", "/tmp/b.tga", false},
    {{"--other", "--convert", "x", "-v", "y"}, "x", "y", false},
    {{"--convert", "a", "--convert", "b"}, "b", "", true},
    {{"--convert", "--convert", "a", "b"}, "a", "b", false},
    {{"--convert", "a", "b", "--convert"}, "a", "b", false},
    {{"x", "--convert", "a"}, "a", "", true},
    {{"x", "y", "z"}, "", "", false},
  };
  for (const Case &c : cases)
  {
    CMorwickCommandLineInfo info = Parse(c.args);
    EXPECT_EQ(info.Source(), c.source);
    EXPECT_EQ(info.Destination(), c.destination);
    EXPECT_EQ(info.Refused(), c.refused) << testing::PrintToString(c.args);
  }
  // A single dash is the flag "convert", not the switch; each argument is
  // handed on as typed too.
  std::vector<std::tuple<std::string, bool, std::string>> seen;
  const char *argv[] = {"morwick", "-convert", "/-x", "/plain", "--y", ""};
  SplitCommandLine(6, argv, [&](const char *t, bool f, bool, const char *a) { seen.emplace_back(t, f, a); });
  // One leading mark is dropped: "--y" gives "-y" and "/-x" gives "-x", but "/plain" keeps its
  // slash, since a slash marks a switch only before a dash. An absolute path thus stays a path.
  // The six arguments give five entries, as the program name is not reported.
  EXPECT_EQ(seen, (std::vector<std::tuple<std::string, bool, std::string>>{{"convert", true, "-convert"},
                                                                           {"-x", true, "/-x"},
                                                                           {"/plain", false, "/plain"},
                                                                           {"-y", true, "--y"},
                                                                           {"", false, ""}}));
}

// RunConversion answers whether the line held a conversion to run, not whether it worked: it is
// true for failing rows too, and Failed tells the outcome.
TEST(CommandLine, RunConversionOutcomes)
{
  TempDir dir;
  std::string good = dir.File("good.tga");
  WriteSampleTga(good);
  std::vector<unsigned char> bytes = ReadFileBytes(good);
  std::string truncated = dir.File("cut.tga");
  // A TGA header takes 18 bytes, so the cut leaves two bytes after it, too few for the four
  // pixels.
  WriteFileBytes(truncated, std::vector<unsigned char>(bytes.begin(), bytes.begin() + 20));
  std::string existing = dir.File("existing.tga");
  WriteFileText(existing, "keep me");
  // A folder that already has the destination's name, so the save cannot put a file there.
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
  // The first row wrote this file; equal bytes show that loading and saving again changes nothing.
  EXPECT_EQ(ReadFileBytes(dir.File("out.tga")), bytes);
  CMorwickCommandLineInfo none = Parse({"--convert", good.c_str()});
  EXPECT_FALSE(none.RunConversion());
}

// The steps build on each other and must stay in this order: no registry entry, then an entry
// naming a file that does not exist yet, then the file itself. The same argv fails twice and
// succeeds once the configuration is complete.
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
    // The configuration is checked before the conversion, so a failed check leaves no output.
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
  // Without the switch and with no front end passed, the run must end with 1 and say something;
  // the wording is left open.
  const char *noConvert[] = {"morwick", good.c_str()};
  StderrCapture err;
  EXPECT_EQ(RunMorwick(2, noConvert), 1);
  EXPECT_NE(err.Finish(), "");
}

TEST(Startup, ConfigMessages)
{
  EXPECT_EQ(ConfigCheckMessage(4, "/etc/c.cfg", "morwick"), "Newer version of morwick is required by /etc/c.cfg.");
  EXPECT_EQ(ConfigCheckMessage(3, "x", "m"), "Config file x is bad.\nContact config administrator.");
  // Codes 9 and 2 expect the same "not found" text.
  EXPECT_EQ(ConfigCheckMessage(9, "x", "m"), "Config file x not found.\nVerify config folder can be accessed.");
  EXPECT_EQ(ConfigCheckMessage(2, "", "m"), "Config file  not found.\nVerify config folder can be accessed.");
  // A null second argument puts in nothing, while "%3" and the lone "%" at the end stay as they
  // are: "%1-%2-%3%" with "a" becomes "a--%3%".
  EXPECT_EQ(FormatString2("%1-%2-%3%", "a", nullptr), "a--%3%");
}

// A command line asks for one conversion at most: one that names more paths
// than a source and a destination converts nothing and says what it could
// not place; with the switch, a line that lacks a path or holds another
// switch converts nothing and opens no window; every other line converts or
// opens the viewer as before.
TEST(Startup, OneConversionPerCommandLine)
{
  TempDir dir;
  RegistrySandbox registry(dir.Path());
  UseEmptyConvertConfig(dir, registry);
  // The pictures get a subfolder of their own, so that the snapshots hold only them and what a
  // conversion adds.
  std::string work = dir.File("textures");
  std::filesystem::create_directory(work);
  auto in = [&work](const char *name) { return work + "/" + name; };
  for (const char *name : {"a_rock.tga", "b_wood.tga", "c_sky.tga"})
  {
    // Three different pictures, so that an overwrite shows in the bytes.
    std::vector<uint32_t> px(4, 0xFF000000u | static_cast<uint32_t>(name[0]));
    // The first letter of the name sets the low byte: a_rock.tga is filled with 0xFF000061,
    // b_wood.tga with 0xFF000062.
    ASSERT_EQ(WriteTga(in(name).c_str(), 2, 2, px.data()), 0);
  }
  // d_new.tga is never created here, so a refused line that wrote it would show up as an extra
  // file.
  const std::string a = in("a_rock.tga"), b = in("b_wood.tga"), c = in("c_sky.tga"), d = in("d_new.tga");
  const std::string usage = "--convert takes one source and one destination; ";
  const std::string refusal = usage + "also given: ";

  struct Case
  {
    std::vector<std::string> args;
    std::string message;   // standard error; empty: nothing
    int status;
    const char *written;   // the file that a conversion adds to the folder, or nullptr
    // With two paths and no switch, as in the "-convert" row, the first one is expected. The
    // pointers lead into the strings above, which outlive the table.
    const char *window;    // the file the viewer opens ("" an empty document), or nullptr: no window
  } cases[] = {
    // Refused: nothing converted, no window.
    {{"--convert", a, b, c}, refusal + c + "\n", 1, nullptr, nullptr},
    {{"--convert", a, b, "--convert", c, d}, refusal + c + ", " + d + "\n", 1, nullptr, nullptr},
    {{"/-convert", a, "--convert", b}, refusal + b + "\n", 1, nullptr, nullptr},
    {{c, "--convert", a, b}, refusal + c + "\n", 1, nullptr, nullptr},
    {{"--convert", a, b, "-v", c, d}, refusal + c + ", " + d + "\n", 1, nullptr, nullptr},
    // A path missing or empty, or taken as a switch: refused, no window.
    {{"--convert", a}, usage + "the destination is missing\n", 1, nullptr, nullptr},
    {{c, "--convert", a}, usage + "the destination is missing; also given: " + c + "\n", 1, nullptr, nullptr},
    {{"--convert"}, usage + "the source and the destination are missing\n", 1, nullptr, nullptr},
    {{"--convert", a, ""}, usage + "the destination is empty\n", 1, nullptr, nullptr},
    {{"--convert", "", b}, usage + "the source is empty\n", 1, nullptr, nullptr},
    {{"--convert", ""}, usage + "the source is empty and the destination is missing\n", 1, nullptr, nullptr},
    {{"--convert", "", ""}, usage + "the source and the destination are empty\n", 1, nullptr, nullptr},
    {{"--convert", "-x.tga", b},
     usage + "the destination is missing; -x.tga is taken as a switch (write ./-x.tga for a file of that name)\n", 1,
     nullptr, nullptr},
    {{"-v", "--convert", a, "/-y.paa"},
     usage + "the destination is missing; -v is taken as a switch (write ./-v for a file of that name); /-y.paa is "
             "taken as a switch (write /./-y.paa for a file of that name)\n",
     1, nullptr, nullptr},
    // As they always were.
    {{"--convert", a, in("out.paa")}, "", 0, "out.paa", nullptr},
    {{"/-convert", a, in("out.paa")}, "", 0, "out.paa", nullptr},
    {{"--CONVERT", a, in("out.png")}, "", 0, "out.png", nullptr},
    {{"--convert", "--convert", a, in("out.tga")}, "", 0, "out.tga", nullptr},
    {{"--convert", a, in("out.tga"), "--convert"}, "", 0, "out.tga", nullptr},
    {{"--convert", "-v", a, "/-x", in("out.tga")}, "", 0, "out.tga", nullptr},
    {{"-convert", a, b}, "", 0, nullptr, a.c_str()},
    {{a}, "", 0, nullptr, a.c_str()},
    {{}, "", 0, nullptr, ""},
  };
  // Taken once for all rows, so each row has to leave the folder as it found it.
  const auto before = FolderContent(work);
  for (const Case &t : cases)
  {
    std::string line = testing::PrintToString(t.args);
    std::vector<const char *> argv = {"morwick"};
    // The pointers lead into t.args, which must stay unchanged until RunMorwick returns.
    for (const std::string &arg : t.args) argv.push_back(arg.c_str());
    // New for each row, so that opened holds only what this line caused.
    RecordingFrontEnd frontEnd;
    StderrCapture err;
    EXPECT_EQ(RunMorwick(static_cast<int>(argv.size()), argv.data(), &frontEnd), t.status) << line;
    EXPECT_EQ(err.Finish(), t.message) << line;
    // A nullptr expects an empty list, "" a list with one empty string; testing the pointer rather
    // than the text keeps the two apart.
    EXPECT_EQ(frontEnd.opened, t.window ? std::vector<std::string>{t.window} : std::vector<std::string>{}) << line;

    auto after = FolderContent(work);
    if (t.written)
    {
      Picture back;
      EXPECT_EQ(back.Load(in(t.written).c_str(), 0), 0) << line;
      EXPECT_EQ(back.Width(), 2) << line;
      // Erasing exactly one entry proves that the file was there, and takes it out of the snapshot
      // for the comparison below.
      EXPECT_EQ(after.erase(t.written), 1u) << line;
      // Several rows write out.tga or out.paa; a file left here would hide a later row that writes
      // nothing and would break its comparison.
      std::filesystem::remove(in(t.written));
    }
    EXPECT_EQ(after, before) << line; // no source touched, nothing else written
  }
}
