/*
 * Runs short script texts through the fixture's engine and checks what the variable builtins leave
 * behind: the result as text, the error code and the variables written. Several tests assign to r
 * or another global, because a run that ends with an error can still have executed later
 * statements, and the global then shows their outcome. Namespaces and machine contexts that live
 * on a test's stack are unhooked from the engine before the test returns.
 */
#include "tests/evaluator/flowTest.h"
#include "tests/evaluator/evalTestUtil.h"
#include "engine/Evaluator/coreFlowCallbacks.h"
#include "engine/Evaluator/gameDataHelpers.h"
#include "tests/support/testSupport.h"

using VariableBuiltinsTest = FlowEngineTest;

TEST_F(VariableBuiltinsTest, Results)
{
  // isNil takes a name in a string, looked up without regard to case, or code, whose last value it
  // tests. Empty code has no value and so counts as nil.
  const ResultCase cases[] = {
    {"isNil \"neverSet\"", "true"},
    {"x = 1; isNil \"x\"", "false"},
    {"x = 1; isNil \"X\"", "false"},
    {"isNil {nil}", "true"},
    {"isNil {1}", "false"},
    {"isNil {}", "true"},
    {"call {_a = 1; isNil {_a}}", "false"},
    // private declares the name in the innermost scope, hiding the outer one.
    {"call {_a = 1; call {private \"_a\"; _a = 2}; _a}", "1"},
    {"call {_a = 1; call {_a = 2}; _a}", "2"},
    {"call {_a = 1; _b = 1; call {private [\"_a\", \"_B\"]; _a = 2; _b = 2}; [_a, _b]}", "[1,1]"},
    {"a = 1; call (compile \"a = a + 1\"); a", "2"},
    {"comment \"anything\"; 5", "5"},
    {"assert true", "true"},
  };
  ExpectResults(cases);
}

TEST_F(VariableBuiltinsTest, PrivateWithBadNames)
{
  const struct
  {
    const char *text;
    EvalError error;
    const char *result;
  } cases[] = {
    {"r = call {private \"a\"}", EvalNamespace, "<null>"},
    {"r = call {private \"\"}", EvalNamespace, "<null>"},
    // No local scope at the outermost level.
    {"r = private \"_a\"", EvalNamespace, "<null>"},
    // Names before the bad one stay declared, names after it are not.
    {"r = call {_a = 1; _c = 1; call {private [\"_a\", \"b\", \"_c\"]; _a = 2; _c = 2}; [_a, _c]}",
     EvalNamespace, "[1,2]"},
    {"r = call {_a = 1; call {private [\"_a\", 1]; _a = 2}; _a}", EvalType, "1"},
  };
  // The error does not stop the run; the result is read from r.
  for (const auto &c : cases)
  {
    Run(c.text);
    EXPECT_EQ(Error(), c.error) << c.text;
    EXPECT_EQ(Global("r").GetText(), RString(c.result)) << c.text;
    // Without the reset, a case that failed to assign r would read the previous case's result.
    state.VarResetGlobals();
  }
}

TEST_F(VariableBuiltinsTest, ErrorsInsideIsNilAreReported)
{
  // The run fails, so its missing value does not count as nil.
  EXPECT_EQ(Run("r = isNil {1 / 0}; y = 1; r"), "<null>");
  // The failed run as a whole gives no value, but the statements after the division still ran: y
  // is 1 and r holds false.
  EXPECT_EQ(Error(), EvalDivZero);
  EXPECT_EQ(Global("y").GetScalar(), 1.0f);
  EXPECT_EQ(Global("r").GetText(), RString("false"));
  EXPECT_EQ(state.EvaluateMultiple("isNil {sin \"a\"}").GetText(), RString("<null>"));
  EXPECT_EQ(Error(), EvalType);
}

TEST_F(VariableBuiltinsTest, CompileOfBadTextRecordsTheErrorAndGivesCode)
{
  GameValue code = state.EvaluateMultiple("c = compile \"1 + (2\"; c");
  EXPECT_EQ(Error(), EvalCloseB);
  GameValue kept = Global("c");
  // Code is stored even though it does not parse, and it keeps the source text as written.
  EXPECT_TRUE(kept.GetType() == GameCode);
  EXPECT_EQ(kept.GetString(), RString("1 + (2"));
}

TEST_F(VariableBuiltinsTest, NamespaceVariables)
{
  GameDataNamespace other(&state, "other");
  state.VarSet("ns", GameValue(&other));
  EXPECT_EQ(Run("ns setVariable [\"Speed\", 5]; ns getVariable \"SPEED\""), "5");
  GameValue speed;
  EXPECT_TRUE(other.VarGet("speed", speed));
  EXPECT_EQ(Run("ns getVariable \"neverSet\""), "<null>");
  EXPECT_EQ(Error(), EvalOK);
  Run("ns setVariable [\"a\"]");
  EXPECT_EQ(Error(), EvalDim);
  Run("ns setVariable [1, 2]");
  EXPECT_EQ(Error(), EvalType);
  // with binds the namespace for its code only.
  Run("with ns do {w = 7}");
  EXPECT_TRUE(Global("w").IsNil());
  GameValue w;
  EXPECT_TRUE(other.VarGet("w", w));
  EXPECT_EQ(w.GetScalar(), 7.0f);
  // other lives on this test's stack while state outlives it, so ns must stop referring to it
  // before other is destroyed.
  state.VarSet("ns", GameValue());
}

TEST_F(VariableBuiltinsTest, EchoAndAssertWriteThroughTheLogHook)
{
  LogCapture log;
  EXPECT_EQ(Run("echo \"100%s %d\"; 1"), "1");
  ASSERT_EQ(log.lines.size(), 1u);
  // The percent signs come through unchanged, which they would not if the text were used as a
  // format string.
  EXPECT_EQ(log.lines[0].find("100%s %d"), 0u);
  EXPECT_EQ(Error(), EvalOK);

  ScopedLocalize texts;
  texts.texts["STR_EVAL_ASSERTATION_FAILED"] = "Assertion failed";
  Run("r = assert (1 > 2)");
  EXPECT_EQ(Error(), EvalAssertionFailed);
  EXPECT_EQ(Global("r").GetText(), RString("false"));
  EXPECT_NE(log.Text().find("Assertion failed"), std::string::npos);
}

TEST_F(VariableBuiltinsTest, HaltAndScriptName)
{
  Run("r = halt");
  EXPECT_EQ(Error(), EvalHaltFunction);
  EXPECT_EQ(Global("r").GetText(), RString("false"));

  VMContext vm;
  VMContext *previous = state.SetVMContext(&vm, &vm._lastInstruction);
  GameValue result;
  IntroScriptName(result, state, GameValue("generator"));
  // SetVMContext returned the context it replaced; it goes back in before vm, a local, is
  // destroyed.
  state.SetVMContext(previous, nullptr);
  EXPECT_TRUE(result.IsEmpty());
  EXPECT_STREQ(vm._scriptName, "generator");
}
