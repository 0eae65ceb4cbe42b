// Every error code with its exact report: the innermost file and its line.
#include <gtest/gtest.h>
#include "tests/preproc/preprocTestUtil.h"

namespace
{
// Runs faulty sources through the preprocessor and checks the error number and the whole log. The
// table pairs small file trees with the lines they must log; the parameterised test writes each
// tree into its own temporary folder, preprocesses main.cpp and puts the folder's path in place of
// "@" before comparing. Separate tests cover a top file that is missing or is a folder, and the
// limits on expansion and output size, which the table has no fields for.
struct ErrorCase
{
  // Shown when a row fails. The number it starts with repeats code for the reader and is not
  // checked.
  const char *what;
  std::map<std::string, std::string> files; // main.cpp is the top file
  int code;
  std::vector<std::string> log; // "@" stands for the folder
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of ErrorCase; otherwise a failing row is not shown by its description.
void PrintTo(const ErrorCase &c, std::ostream *os) { *os << c.what; }

std::string Report(int code, const char *source, int line)
{
  return "Preprocessor failed on file @/main.cpp - error " + std::to_string(code) + " (source @/" + source +
         ", line " + std::to_string(line) + ").";
}

const ErrorCase errorCases[] = {
  {"1: a missing include logs two lines; the report names the includer's line",
   {{"main.cpp", "a\n#include \"nope.h\"\n"}},
   1,
   {"Include file @/nope.h not found.", "Cannot include file nope.h", Report(1, "main.cpp", 2)}},
  {"1: an empty include name fails the assertion",
   {{"main.cpp", "#include \"\"\n"}},
   1,
   {"PreprocC/preprocC(42) : Assertion failed 'filename.GetLength() > 0'", "Include file  not found.",
    "Cannot include file ", Report(1, "main.cpp", 1)}},
  {"2: #include without a quote or <", {{"main.cpp", "\n#include nope.h\n"}}, 2, {Report(2, "main.cpp", 2)}},
  {"2: an include name not closed on its line",
   {{"main.cpp", "#include \"abc\n\"\n"}},
   2,
   {"Include file name not closed by \"", Report(2, "main.cpp", 1)}},
  {"4: a parameter list not closed by )", {{"main.cpp", "#define F(a;b) x\n"}}, 4, {Report(4, "main.cpp", 1)}},
  {"6: #endif outside a conditional", {{"main.cpp", "a\n#endif\n"}}, 6, {Report(6, "main.cpp", 2)}},
  {"6: #else outside a conditional", {{"main.cpp", "#else\n"}}, 6, {Report(6, "main.cpp", 1)}},
  {"6: an included file cannot close its includer's conditional",
   {{"main.cpp", "#ifdef A\n#else\n#include \"inc.h\"\n#endif\n"}, {"inc.h", "x\n#endif\n"}},
   6,
   {Report(6, "inc.h", 2)}},
  {"7: a blank between # and the word", {{"main.cpp", "# define X\n"}}, 7, {Report(7, "main.cpp", 1)}},
  {"7: #if is not a directive here", {{"main.cpp", "#if X\n"}}, 7, {Report(7, "main.cpp", 1)}},
  {"7: #line is not a directive here", {{"main.cpp", "\n\n#line 3\n"}}, 7, {Report(7, "main.cpp", 3)}},
  {"7: an unknown word also fails in a skipped branch",
   {{"main.cpp", "#ifdef U\n#pragma x\n#endif\n"}},
   7,
   {Report(7, "main.cpp", 2)}},
  {"8: end of input inside arguments", {{"main.cpp", "#define F(a) a\nF(1, (2)"}}, 8, {Report(8, "main.cpp", 2)}},
  {"9: more arguments than parameters", {{"main.cpp", "#define F(a) a\nF(1,2)\n"}}, 9, {Report(9, "main.cpp", 2)}},
  {"9: an argument for a macro declared with ()", {{"main.cpp", "#define Z() z\nZ(x)\n"}}, 9,
   {Report(9, "main.cpp", 2)}},
  {"10: fewer arguments than parameters", {{"main.cpp", "#define F(a,b) a\nF(1)\n"}}, 10,
   {Report(10, "main.cpp", 2)}},
  {"10: empty parentheses for a macro with a parameter", {{"main.cpp", "#define F(a) a\nF()\n"}}, 10,
   {Report(10, "main.cpp", 2)}},
  {"10: a macro with parameters used as a plain word", {{"main.cpp", "#define F(a) a\nx F y\n"}}, 10,
   {Report(10, "main.cpp", 2)}},
  {"10: a blank between the name and (", {{"main.cpp", "#define F(a) a\nF (1)\n"}}, 10,
   {Report(10, "main.cpp", 2)}},
  {"10: a body's call cannot take its arguments from after the use",
   {{"main.cpp", "#define F(x) [x]\n#define G F\nG(1)\n"}},
   10,
   {Report(10, "main.cpp", 3)}},
  {"11: #ifdef without a name", {{"main.cpp", "#ifdef 1\n#endif\n"}}, 11, {Report(11, "main.cpp", 1)}},
  {"11: #ifndef of a directive word", {{"main.cpp", "#ifndef include\n#endif\n"}}, 11,
   {Report(11, "main.cpp", 1)}},
  {"11: #undef without a name", {{"main.cpp", "#undef (x)\n"}}, 11, {Report(11, "main.cpp", 1)}},
  {"11: #define without a name", {{"main.cpp", "#define\nx\n"}}, 11,
   {"#define without a macro name", Report(11, "main.cpp", 2)}},
  {"12: #ifdef without #endif", {{"main.cpp", "#ifdef A\nx\n"}}, 12, {Report(12, "main.cpp", 3)}},
  {"12: a second #else", {{"main.cpp", "#ifdef A\n#else\n#else\n#endif\n"}}, 12, {Report(12, "main.cpp", 3)}},
  {"13: a file that includes itself",
   {{"main.cpp", "x\n#include \"main.cpp\"\n"}},
   13,
   {"Include nesting deeper than 32 files: main.cpp", Report(13, "main.cpp", 2)}},
  {"14: an include name longer than 127 characters",
   {{"main.cpp", "#include \"" + std::string(128, 'n') + "\"\n"}},
   14,
   {"Include file name longer than 127 characters: " + std::string(127, 'n') + "...", Report(14, "main.cpp", 1)}},
  {"15: macro calls nested too deeply",
   {{"main.cpp", "#define F(x) x\n" + [] {
       // The 300 calls pass the limit of 256 and are left open on purpose: the depth error has to
       // come before the end of input, which would give code 8 instead.
       std::string s;
       for (int i = 0; i < 300; ++i) s += "F(";
       return s;
     }()}},
   15,
   {"Macro F nested deeper than 256 expansions", Report(15, "main.cpp", 2)}},
};

class PreprocErrorCodes : public testing::TestWithParam<ErrorCase>
{
};

TEST_P(PreprocErrorCodes, CodeAndReport)
{
  const ErrorCase &c = GetParam();
  TempDir dir;
  WriteTree(dir, c.files);
  PreprocRun run = RunPreprocFile(dir.File("main.cpp"));
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(run.error, c.code);
  std::vector<std::string> expected;
  // The folder differs from run to run, so it can only be filled in here, not in the table.
  for (const std::string &line : c.log) expected.push_back(WithFolder(line, dir.Path()));
  // Compares the whole list, so an extra, missing or reordered line fails too.
  EXPECT_EQ(run.log, expected);
}

// Makes one test per row, numbered from 0 in table order; a row inserted in the middle renumbers
// those after it.
INSTANTIATE_TEST_SUITE_P(Table, PreprocErrorCodes, testing::ValuesIn(errorCases));
} // namespace

TEST(PreprocErrorReports, AMissingTopFileHasNoSource)
{
  TempDir dir;
  PreprocRun run = RunPreprocFile(dir.File("none.cpp"));
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(run.error, 1);
  // The second line shows the full path because the top file was asked for by it; an include shows
  // the name as written. The report has no source part, as no file was open yet.
  EXPECT_EQ(run.log, (std::vector<std::string>{
                       WithFolder("Include file @/none.cpp not found.", dir.Path()),
                       WithFolder("Cannot include file @/none.cpp", dir.Path()),
                       WithFolder("Preprocessor failed on file @/none.cpp - error 1.", dir.Path()),
                     }));
}

TEST(PreprocErrorReports, AFolderIsNoFile)
{
  TempDir dir;
  // On Linux a folder can be opened for reading and fails only when read, so a successful open is
  // not enough to tell that there is a file. The result must be the same code 1 as for a missing
  // one.
  PreprocRun run = RunPreprocFile(dir.Path());
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(run.error, 1);
}

TEST(PreprocErrorReports, OutputLimits)
{
  PreprocLimits limits;
  limits.maxExpansionBytes = 1000;
  // B is ten times A with nine blanks between, 10 * 10 + 9 = 109 bytes, and C is 10 * 109 + 9 =
  // 1099, just over the limit of 1000.
  PreprocRun big = RunPreprocText("#define A xxxxxxxxxx\n#define B A A A A A A A A A A\n#define C B B B B B B B B B B\nC\n",
                                  false, nullptr, limits);
  EXPECT_EQ(big.error, PPExpansionTooLarge);
  // Fatal, because the next line reads the first entry.
  ASSERT_FALSE(big.log.empty());
  EXPECT_EQ(big.log[0], "Macro expansion larger than 1000 bytes");

  PreprocLimits small;
  small.maxOutputBytes = 100;
  // Uses no macro, so only the output limit can stop this run.
  PreprocRun run = RunPreprocText(std::string(200, 'x') + "\n", false, nullptr, small);
  EXPECT_EQ(run.error, PPOutputTooLarge);
  ASSERT_FALSE(run.log.empty());
  EXPECT_EQ(run.log[0], "Preprocessor output larger than 100 bytes");
  // Output written before the error may remain, but not beyond the limit.
  EXPECT_LE(run.output.size(), 100u);
}
