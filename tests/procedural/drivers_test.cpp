// The two command-line drivers, run as programs.
#include "img/Picture/picture.h"
#include "img/Procedural/scriptQuote.h"
#include "tests/procedural/proceduralTestUtil.h"
#include "tests/support/testSupport.h"
#include <cstdlib>
#include <sys/wait.h>

namespace
{
// Runs the command with standard error into a file; the exit code.
int RunTool(const std::string &command, const TempDir &dir, std::string &errors)
{
  // The file lies in the caller's folder and is overwritten by the next run, so errors holds the
  // text of this command alone.
  std::string errFile = dir.File("stderr.txt");
  int status = system((command + " 2> '" + errFile + "'").c_str());
  std::vector<unsigned char> bytes = ReadFileBytes(errFile);
  errors.assign(bytes.begin(), bytes.end());
  // A command that did not exit normally gives -1. If the shell reports a tool killed by a signal,
  // the code is 128 plus the signal number. Neither equals the 0 or 1 the tests expect, so a crash
  // is not mistaken for a reported failure.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
// Keeps the shell from splitting or expanding a path. The text itself must not contain a single
// quote, which would end the quoting.
std::string Quote(const std::string &s) { return "'" + s + "'"; }
} // namespace

TEST(ProceduralDrivers, GenerateWritesTgaAndPng)
{
  TempDir dir;
  // Across four columns u runs from -1 to 1 in steps of 2/3: -1, -1/3, 1/3, 1. Negative values are
  // clamped, so red becomes 00, 00, 55, FF (255 / 3 = 85 = 0x55). Green is 0.5, or 0x80, and blue
  // is 0 in the first column and full from the second on.
  ASSERT_TRUE(WriteFileText(dir.File("gen.txt"), "r = u; g = 0.5; b = ux; a = 1"));
  for (const char *ext : {".tga", ".png"})
  {
    std::string out = dir.File(std::string("out") + ext), errors;
    EXPECT_EQ(RunTool(std::string(MORWICK_GENERATE_PATH) + " 4 3 " + Quote(dir.File("gen.txt")) + " " + Quote(out),
                      dir, errors),
              0)
      << errors;
    // A successful run has to be silent on standard error too.
    EXPECT_EQ(errors, "");
    Picture p;
    ASSERT_EQ(p.Load(out.c_str(), 0), 0) << ext;
    ASSERT_EQ(p.Width(), 4);
    ASSERT_EQ(p.Height(), 3);
    const uint32_t expected[4] = {0xFF008000u, 0xFF0080FFu, 0xFF5580FFu, 0xFFFF80FFu};
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(p.GetPixel(x, y).value, expected[x]) << ext << " " << x << "," << y;
  }
}

TEST(ProceduralDrivers, FilterRecomputesAFile)
{
  TempDir dir;
  // Red holds the column, green the row and blue a constant, so exchanged channels or shifted
  // pixels show up. The largest values, 2 * 100 and 1 * 200, still fit a byte.
  Picture in = MakePicture(3, 2, [](int x, int y) { return 0xFF000000u | (x * 100) << 16 | (y * 200) << 8 | 7; });
  ASSERT_EQ(in.SaveTga(dir.File("in.tga").c_str()), 0);
  // Sampling at the pixel's own [u, v] must return that very pixel, and "bgra" then exchanges red
  // and blue. The pixel at 1,1 goes from 0xFF64C807 to 0xFF07C864.
  ASSERT_TRUE(WriteFileText(dir.File("f.txt"), "c = src pixel [u, v] swizzle \"bgra\""));
  std::string out = dir.File("out.png"), errors;
  ASSERT_EQ(RunTool(std::string(MORWICK_FILTER_PATH) + " " + Quote(dir.File("in.tga")) + " " +
                      Quote(dir.File("f.txt")) + " " + Quote(out),
                    dir, errors),
            0)
    << errors;
  Picture p;
  ASSERT_EQ(p.Load(out.c_str(), 0), 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(p.GetPixel(x, y).value, 0xFF000000u | 7u << 16 | (y * 200u) << 8 | x * 100u) << x << "," << y;
}

// A script whose values pass the per-pixel memory budget, and one whose
// compile runs out of memory under an address-space limit: the error line
// and exit 1, no abort.
TEST(ProceduralDrivers, MemoryThatRunsOutFailsTheScript)
{
  if (!MemoryLimitsWork()) GTEST_SKIP() << "address-space limits do not work under the address sanitizer";
  TempDir dir;
  std::string statements;
  // Three million statements of four bytes make a script of 12 million bytes, which is slow to
  // build but needs no large literal.
  for (int i = 0; i < 3000000; ++i) statements += "x=1;";
  // In the first script big, c1 and c2 are alive together, two of them with 4,000,000 elements and
  // one with one less. The sums have to build new arrays, as big is still in use.
  const std::string scripts[] = {"big = []; big resize 3999999; c1 = big + [1]; c2 = big + [2]; r = 1", statements};
  for (const std::string &script : scripts)
  {
    ASSERT_TRUE(WriteFileText(dir.File("script.txt"), script));
    std::string errors;
    // prlimit sets the limit, in bytes, for the tool it starts; the test process itself keeps its
    // memory.
    EXPECT_EQ(RunTool("prlimit --as=300000000 " + std::string(MORWICK_GENERATE_PATH) + " 4 4 " +
                        Quote(dir.File("script.txt")) + " " + Quote(dir.File("a.tga")),
                      dir, errors),
              1);
    // One line, the long script quoted in part only.
    const std::string start = "Error STR_EVAL_VALUE_SIZE in expression ";
    EXPECT_EQ(errors.substr(0, start.size()), start);
    EXPECT_LE(errors.size(), start.size() + ScriptQuoteBytes + 7);
    // The first line end is also the last byte, which proves that the message is a single line.
    EXPECT_EQ(errors.find('\n'), errors.size() - 1);
  }
  // The scripts share one output name, so one check after the loop covers both: a failed script
  // must not leave a picture behind.
  EXPECT_FALSE(FileExists(dir.File("a.tga")));
}

TEST(ProceduralDrivers, Failures)
{
  TempDir dir;
  ASSERT_TRUE(WriteFileText(dir.File("bad.txt"), "r = color [1]"));
  ASSERT_TRUE(WriteFileText(dir.File("good.txt"), "r = 1"));
  // A valid input picture, so that the filter case with bad.txt fails because of the script and
  // not while loading.
  Picture in = MakePicture(2, 2, [](int, int) { return 0xFFFFFFFFu; });
  ASSERT_EQ(in.SaveTga(dir.File("in.tga").c_str()), 0);
  const std::string gen = MORWICK_GENERATE_PATH, filter = MORWICK_FILTER_PATH;
  // A command and the text its error output must begin with. The size cases differ in kind: "x" is
  // no number and is refused as an argument, while 1 is a number but is refused as a picture size.
  // A folder given as the script counts as unreadable, just like a missing file.
  struct Case
  {
    std::string command;
    std::string errorStart;
  } cases[] = {
    {gen + " 4 4 " + Quote(dir.File("bad.txt")) + " " + Quote(dir.File("a.tga")), "Error STR_EVAL_DIM in expression r = color [1]\n"},
    {gen + " 4 4 " + Quote(dir.File("missing.txt")) + " " + Quote(dir.File("a.tga")), "Cannot read"},
    {gen + " 4 4 " + Quote(dir.Path()) + " " + Quote(dir.File("a.tga")), "Cannot read"},
    {gen + " 4 x " + Quote(dir.File("good.txt")) + " " + Quote(dir.File("a.tga")), "Invalid size"},
    {gen + " 1 4 " + Quote(dir.File("good.txt")) + " " + Quote(dir.File("a.tga")), "Error picture size"},
    {gen + " 4 4 " + Quote(dir.File("good.txt")) + " " + Quote(dir.File("a.jpg")), "Cannot save"},
    {gen + " 4 4", "usage"},
    {filter + " " + Quote(dir.File("in.tga")) + " " + Quote(dir.File("bad.txt")) + " " + Quote(dir.File("b.tga")), "Error STR_EVAL_"},
    {filter + " " + Quote(dir.File("none.tga")) + " " + Quote(dir.File("good.txt")) + " " + Quote(dir.File("b.tga")), "Cannot load"},
    {filter + " " + Quote(dir.File("in.tga")) + " " + Quote(dir.File("good.txt")), "usage"},
  };
  for (const Case &c : cases)
  {
    std::string errors;
    EXPECT_EQ(RunTool(c.command, dir, errors), 1) << c.command;
    // substr cuts to what is there, so a message that is too short shows up as a mismatch and does
    // not throw.
    EXPECT_EQ(errors.substr(0, c.errorStart.size()), c.errorStart) << c.command;
    EXPECT_FALSE(errors.empty() || errors.back() != '\n') << errors;
  }
  // Checked after the loop because the cases reuse these names; a file written by any of them
  // would still be there.
  EXPECT_FALSE(FileExists(dir.File("a.tga")));
  EXPECT_FALSE(FileExists(dir.File("a.jpg")));
  EXPECT_FALSE(FileExists(dir.File("b.tga")));
}
