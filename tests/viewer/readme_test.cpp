// The README's promises that a script can check: the config snippet is the
// shipped example's, and the normal-user commands convert as they stand.
#include "img/Picture/picture.h"
#include "tests/support/testSupport.h"
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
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

const std::string SourceRoot = MORWICK_SOURCE_ROOT;
} // namespace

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
  std::string commands = BlockAfter(readme, "## Running it as a normal user", "```sh");
  ASSERT_NE(commands.find("XDG_CONFIG_DIRS"), std::string::npos) << commands;

  // A folder laid out like the source folder after the quick start's build:
  // the examples and build/img/viewer/morwick, with a home of its own.
  TempDir dir;
  std::filesystem::path program =
    std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "img" / "viewer" / "morwick";
  std::filesystem::create_directories(dir.File("build/img/viewer"));
  std::filesystem::create_directories(dir.File("home"));
  std::filesystem::create_symlink(program, dir.File("build/img/viewer/morwick"));
  std::filesystem::create_directory_symlink(SourceRoot + "/examples", dir.File("examples"));
  WriteFileText(dir.File("commands.sh"), "set -e\n" + commands);

  std::string run = "cd '" + dir.Path() + "' && env -u XDG_CONFIG_DIRS HOME='" + dir.File("home") +
                    "' bash commands.sh > out.txt 2>&1";
  int status = system(run.c_str());
  ASSERT_EQ(status, 0) << ReadText(dir.File("out.txt"));
  Picture pic;
  ASSERT_EQ(pic.Load(dir.File("home/sample.paa").c_str(), 0), 0);
  EXPECT_GT(pic.Width(), 0);
}
