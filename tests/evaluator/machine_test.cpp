/*
 * Runs short script texts on the engine and checks what each leaves behind: the value as text, the
 * last error, its position and the global variables. The tests work on the fixture's one engine
 * state, where an error stays until the next top-level evaluation, so it is read before another
 * text runs. Two kinds of failure are kept apart: a division by zero is recorded while the
 * statements after it still run, whereas a type, lookup or depth error ends the run there. Both
 * make the evaluation's result empty. Later tests take the same engine through compiled code,
 * nested evaluations, refused suspensions and the timing report.
 */
#include "tests/evaluator/engineTest.h"
#include "engine/Evaluator/gameData.h"
#include "tests/support/testSupport.h"
#include <string>

using MachineTest = EngineTest;

TEST_F(MachineTest, StatementResults)
{
  struct Case
  {
    const char *text;
    const char *result;
  };
  // The operator cases fix binding and grouping: unary minus binds tighter than "^", so -2 ^ 2 is
  // (-2) ^ 2 = 4, and "^" groups from the left, so 2 ^ 3 ^ 2 is 8 ^ 2 = 64. An assignment gives no
  // value ("<null>"), while an undefined name gives a nil that prints as "any".
  const Case cases[] = {
    {"1; 2", "2"},
    {"a = 1", "<null>"},
    {"a = 1; a + 1", "2"},
    {"", "<null>"},
    {"[1, \"x\", [2]]", "[1,\"x\",[2]]"},
    {"[]", "[]"},
    {"unknownName", "any"},
    {"true && false || true", "true"},
    {"-2 ^ 2", "4"},
    {"2 ^ 3 ^ 2", "64"},
    {"1 - - 2", "3"},
    {"x = 2, y = 3; x * y", "6"},
  };
  for (const Case &c : cases)
  {
    EXPECT_EQ(Run(c.text), c.result) << c.text;
    EXPECT_EQ(state.GetLastError(), EvalOK) << c.text;
  }
}

TEST_F(MachineTest, BuiltInErrorDoesNotStopTheRun)
{
  GameValue result = state.EvaluateMultiple("x = 1/0; y = 2");
  EXPECT_TRUE(result.IsEmpty());
  EXPECT_EQ(state.GetLastError(), EvalDivZero);
  // Offset 5 is the "/" in "x = 1/0", counted from zero.
  EXPECT_EQ(ErrorPos(), 5);
  EXPECT_EQ(Global("y").GetScalar(), 2.0f);
  // The next top-level evaluation starts clean.
  EXPECT_EQ(Run("3"), "3");
  EXPECT_EQ(state.GetLastError(), EvalOK);
}

TEST_F(MachineTest, RunErrorsWithPositions)
{
  struct Case
  {
    const char *text;
    EvalError error;
    // Zero-based offset of the operator, function or name that failed, counted from the start of
    // the whole text even inside a block.
    int pos;
  };
  const Case cases[] = {
    {"sin \"a\"", EvalType, 0},
    // Each operand alone is taken by some "+", the pair by none.
    {"1 + \"a\"", EvalGen, 2},
    // No "+" takes a bool on the left.
    {"true + 1", EvalType, 5},
    {"_x = 1", EvalNamespace, 3},
    {"y = _x", EvalNamespace, 4},
    {"throw \"e\"", EvalUnhandledException, 0},
    // A failure inside a block ends the run and reaches the caller.
    {"if true then { g = sin \"a\" }; b = 1", EvalType, 19},
  };
  for (const Case &c : cases)
  {
    EXPECT_TRUE(state.EvaluateMultiple(c.text).IsEmpty()) << c.text;
    EXPECT_EQ(state.GetLastError(), c.error) << c.text << ": " << Error();
    EXPECT_EQ(ErrorPos(), c.pos) << c.text;
  }
  // The last case would set both: g stays nil because sin fails before the assignment, b because
  // the failure in the block also ends the outer statements.
  EXPECT_TRUE(Global("b").IsNil());
  EXPECT_TRUE(Global("g").IsNil());
}

TEST_F(MachineTest, BlockErrorReachesTheCallerAndTheRunGoesOn)
{
  // The last statement is y, which holds 2, yet the result is "<null>": an error recorded inside
  // the block empties the value of the whole evaluation.
  EXPECT_EQ(Run("if true then { x = 1/0 }; y = 2; y"), "<null>");
  EXPECT_EQ(state.GetLastError(), EvalDivZero);
  EXPECT_EQ(ErrorPos(), 20);
  EXPECT_EQ(Global("y").GetScalar(), 2.0f);
}

TEST_F(MachineTest, UnhandledExceptionCarriesTheValueText)
{
  LocalizeStringFunctions *old = LocalizeStringFunctionsHook;
  struct Texts : LocalizeStringFunctions
  {
    RString Localize(const char *key) override
    {
      return std::string(key) == "STR_EVAL_UNHANDLED_EXCEPTION" ? RString("unhandled %s") : RString(key);
    }
  } texts;
  LocalizeStringFunctionsHook = &texts;
  state.EvaluateMultiple("throw \"e\"");
  EXPECT_STREQ(state.GetLastErrorText(), "unhandled \"e\"");
  // The hook points at a local object, so it must be put back before the test returns. The check
  // above is an EXPECT, which does not leave the function when it fails.
  LocalizeStringFunctionsHook = old;
}

TEST_F(MachineTest, NilRuleSkipsTheCallback)
{
  struct Case
  {
    const char *text;
    const char *type;
  };
  const Case cases[] = {
    {"1 + nil", "SCALAR"},
    {"nil + 1", "SCALAR"},
    {"nil + nil", "SCALAR"}, // the first overload takes "any" on both sides
    {"\"a\" + nil", "STRING"},
    {"- nil", "SCALAR"},
    {"if nil", "IF"},
  };
  for (const Case &c : cases)
  {
    GameValue v = state.EvaluateMultiple(c.text);
    // The result is nil but still carries the type the chosen operator would have returned.
    EXPECT_TRUE(v.IsNil()) << c.text;
    EXPECT_STREQ(state.GetTypeNameText(v.GetType()), c.type) << c.text;
  }
  // The counter proves that nil operands never reached the "+" callback; 1 + 1 then raises it to
  // one.
  EXPECT_EQ(TestPlusCalls, 0);
  EXPECT_EQ(Run("1 + 1"), "2");
  EXPECT_EQ(TestPlusCalls, 1);
}

TEST_F(MachineTest, AssignmentSharesArraysAndCopiesTheRest)
{
  Run("a = [1, 2]; b = a; s = \"x\"; t = s; n = 1; m = n");
  // Equal data pointers mean one shared array; the string and the number each get data of their
  // own.
  EXPECT_EQ(Global("a").GetData(), Global("b").GetData());
  EXPECT_NE(Global("s").GetData(), Global("t").GetData());
  EXPECT_STREQ(Global("t").GetString(), "x");
  EXPECT_NE(Global("n").GetData(), Global("m").GetData());
  // A change through one name of an array is seen through the other.
  Global("a").GetData()->GetArray().Add(GameValue(3.0f));
  EXPECT_EQ(Run("b"), "[1,2,3]");
}

TEST_F(MachineTest, GlobalVariableHidesANular)
{
  EXPECT_EQ(Run("pi"), "3.14159");
  EXPECT_EQ(Run("pi = 3; pi"), "3");
}

TEST_F(MachineTest, ArrayLiteralOfAHundredValues)
{
  std::string text = "[";
  std::string expected = "[";
  for (int i = 0; i < 100; ++i)
  {
    // The source has a space after each comma and the expected text has none, as arrays print
    // without spaces.
    text += (i ? ", " : "") + std::to_string(i);
    expected += (i ? "," : "") + std::to_string(i);
  }
  text += "]";
  expected += "]";
  GameValue v = state.EvaluateMultiple(text.c_str());
  ASSERT_TRUE(v.GetType() == GameArray);
  EXPECT_EQ(v.GetArray().Size(), 100);
  EXPECT_EQ(std::string(v.GetText().Data()), expected);
}

TEST_F(MachineTest, EvaluationOptions)
{
  EvalOptions strict;
  strict.undefinedIsNil = false;
  state.EvaluateMultiple("a = 1; b = undefinedName", strict);
  EXPECT_EQ(state.GetLastError(), EvalVar);
  EXPECT_EQ(ErrorPos(), 11);

  EvalOptions local;
  local.localOnly = true;
  state.EvaluateMultiple("x = 1", local);
  EXPECT_EQ(state.GetLastError(), EvalBadVar);
  EXPECT_TRUE(Global("x").IsNil());
}

TEST_F(MachineTest, OneExpressionAndStatements)
{
  EXPECT_EQ(std::string(state.Evaluate("1 + 2").GetText().Data()), "3");
  // Evaluate compiles one expression: what follows it is not read.
  EXPECT_EQ(std::string(state.Evaluate("1 2").GetText().Data()), "1");
  state.Execute("a = 1; a = a + 1");
  EXPECT_EQ(Global("a").GetScalar(), 2.0f);
  state.Execute("a = 1/0");
  EXPECT_EQ(state.GetLastError(), EvalDivZero);
  EXPECT_EQ(state.GetLastError(), EvalDivZero); // kept until the next evaluation
  state.Execute("a = 1");
  EXPECT_EQ(state.GetLastError(), EvalOK);
}

TEST_F(MachineTest, CompiledCodeRunsLikeItsText)
{
  const char *text = "x = x + 1; y = [x, 2 * x]; y";
  Ref<GameDataCode> code = state.CompileCode(text, nullptr);
  ASSERT_TRUE(code->IsCompiled());
  for (int i = 0; i < 3; ++i)
  {
    // The code itself increments x, so x is set again before the second run; otherwise the two
    // results would differ.
    state.VarSet("x", GameValue(static_cast<float>(i)));
    std::string once = state.EvaluateCode(*code).GetText().Data();
    state.VarSet("x", GameValue(static_cast<float>(i)));
    EXPECT_EQ(once, Run(text));
  }
  Ref<GameDataCode> bad = state.CompileCode("1 +", nullptr);
  EXPECT_FALSE(bad->IsCompiled());
  EXPECT_TRUE(bad->GetCode().IsEmpty());
  EXPECT_EQ(state.GetLastError(), EvalNum);
}

TEST_F(MachineTest, NestedEvaluationsHaveALimit)
{
  EXPECT_EQ(Run("eval \"1 + 1\""), "2");
  // The string evaluates itself, so each level starts a new nested evaluation until the limit ends
  // it.
  state.VarSet("s", GameValue("eval s"));
  EXPECT_TRUE(state.EvaluateMultiple("eval s").IsEmpty());
  EXPECT_EQ(state.GetLastError(), EvalEvaluationDepth);
}

TEST_F(MachineTest, NestedEvaluationKeepsAnEarlierError)
{
  state.EvaluateMultiple("x = 1/0; y = eval \"2\"");
  // The inner evaluation succeeds, but unlike a top-level one it does not clear the error already
  // recorded.
  EXPECT_EQ(state.GetLastError(), EvalDivZero);
}

TEST_F(MachineTest, FrameDepthHasALimit)
{
  // Here the recursion is through call, which meets the frame limit rather than the evaluation
  // limit.
  EXPECT_TRUE(state.EvaluateMultiple("f = {call f}; call f; x = 1").IsEmpty());
  EXPECT_EQ(state.GetLastError(), EvalFrameDepth);
  EXPECT_TRUE(Global("x").IsNil());
}

TEST_F(MachineTest, SuspendingIsRefusedAndTheRunGoesOn)
{
  LogCapture log;
  // The condition stays false, so waiting would need a suspension; the refusal is only logged and
  // the next statement runs.
  EXPECT_EQ(Run("waitUntil {false}; x = 3; x"), "3");
  EXPECT_EQ(state.GetLastError(), EvalOK);
  EXPECT_NE(log.Text().find("Suspending not allowed in this context"), std::string::npos);
  EXPECT_EQ(Run("waitUntil {true}"), "true");
}

TEST_F(MachineTest, RefusedSuspensionKeepsAnEarlierError)
{
  state.EvaluateMultiple("x = 1/0; waitUntil {false}; y = 1");
  EXPECT_EQ(state.GetLastError(), EvalDivZero);
  EXPECT_EQ(Global("y").GetScalar(), 1.0f);
}

TEST_F(MachineTest, TimingReport)
{
  Ref<GameDataCode> code = state.CompileCode("x = 1; sleepMs 5; y = 2", nullptr);
  struct Case
  {
    bool timing;
    const char *name;
    bool reported;
  };
  const Case cases[] = {
    {false, "timed.sqf", false},
    {true, "", false},
    {true, "timed.sqf", true},
  };
  for (const Case &c : cases)
  {
    LogCapture log;
    state.SetTimingOn(c.timing);
    state.EvaluateCode(*code, nullptr, DefaultEvalOptions, c.name);
    // Switched off before the checks, so that timing does not stay on for later evaluations.
    state.SetTimingOn(false);
    std::string text = log.Text();
    EXPECT_EQ(text.find("- evaluation of timed.sqf ... ") != std::string::npos, c.reported) << text;
    EXPECT_EQ(text.find(" ... single expression taking ") != std::string::npos, c.reported) << text;
    if (c.reported)
    {
      // Three instructions for each statement: new command, constant, then the assignment or the
      // sleepMs call.
      EXPECT_NE(text.find("(9 instructions)"), std::string::npos) << text;
      EXPECT_NE(text.find("     function sleepMs"), std::string::npos) << text;
    }
  }
}
