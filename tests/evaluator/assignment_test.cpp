// Assignments of constants and the scopes a variable's name is looked up in.
#include "engine/Evaluator/gameDataCode.h"
#include "tests/evaluator/flowTest.h"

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
