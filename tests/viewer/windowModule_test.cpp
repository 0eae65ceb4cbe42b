// The window module: the program loads the window toolkit only for a
// windowed start, from the module beside itself and nowhere else.
#include "img/viewer/startup.h"
#include "img/viewer/windowModule.h"
#include "tests/viewer/convertFixtures.h"
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace
{
namespace fs = std::filesystem;

// The objects that the dynamic loader started in a process, from its trace
// (LD_DEBUG=libs written to prefix.<pid>).
std::set<std::string> StartedObjects(const std::string &tracePrefix, pid_t pid)
{
  std::vector<unsigned char> bytes = ReadFileBytes(tracePrefix + "." + std::to_string(pid));
  std::istringstream trace(std::string(bytes.begin(), bytes.end()));
  std::set<std::string> objects;
  const std::string marker = "calling init: ";
  for (std::string line; std::getline(trace, line);)
    if (size_t at = line.find(marker); at != std::string::npos) objects.insert(line.substr(at + marker.size()));
  return objects;
}

bool AnyContains(const std::set<std::string> &objects, const std::string &part)
{
  for (const std::string &o : objects)
    if (o.find(part) != std::string::npos) return true;
  return false;
}

// A platform name that the toolkit does not have: a windowed start that gets
// as far as the toolkit ends there (with the no-display message) instead of
// waiting for a user.
const std::pair<std::string, std::string> NoSuchPlatform = {"QT_QPA_PLATFORM", "morwick-test-none"};

TEST(WindowModule, AConversionStartsNoToolkitAndAWindowedStartLoadsTheModule)
{
  ASSERT_TRUE(fs::is_regular_file(BuiltProgram())) << BuiltProgram();
  TempDir dir;
  RegistrySandbox registry(dir.Path());
  UseEmptyConvertConfig(dir, registry);
  std::string src = dir.File("cut64.png"), dst = dir.File("out.paa"), trace = dir.File("ld");
  ASSERT_TRUE(WriteSource(SourceKind::Png, ShapeNamed("cut64"), src));
  const std::pair<std::string, std::string> traced[] = {{"LD_DEBUG", "libs"}, {"LD_DEBUG_OUTPUT", trace}};

  // A display is at hand, and the conversion still starts no toolkit.
  Child convert = RunChild(BuiltProgram(), {"--convert", src, dst}, dir.Path(),
                      {traced[0], traced[1], {"QT_QPA_PLATFORM", "offscreen"}});
  ASSERT_TRUE(convert.exited);
  EXPECT_EQ(convert.status, 0);
  EXPECT_EQ(convert.stderrText, "");
  EXPECT_TRUE(FileExists(dst));
  std::set<std::string> started = StartedObjects(trace, convert.pid);
  EXPECT_TRUE(AnyContains(started, "liblzo2")); // the trace shows the converter's libraries
  EXPECT_FALSE(AnyContains(started, "libQt"));
  EXPECT_FALSE(AnyContains(started, WindowModuleFileName()));

  // A line refused for asking more than one conversion opens no window either.
  Child refused = RunChild(BuiltProgram(), {"--convert", src, dst, dir.File("third.paa")}, dir.Path(),
                           {traced[0], traced[1], NoSuchPlatform});
  ASSERT_TRUE(refused.exited) << refused.stderrText;
  EXPECT_EQ(refused.status, 1);
  EXPECT_FALSE(AnyContains(StartedObjects(trace, refused.pid), "libQt"));

  // A windowed start loads the module with the toolkit and runs into it.
  Child windowed = RunChild(BuiltProgram(), {src}, dir.Path(), {traced[0], traced[1], NoSuchPlatform});
  EXPECT_TRUE(windowed.exited);
  EXPECT_EQ(windowed.status, 1);
  EXPECT_EQ(windowed.stderrText, NoDisplayMessage);
  started = StartedObjects(trace, windowed.pid);
  EXPECT_TRUE(AnyContains(started, (BuiltProgram().parent_path() / WindowModuleFileName()).string()));
  EXPECT_TRUE(AnyContains(started, "libQt6Widgets"));
}

// Every start that cannot open a window ends with the no-display message and
// status 1, whether the program sees that before loading the toolkit or the
// toolkit finds that none of its platforms starts; never with the toolkit's
// abort. A conversion in the same surroundings still runs.
TEST(WindowModule, EveryStartWithoutAWindowEndsCleanly)
{
  ASSERT_TRUE(fs::is_regular_file(BuiltProgram())) << BuiltProgram();
  TempDir dir;
  RegistrySandbox registry(dir.Path());
  UseEmptyConvertConfig(dir, registry);
  std::string src = dir.File("a.tga");
  ASSERT_TRUE(WriteSource(SourceKind::Tga, ShapeNamed("cut64"), src));
  // No Wayland compositor and no X server answer here.
  const std::string runtime = dir.File("runtime");
  fs::create_directory(runtime);
  const struct
  {
    const char *name, *qpa, *wayland, *display;
  } cases[] = {
    {"unreachable Wayland", "", "wayland-7", ""},
    {"unreachable Wayland named as the platform", "wayland", "wayland-7", ""},
    {"xcb without X", "xcb", "", ""},
    {"xcb with an X server that does not answer", "xcb", "", ":987654"},
    {"an unknown platform", "morwick-test-none", "", ""},
    {"unreachable X", "", "", ":987654"},
    {"none", "", "", ""},
  };
  for (const auto &c : cases)
  {
    SCOPED_TRACE(c.name);
    const std::vector<std::pair<std::string, std::string>> env = {
      {"QT_QPA_PLATFORM", c.qpa}, {"WAYLAND_DISPLAY", c.wayland}, {"DISPLAY", c.display},
      {"XDG_RUNTIME_DIR", runtime}, {"XDG_SESSION_TYPE", ""}};
    Child windowed = RunChild(BuiltProgram(), {src}, dir.Path(), env);
    EXPECT_TRUE(windowed.exited) << "signal " << windowed.status;
    EXPECT_EQ(windowed.status, 1);
    EXPECT_EQ(windowed.stderrText, NoDisplayMessage);
    std::string dst = dir.File(std::string("out ") + c.name + ".png");
    Child convert = RunChild(BuiltProgram(), {"--convert", src, dst}, dir.Path(), env);
    EXPECT_EQ(convert.status, 0) << convert.stderrText;
    EXPECT_TRUE(FileExists(dst));
  }
}

TEST(WindowModule, OnlyTheModuleBesideTheProgramIsLoaded)
{
  ASSERT_TRUE(fs::is_regular_file(BuiltProgram())) << BuiltProgram();
  const fs::path realModule = BuiltProgram().parent_path() / WindowModuleFileName();
  ASSERT_TRUE(fs::is_regular_file(realModule)) << realModule;
  const struct
  {
    const char *name;
    std::vector<unsigned char> besideProgram; // empty: no module there
    bool realModuleInFolder;                  // the real module in the folder it is started in
    std::string reason;                       // in the message; empty: any
  } cases[] = {
    {"missing", {}, false, "cannot open shared object file: No such file or directory"},
    {"not a library", std::vector<unsigned char>(200, 'x'), false, ""},
    {"no entry point", ReadFileBytes(SCC_TEST_PROVIDER), false, "it has no entry point MorwickRunWindowed"},
    {"in the current folder only", {}, true, "cannot open shared object file: No such file or directory"},
  };
  for (const auto &c : cases)
  {
    SCOPED_TRACE(c.name);
    TempDir dir;
    RegistrySandbox registry(dir.Path());
    UseEmptyConvertConfig(dir, registry);
    fs::path bin = fs::path(dir.Path()) / "bin", here = fs::path(dir.Path()) / "here";
    fs::create_directories(bin);
    fs::create_directories(here);
    fs::copy_file(BuiltProgram(), bin / "morwick");
    std::string module = (bin / WindowModuleFileName()).string();
    if (!c.besideProgram.empty())
    {
      ASSERT_TRUE(WriteFileBytes(module, c.besideProgram));
    }
    if (c.realModuleInFolder) fs::copy_file(realModule, here / WindowModuleFileName());
    std::string src = dir.File("a.tga");
    ASSERT_TRUE(WriteSource(SourceKind::Tga, ShapeNamed("cut64"), src));

    Child windowed = RunChild(bin / "morwick", {src}, here, {NoSuchPlatform, {"LD_LIBRARY_PATH", here.string()}});
    ASSERT_TRUE(windowed.exited) << windowed.stderrText;
    EXPECT_EQ(windowed.status, 1);
    std::string prefix = "morwick: cannot load the window module " + module + " (";
    EXPECT_EQ(windowed.stderrText.rfind(prefix, 0), 0u) << windowed.stderrText;
    if (!c.reason.empty())
    {
      EXPECT_EQ(windowed.stderrText, prefix + c.reason + ").\n");
    }
    EXPECT_EQ(windowed.stderrText.find('\n'), windowed.stderrText.size() - 1) << windowed.stderrText;

    // Without a display no module is looked for; a conversion needs none.
    Child noDisplay = RunChild(bin / "morwick", {src}, here, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}});
    EXPECT_EQ(noDisplay.status, 1);
    EXPECT_EQ(noDisplay.stderrText, NoDisplayMessage);
    Child convert = RunChild(bin / "morwick", {"--convert", src, dir.File("b.png")}, here, {NoSuchPlatform});
    EXPECT_EQ(convert.status, 0);
    EXPECT_EQ(convert.stderrText, "");
    EXPECT_TRUE(FileExists(dir.File("b.png")));
  }
}

// Stands in for the system's loader: records what is asked and answers with
// an entry point of the test.
class FakeLoader : public DynamicLibraries
{
public:
  std::vector<std::string> loaded, symbols;
  bool hasModule = true;
  static int calls, seenArgc;
  static char **seenArgv;

  static int Entry(int *argc, char **argv)
  {
    ++calls;
    seenArgc = *argc;
    seenArgv = argv;
    return 7;
  }
  void *Load(const char *path) override
  {
    loaded.push_back(path);
    return hasModule ? this : nullptr;
  }
  void *FindSymbol(void *, const char *name) override
  {
    symbols.push_back(name);
    return reinterpret_cast<void *>(&Entry);
  }
  bool Free(void *) override { return true; }
  std::string LastError() override { return loaded.back() + ": the test has none"; }
};
int FakeLoader::calls = 0, FakeLoader::seenArgc = 0;
char **FakeLoader::seenArgv = nullptr;

TEST(WindowModule, PathIsBesideTheExecutableAndTheEntryGetsTheCommandLine)
{
  std::string beside = (fs::read_symlink("/proc/self/exe").parent_path() / WindowModuleFileName()).string();
  EXPECT_EQ(WindowModulePath(), beside);

  char arg0[] = "anything/else/morwick", arg1[] = "a.paa";
  char *argv[] = {arg0, arg1, nullptr};
  int argc = 2;
  FakeLoader loader;
  FakeLoader::calls = 0;
  EXPECT_EQ(RunWindowModule(argc, argv, loader), 7);
  EXPECT_EQ(loader.loaded, std::vector<std::string>{beside});
  EXPECT_EQ(loader.symbols, std::vector<std::string>{WindowModuleEntry});
  EXPECT_EQ(FakeLoader::calls, 1);
  EXPECT_EQ(FakeLoader::seenArgc, 2);
  EXPECT_EQ(FakeLoader::seenArgv, argv);

  loader.hasModule = false;
  StderrCapture err;
  EXPECT_EQ(RunWindowModule(argc, argv, loader), 1);
  EXPECT_EQ(err.Finish(), "morwick: cannot load the window module " + beside + " (the test has none).\n");
  EXPECT_EQ(FakeLoader::calls, 1);
}
} // namespace
