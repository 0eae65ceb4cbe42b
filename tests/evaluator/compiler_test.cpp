/*
 * Compiles short script texts and compares the instruction listings, source positions and error
 * codes with tables of expected values. The listing tests put a text into a document, set a
 * position on it and hand both, with an empty list, to the engine's compile calls; the error is
 * then read back from the engine. The error cases are evaluated instead, since one of them
 * compiles and fails only when it runs. Offsets in the expected values count from 0 over the whole
 * text, #line directives included, whereas file and line follow the directive.
 */
#include "engine/Evaluator/compiler.h"
#include "tests/evaluator/engineTest.h"
#include <string>
#include <vector>

using Names = std::vector<std::string>;

namespace
{
class CompilerTest : public EngineTest
{
protected:
  // Compiles text as a run of statements and returns one readable string per instruction. The
  // error check is an EXPECT because ASSERT cannot be used in a function that returns a value, so
  // a listing comes back even after a failure.
  Names CompileStatements(const char *text)
  {
    SourceDoc doc("", text);
    SourceDocPos pos(doc);
    GameInstructionList list;
    state.CompileMultiple(doc, pos, list, false, nullptr);
    EXPECT_EQ(state.GetLastError(), EvalOK) << text;
    return Listing(list);
  }
};
} // namespace

// Operands stand before the operator that takes them, so the order alone shows precedence and
// grouping: in "a + b * c" the * comes before the +, hence b * c is formed first.
TEST_F(CompilerTest, Listings)
{
  // Opens every statement, so a text without statements, such as ";;;", lists nothing at all.
  const std::string nc = "new command";
  struct Case
  {
    const char *text;
    Names listing;
  };
  const Case cases[] = {
    {"1 - - 2", {nc, "const 1", "const 2", "function -", "operator -"}},
    // A unary function takes only the next operand: (-2)^2.
    {"-2 ^ 2", {nc, "const 2", "function -", "const 2", "operator ^"}},
    // Every level is left-associative, the power too.
    {"2 ^ 3 ^ 2", {nc, "const 2", "const 3", "operator ^", "const 2", "operator ^"}},
    {"a || b && c", {nc, "var a", "var b", "var c", "operator &&", "operator ||"}},
    {"a - b - c", {nc, "var a", "var b", "operator -", "var c", "operator -"}},
    {"a + b * c", {nc, "var a", "var b", "var c", "operator *", "operator +"}},
    // "+-" is no operator: "+", then the unary minus.
    {"1+-2", {nc, "const 1", "const 2", "function -", "operator +"}},
    {"[1,2,3]", {nc, "const 1", "const 2", "const 3", "array (3 items)"}},
    {"[]", {nc, "array (0 items)"}},
    {"( 1 + 2 ) * 3", {nc, "const 1", "const 2", "operator +", "const 3", "operator *"}},
    {"x = 1, y = 2", {nc, "const 1", "x = ...", nc, "const 2", "y = ..."}},
    {"x = 1; y = 2;", {nc, "const 1", "x = ...", nc, "const 2", "y = ..."}},
    {"local _x = 1", {nc, "const 1", "_x = ..."}},
    {"local = 1", {nc, "const 1", "local = ..."}},
    {"X = Y", {nc, "var y", "x = ..."}},
    {"a == 1", {nc, "var a", "const 1", "operator =="}},
    {"\"it\"\"s\"", {nc, "const \"it\"s\""}},
    {"{ 1; 2 }", {nc, "const { 1; 2 }"}},
    {"0x10 + $a", {nc, "const 16", "const 10", "operator +"}},
    {"", {}},
    {"   \n\t ", {}},
    {";;;", {}},
  };
  for (const Case &c : cases) EXPECT_EQ(CompileStatements(c.text), c.listing) << c.text;
}

// The keyword shows in the instruction's flags; a leading underscore alone does not set
// AssignLocal.
TEST_F(CompilerTest, LocalFlagOnlyWithTheKeyword)
{
  for (const char *text : {"local _x = 1", "_x = 1"})
  {
    SourceDoc doc("", text);
    SourceDocPos pos(doc);
    GameInstructionList list;
    state.CompileMultiple(doc, pos, list, false, nullptr);
    ASSERT_EQ(list.Size(), 3) << text;
    ASSERT_EQ(list[2]->Kind(), InstructionKind::Assignment) << text;
    // Only the first text starts with 'l', so its first letter serves as the expected flag.
    EXPECT_EQ((list.Code()->Flags(2) & AssignLocal) != 0, text[0] == 'l') << text;
  }
}

// Compile takes a single expression, lists no "new command" and leaves the rest unread: "1 2"
// gives const 1 without an error, where the statement compiler answers EvalSemicolon. Blanks alone
// fail for want of an operand, but an empty text passes with an empty list.
TEST_F(CompilerTest, OneExpressionStopsAfterItsEnd)
{
  struct Case
  {
    const char *text;
    Names listing;
    EvalError error;
  };
  const Case cases[] = {
    {"1 2", {"const 1"}, EvalOK},
    {"   ", {}, EvalNum},
    {"", {}, EvalOK},
  };
  for (const Case &c : cases)
  {
    SourceDoc doc("", c.text);
    SourceDocPos pos(doc);
    GameInstructionList list;
    state.Compile(doc, pos, list, nullptr);
    EXPECT_EQ(state.GetLastError(), c.error) << c.text;
    if (c.error == EvalOK)
    {
      EXPECT_EQ(Listing(list), c.listing) << c.text;
    }
  }
}

TEST_F(CompilerTest, InstructionsKeepTheirPositions)
{
  SourceDoc doc("f.sqf", "a = 1;\n#line 9 \"g.sqf\"\nb = a + 2");
  SourceDocPos pos(doc);
  GameInstructionList list;
  state.CompileMultiple(doc, pos, list, false, nullptr);
  ASSERT_EQ(list.Size(), 8);
  struct Expect
  {
    int index, pos, line;
    const char *file;
  };
  const Expect expects[] = {
    {1, 4, 1, "f.sqf"},  // const 1
    {2, 2, 1, "f.sqf"},  // a = (at the '=')
    {3, 23, 9, "g.sqf"}, // the statement boundary, after the directive
    {4, 27, 9, "g.sqf"}, // var a
    {6, 29, 9, "g.sqf"}, // operator +
    {7, 25, 9, "g.sqf"}, // b =
  };
  for (const Expect &e : expects)
  {
    const SourceDocPos &p = list[e.index]->Position();
    EXPECT_EQ(p._pos, e.pos) << e.index;
    EXPECT_EQ(p._sourceLine, e.line) << e.index;
    EXPECT_STREQ(p._sourceFile, e.file) << e.index;
  }
}

// A missing ) or ] is reported at what stands in its place, so "(1" fails at 2, the end of the
// text. An unclosed quote points back to the opening quote, and an unclosed brace to the character
// after the brace: "a = {1" fails at 5.
TEST_F(CompilerTest, ErrorsWithPositions)
{
  struct Case
  {
    const char *text;
    EvalError error;
    int pos;
  };
  const Case cases[] = {
    {"1 +", EvalNum, 3},
    {"1 + ;", EvalNum, 4},
    {"x = ", EvalGen, 2}, // compiles; the assignment finds no value
    {"@", EvalNum, 0},
    {"()", EvalUnexpectedCloseB, 1},
    {")", EvalUnexpectedCloseB, 0},
    {"(1", EvalCloseB, 2},
    {"(1 2)", EvalCloseB, 3},
    {"[1,]", EvalOpenBrackets, 3},
    {"]", EvalOpenBrackets, 0},
    {"[1;2]", EvalCloseBrackets, 2},
    {"}", EvalOpenBraces, 0},
    {"a = {1", EvalCloseBraces, 5},
    {"\"abc", EvalQuote, 0},
    {"x = 'abc", EvalSingleQuote, 4},
    {"= 1", EvalBadVar, 0},
    {"1 2", EvalSemicolon, 2},
    {"local x = 1", EvalSemicolon, 6},
    {"0X1F", EvalSemicolon, 1},
    // An error inside a block is reported with its own code and position.
    {"a = {1 2}; b = 1", EvalSemicolon, 7},
    {"{ {(} }", EvalOpenBraces, 4},
    {"a = { x = [1,] }", EvalOpenBrackets, 13},
  };
  for (const Case &c : cases)
  {
    GameValue result = state.EvaluateMultiple(c.text);
    EXPECT_TRUE(result.IsEmpty()) << c.text;
    EXPECT_EQ(state.GetLastError(), c.error) << c.text << ": " << Error();
    EXPECT_EQ(ErrorPos(), c.pos) << c.text;
  }
  // The assignment to b follows a block that does not compile, so it must not have run.
  EXPECT_TRUE(Global("b").IsNil());
  EXPECT_TRUE(Global("a").IsNil());
}

// The first line takes 7 characters and the directive 19, so y is at 26 and the end of the text,
// where the ) is missing, at 32.
TEST_F(CompilerTest, ErrorPositionNamesFileAndLine)
{
  state.EvaluateMultiple("x = 1;\n#line 40 \"lib.sqf\"\ny = (2");
  EXPECT_EQ(state.GetLastError(), EvalCloseB);
  const SourceDocPos &p = state.GetContext()->_errorPosition;
  EXPECT_EQ(p._sourceLine, 40);
  EXPECT_STREQ(p._sourceFile, "lib.sqf");
  EXPECT_EQ(p._pos, 32);
}

// Each opening counts one level, so the first one too many has the offset MaxCompileNesting, or
// four more after "x = ". A unary minus counts as a level too, though nothing closes it.
TEST_F(CompilerTest, DeepNestingEndsInAnError)
{
  const int n = 100000;
  struct Case
  {
    std::string text;
    int pos; // the first opening that passes the limit
  };
  const Case cases[] = {
    {std::string(n, '(') + "1" + std::string(n, ')'), MaxCompileNesting},
    {std::string(n, '[') + std::string(n, ']'), MaxCompileNesting},
    {std::string(n, '{') + std::string(n, '}'), MaxCompileNesting},
    {std::string(n, '-') + "1", MaxCompileNesting},
    {"x = " + std::string(n, '(') + "1", 4 + MaxCompileNesting},
  };
  for (const Case &c : cases)
  {
    state.EvaluateMultiple(c.text.c_str());
    EXPECT_EQ(state.GetLastError(), EvalCompileNesting) << c.text.substr(0, 8);
    EXPECT_EQ(ErrorPos(), c.pos) << c.text.substr(0, 8);
  }
  // Nesting within the limit compiles.
  std::string fine = std::string(100, '(') + "1" + std::string(100, ')');
  EXPECT_EQ(Run(fine.c_str()), "1");
  EXPECT_EQ(Run("x = [[[[[1]]]]]; {{{{2}}}}; - - - - 3"), "3");
}

// The return value must agree with the recorded error: true exactly when that is EvalOK.
TEST_F(CompilerTest, CompilerAnswersWhatTheContextRecords)
{
  struct Case
  {
    const char *text;
    EvalError error;
  };
  const Case cases[] = {
    {"1 + 2; x = [1, {3}]", EvalOK},
    {"1 +", EvalNum},
    {"(1", EvalCloseB},
    {"[1;2]", EvalCloseBrackets},
    {"{1 +}", EvalOpenBraces},
    {"{1", EvalCloseBraces},
    {"x 1", EvalSemicolon},
    {"'un", EvalSingleQuote},
    {"= 1", EvalBadVar},
  };
  for (const Case &c : cases)
  {
    SourceDoc doc("", c.text);
    SourceDocPos pos(doc);
    GameInstructionList list;
    EXPECT_EQ(Compiler(state).CompileMultiple(pos, list, false, nullptr), c.error == EvalOK) << c.text;
    EXPECT_EQ(state.GetLastError(), c.error) << c.text;
  }
}

TEST_F(CompilerTest, FailedConstructsGiveTheirNestingBack)
{
  // One compiler, three texts: after the two failures the third, nested to
  // the limit, still compiles.
  Compiler compiler(state);
  // The first text goes one level too far. The second reaches the limit exactly, then lacks an
  // operand and leaves its parentheses open, so levels that were not given back would make the
  // third fail.
  const std::string texts[] = {
    std::string(MaxCompileNesting + 1, '(') + "1",
    std::string(MaxCompileNesting, '(') + "1 +",
    std::string(MaxCompileNesting, '[') + std::string(MaxCompileNesting, ']'),
  };
  const EvalError errors[] = {EvalCompileNesting, EvalNum, EvalOK};
  for (int i = 0; i < 3; ++i)
  {
    SourceDoc doc("", texts[i].c_str());
    SourceDocPos pos(doc);
    GameInstructionList list;
    EXPECT_EQ(compiler.CompileMultiple(pos, list, false, nullptr), errors[i] == EvalOK) << i;
    EXPECT_EQ(state.GetLastError(), errors[i]) << i;
  }
}

TEST_F(CompilerTest, GlobalVariableHidesFunctionAtCompileTime)
{
  // Without a global of that name, sin is the function and needs an operand.
  state.EvaluateMultiple("sin");
  EXPECT_EQ(state.GetLastError(), EvalNum);
  // The name is resolved while compiling: with a global sin of 5, the + after it adds, and SIN + 1
  // gives 6.
  state.VarSet("sin", GameValue(5.0f));
  EXPECT_EQ(Run("sin"), "5");
  EXPECT_EQ(Run("SIN + 1"), "6");
}

// Speed, SPEED and speed are one variable, found from outside under the lower-case name, so the
// sum is 4 + 4.
TEST_F(CompilerTest, IdentifiersAreLowerCase)
{
  EXPECT_EQ(Run("Speed = 4; SPEED + speed"), "8");
  EXPECT_EQ(Global("speed").GetScalar(), 4.0f);
}
