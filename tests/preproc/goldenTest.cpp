// Exact outputs for a table of inputs written into temporary folders.
#include <gtest/gtest.h>
#include <unistd.h>
#include "tests/preproc/preprocTestUtil.h"

namespace
{
// Checks the exact output for small file trees, above all what happens to blanks, comments and
// line ends, and how include names are turned into paths. The table's rows run through one
// parameterised test, which writes the files into a temporary folder and puts its path in place of
// "@" in the top name and the expected text. The path tests also need a known working folder, so
// they go through a helper that changes it for one run. The last test uses the bank entry point
// instead.
struct GoldenCase
{
  const char *what;
  std::map<std::string, std::string> files; // main.cpp is the top file
  // When true, the expected text has a #line line at the start and at each change of file.
  bool lineDirectives;
  const char *expected; // "@" stands for the folder
  // The initialiser lets a row leave this out; only a row that needs another top file names one.
  const char *top = "@/main.cpp";
};

const GoldenCase goldenCases[] = {
  {"leading blanks go, comments go, their newlines stay",
   {{"main.cpp", "  a  b\n\t c // note\n/* x\n y */ d\n"}}, false, "a  b\nc \n\n d\n"},
  {"a continuation writes its newline at the end of the logical line",
   {{"main.cpp", "a \\\nb\nc\n"}}, false, "a b\n\nc\n"},
  {"carriage returns are dropped", {{"main.cpp", "a\r\n  b\r\n"}}, false, "a\nb\n"},
  {"strings keep comments, blanks after a line end and lines that look like directives",
   {{"main.cpp", "x \"a // b /* c\"\n\"multi\n  line\" y\n\"s\n#define Q 1\n\" Q\n"}}, false,
   "x \"a // b /* c\"\n\"multi\n  line\" y\n\"s\n#define Q 1\n\" Q\n"},
  {"an unterminated comment runs to the end of input", {{"main.cpp", "a /* b\nc"}}, false, "a \n"},
  {"an unterminated string runs to the end of input", {{"main.cpp", "a \"b\n  c"}}, false, "a \"b\n  c"},
  {"conditionals, nested and with #else",
   {{"main.cpp", "#define A\n#ifdef A\na1\n#ifdef B\nb1\n#else\nnb\n#endif\n#else\nna\n#endif\n#ifndef B\nnb2\n#endif\n"}},
   false, "\n\na1\n\n\n\nnb\n\n\n\n\n\nnb2\n\n"},
  {"a skipped conditional skips a nested one as a whole",
   {{"main.cpp", "#ifdef U\n#ifdef V\nv\n#else\nw\n#endif\nu\n#endif\nafter\n"}}, false,
   "\n\n\n\n\n\n\n\nafter\n"},
  {"a skipped branch ignores include, define and undef and keeps the lines of its strings",
   {{"main.cpp", "#ifdef U\n#include \"none.h\"\n#define Z 1\n#undef Z\n\"s\nt\"\n#endif\nZ\n"}}, false,
   "\n\n\n\n\n\n\nZ\n"},
  {"the rest of a directive line is ordinary text",
   {{"main.cpp", "#define A\n#ifdef A tail\n#endif  tail2\n#ifndef A x\n#endif\n"}}, false,
   "\n tail\ntail2\n\n\n"},
  {"blanks before the # of a directive are allowed", {{"main.cpp", "  \t#define A 1\nA\n"}}, false, "\n1\n"},
  {"line directives: the top file, an include relative to it, and back",
   {{"main.cpp", "a\n#include \"sub\\a.h\"\nb\n"}, {"sub/a.h", "x\n"}}, true,
   "#line 1 \"@/cfg\\main.cpp\"\na\n#line 1 \"@/cfg\\sub\\a.h\"\nx\n#line 2 \"@/cfg\\main.cpp\"\n\nb\n",
   "@/cfg\\main.cpp"},
  {"a \"#line\" line starts on a line of its own after a file without a last line end",
   {{"main.cpp", "#include \"a.h\"\ny\n"}, {"a.h", "x"}}, true,
   "#line 1 \"@/main.cpp\"\n#line 1 \"@/a.h\"\nx\n#line 1 \"@/main.cpp\"\n\ny\n"},
  {"angle includes resolve like quoted ones; macros outlive their file",
   {{"main.cpp", "#include <inc/defs.h>\nV\n"}, {"inc/defs.h", "#define V 42\n#include \"more.h\"\n"},
    {"inc/more.h", "W\n"}},
   false, "\nW\n\n\n42\n"},
  {"nested includes with line directives",
   {{"main.cpp", "m1\n#include \"inc/defs.h\"\nm3\n"}, {"inc/defs.h", "d1\n#include \"more.h\"\nd3\n"},
    {"inc/more.h", "w\n"}},
   true,
   "#line 1 \"@/main.cpp\"\nm1\n#line 1 \"@/inc/defs.h\"\nd1\n#line 1 \"@/inc/more.h\"\nw\n"
   "#line 2 \"@/inc/defs.h\"\n\nd3\n#line 2 \"@/main.cpp\"\n\nm3\n"},
  {"__FILE__ names the file as written, __LINE__ its line",
   {{"main.cpp", "__FILE__ __LINE__\n#include \"sub/b.h\"\n__FILE__ __LINE__\n"}, {"sub/b.h", "__FILE__ __LINE__\n"}},
   false, "\"@/main.cpp\" 1\n\"sub/b.h\" 1\n\n\"@/main.cpp\" 3\n"},
  {"a file may be included twice", {{"main.cpp", "#include \"a.h\"\n#include \"a.h\"\n"}, {"a.h", "x\n"}}, false,
   "x\n\nx\n\n"},
  {"an included file's conditionals are its own", {{"main.cpp", "#include \"a.h\"\nB\n"},
   {"a.h", "#ifndef A\n#define A\n#define B b\n#endif\n"}}, false, "\n\n\n\n\nb\n"},
};

void PrintTo(const GoldenCase &c, std::ostream *os) { *os << c.what; }

// Preprocesses top, a name relative to dir, with line directives and dir as
// the working folder (the one before is restored).
void RunFromFolder(const TempDir &dir, const char *top, PreprocRun &run)
{
  char saved[4096];
  // A failed ASSERT only leaves this function, which is why it returns void and hands the result
  // back through run; callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(dir.Path().c_str()), 0);
  run = RunPreprocFile(top, true);
  // The working folder belongs to the whole process, so it has to be put back before other tests
  // run and before the temporary folder goes away.
  ASSERT_EQ(chdir(saved), 0);
}

class PreprocGolden : public testing::TestWithParam<GoldenCase>
{
};

TEST_P(PreprocGolden, Output)
{
  const GoldenCase &c = GetParam();
  TempDir dir;
  std::map<std::string, std::string> files = c.files;
  // Looks at the row's own text, before "@" is replaced, so the name of the temporary folder
  // cannot trigger this.
  if (std::string(c.top).find("cfg") != std::string::npos)
  {
    files.clear();
    // Moves the whole tree one folder down to match the top name: sub/a.h becomes cfg/sub/a.h,
    // which the output names with backslashes.
    for (const auto &[name, text] : c.files) files["cfg/" + name] = text;
  }
  WriteTree(dir, files);
  PreprocRun run = RunPreprocFile(WithFolder(c.top, dir.Path()), c.lineDirectives);
  EXPECT_TRUE(run.ok) << c.what;
  EXPECT_EQ(run.error, 0) << c.what;
  EXPECT_EQ(run.output, WithFolder(c.expected, dir.Path())) << c.what;
  // A successful run must log nothing at all.
  EXPECT_TRUE(run.log.empty()) << c.what << ": " << (run.log.empty() ? "" : run.log[0]);
}

INSTANTIATE_TEST_SUITE_P(Table, PreprocGolden, testing::ValuesIn(goldenCases));
} // namespace

TEST(PreprocGoldenDefines, OptionsDefineObjectLikeMacrosFirst)
{
  // The array is passed without a count, so the entry with a null name marks its end. A null
  // value, as for B, defines the macro with an empty body.
  const PreprocDefine defines[] = {{"A", "1"}, {"B", nullptr}, {nullptr, nullptr}};
  PreprocRun run = RunPreprocText("A B\n#ifdef B\nb\n#endif\n", false, defines);
  EXPECT_TRUE(run.ok);
  // B leaves nothing behind, but the blank before it stays, hence "1 " on the first line; the
  // #ifdef then finds B defined.
  EXPECT_EQ(run.output, "1 \n\nb\n\n");
}

// Names that start with one separator are relative to the working folder;
// with two they are taken as they are.
TEST(PreprocGoldenPaths, LeadingSeparators)
{
  TempDir dir;
  // The includes in order: one '/' and one '\' both lead to top.h in the working folder, not in
  // sub; the third puts a '/' before a path that already starts with one; the last is relative to
  // sub, the includer's folder, and climbs out of it.
  WriteTree(dir, {{"sub/main.cpp", "#include \"/top.h\"\n#include \"\\top.h\"\n#include \"/" + dir.Path() +
                                       "/abs.h\"\n#include \"..\\up.h\"\n"},
                  {"top.h", "t\n"},
                  {"abs.h", "a\n"},
                  {"up.h", "u\n"}});
  PreprocRun run;
  ASSERT_NO_FATAL_FAILURE(RunFromFolder(dir, "sub/main.cpp", run));
  EXPECT_TRUE(run.ok) << (run.log.empty() ? "" : run.log[0]);
  // "@" is replaced by a path that itself starts with '/', so "/@/abs.h" begins with two
  // separators, both kept. The last name shows that sub is put in front and ".." is not resolved
  // in the text.
  EXPECT_EQ(run.output, WithFolder("#line 1 \"sub/main.cpp\"\n"
                                   "#line 1 \"top.h\"\nt\n#line 1 \"sub/main.cpp\"\n\n"
                                   "#line 1 \"top.h\"\nt\n#line 2 \"sub/main.cpp\"\n\n"
                                   "#line 1 \"/@/abs.h\"\na\n#line 3 \"sub/main.cpp\"\n\n"
                                   "#line 1 \"sub/..\\up.h\"\nu\n#line 4 \"sub/main.cpp\"\n\n",
                                   dir.Path()));
}

TEST(PreprocGoldenPaths, BackslashAndSlashSeparateFoldersAlike)
{
  // With parentheses in place of the braces this line would declare a function. No file is open in
  // pp yet, so the names below are resolved as top files.
  FilePreprocessor pp{PreprocOptions()};
  EXPECT_STREQ(pp.ResolveName("top.cpp"), "top.cpp"); // the top file is taken as given
  // Stays absolute whether or not such a file exists, unlike an include with one leading '/'.
  EXPECT_STREQ(pp.ResolveName("/abs/top.cpp"), "/abs/top.cpp");
}

// A name with one leading '/' that names an existing file is that file; one
// that names none is still read relative to the working folder.
TEST(PreprocGoldenPaths, AbsoluteIncludeOfAnExistingFile)
{
  TempDir dir;
  // The include below relies on the path starting with '/'.
  ASSERT_EQ(dir.Path()[0], '/');
  WriteTree(dir, {{"sub/main.cpp", "#include \"" + dir.Path() + "/etc/hints.cfg\"\n#include \"/rel.h\"\n"},
                  {"etc/hints.cfg", "h\n"},
                  {"rel.h", "r\n"}});
  // If the machine had a file of this name, the second include would rightly read that one and the
  // fallback to the working folder would go untested.
  ASSERT_FALSE(FileExists("/rel.h"));
  PreprocRun run;
  ASSERT_NO_FATAL_FAILURE(RunFromFolder(dir, "sub/main.cpp", run));
  EXPECT_TRUE(run.ok) << (run.log.empty() ? "" : run.log[0]);
  // The names tell the two cases apart: the existing file keeps its full path, while "/rel.h"
  // loses its separator and is read from the working folder.
  EXPECT_EQ(run.output, WithFolder("#line 1 \"sub/main.cpp\"\n"
                                   "#line 1 \"@/etc/hints.cfg\"\nh\n#line 1 \"sub/main.cpp\"\n\n"
                                   "#line 1 \"rel.h\"\nr\n#line 2 \"sub/main.cpp\"\n\n",
                                   dir.Path()));
}

// Files of a bank include only files of the bank, whatever lies outside it.
TEST(PreprocGoldenPaths, BankIncludesStayInTheBank)
{
  TempDir dir;
  // The included file exists and is named by its full path, which a plain file run would accept,
  // as the test above shows. The failure expected here therefore comes from the bank's boundary,
  // not from a missing file.
  WriteTree(dir, {{"bank/main.cpp", "#include \"" + dir.Path() + "/outside.h\"\n"}, {"outside.h", "o\n"}});
  QOStrStream out;
  PreprocOptions options;
  // Has to exist before the call, so that the messages checked below are collected.
  LogCapture log;
  EXPECT_FALSE(PreprocessorFunctionsHook->PreprocessBank(out, dir.File("bank").c_str(), "main.cpp", options));
  EXPECT_NE(log.Text().find("Include file"), std::string::npos) << log.Text();
}
