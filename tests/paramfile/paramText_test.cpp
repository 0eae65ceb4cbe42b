/*
 * Parses short pieces of config text and compares three things with the expected ones: the tree as
 * dumped by DumpEntries, the log lines in their order, and the result code. Table rows run through
 * one parameterized test; ParseTextInto wraps the text in a QIPreprocessedStream, which gives
 * #line and the line numbers in messages their meaning. Separate tests build texts too large for a
 * table, or a stream that fails, and look at links, the name index and the nesting limit. A
 * KindLog takes over the global log hook while it lives, so it must exist before the parse starts.
 */
#include <gtest/gtest.h>
#include "engine/ParamFile/paramNesting.h"
#include "paramTextTestUtil.h"

namespace
{
// One text with its full outcome. The dump counts for failed parses too: entries finished before
// the error stay, so "x = 1; } y = 2;" leaves x=i1, while a class still open at the error is
// dropped, so "class A { x = 1;" leaves nothing.
struct GoldenCase
{
  // Also printed when a check fails, to tell which row it was.
  const char *text;
  const char *dump;     // DumpEntries of the file after the parse
  const char *messages; // every log line, "W:" warning, "E:" error, each ending in '\n'
  // Independent of the messages: "x = 5\ny = 6;" logs an error for the missing ';' but still gives
  // LSNoError, because the parser goes on with y.
  LSError result;
};

// Last expected line of rows where the parse ends with text still unread. "x = 1; } y = 2;" gets
// it because of y, "x = 1; }" does not. It is a macro so that it joins the neighbouring string
// literals at compile time.
#define AFTER_EOF "W:Config : some input after EndOfFile.\n"

// Snippets of config text as the preprocessor hands them over.
const GoldenCase GoldenCases[] = {
  // values
  {"x = 5;", "x=i5", "", LSNoError},
  {"x = -3;", "x=i-3", "", LSNoError},
  {"x = 5.0;", "x=f5", "", LSNoError},
  {"x = .5;", "x=f0.5", "", LSNoError},
  {"x = 1e3;", "x=f1000", "", LSNoError},
  {"x = db20;", "x=f10", "", LSNoError},
  {"x = \"5\";", "x=\"5\"", "", LSNoError},
  {"x = 0x10;", "x=i16", "", LSNoError},
  {"x = abc def;", "x=\"abc def\"", "", LSNoError},
  {"x = 5 6;", "x=\"5 6\"", "", LSNoError},
  {"x = 1.5.2;", "x=\"1.5.2\"", "", LSNoError},
  {"x = true;", "x=\"true\"", "", LSNoError},
  {"x = @1+2;", "x=@\"1+2\"", "", LSNoError},
  {"x = @\"a;b\";", "x=@\"a;b\"", "", LSNoError},
  {"x = ;", "x=\"\"", "", LSNoError},
  {"x = __EVAL(1+2);", "x=\"(1+2)\"", "", LSNoError},
  {"x=1;\r\ny=2;\r\n", "x=i1 y=i2", "", LSNoError},
  {"= 5; = 6;", "=i5", "W:File , line 1: .: Member already defined.\n", LSNoError},
  {"x = 1; X = 2;", "x=i1", "W:File , line 1: .X: Member already defined.\n", LSNoError},
  // missing ';'
  {"x = 5\ny = 6;", "x=i5 y=i6", "E:File , line 1: '.x': Missing ';' at the end of line\n", LSNoError},
  {"class A { x = 1 };", "class A{x=i1}", "E:File , line 1: '/A.x': Missing ';' prior '}'\n", LSNoError},
  {"x = \"a\" b;", "x=\"a\"",
   "E:File , line 1: '.x': Missing ';' at the end of line\nE:Error context \nW:File , line 1: '.b': ';' encountered "
   "instead of '='\n",
   LSBadStructure},
  {"x = a", "", "W:File , line 1: '.x': '\xff' encountered instead of ';'\n", LSBadStructure},
  // quoted texts
  {"x = \"a\"\"b\";", "x=\"a\"b\"", "", LSNoError},
  {"x = \"a\" \\n \"b\";", "x=\"a\nb\"", "", LSNoError},
  {"x = \"a\"\n\\n\n\"b\";", "x=\"a\nb\"", "", LSNoError},
  {"x = \"a\nb\";", "x=\"a\nb\"", "W:File , line 1: Config: End of line encountered after a\n", LSNoError},
  {"x = \"a\" \\q \"b\";", "x=\"a\nb\"", "W:File , line 1: Config: Unsupported escape sequence \\q after a\n",
   LSNoError},
  {"x = \"a\" \\n b\";", "x=\"a\n\"", "W:File , line 1: Config: '\"' expected after a\n", LSNoError},
  {"x = \" a \";", "x=\" a \"", "", LSNoError},
  {"x = \"abc", "", "W:File , line 1: Config: End of file encountered inside a string after abc\n", LSBadStructure},
  // classes, bases, declarations, deletions
  {"class A {}; class B : A {};", "class A{} class B:A{}", "", LSNoError},
  {"class A { class C {}; class B : C {}; };", "class A{class C{} class B:C{}}", "", LSNoError},
  {"class C {}; class A { class B : C {}; };", "class C{} class A{class B:C{}}", "", LSNoError},
  {"class C { class D {}; }; class A : C { class B : D {}; };", "class C{class D{}} class A:C{class B:D{}}", "",
   LSNoError},
  {"class B : A {}; class A {};", "", "W:File , line 1: .B: Undefined base class 'A'\n" AFTER_EOF, LSBadStructure},
  {"x = 1; class A : x {};", "x=i1", "W:File , line 1: .A: 'x' is not class\n" AFTER_EOF, LSBadStructure},
  {"class A x", "", "W:File , line 1: /: 'x' encountered instead of '{'\n", LSBadStructure},
  {"class A {}; class A {};", "class A{}", "W:File , line 1: .A: Member already defined.\n", LSNoError},
  {"class A; class A { x = 1; };", "class A{x=i1}", "", LSNoError},
  {"class A {}; class A;", "class A{}", "W:File , line 1: .A: Member already defined.\n", LSNoError},
  {"class B; class A : B {}; class B { x = 1; };", "class B{x=i1} class A:B{}", "", LSNoError},
  {"class A { x = 1; }", "class A{x=i1}", "", LSNoError},
  {"class A { x = 1; };;; ; y = 2;", "class A{x=i1} y=i2", "", LSNoError},
  {"class A;", "decl A", "", LSNoError},
  {"delete A;", "delete A", "", LSNoError},
  {"delete A:", "", "W:File , line 1: /: ':' encountered instead of ';'\n", LSBadStructure},
  {"class A { x = 1;", "", "W:File , line 1: /A/: Missing '}'\n", LSBadStructure},
  {"class A { class B {\n", "", "W:File , line 2: /A/B/: Missing '}'\n", LSBadStructure},
  {"x = 1; } y = 2;", "x=i1", AFTER_EOF, LSBadStructure},
  {"x = 1; }", "x=i1", "", LSNoError}, // nothing after the brace: nothing unread
  {"class A { # foo };", "", "W:File , line 1: /A/: Wrong # directive\n" AFTER_EOF, LSBadStructure},
  {"#foo", "", "W:File , line 1: /: Wrong # directive\n", LSBadStructure},
  {"\"x\" = 1;", "", "E:Error context x\" = 1;\nW:File , line 1: '.': '\"' encountered instead of '='\n", LSBadStructure},
  // access
  {"class A { access = 2; class B {}; };", "class A[2]{access=i2 class B[2]{}}", "", LSNoError},
  {"class A { access = 1; }; class B : A {};", "class A[1]{access=i1} class B:A[1]{}", "", LSNoError},
  {"class A { class B {}; access = 1; };", "class A[1]{class B{} access=i1}", "", LSNoError},
  {"class A { Access = 1; };", "class A{Access=i1}", "", LSNoError},
  // enums and execute statements
  {"enum {A, B = 5, C};", "", "", LSNoError},
  {"enum E { A };; x = 1;", "x=i1", "", LSNoError},
  {"enum { A ; }", "", "W:File , line 1: /: ';' encountered instead of '}'\n" AFTER_EOF, LSBadStructure},
  {"enum A", "", "W:File , line 1: /: '\xff' encountered instead of '{'\n", LSBadStructure},
  {"__EXEC(a = 1);; x = 2;", "x=i2", "", LSNoError},
  {"__EXEC a", "", "W:File , line 1: /: 'a' encountered instead of '('\n", LSBadStructure},
  {"__EXEC(abc", "", "W:File , line 1: /: '\xff' encountered instead of ')'\n", LSBadStructure},
  // arrays
  {"a[] = {1, 2.5, \"s\", {3}, @4+5,};", "a[]={i1,f2.5,\"s\",{i3},@\"4+5\"}", "", LSNoError},
  {"a[] = {};", "a[]={}", "", LSNoError},
  {"a[] = {,};", "a[]={\"\"}", "", LSNoError},
  {"a[] = {1;2};", "a[]={i1,i2}", "", LSNoError},
  {"a[] = {\"\", @\"\"};", "a[]={\"\",@\"\"}", "", LSNoError},
  {"a[] = {{}, {{1}}};", "a[]={{},{{i1}}}", "", LSNoError},
  {"a[] = {1,\n2};", "a[]={i1,i2}", "", LSNoError},
  {"a[] = {__EVAL(7)};", "a[]={\"(7)\"}", "", LSNoError},
  {"a [] = {};", "", "E:Error context ] = {};\nW:File , line 1: '.a': '[' encountered instead of '='\n", LSBadStructure},
  {"a[ = {};", "", "W:File , line 1: Config: .a: '=' encountered instead of ']'\n" AFTER_EOF, LSBadStructure},
  {"a[] {};", "", "W:File , line 1: Config: .a: '{' encountered instead of '='\n" AFTER_EOF, LSBadStructure},
  {"a[] = 1;", "", "W:File , line 1: Config: '1' encountered instead of '{'\n" AFTER_EOF, LSBadStructure},
  {"a[] = {{1} 2};", "", "W:File , line 1: Config: '2' encountered instead of ','\n" AFTER_EOF, LSBadStructure},
  {"a[] = {1} x", "", "W:File , line 1: .a: 'x' encountered instead of ';'\n", LSBadStructure},
  {"a[] = {1, 2", "", "W:File , line 1: EOF encountered.\n", LSBadStructure},
  {"a[] = {\"x", "", "W:File , line 1: Config: End of file encountered inside a string after x\n", LSBadStructure},
  {"a[] = {#x};", "", "W:File , line 1: Config: Wrong # directive\n" AFTER_EOF, LSBadStructure},
  {"a[] = {abc\ndef};", "",
   "W:File , line 2: Config: 'd' after abc\nW:File , line 2: Config: 'e' encountered instead of ','\n" AFTER_EOF,
   LSBadStructure},
  // line directives
  {"#line 10 \"cfg.cpp\"\nclass A {\nx = 1\n};", "class A{x=i1}",
   "E:File cfg.cpp, line 11: '/A.x': Missing ';' at the end of line\n", LSNoError},
  {"#line 3 sub/a.h\nx = 1\n", "x=i1", "E:File sub/a.h, line 3: '.x': Missing ';' at the end of line\n", LSNoError},
  {"a[] = {\n#line 7 \"b.h\"\n1,\n{2} z};", "", "W:File b.h, line 8: Config: 'z' encountered instead of ','\n" AFTER_EOF,
   LSBadStructure},
  {"a[] = {abc\n#line 20 \"c.h\"\n,2};", "a[]={\"abc\",i2}", "", LSNoError},
  {"#line x \"a\"\n", "", "W:File , line 1: /: Wrong # directive\n" AFTER_EOF, LSBadStructure},
  {"#line 99999999999 \"a\"\nx = 1\n", "x=i1", "E:File a, line 1000000000: '.x': Missing ';' at the end of line\n",
   LSNoError},
  {"#line -5 \"a\"\nx = 1\n", "x=i1", "E:File a, line 0: '.x': Missing ';' at the end of line\n", LSNoError},
};
#undef AFTER_EOF

// Adds nothing to the gtest base but the parameter type. With one test per row, a failing row does
// not keep the others from running.
class GoldenTest : public ::testing::TestWithParam<GoldenCase>
{
};
} // namespace

// Compares exact text, so a change in the wording, order or number of log lines fails a row even
// when the tree is right.
TEST_P(GoldenTest, TreeMessagesAndResult)
{
  const GoldenCase &c = GetParam();
  ParamFile file;
  LSError result;
  std::string messages;
  {
    // The inner block limits the hook to the parse. The messages are copied out because the log is
    // gone at the closing brace, and the checks below then run with the former hook back in place.
    KindLog log;
    result = ParseTextInto(file, c.text);
    messages = log.Joined();
  }
  EXPECT_EQ(DumpEntries(file), c.dump) << c.text;
  EXPECT_EQ(messages, c.messages) << c.text;
  EXPECT_EQ(result, c.result) << c.text;
  // Rows such as "class A {}; class B : A {};" leave classes of the file linked to one another, so
  // the links are released before the file is destroyed.
  file.Clear();
}

// gtest numbers the rows from 0 in its test names, so a row inserted in the middle shifts the
// numbers of those after it.
INSTANTIATE_TEST_SUITE_P(ParamText, GoldenTest, ::testing::ValuesIn(GoldenCases));

// The tree of the parse keeps its links: every class knows its parent, and a
// member name index built for a large class does not stay.
TEST(ParamText, LinksAndNoLeftoverIndex)
{
  std::string text = "class Big {";
  // Gives members e0 to e199, with each value equal to its position, so that a lookup can be
  // checked by both.
  for (int i = 0; i < 200; ++i) text += " e" + std::to_string(i) + " = " + std::to_string(i) + ";";
  // A second e7 in a class this large: the parser has to notice the duplicate, warn and drop it,
  // which is why the count below stays 200 and not 201.
  text += " e7 = 1; };";
  ParamFile file;
  KindLog log;
  // Must stop the test on failure, since the next line uses the first entry.
  ASSERT_EQ(ParseTextInto(file, text), LSNoError);
  ParamClass *big = file.EntryAt(0)->GetLoadedClassInterface();
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->GetParentClass(), &file);
  EXPECT_EQ(big->EntryCountRaw(), 200);
  // Asked before the first lookup by name, so that the answer is about what the parse left behind.
  EXPECT_FALSE(big->HasIndex());
  EXPECT_EQ(log.Joined(), "W:File , line 1: /Big.e7: Member already defined.\n");
  // Upper case on purpose: member lookup ignores case. Position 150 also shows that the dropped e7
  // took no place. The result is used as an index next, hence the ASSERT.
  ASSERT_EQ(big->FindIndex("E150"), 150);
  EXPECT_EQ(big->EntryAt(150)->GetInt(), 150);
}

// 100 000 nested classes or arrays end the parse with an error, not a crash.
TEST(ParamText, DeepNestingFailsCleanly)
{
  const int depth = 100000;
  struct Shape
  {
    std::string open, close, message;
  };
  // The path of the innermost class; context paths and messages stop at
  // 511 characters.
  std::string classPath = "/";
  // Adds ParamMaxNesting - 1 open classes; the "a.a" after the loop is the last open class and the
  // refused one inside it. With a limit of 3 the path would be "/a/a/a.a", three open classes and
  // a fourth refused.
  for (int i = 1; i < ParamMaxNesting; ++i) classPath += "a/";
  classPath += "a.a";
  // Cuts the path as the parser does, so the expected line ends inside the path. This needs a path
  // of at least 511 characters, thus a limit of 255 or more (2 * 255 + 2 = 512); a shorter string
  // would be filled up with null characters.
  classPath.resize(511);
  const Shape shapes[] = {
    {"class a {", "};", "W:File , line 1: " + classPath},
    {"{", "}", "W:File , line 1: Config: Arrays nested too deeply"},
  };
  for (const Shape &shape : shapes)
  {
    // Braces need an array entry around them, while nested classes can start at file level.
    std::string text = shape.open == "{" ? "x[] = " : "";
    // Openings and closings are equal in number, so depth is the reason for the failure and not a
    // missing brace.
    for (int i = 0; i < depth; ++i) text += shape.open;
    for (int i = 0; i < depth; ++i) text += shape.close;
    ParamFile file;
    KindLog log;
    EXPECT_EQ(ParseTextInto(file, text), LSBadStructure);
    // Exactly two lines: the levels that are left on the way out add no messages of their own. The
    // ASSERT also guards the two index accesses below.
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], shape.message);
    EXPECT_EQ(log.lines[1], "W:Config : some input after EndOfFile.");
    // The outermost class or array was still open at the error, so nothing of it reaches the file.
    EXPECT_EQ(file.EntryCountRaw(), 0);
  }
}

// Just inside the limit still parses.
TEST(ParamText, NestingUpToTheLimitParses)
{
  std::string text;
  // The file itself does not count as a level: this many classes may lie inside it.
  for (int i = 0; i < ParamMaxNesting; ++i) text += "class a {";
  for (int i = 0; i < ParamMaxNesting; ++i) text += "};";
  ParamFile file;
  KindLog log;
  EXPECT_EQ(ParseTextInto(file, text), LSNoError);
  EXPECT_TRUE(log.lines.empty());
  int levels = 0;
  // Steps into the first member until a class has none, one level per step. For "class a {class a
  // {};};" it stops at the inner class with levels at 2.
  for (ParamClass *c = &file; c->EntryCountRaw() > 0; c = c->EntryAt(0)->GetLoadedClassInterface()) ++levels;
  EXPECT_EQ(levels, ParamMaxNesting);
}

// A stream that fails while the parser reads it.
TEST(ParamText, FailingStreamIsBadFile)
{
  // Delivers its text but reports failure as soon as a buffer is asked for, so the parser has
  // readable characters and a failed stream at once.
  struct FailingStream : QIStrStream
  {
    using QIStrStream::QIStrStream;
    QIStreamBufferRef ReadBuffer(QIStreamBufferRef &current, int pos) override
    {
      // Set before the data is handed over, so the failure is already visible when the parser gets
      // its first character.
      SetFail();
      return QIStrStream::ReadBuffer(current, pos);
    }
  };
  static const char text[] = "x = 1;";
  // 6 is the length of the text without its terminating null.
  FailingStream in(text, 6);
  ParamFile file;
  KindLog log;
  // Parsed directly, since ParseTextInto would create a stream of its own. LSBadFile sets a read
  // failure apart from the LSBadStructure of malformed text.
  EXPECT_EQ(file.Parse(in), LSBadFile);
  // Guards the index below. Just the first line is fixed; others may follow it.
  ASSERT_FALSE(log.lines.empty());
  EXPECT_EQ(log.lines[0], "W:File , line 1: /: File read error");
}
