// The procedural dialogs' members without their widgets: the opening
// defaults, the size check, the filter script files and the line ends
// between the stored scripts and the edit boxes.
#include <gtest/gtest.h>
#include <string>
#include "img/viewer/proceduralDialogData.h"
#include "tests/support/testSupport.h"

namespace
{
// The bytes are copied one for one into the string, so CR, LF and even a zero byte stay visible to
// the comparisons below.
std::string Bytes(const std::string &path)
{
  std::vector<unsigned char> bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST(ProceduralDialogData, DefaultScriptsAreTheStatedTextsWithCrLf)
{
  // Four statements on four lines: 4 * 4 characters and three CR LF pairs.
  EXPECT_EQ(std::string(DefaultGeneratorScript), std::string("r=1;\r\ng=1;\r\nb=1;\r\na=1;"));
  EXPECT_EQ(std::string(DefaultGeneratorScript).size(), 22u);
  // Seven lines: "c = (", four neighbours each ending in "+", the pixel
  // itself, ")/5".
  std::string filter = DefaultFilterScript;
  EXPECT_EQ(filter, std::string("c = (\r\n") + "src pixel [u-du,v]+\r\n" + "src pixel [u+du,v]+\r\n" +
                      "src pixel [u,v-dv]+\r\n" + "src pixel [u,v+dv]+\r\n" + "src pixel [u,v]\r\n" + ")/5");
  // Worked out with CR LF as two characters: 7 for the opening line, 4 * 21 for the neighbours, 17
  // for the pixel itself and 3 for the unterminated last line, 7 + 84 + 17 + 3 = 111.
  EXPECT_EQ(filter.size(), 111u);
}

// Each member is judged on its own: in the second row width 3 falls below the minimum of 4 and
// opens as 128, while height 4 is kept. The third row keeps 65536 beside a height of -5 that
// becomes 128.
TEST(ProceduralDialogData, GeneratorOpensWithDefaultsOnlyWhereMembersAreUnset)
{
  struct
  {
    const char *script;
    int width, height;
    const char *openScript;
    int openWidth, openHeight;
  } cases[] = {
    {"", 0, 0, DefaultGeneratorScript, 128, 128},
    {"", 3, 4, DefaultGeneratorScript, 128, 4},
    {"r=u;", 65536, -5, "r=u;", 65536, 128},
    {"g=1;", 256, 64, "g=1;", 256, 64},
  };
  for (const auto &c : cases)
  {
    ProcedTexData data;
    data.script = c.script;
    data.width = c.width;
    data.height = c.height;
    data.OnInitDialog();
    EXPECT_STREQ(data.script.Data(), c.openScript) << c.script;
    EXPECT_EQ(data.width, c.openWidth) << c.width;
    EXPECT_EQ(data.height, c.openHeight) << c.height;
  }
  // The defaults come from OnInitDialog: construction alone leaves the script empty and both sizes
  // at 0.
  ProcedTexData fresh;
  EXPECT_TRUE(fresh.script.IsEmpty());
  EXPECT_EQ(fresh.width, 0);
  EXPECT_EQ(fresh.height, 0);
}

TEST(ProceduralDialogData, FilterOpensWithTheDefaultScriptOnlyWhenEmpty)
{
  ProcedFilterData data;
  EXPECT_TRUE(data.script.IsEmpty());
  EXPECT_TRUE(data.initScript.IsEmpty());
  data.OnInitDialog();
  EXPECT_STREQ(data.script.Data(), DefaultFilterScript);
  EXPECT_TRUE(data.initScript.IsEmpty());
  // The same object is opened a second time, now with a script of its own, which must survive.
  data.script = "c = 1;";
  data.OnInitDialog();
  EXPECT_STREQ(data.script.Data(), "c = 1;");
}

// Text that is no whole number and a number outside the range get different messages. The
// twenty-digit row overflows even 64 bits, yet must still be reported as out of range.
TEST(ProceduralDialogData, SizeFieldsAdmitWholeNumbersFrom4To65536)
{
  const std::string range = "Please enter an integer between 4 and 65536.";
  const std::string notNumber = "Please enter an integer.";
  struct
  {
    const char *text;
    bool accepted;
    int value;
    const std::string *message;
  } cases[] = {
    {"4", true, 4, nullptr},           {"65536", true, 65536, nullptr}, {" 128 ", true, 128, nullptr},
    {"+64", true, 64, nullptr},        {"3", false, 0, &range},         {"65537", false, 0, &range},
    {"0", false, 0, &range},           {"-4", false, 0, &range},        {"99999999999999999999", false, 0, &range},
    {"", false, 0, &notNumber},        {"abc", false, 0, &notNumber},   {"12px", false, 0, &notNumber},
    {"1.5", false, 0, &notNumber},     {"-", false, 0, &notNumber},
  };
  for (const auto &c : cases)
  {
    // 77 lies within the range but is no row's expected value, so a write to the member by a
    // refused size would show.
    int value = 77;
    std::string message;
    EXPECT_EQ(ExchangeGeneratorSize(c.text, value, message), c.accepted) << c.text;
    if (c.accepted)
    {
      EXPECT_EQ(value, c.value) << c.text;
      EXPECT_EQ(message, "");
    }
    else
    {
      EXPECT_EQ(value, 77) << c.text << ": a refused size leaves the member";
      // Only refused rows carry a message; the pointer is null in the accepted ones, so it may be
      // followed only in this branch.
      EXPECT_EQ(message, *c.message) << c.text;
    }
  }
}

TEST(ProceduralDialogData, FilterScriptFileStrings)
{
  EXPECT_STREQ(FilterScriptExtension, "vandrel");
  // Label and pattern alternate between single bars, and a double bar ends the list. The pattern
  // has the dot that the bare extension lacks.
  EXPECT_STREQ(FilterScriptFilter, "Filters|*.vandrel|All files|*||");
}

TEST(ProceduralDialogData, SaveThenLoadKeepsEveryByteAndCrLf)
{
  TempDir dir;
  // The texts shrink from 111 characters to 22, 8 and 1 and all go to the same path, so a save
  // that left the old tail behind would fail the byte check. The third mixes LF, CR LF and a lone
  // CR.
  const std::string texts[] = {DefaultFilterScript, "c = src pixel [u,v];\r\n", "a\nb\r\nc\rd", "x"};
  for (const std::string &text : texts)
  {
    std::string path = dir.File("script.vandrel");
    ProcedFilterData out;
    out.script = text.c_str();
    ASSERT_TRUE(out.Save(path.c_str()));
    EXPECT_EQ(Bytes(path), text) << "no terminator, no line-end conversion";

    // A second object loads the file, so its text can only have come from disk.
    ProcedFilterData in;
    ASSERT_TRUE(in.Load(path.c_str()));
    EXPECT_EQ(std::string(in.script.Data()), text);
    // Saving the loaded script again writes the same bytes.
    std::string again = dir.File("again.vandrel");
    ASSERT_TRUE(in.Save(again.c_str()));
    EXPECT_EQ(Bytes(again), text);
  }
}

TEST(ProceduralDialogData, LoadOfAnEmptyFileGivesAnEmptyScript)
{
  TempDir dir;
  std::string path = dir.File("empty.vandrel");
  ASSERT_TRUE(WriteFileText(path, ""));
  ProcedFilterData data;
  // The script starts filled, so an empty result proves that the load replaced it; an empty file
  // counts as success, not as a failed read.
  data.script = DefaultFilterScript;
  ASSERT_TRUE(data.Load(path.c_str()));
  EXPECT_TRUE(data.script.IsEmpty());
}

TEST(ProceduralDialogData, LoadOfAnUnreadableFileLeavesTheScript)
{
  TempDir dir;
  // The second path is the folder itself: it exists but has no bytes to read as a file. Either
  // failure must leave both members as they were.
  const std::string paths[] = {dir.File("missing.vandrel"), dir.Path()};
  for (const std::string &path : paths)
  {
    ProcedFilterData data;
    data.script = "c = 1;";
    data.initScript = "init";
    EXPECT_FALSE(data.Load(path.c_str())) << path;
    EXPECT_STREQ(data.script.Data(), "c = 1;");
    EXPECT_STREQ(data.initScript.Data(), "init");
  }
}

TEST(ProceduralDialogData, SaveReportsAFailedWriteAndReplacesAnOldFile)
{
  TempDir dir;
  ProcedFilterData data;
  data.script = "c = 1;";
  EXPECT_FALSE(data.Save(dir.File("no/such/folder/x.vandrel").c_str()));
  // A folder in the way of the name cannot be written over.
  EXPECT_FALSE(data.Save(dir.Path().c_str()));
  std::string path = dir.File("kept.vandrel");
  ASSERT_TRUE(WriteFileText(path, "old"));
  ProcedFilterData same;
  same.script = "new";
  ASSERT_TRUE(same.Save(path.c_str()));
  // Exactly the new text, so the save neither appends to the old content nor keeps part of it.
  EXPECT_EQ(Bytes(path), "new");
}

// Only a CR LF pair turns into LF for display; a lone CR passes through. Converting "a\nb" back
// blindly would give "a\r\nb", so the stored script is needed to tell unchanged text from edited
// text.
TEST(ProceduralDialogData, EditBoxesShowLfAndGiveBackTheStoredScript)
{
  struct
  {
    const char *stored, *shown;
  } cases[] = {
    {"r=1;\r\ng=1;", "r=1;\ng=1;"},
    {"a\nb", "a\nb"},
    {"a\rb\r\n", "a\rb\n"},
    {"", ""},
  };
  for (const auto &c : cases)
  {
    RString stored(c.stored);
    EXPECT_EQ(EditText(stored), c.shown) << c.stored;
    // Unchanged text gives the stored script back byte for byte, even with
    // line ends of another kind.
    EXPECT_STREQ(ScriptFromEditText(c.shown, stored).Data(), c.stored);
  }
  // Edited text is stored with CR LF.
  EXPECT_STREQ(ScriptFromEditText("r=0;\ng=1;\n", RString("r=1;\r\ng=1;")).Data(), "r=0;\r\ng=1;\r\n");
  // With nothing stored and no line end in the text, the script is the text itself.
  EXPECT_STREQ(ScriptFromEditText("c = 1;", RString()).Data(), "c = 1;");
}
} // namespace
