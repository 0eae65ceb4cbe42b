// Assignments of constants and the scopes a variable's name is looked up in.
#include "engine/Evaluator/callStackItem.h"
#include "engine/Evaluator/gameDataCode.h"
#include "engine/Evaluator/vmContext.h"
#include "tests/evaluator/flowTest.h"
#include "tests/support/testSupport.h"
#include <string>

using AssignmentTest = FlowEngineTest;

// A variable given a constant may change later, also in place (a loop's
// next pass): the constant stays as compiled, so running the same code again
// gives the same result.
TEST_F(AssignmentTest, ChangingAVariableLeavesItsConstantIntact)
{
  const ResultCase cases[] = {
    // Passes 1 and 2, then 6 to 10 after the body set the loop's variable.
    {"f = { s = 0; for \"_i\" from 1 to 10 do { s = s + _i; if (_i == 2) then { _i = 5 } }; s }; [call f, call f]",
     "[43,43]"},
    {"f = { b = 0.5; b = b + 1; b }; [call f, call f]", "[1.5,1.5]"},
    {"f = { _t = \"ab\"; _t = _t + \"c\"; _t }; [call f, call f]", "[\"abc\",\"abc\"]"},
    {"b = true; c = b; b = !b; [b, c]", "[false,true]"},
    {"n = 1; m = n; n = n + 1; [n, m]", "[2,1]"},
  };
  ExpectResults(cases);
}

// A number updated from itself (x = x op y) reads afterwards as a fresh
// number of the result would, and a number that something else holds too
// (an array item, an argument, the other operand, a loop's own variable
// behind a global of its name) keeps its value.
TEST_F(AssignmentTest, UpdatingAVariableFromItselfChangesNothingElse)
{
  const ResultCase cases[] = {
    {"x = 1 + 0; a = [x]; x = x + 1; [x, a]", "[2,[1]]"},
    {"f = { _this = _this + 1; _this }; y = 1 + 0; r = y call f; [y, r]", "[1,2]"},
    {"call { _k = 0; for \"_i\" from 1 to 4 do { _k = _k + _i }; _k }", "10"},
    {"x = 3 + 0; x = 2 * x; x = 10 - x; x", "4"},
    {"x = 2 + 0; x = x + x; x", "4"},
    {"x = 1 + 0; x = x < 2; x", "true"},
    {"i = 9; for \"i\" from 1 to 3 do { i = i + 1 }; i", "4"},
    // The body moves the loop's variable on; the loop steps on from there.
    {"n = 0; for \"_i\" from 0 to 10 do { _i = _i + 1; n = n + 1 }; n", "6"},
    {"x = 1 + 0; y = x; y = y + 1; [x, y]", "[1,2]"},
  };
  ExpectResults(cases);
}

// Assigning a constant gives the variable the constant's own data, every
// time the code runs.
TEST_F(AssignmentTest, AConstantIsSharedNotCopied)
{
  Ref<GameDataCode> code = state.CompileCode("n = 1; s = \"x\"", &DefaultNamespace);
  ASSERT_TRUE(code && code->IsCompiled());
  state.EvaluateCode(*code, &DefaultNamespace);
  const GameData *n = Global("n").GetData(), *s = Global("s").GetData();
  state.EvaluateCode(*code, &DefaultNamespace);
  EXPECT_EQ(Global("n").GetData(), n);
  EXPECT_EQ(Global("s").GetData(), s);
  EXPECT_EQ(Run("[n, s]"), "[1,\"x\"]");
}

// A loop's variable may have a name without a leading underscore: reading
// that name in the loop finds the loop's variable before the global one.
TEST_F(AssignmentTest, ALoopVariableHidesTheGlobalOfItsName)
{
  EXPECT_EQ(Run("i = 9; s = 0; for \"i\" from 1 to 3 do { s = s + i }; [s, i]"), "[6,9]");
  EXPECT_EQ(Run("x = 5; r = []; { r = r + [x] } forEach [1]; call { for \"x\" from 1 to 2 do { r = r + [x] } }; r"),
            "[5,1,2]");
}

// Where reading a variable without a value is an error, a variable that has
// one reads as ever, at any depth; one without fails at its own position.
TEST_F(AssignmentTest, StrictReadsFailOnlyWithoutAValue)
{
  const struct
  {
    const char *text;
    EvalError error;
    int position; // of the failing read
    const char *result;
  } cases[] = {
    {"a = 1; [a, a + 1]", EvalOK, 0, "[1,2]"},
    {"call { _l = 2; [_l, call { _l * 3 }] }", EvalOK, 0, "[2,6]"},
    {"a = nil; b = a", EvalVar, 13, "<null>"},
    {"call { _l = nil; _l }", EvalVar, 17, "<null>"},
    {"call { _m }", EvalVar, 7, "<null>"},
  };
  EvalOptions strict;
  strict.undefinedIsNil = false;
  for (const auto &c : cases)
  {
    EXPECT_EQ(std::string(state.EvaluateMultiple(c.text, strict).GetText().Data()), c.result) << c.text;
    EXPECT_EQ(Error(), c.error) << c.text;
    if (c.error != EvalOK)
    {
      EXPECT_EQ(state.GetContext()->_errorPosition._pos, c.position) << c.text;
    }
    state.VarResetGlobals();
  }
}

// Code run while no namespace is bound cannot read or write a global name:
// the read or the write fails at its position and nothing is written.
TEST_F(AssignmentTest, GlobalNamesWithoutANamespaceFail)
{
  const struct
  {
    const char *text;
    int position;
  } cases[] = {
    {"x = 1", 2},
    {"x", 0},
    {"call { x = 1 }", 9},
  };
  for (const auto &c : cases)
  {
    Ref<GameDataCode> code = state.CompileCode(c.text, nullptr);
    ASSERT_TRUE(code && code->IsCompiled()) << c.text;
    VMContext vm;
    vm.PushFrame(state, new CallStackItemSimple(FrameOrigin{nullptr, nullptr, 0, state}, "test", SourceDoc(), *code));
    VMContext *previous = state.SetVMContext(&vm, &vm._lastInstruction);
    {
      LogCapture log; // the report of a host that bound no namespace
      EvalDoNotInterrupt never;
      EXPECT_TRUE(vm.Run(state, 0, nullptr, never)) << c.text;
    }
    state.SetVMContext(previous, nullptr);
    vm.ClearFrames(state);
    EXPECT_EQ(Error(), EvalNamespace) << c.text;
    EXPECT_EQ(state.GetContext()->_errorPosition._pos, c.position) << c.text;
    EXPECT_EQ(DefaultNamespace.GetVariables().Find("x"), nullptr) << c.text;
    state.SetError(EvalOK);
  }
}
