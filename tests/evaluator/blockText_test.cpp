// Code blocks nested in one another share their script's text: what each
// shows, where its errors are, and what compiling them costs.
#include "tests/evaluator/evalTestUtil.h"
#include <string>

namespace
{
using BlockText = EvalTest;

GameValue Evaluate(const std::string &text) { return GlobalGameState.EvaluateMultiple(text.c_str()); }
} // namespace

TEST_F(BlockText, EachBlockShowsItsOwnText)
{
  // "call" gives the value of a block's last statement: here the block
  // within it.
  struct Case
  {
    const char *script;
    const char *shown;
  };
  const Case cases[] = {
    {"{a; {b; {c}}}", "{a; {b; {c}}}"},
    {"call {1; {2; {c}}}", "{2; {c}}"},
    {"call call {1; {2; {c}}}", "{c}"},
    {"call {1; {2} }", "{2}"},
    {"call {{}}", "{}"},
    // Braces in strings do not count; a doubled quote closes and reopens.
    {"call {1; {\"}\"; {2}}}", "{\"}\"; {2}}"},
    {"call {1; {'}'; {\"a\"\"}\"}}}", "{'}'; {\"a\"\"}\"}}"},
    // A block's text leaves out the #line directives in it, also in the
    // blocks within one that had some, before and after them.
    {"{a;\n#line 5 \"f\"\n{b}}", "{a;\n{b}}"},
    {"call {1;\n#line 5 \"f\"\n{b}}", "{b}"},
    {"call {\n#line 3 \"f\"\n1; {x}}", "{x}"},
    {"call {1; {a;\n#line 5 \"f\"\nb}}", "{a;\nb}"},
    {"call {1; {\n#line 5 \"f\"\n}}", "{\n}"},
    {"call {#line 2 \"f\"\n1;\n#line 3 \"g\"\n{x = \"{\";\n#line 4 \"h\"\n{y}}}", "{x = \"{\";\n{y}}"},
    {"call call {1; {#line 2 \"f\"\n2; {3\n#line 7 \"g\"\n}}}", "{3\n}"},
    // Line ends are kept as they are.
    {"call {1;\r\n{\r\n2}}", "{\r\n2}"},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.script);
    GameValue value = Evaluate(c.script);
    ASSERT_EQ(GlobalGameState.GetLastError(), EvalOK);
    ASSERT_EQ(value.GetType(), GameCode);
    const std::string shown = value.GetText().Data();
    EXPECT_EQ(shown, c.shown);
    // The source is the text between the braces.
    EXPECT_EQ(std::string(value.GetString().Data()), shown.substr(1, shown.size() - 2));
    EXPECT_EQ(std::string(GameValue(value).GetText().Data()), shown);
  }
}

TEST_F(BlockText, BlocksOfOneTextCompareByTheirOwnText)
{
  struct Case
  {
    const char *a, *b;
    bool equal;
  };
  const Case cases[] = {
    {"call {1; {y + 1}}", "{y + 1}", true},
    {"call {1; {y + 1}}", "call {2; {y + 1}; 3}", false}, // the last statement is 3
    {"call {1; {y + 1}; }", "call {{y + 1}}", true},
    // A block whose text begins another's is not equal to it.
    {"call {1; {y}}", "{y + 1}", false},
    {"call {1; {y + 1}}", "{y}", false},
    {"call {1;\n#line 2 \"f\"\n{y}}", "{y}", true},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    GameValue a = Evaluate(c.a);
    GameValue b = Evaluate(c.b);
    ASSERT_EQ(GlobalGameState.GetLastError(), EvalOK);
    EXPECT_EQ(a.IsEqualTo(b), c.equal);
    EXPECT_EQ(b.IsEqualTo(a), c.equal);
  }
}

TEST_F(BlockText, ErrorsInsideNestedBlocksNameTheirPlaceInTheScript)
{
  struct Case
  {
    const char *script;
    const char *error;
    int pos, line;
    const char *file;
  };
  const Case cases[] = {
    // Compile errors: an operator before ';' lacks its operand just after it.
    {"x = {\n{ y = 1 +; }}", "NUM", 15, 2, ""},
    {"{{{ 1 + }}}", "OPEN_BRACES", 8, 1, ""},
    {"{\n#line 10 \"g.sqf\"\n{ 1 +; }}", "NUM", 24, 10, "g.sqf"},
    {"{a;\n#line 4 \"g.sqf\"\n{b;\n{c d}}}", "SEMICOLON", 27, 5, "g.sqf"},
    // A block without its closing brace, around one that has it.
    {"{ {1 }", "CLOSE_BRACES", 1, 1, ""},
    {"{1}; {{2}", "CLOSE_BRACES", 6, 1, ""},
    // Run time: the operator whose operands no overload takes.
    {"call {1;\ncall {\"a\" - 1}}", "TYPE", 19, 2, ""},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.script);
    Evaluate(c.script);
    EXPECT_STREQ(EvalErrorName(GlobalGameState.GetLastError()), c.error);
    const SourceDocPos &at = GlobalGameState.GetContext()->_errorPosition;
    EXPECT_EQ(at._pos, c.pos);
    EXPECT_EQ(at._sourceLine, c.line);
    EXPECT_STREQ(at._sourceFile.Data(), c.file);
    EXPECT_STREQ(at._content.Data(), c.script);
    GlobalGameState.SetError(EvalOK);
  }
}

TEST_F(BlockText, CompilingCostsMemoryInProportionToTheScript)
{
  if (!MemoryLimitsWork()) GTEST_SKIP() << "address-space limits do not work under the address sanitizer";
  const std::string body = "\"" + std::string(1 << 20, 'a') + "\"";
  std::string statements;
  for (int i = 0; i < 500000; ++i) statements += "x=1;";
  struct Case
  {
    const char *what;
    std::string script;
    unsigned long long headroom;
    EvalError error;
  };
  // Each block kept a copy of its text before: 255 MB for the first, 500 MB
  // for the second; 100 bytes for each character of the third.
  const Case cases[] = {
    {"255 blocks around 1 MB", std::string(255, '{') + body + std::string(255, '}'), 48u << 20, EvalOK},
    {"a million braces", std::string(1000000, '{') + std::string(1000000, '}'), 48u << 20, EvalCompileNesting},
    {"2 MB of statements", statements, 140u << 20, EvalOK},
  };
  for (const Case &c : cases)
  {
    ExpectZeroUnderMemoryLimitInFreshProcess(
      c.headroom,
      [&]
      {
        GameValue value = Evaluate(c.script);
        if (GlobalGameState.GetLastError() != c.error) return 1;
        if (c.error != EvalOK) return 0;
        // The outermost block shows the whole script.
        if (value.GetType() == GameCode && std::string(value.GetText().Data()) != c.script) return 2;
        return 0;
      },
      c.what);
  }
}
