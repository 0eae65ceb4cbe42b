// The README's promises that a script can check: the set-up commands come
// first and build every program the README runs, the config snippet is the
// shipped example's, and the normal-user commands and the procedural examples
// work as they stand.
#include "img/Picture/picture.h"
#include "tests/support/testSupport.h"
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace
{
std::string ReadText(const std::string &path)
{
  std::vector<unsigned char> b = ReadFileBytes(path);
  return std::string(b.begin(), b.end());
}

// The text of the first fenced block (opened by fence) after the heading.
std::string BlockAfter(const std::string &text, const std::string &heading, const std::string &fence)
{
  size_t at = text.find(heading);
  if (at == std::string::npos) return "";
  size_t open = text.find(fence + "\n", at);
  if (open == std::string::npos) return "";
  open += fence.size() + 1;
  size_t close = text.find("```\n", open);
  return close == std::string::npos ? "" : text.substr(open, close - open);
}

std::string Trimmed(std::string line)
{
  size_t comment = line.find("//");
  if (comment != std::string::npos) line.resize(comment);
  size_t b = line.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return line.substr(b, line.find_last_not_of(" \t") - b + 1);
}

// The value lines of every class of a config text, by class name ("" for
// the top level), comments and blanks dropped.
std::map<std::string, std::vector<std::string>> ValuesByClass(const std::string &text)
{
  std::map<std::string, std::vector<std::string>> values;
  std::vector<std::string> open = {""};
  std::string pending;
  std::istringstream in(text);
  std::string raw;
  while (std::getline(in, raw))
  {
    std::string line = Trimmed(raw);
    if (line.empty()) continue;
    if (line.rfind("class ", 0) == 0) pending = line.substr(6);
    else if (line == "{") open.push_back(pending);
    else if (line == "};") open.pop_back();
    else values[open.back()].push_back(line);
    if (open.empty()) break;
  }
  return values;
}

// The text from the heading to the next heading of its level.
std::string Section(const std::string &text, const std::string &heading)
{
  size_t at = text.find(heading + "\n");
  if (at == std::string::npos) return "";
  size_t end = text.find("\n## ", at + heading.size());
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Every block of the section opened by fence, in order.
std::vector<std::string> Blocks(const std::string &section, const std::string &fence)
{
  std::vector<std::string> blocks;
  for (size_t at = 0;;)
  {
    size_t open = section.find(fence + "\n", at);
    if (open == std::string::npos) return blocks;
    open += fence.size() + 1;
    size_t close = section.find("```\n", open);
    if (close == std::string::npos) return blocks;
    blocks.push_back(section.substr(open, close - open));
    at = close + 4;
  }
}

std::vector<std::string> Lines(const std::string &text)
{
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

const std::string SourceRoot = MORWICK_SOURCE_ROOT;
const std::filesystem::path BuildRoot = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();

// A folder laid out like the source folder after the quick start's build:
// the examples, build/img/viewer/morwick and build/tools, with a home of its
// own.
struct SourceLikeFolder
{
  TempDir dir;
  SourceLikeFolder()
  {
    std::filesystem::create_directories(dir.File("build/img/viewer"));
    std::filesystem::create_directories(dir.File("home"));
    std::filesystem::create_symlink(BuildRoot / "img" / "viewer" / "morwick", dir.File("build/img/viewer/morwick"));
    std::filesystem::create_directory_symlink(BuildRoot / "tools", dir.File("build/tools"));
    std::filesystem::create_directory_symlink(SourceRoot + "/examples", dir.File("examples"));
  }
  // Runs the script with bash in the folder, without XDG_CONFIG_DIRS; the exit
  // status, with standard output and error in out.txt.
  int Run(const std::string &script, const std::string &bashOptions = "")
  {
    WriteFileText(dir.File("commands.sh"), script);
    std::string run = "cd '" + dir.Path() + "' && env -u XDG_CONFIG_DIRS HOME='" + dir.File("home") + "' bash " +
                      bashOptions + " commands.sh > out.txt 2>&1";
    return system(run.c_str());
  }
  std::string Output() const { return ReadText(dir.File("out.txt")); }
  std::string Home(const std::string &name) const { return dir.File("home/" + name); }
};
} // namespace

TEST(Readme, SetUpCommandsComeFirstAndBuildWhatTheReadmeRuns)
{
  std::string readme = ReadText(SourceRoot + "/README.md");
  std::vector<std::string> first = Lines(BlockAfter(readme, "# morwick", "```sh"));
  ASSERT_GE(first.size(), 2u);
  EXPECT_EQ(Trimmed(first[0].substr(0, first[0].find('#'))), "bash tools/run-example.sh");
  EXPECT_EQ(Trimmed(first[1].substr(0, first[1].find('#'))), "bash tools/test.sh");
  EXPECT_EQ(readme.find("```"), readme.find("```sh\nbash tools/run-example.sh")) << "the set-up block comes first";

  // The quick start's build line names every program the README runs.
  std::string script = ReadText(SourceRoot + "/tools/run-example.sh");
  std::smatch ninja;
  ASSERT_TRUE(std::regex_search(script, ninja, std::regex("\nninja -C \"\\$root/build\" ([^>\n]*)")));
  std::set<std::string> built;
  std::istringstream targets(ninja[1].str());
  for (std::string target; targets >> target;) built.insert(target);
  std::set<std::string> run;
  std::regex program("build/(tools/[A-Za-z_-]+|img/viewer/morwick)");
  for (auto it = std::sregex_iterator(readme.begin(), readme.end(), program); it != std::sregex_iterator(); ++it)
    run.insert((*it)[1].str());
  EXPECT_GE(run.size(), 5u);
  for (const std::string &path : run)
  {
    std::string name = path.substr(path.rfind('/') + 1);
    EXPECT_TRUE(built.count(name)) << name << " is run by the README but not built by the quick start";
    EXPECT_TRUE(std::filesystem::is_regular_file(BuildRoot / path)) << path;
  }
}

// Each command of the block runs as written; a comment "# prints TEXT" gives
// its standard output. The pictures are then checked against values worked
// out from the scripts.
TEST(Readme, ProceduralExamplesRun)
{
  std::string readme = ReadText(SourceRoot + "/README.md");
  std::vector<std::string> blocks = Blocks(Section(readme, "## Procedural textures"), "```sh");
  ASSERT_EQ(blocks.size(), 1u);
  SourceLikeFolder folder;
  for (const std::string &line : Lines(blocks[0]))
  {
    ASSERT_EQ(folder.Run(line + "\n"), 0) << line << "\n" << folder.Output();
    size_t prints = line.find("# prints ");
    if (prints != std::string::npos)
    {
      EXPECT_EQ(folder.Output(), line.substr(prints + 9) + "\n") << line;
    }
  }

  // r = (u + 1) / 2, g = (v + 1) / 2, b = 0.5 (127.5 rounds to the even
  // 128), a = 1; the filter swaps red and blue.
  Picture gradient, swapped;
  ASSERT_EQ(gradient.Load(folder.Home("gradient.png").c_str(), 0), 0);
  ASSERT_EQ(swapped.Load(folder.Home("swapped.png").c_str(), 0), 0);
  ASSERT_EQ(gradient.Width(), 64);
  ASSERT_EQ(gradient.Height(), 64);
  struct Corner
  {
    int x, y;
    PackedColor made, filtered;
  } corners[] = {
    {0, 0, PackedColor(0, 0, 128, 255), PackedColor(128, 0, 0, 255)},
    {63, 0, PackedColor(255, 0, 128, 255), PackedColor(128, 0, 255, 255)},
    {0, 63, PackedColor(0, 255, 128, 255), PackedColor(128, 255, 0, 255)},
    {63, 63, PackedColor(255, 255, 128, 255), PackedColor(128, 255, 255, 255)},
  };
  for (const Corner &c : corners)
  {
    EXPECT_EQ(gradient.GetPixel(c.x, c.y).value, c.made.value) << c.x << "," << c.y;
    EXPECT_EQ(swapped.GetPixel(c.x, c.y).value, c.filtered.value) << c.x << "," << c.y;
  }
}

TEST(Readme, ConfigSnippetIsTheExamplesOwn)
{
  std::string readme = ReadText(SourceRoot + "/README.md");
  std::string snippet = BlockAfter(readme, "## The texture-conversion config", "```");
  ASSERT_FALSE(snippet.empty());
  auto shown = ValuesByClass(snippet);
  auto example = ValuesByClass(ReadText(SourceRoot + "/examples/texconvert.cfg"));
  ASSERT_FALSE(shown.empty());
  for (const auto &[name, lines] : shown)
  {
    ASSERT_TRUE(example.count(name)) << "class " << name << " is not in the example";
    if (name.empty())
    {
      // The top level: what is shown is there.
      for (const std::string &line : lines)
        EXPECT_NE(std::find(example[name].begin(), example[name].end(), line), example[name].end()) << line;
    }
    else EXPECT_EQ(lines, example[name]) << "class " << name; // a class is shown whole
  }
}

TEST(Readme, NormalUserCommandsConvert)
{
  std::string readme = ReadText(SourceRoot + "/README.md");
  std::vector<std::string> blocks = Blocks(Section(readme, "## Running it as a normal user"), "```sh");
  ASSERT_EQ(blocks.size(), 2u);
  ASSERT_NE(blocks[0].find("XDG_CONFIG_DIRS"), std::string::npos) << blocks[0];

  SourceLikeFolder folder;
  ASSERT_EQ(folder.Run("set -e\n" + blocks[0]), 0) << folder.Output();
  Picture pic;
  ASSERT_EQ(pic.Load(folder.Home("sample.paa").c_str(), 0), 0);
  EXPECT_GT(pic.Width(), 0);

  // The line for ~/.profile keeps the registry for a later login shell,
  // which has no XDG_CONFIG_DIRS of its own.
  ASSERT_NE(blocks[1].find("~/.profile"), std::string::npos) << blocks[1];
  ASSERT_EQ(folder.Run("set -e\n" + blocks[1]), 0) << folder.Output();
  ASSERT_EQ(folder.Run("build/img/viewer/morwick --convert examples/sample.tga ~/login.paa\n", "-l"), 0)
    << folder.Output();
  ASSERT_EQ(pic.Load(folder.Home("login.paa").c_str(), 0), 0);
}

// The loop that converts many files runs as written over a folder of two
// TGAs: each becomes a PAA of its own name, and the sources stay as they were
// (a glob handed to one command line would have replaced the second).
TEST(Readme, ConversionLoopConvertsEachFile)
{
  std::string readme = ReadText(SourceRoot + "/README.md");
  std::string loop;
  for (const std::string &block : Blocks(Section(readme, "## Converting"), "```sh"))
    if (block.find("for f in") != std::string::npos) loop = block;
  ASSERT_FALSE(loop.empty());

  SourceLikeFolder folder;
  // Uniform primaries survive DXT1 exactly, so each PAA must give back its
  // source's size and colour.
  struct Texture
  {
    std::string name;
    int side;
    PackedColor colour;
  } textures[] = {
    {"a", 4, PackedColor(255, 0, 0, 255)},
    {"b", 8, PackedColor(0, 0, 255, 255)},
  };
  std::filesystem::create_directory(folder.dir.File("textures"));
  for (const Texture &t : textures)
  {
    Picture pic;
    ASSERT_TRUE(pic.Create(t.side, t.side));
    for (int y = 0; y < t.side; ++y)
      for (int x = 0; x < t.side; ++x) pic.SetPixel(x, y, t.colour);
    ASSERT_EQ(pic.Save(folder.dir.File("textures/" + t.name + ".tga").c_str()), 0);
  }
  std::filesystem::create_directories(folder.dir.File("registry/morwick"));
  WriteFileText(folder.dir.File("registry/morwick/registry.ini"),
                "[HKEY_LOCAL_MACHINE\\Software\\Kelvarn\\Quarnel]\nconfigPath=" + SourceRoot +
                  "/examples/texconvert.cfg\n");
  ASSERT_EQ(folder.Run("export XDG_CONFIG_DIRS='" + folder.dir.File("registry") + "'\nset -e\n" + loop), 0)
    << folder.Output();

  for (const Texture &t : textures)
    for (const char *extension : {".paa", ".tga"})
    {
      std::string path = folder.dir.File("textures/" + t.name + extension);
      Picture pic;
      ASSERT_EQ(pic.Load(path.c_str(), 0), 0) << path;
      ASSERT_EQ(pic.Width(), t.side) << path;
      ASSERT_EQ(pic.Height(), t.side) << path;
      for (int y = 0; y < t.side; ++y)
        for (int x = 0; x < t.side; ++x) ASSERT_EQ(pic.GetPixel(x, y).value, t.colour.value) << path;
    }
}
