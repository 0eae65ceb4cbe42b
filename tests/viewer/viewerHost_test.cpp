// The host side: the file-dialog filters and the console host.
#include "img/viewer/documentStrings.h"
#include "img/viewer/consoleViewerHost.h"
#include "platform/dynamicLibrary.h"
#include "img/viewer/fileFilter.h"
#include "tests/viewer/documentFixtures.h"
#include <algorithm>
#include <climits>
#include <cstdlib>

namespace
{
// The text is a run of name and pattern fields, each closed by a bar, with semicolons between the
// patterns of one field. An empty name ends the list.
TEST(FileFilterTest, SplitsNamesAndPatternsUpToTheClosingBars)
{
  // The double bar after *.c leaves an empty name, so the list stops at two items and the pair
  // named Ignored is not reported.
  std::vector<FileFilterItem> items = SplitFileFilter("Pictures|*.a;*.b|Other|*.c||Ignored|*.d|");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].name, "Pictures");
  EXPECT_EQ(items[0].patterns, (std::vector<std::string>{"*.a", "*.b"}));
  EXPECT_EQ(items[1].name, "Other");
  EXPECT_EQ(items[1].patterns, (std::vector<std::string>{"*.c"}));
  // A name without its pattern field ends the list; so does an empty text.
  EXPECT_EQ(SplitFileFilter("A|*.a|Lonely").size(), 1u);
  EXPECT_TRUE(SplitFileFilter("").empty());
  // The leading bar makes the very first name empty, so the valid pair after it is not reached.
  EXPECT_TRUE(SplitFileFilter("||A|*.a||").empty());
}

TEST(FileFilterTest, ToolkitForm)
{
  // Each item becomes its name with the patterns in parentheses, separated by spaces, and two
  // semicolons join the items.
  EXPECT_EQ(FileFilterToToolkit("Pictures|*.a;*.b|All files|*||"), "Pictures (*.a *.b);;All files (*)");
  EXPECT_EQ(FileFilterToToolkit(DocText::SaveFilter), "Textures (*.paa *.pac);;All files (*)");
  // An unbalanced parenthesis in a name is passed through as it stands.
  EXPECT_EQ(FileFilterToToolkit("Odd (x|*.x||"), "Odd (x (*.x)");
  EXPECT_EQ(FileFilterToToolkit(""), "");
}

TEST(FileFilterTest, TheOpenFilterOffersExactlyTheFormatsThatLoad)
{
  std::vector<FileFilterItem> items = SplitFileFilter(DocText::OpenFilter);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].name, "All textures");
  EXPECT_EQ(items[1].name, "Source files");
  EXPECT_EQ(items[2].name, "Destination");
  EXPECT_EQ(items[3].name, "All files");
  EXPECT_EQ(items[3].patterns, std::vector<std::string>{"*"});
  // Every offered texture pattern names a format that opens: a file of
  // that kind, written by our writers, gives a layer.
  TempDir dir;
  // The fourth item is left out: its bare * has no extension to build a file name from.
  for (size_t i = 0; i < 3; ++i)
    for (const std::string &pattern : items[i].patterns)
    {
      SCOPED_TRACE(pattern);
      ASSERT_EQ(pattern.substr(0, 2), "*.");
      // Dropping the star turns *.paa into f.paa, so the extension under test is the one the
      // filter offers.
      std::string path = dir.File("f" + pattern.substr(1));
      ASSERT_TRUE(WriteTexture(path, GradientShape(8, 8), TexFormARGB4444));
      // A fresh host for each pattern keeps the messages of one file from being counted against
      // the next.
      ScriptedViewerHost host;
      CMorwickDoc doc(host);
      EXPECT_TRUE(doc.OpenDocumentFile(path));
      EXPECT_TRUE(host.messages.empty());
    }
  // Sorting makes the check independent of the order in the filter, while a missing, extra or
  // repeated pattern still fails.
  std::vector<std::string> all = items[0].patterns;
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<std::string>{"*.dds", "*.jpg", "*.paa", "*.pac", "*.png", "*.tga"}));
}

// The default is returned only when no digit is found. Otherwise reading stops at the first
// character that is not a digit, so 0x10 gives 0, and values out of range are clamped to the
// limits of int.
TEST(ProfileIntTest, Parse)
{
  struct
  {
    const char *text;
    int value;
  } cases[] = {
    {"1", 1}, {" 42", 42}, {"-7", -7}, {"+3", 3}, {"12abc", 12}, {"abc", 99}, {"", 99}, {"-", 99},
    {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}, {"-2147483648", INT_MIN}, {"0x10", 0},
  };
  for (const auto &c : cases) EXPECT_EQ(ParseProfileInt(c.text, 99), c.value) << c.text;
}

class ConsoleHostTest : public ::testing::Test
{
protected:
  TempDir dir;
  // Declared after dir because its initializer uses the folder's path; members are built in this
  // order and destroyed in reverse.
  RegistrySandbox sandbox{dir.Path()};
};

TEST_F(ConsoleHostTest, MessagesGoToStandardErrorWithALineEnd)
{
  ConsoleViewerHost host;
  StderrCapture capture;
  host.ShowMessage("Error loading file 'x.paa'.");
  // The question is printed and answered with Cancel without waiting for input.
  EXPECT_EQ(host.AskYesNoCancel("Save changes to x?"), ViewerHost::Answer::Cancel);
  host.WriteStandardError("as given");
  ViewerHost::FilePrompt prompt;
  std::string path = "unchanged";
  // The prompt fails without printing anything and leaves the caller's path alone.
  EXPECT_FALSE(host.PromptFileName(prompt, path));
  EXPECT_EQ(path, "unchanged");
  EXPECT_EQ(capture.Finish(), "Error loading file 'x.paa'.\nSave changes to x?\nas given");
}

TEST_F(ConsoleHostTest, ProfileRoundTripInTheUserIniFile)
{
  ConsoleViewerHost host;
  // Nothing is stored yet, so both reads return the caller's default.
  EXPECT_EQ(host.GetProfileInt("View", "DisplayRGB01", 5), 5);
  EXPECT_EQ(host.GetProfileString("Scc", "server", "none"), "none");
  EXPECT_TRUE(host.WriteProfileInt("View", "DisplayRGB01", 1));
  EXPECT_TRUE(host.WriteProfileString("Scc", "server", "\\\\host\\share"));
  EXPECT_EQ(host.GetProfileInt("view", "displayrgb01", 5), 1); // sections and keys ignore case
  EXPECT_EQ(host.GetProfileString("Scc", "server", ""), "\\\\host\\share");
  std::string ini = dir.File("home/Haldrune/morwick.ini");
  EXPECT_EQ(ViewerProfilePath(), ini);
  std::vector<unsigned char> bytes = ReadFileBytes(ini);
  std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("DisplayRGB01=1"), std::string::npos);
  // A second host reads what the first wrote.
  ConsoleViewerHost other;
  // The default of 0 differs from the stored 1, so a value that was not found would show.
  EXPECT_EQ(other.GetProfileInt("View", "DisplayRGB01", 0), 1);
}

TEST_F(ConsoleHostTest, MachineValuesAndLibraries)
{
  sandbox.SetConfigPath(dir.Path(), "/some/config.cfg");
  ConsoleViewerHost host;
  std::string value;
  EXPECT_TRUE(host.ReadMachineValue("HKEY_LOCAL_MACHINE\\Software\\Kelvarn\\Quarnel", "configPath", value));
  EXPECT_EQ(value, "/some/config.cfg");
  EXPECT_FALSE(host.ReadMachineValue("HKEY_LOCAL_MACHINE\\Software\\Nobody", "configPath", value));
  EXPECT_FALSE(host.IsShiftCtrlDown());
  // The addresses are compared: the host hands out the shared loader itself, not one of its own.
  EXPECT_EQ(&host.Libraries(), &SystemDynamicLibraries());
  EXPECT_EQ(host.Libraries().Load(dir.File("missing.so").c_str()), nullptr);
  // The wait cursor nests.
  {
    // Each cursor adds one to the depth and takes it back when destroyed, so the block must close
    // before the depth is 0 again.
    WaitCursor outer(host);
    WaitCursor inner(host);
    EXPECT_EQ(host.WaitDepth(), 2);
  }
  EXPECT_EQ(host.WaitDepth(), 0);
}
} // namespace
