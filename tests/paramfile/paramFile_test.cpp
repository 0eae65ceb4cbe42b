/*
 * Parses small config texts into ParamFile trees, from memory or from files in a temporary folder,
 * and compares the returned LSError, the tree as DumpEntries prints it and the messages KindLog
 * collected. Evaluation and localisation are watched through global hook pointers: a test points
 * the hook at its own object, parses, reads values and checks what came through. The hooks are
 * shared by the whole program, so the tests that replace one put the former pointer back.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include "engine/ParamFile/paramClassSource.h"
#include "essentials/Strings/numberScan.h"
#include "paramTextTestUtil.h"

namespace
{
std::string ReadText(const std::string &path)
{
  std::vector<unsigned char> bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Records every call the parser and the values make on the evaluator. It
// evaluates a little: numbers are numbers, 1+2 is 3, other texts <text>
// (outer parentheses dropped).
struct RecordingEvaluator : Evaluator
{
  // Refers to the vector in RecordingFunctions, so creation, use and destruction land in one
  // ordered list that can still be read once the evaluator is gone. The hook object must outlive
  // the evaluators it makes.
  std::vector<std::string> &calls;
  explicit RecordingEvaluator(std::vector<std::string> &c) : calls(c) {}
  ~RecordingEvaluator() override { calls.push_back("delete"); }

  // Drops one outer pair of parentheses, then knows one sum and plain decimals: "(1+2)" gives 3,
  // "(5)" gives 5 and "(y)" gives <y>. The angle brackets tell an evaluated text from one that was
  // merely copied.
  static std::string Result(const char *text)
  {
    std::string t = text;
    if (t.size() >= 2 && t.front() == '(' && t.back() == ')') t = t.substr(1, t.size() - 2);
    if (t == "1+2") return "3";
    return IsWholeDecimal(t.c_str()) ? t : "<" + t + ">";
  }
  void BeginContext() override { calls.push_back("begin"); }
  void EndContext() override { calls.push_back("end"); }
  float EvaluateFloat(const char *text) override
  {
    calls.push_back(std::string("float ") + text);
    // An unknown text gives 0, because strtof stops at the "<" that Result puts in front.
    return std::strtof(Result(text).c_str(), nullptr);
  }
  float EvaluateEnumValue(const char *text) override
  {
    calls.push_back(std::string("enum ") + text);
    return std::strtof(text, nullptr);
  }
  RString EvaluateText(const char *text) override
  {
    calls.push_back(std::string("text ") + text);
    return RString(Result(text).c_str());
  }
  void Execute(const char *text) override { calls.push_back(std::string("exec ") + text); }
  void DefineVariable(const char *name, float value, bool a, bool b) override
  {
    char text[128];
    snprintf(text, sizeof text, "define %s %g %d %d", name, static_cast<double>(value), a, b);
    calls.push_back(text);
  }
};

// Installs itself as the evaluator hook while it lives.
struct RecordingFunctions : EvaluatorFunctions
{
  std::vector<std::string> calls;
  EvaluatorFunctions *saved;
  // Saves the former hook before replacing it. The destructor restores that one, so nested
  // instances must end in reverse order.
  RecordingFunctions() : saved(EvaluatorFunctionsHook) { EvaluatorFunctionsHook = this; }
  ~RecordingFunctions() override { EvaluatorFunctionsHook = saved; }
  Evaluator *CreateEvaluator(void *a, void *b) override
  {
    // Reads the two context pointers given to Parse as text, so a test using this hook has to pass
    // two null-terminated strings.
    calls.push_back(std::string("create ") + static_cast<const char *>(a) + " " + static_cast<const char *>(b));
    return new RecordingEvaluator(calls);
  }
};
} // namespace

TEST(ParamFileEvaluator, CallsAroundParseAndReads)
{
  // Declared before the file and so destroyed after it: an evaluator the file still holds can
  // record its deletion.
  RecordingFunctions hook;
  ParamFile file;
  const std::string text = "enum {A, B = 5, C};\n__EXEC(x = 1);\nv = __EVAL(1+2);\nw = __EVAL(y);\ne = @1+2;\n"
                           "a[] = {@4, __EVAL(5)};\n";
  auto *source = new QIStrStream(text.data(), static_cast<int>(text.size()));
  QIPreprocessedStream in(source);
  char a[] = "A", b[] = "B";
  ASSERT_EQ(file.Parse(in, nullptr, a, b), LSNoError);
  // A has no value of its own and becomes 0 without an evaluator call; B goes through
  // EvaluateEnumValue, and C follows with 5 + 1 = 6. __EVAL passes its parentheses along, as in
  // "(1+2)". The @ expressions cause no call, since the parser stores them as text.
  const std::vector<std::string> parse = {"create A B", "begin",         "define A 0 1 1", "enum 5",
                                          "define B 5 1 1", "define C 6 1 1", "exec x = 1",     "text (1+2)",
                                          "text (y)",       "text (5)",       "end"};
  EXPECT_EQ(hook.calls, parse);
  EXPECT_EQ(DumpEntries(file), "v=i3 w=\"<y>\" e=@\"1+2\" a[]={@\"4\",i5}");

  // Expression values evaluate when read: text in a context of its own.
  hook.calls.clear();
  ParamEntryHandle e = file.GetEntryByName("e");
  EXPECT_EQ(e->GetInt(), 3);
  EXPECT_STREQ(e->GetValue(), "3");
  EXPECT_STREQ(file.EvaluateText("1+2"), "3");
  // GetInt asks for a float and makes the first call. The begin, text, end group comes from
  // GetValue, and the last call from the file's own EvaluateText, which opens no context.
  EXPECT_EQ(hook.calls, (std::vector<std::string>{"float 1+2", "begin", "text 1+2", "end", "text 1+2"}));

  // The writer asks an expression item for its value: a number keeps the
  // array on one line.
  hook.calls.clear();
  EXPECT_EQ(SaveToText(*file.GetEntryByName("a")), "a[]={@\"4\",5};\n");
  // Just one evaluation: the item from __EVAL(5) became the integer 5 during the parse. The saved
  // text holds the expression, not its result.
  EXPECT_EQ(hook.calls, (std::vector<std::string>{"begin", "text 4", "end"}));

  // The evaluator lives until the file is cleared.
  hook.calls.clear();
  e.Free();
  file.Clear();
  EXPECT_EQ(hook.calls, (std::vector<std::string>{"delete"}));
  // Without an evaluator the result is empty, not the given text as with the default evaluator
  // below.
  EXPECT_TRUE(file.EvaluateText("x").IsEmpty());
}

// Without another hook: texts stay texts, numbers are 0, nothing is defined.
TEST(ParamFileEvaluator, DefaultEvaluatesNothing)
{
  ParamFile file;
  KindLog log;
  // The default evaluator returns the __EVAL text unchanged, parentheses included, so v becomes a
  // string. The enum and __EXEC are accepted but leave no entry.
  ASSERT_EQ(ParseTextInto(file, "v = __EVAL(1+2); e = @1+2; enum {A = 4}; __EXEC(z = 2);"), LSNoError);
  EXPECT_EQ(DumpEntries(file), "v=\"(1+2)\" e=@\"1+2\"");
  ParamEntryHandle e = file.GetEntryByName("e");
  EXPECT_EQ(e->GetFloat(), 0.0f);
  EXPECT_STREQ(e->GetValue(), "1+2");
  EXPECT_STREQ(file.EvaluateText("abc"), "abc");
  EXPECT_TRUE(log.lines.empty());
}

// "$STR" texts go to the config files' own localisation hook.
TEST(ParamFileEvaluator, ConfigLocalisationHook)
{
  struct Upper : LocalizeStringFunctions
  {
    RString Localize(const char *key) override { return RString((std::string("loc:") + key).c_str()); }
  } upper;
  LocalizeStringFunctions *saved = ParamLocalizeStringFunctionsHook;
  ParamLocalizeStringFunctionsHook = &upper;
  ParamFile file;
  ASSERT_EQ(ParseTextInto(file, "s = \"$STR_hello\";"), LSNoError);
  EXPECT_STREQ(file.GetEntryByName("s")->GetValue(), "loc:STR_hello");
  ParamLocalizeStringFunctionsHook = saved;
  // The same entry reads differently once the former hook is back, so the translation happens on
  // reading and is not stored by the parse.
  EXPECT_STREQ(file.GetEntryByName("s")->GetValue(), "STR_hello");
  EXPECT_STREQ(LocalizeStringFunctionsHook->Localize("STR_x"), "STR_x");
}

// --- files

TEST(ParamFileParse, FileThroughPreprocessor)
{
  TempDir dir;
  std::string main = dir.File("main.cpp");
  // The line end after "t = 2" stands in for the missing ';'. That is logged as an error, yet
  // Parse still returns LSNoError and keeps the entry.
  ASSERT_TRUE(WriteFileText(dir.File("sub.h"), "s = 1;\nt = 2\n"));
  ASSERT_TRUE(WriteFileText(main, "#define V 7\n// note\nclass A\n{\n  x = V;\n#include \"sub.h\"\n  y = 3\n};\n"));
  ParamFile file;
  KindLog log;
  ASSERT_EQ(file.Parse(main.c_str()), LSNoError);
  EXPECT_STREQ(file.GetName(), main.c_str());
  EXPECT_EQ(DumpEntries(file), "class A{x=i7 s=i1 t=i2 y=i3}");
  EXPECT_EQ(log.Joined(), "E:File " + dir.File("sub.h") + ", line 2: '/A.t': Missing ';' at the end of line\n" +
                            "E:File " + main + ", line 7: '/A.y': Missing ';' at the end of line\n");
  ParamClass *a = file.EntryAt(0)->GetLoadedClassInterface();
  EXPECT_EQ(a->GetParentClass(), &file);
  EXPECT_EQ(a->EntryAt(0)->GetInt(), 7);

  // After the parse the file has its name again: paths of messages begin with it.
  log.lines.clear();
  // A failed lookup returns an entry that answers IsError, not null, so it can be used with the
  // arrow at once.
  EXPECT_TRUE(file.GetEntryByName("missing")->IsError());
  EXPECT_EQ(log.Joined(), "C:No entry '" + main + ".missing'.\n");
  EXPECT_STREQ(file.GetDebugName(), "main.cpp");
  file.Clear();
}

TEST(ParamFileParse, EndInsideClass)
{
  TempDir dir;
  std::string path = dir.File("cfg.cpp");
  ASSERT_TRUE(WriteFileText(path, "class A\n{\n  x = 1;\n"));
  ParamFile file;
  KindLog log;
  EXPECT_EQ(file.Parse(path.c_str()), LSBadStructure);
  EXPECT_EQ(log.Joined(), "W:File " + path + ", line 4: /A/: Missing '}'\n");
  // The unfinished class is not added to the file, so x is lost with it although its own line was
  // complete.
  EXPECT_EQ(file.EntryCountRaw(), 0);
}

TEST(ParamFileParse, StrayBraceReportsTheRest)
{
  TempDir dir;
  std::string path = dir.File("cfg.cpp");
  ASSERT_TRUE(WriteFileText(path, "x = 1;\n};\ny = 2;\n"));
  ParamFile file;
  KindLog log;
  EXPECT_EQ(file.Parse(path.c_str()), LSBadStructure);
  EXPECT_EQ(log.Joined(), "W:Config : some input after EndOfFile.\n");
  EXPECT_EQ(DumpEntries(file), "x=i1");
}

// A '}' at the top level ends the parse; only input after it is unread input,
// so a brace at the very end (blanks and ';' after it included) is no error.
TEST(ParamFileParse, BraceAtTheEndIsNoError)
{
  struct Case
  {
    const char *text;
    LSError result;
    const char *log;
  };
  // Blanks and ';' after the closing brace are skipped before leftovers are looked for. In
  // "x=1;};;z=2;" both ';' are passed and z is found; in "x=1;\n}};" the second brace is itself
  // the leftover. x is kept in each case.
  const Case cases[] = {
    {"x=1;}", LSNoError, ""},
    {"x=1;\n} ; ;\n\n", LSNoError, ""},
    {"x=1;}y", LSBadStructure, "W:Config : some input after EndOfFile.\n"},
    {"x=1;\n}};\n", LSBadStructure, "W:Config : some input after EndOfFile.\n"},
    {"x=1;};;z=2;", LSBadStructure, "W:Config : some input after EndOfFile.\n"},
  };
  TempDir dir;
  std::string path = dir.File("cfg.cpp");
  for (const Case &c : cases)
  {
    ASSERT_TRUE(WriteFileText(path, c.text));
    ParamFile file;
    KindLog log;
    EXPECT_EQ(file.Parse(path.c_str()), c.result) << c.text;
    EXPECT_EQ(log.Joined(), c.log) << c.text;
    EXPECT_EQ(DumpEntries(file), "x=i1") << c.text;
  }
}

// A file that cannot be read, or that the preprocessor refuses, is an error;
// the file is named after the path and keeps the entries it held.
TEST(ParamFileParse, UnreadableFilesAreErrors)
{
  TempDir dir;
  std::string good = dir.File("good.cpp");
  ASSERT_TRUE(WriteFileText(good, "x = 1;"));
  ASSERT_TRUE(WriteFileText(dir.File("bad.cpp"), "x = 2;\n#include \"nothere.h\"\n"));
  struct Case
  {
    std::string path;
    LSError result;
    std::string firstMessage;
  };
  // dir.Path() is a folder, so it exists but cannot be read as a file. In bad.cpp the include
  // fails after a valid "x = 2;", and that value must not reach the tree either.
  const Case cases[] = {
    {dir.File("missing.cpp"), LSNoSuchFile, "E:Config " + dir.File("missing.cpp") + ": cannot be read (No such file)"},
    {dir.Path(), LSUnknownError, "E:Config " + dir.Path() + ": cannot be read (Unknown error)"},
    {dir.File("bad.cpp"), LSBadStructure, "W:Include file " + dir.File("nothere.h") + " not found."},
  };
  for (const Case &c : cases)
  {
    ParamFile file;
    ASSERT_EQ(file.Parse(good.c_str()), LSNoError);
    // Created after the good parse, so lines[0] is the first message of the failing one. Later
    // messages are not compared.
    KindLog log;
    EXPECT_EQ(file.Parse(c.path.c_str()), c.result) << c.path;
    ASSERT_FALSE(log.lines.empty()) << c.path;
    EXPECT_EQ(log.lines[0], c.firstMessage);
    EXPECT_STREQ(file.GetName(), c.path.c_str());
    EXPECT_EQ(DumpEntries(file), "x=i1") << c.path;
    EXPECT_NE(file.GetEvaluator(), nullptr) << c.path;
    EXPECT_EQ(file.EntryAt(0)->GetInt(), 1);
  }
}

TEST(ParamFileParse, SecondParseReplacesTheFirst)
{
  TempDir dir;
  std::string one = dir.File("one.cpp"), two = dir.File("two.cpp");
  ASSERT_TRUE(WriteFileText(one, "class A { x = 1; }; a = 1;"));
  ASSERT_TRUE(WriteFileText(two, "b = 2;"));
  ParamFile file;
  ASSERT_EQ(file.Parse(one.c_str()), LSNoError);
  ASSERT_EQ(file.Parse(two.c_str()), LSNoError);
  EXPECT_EQ(DumpEntries(file), "b=i2");
  // The file's own name as the path.
  ASSERT_EQ(file.Parse(file.GetName()), LSNoError);
  EXPECT_EQ(DumpEntries(file), "b=i2");
  // The argument was the name the file itself holds, which Parse also sets, so the path has to
  // survive that step.
  EXPECT_STREQ(file.GetName(), two.c_str());
}

// Saved text parses back to the same tree through the preprocessor, texts
// that look like comments and directives included.
TEST(ParamFileParse, SaveAndParseBack)
{
  TempDir dir;
  std::string path = dir.File("cfg.cpp");
  ASSERT_TRUE(WriteFileText(path, "class Base { access = 1; k[] = {1, 2.5, \"s\", {}}; };\n"
                                  "class D : Base { f = 0.1; e = @\"a // b\"; s = \"/* x */ #define \"\"q\"\"\"; };\n"
                                  "class L;\ndelete M;\nline = \"one\" \\n \"#two\";\n"));
  ParamFile file;
  ASSERT_EQ(file.Parse(path.c_str()), LSNoError);
  std::string before = DumpEntries(file);
  std::string saved = dir.File("saved.cpp");
  ASSERT_EQ(file.Save(saved.c_str()), LSNoError);
  // The input had bare line feeds, the saved file has CR LF. The string item "s" spreads the array
  // over several lines, and quotes inside a text stay doubled so that they do not end it.
  EXPECT_EQ(ReadText(saved), "class Base\r\n{\r\n\taccess=1;\r\n\tk[]=\r\n\t{\r\n\t\t1,\r\n\t\t2.5,\r\n\t\t\"s\",\r\n"
                             "\t\t{}\r\n\t};\r\n};\r\nclass D: Base\r\n{\r\n\tf=0.1;\r\n\te=@\"a // b\";\r\n"
                             "\ts=\"/* x */ #define \"\"q\"\"\";\r\n};\r\nclass L;\r\ndelete M;\r\n"
                             "line=\"one\" \\n \"#two\";\r\n");
  ParamFile back;
  KindLog log;
  ASSERT_EQ(back.Parse(saved.c_str()), LSNoError);
  EXPECT_EQ(DumpEntries(back), before);
  EXPECT_EQ(log.Joined(), "");
}

// A source that could unload is wrapped: text files never unload.
TEST(ParamFileParse, UnloadableSourceIsWrapped)
{
  struct Source : IParamClassSource
  {
    bool RequestData(int, int) override { return true; }
    void LoadClass(ParamClass *, const RStringB &) override {}
    bool GetBaseName(RStringB &, const ParamClassPlaceholder *) override { return false; }
    ParamFile *GetFile() const override { return nullptr; }
    RString GetSourceId() const override { return RString("id"); }
    RString GetOwnerName() const override { return RString("owner"); }
    RString GetDebugName() const override { return RString("debug"); }
    void SetOwnerName(const RString &) override {}
    bool CanUnload() const override { return true; }
    void SetContext(void *) override {}
  };
  Ref<Source> source(new Source);
  ParamFile file;
  KindLog log;
  ASSERT_EQ(ParseTextInto(file, "class A { x = 1; };"), LSNoError);
  static const char text[] = "class A { x = 1; };";
  // sizeof counts the terminating null, which is not part of the text.
  QIPreprocessedStream in(new QIStrStream(text, sizeof text - 1));
  ASSERT_EQ(file.Parse(in, source), LSNoError);
  EXPECT_EQ(log.Joined(), "M:Strange - source owner of .cpp file can unload\n");
  ASSERT_NE(file.GetSource(), nullptr);
  // The file holds another object in place of the given source, and its classes share that object.
  // It answers false to CanUnload, which keeps class A out of the unload list.
  EXPECT_NE(file.GetSource(), source.GetRef());
  EXPECT_FALSE(file.GetSource()->CanUnload());
  ParamClass *a = file.EntryAt(0)->GetLoadedClassInterface();
  EXPECT_EQ(a->GetSource(), file.GetSource());
  EXPECT_FALSE(a->IsInUnloadList());
  EXPECT_EQ(file.GetUnloadCount(), 0);
  file.Clear();
}
