// The instruction budget that a caller may set around its evaluations.
#include "tests/evaluator/engineTest.h"
#include "tests/evaluator/flowTest.h"

using InstructionBudget = EngineTest;

TEST_F(InstructionBudget, RunsOutAndStaysSpent)
{
  state.SetInstructionBudget(0);
  EXPECT_EQ(Run("a = 1"), "<null>");
  EXPECT_EQ(Error(), "INSTRUCTION_BUDGET");
  EXPECT_EQ(state.GetInstructionBudget(), 0);
  // A spent budget stays spent for the evaluations that follow.
  Run("b = 1");
  EXPECT_EQ(Error(), "INSTRUCTION_BUDGET");
  EXPECT_STRNE(Global("b").GetText().Data(), "1");

  state.SetInstructionBudget(1000);
  EXPECT_EQ(Run("a = 1; b = 2; b"), "2");
  EXPECT_EQ(Error(), "OK");
  EXPECT_LT(state.GetInstructionBudget(), 1000);
  EXPECT_GT(state.GetInstructionBudget(), 990);

  state.SetInstructionBudget(-1);
  EXPECT_EQ(Run("a = 3; a"), "3");
  EXPECT_EQ(state.GetInstructionBudget(), -1);
}

namespace
{
// "setBudget n" sets the instruction budget from inside a running evaluation.
GameValue &SetBudget(GameValue &result, GameState &state, const GameValue &count)
{
  state.SetInstructionBudget(static_cast<long long>(count.GetScalar()));
  return result = GameValue();
}

class BudgetSetWhileRunning : public FlowEngineTest
{
protected:
  BudgetSetWhileRunning() { state.NewFunction(GameFunction(GameAny, "setBudget", SetBudget, GameScalar)); }
  void TearDown() override
  {
    state.SetInstructionBudget(-1);
    FlowEngineTest::TearDown();
  }
};
} // namespace

// A budget set by an instruction holds from the next instruction on, in the
// same frame or in a loop's pass, though the run started without one.
TEST_F(BudgetSetWhileRunning, TakesEffectAtTheNextInstruction)
{
  Run("setBudget 0; b = 2");
  EXPECT_EQ(Error(), EvalInstructionBudget);
  EXPECT_TRUE(Global("b").IsNil() || Global("b").IsEmpty());

  state.SetInstructionBudget(-1);

  Run("n = 0; for \"_i\" from 1 to 10 do {n = _i; if (_i == 3) then {setBudget 0}; n = 99}");
  EXPECT_EQ(Error(), EvalInstructionBudget);
  EXPECT_STREQ(Global("n").GetText().Data(), "3");

  // Lifting the budget lets a run go on past what it allowed.
  state.SetInstructionBudget(50);
  EXPECT_EQ(Run("setBudget -1; n = 0; for \"_i\" from 1 to 100 do {n = n + 1}; n"), "100");
  EXPECT_EQ(Error(), EvalOK);
  EXPECT_EQ(state.GetInstructionBudget(), -1);
}

// An assignment that follows an operator is an instruction of its own: a
// budget that ends after the operator leaves the variable as it was.
TEST_F(BudgetSetWhileRunning, TheAssignmentAfterAnOperatorCountsApart)
{
  // new command, const 1, const 0, +, x =, new command, var x, const 1, +, x =
  const char *text = "x = 1 + 0; x = x + 1";
  state.SetInstructionBudget(9);
  Run(text);
  EXPECT_EQ(Error(), EvalInstructionBudget);
  EXPECT_STREQ(Global("x").GetText().Data(), "1");
  state.SetInstructionBudget(10);
  Run(text);
  EXPECT_EQ(Error(), EvalOK);
  EXPECT_STREQ(Global("x").GetText().Data(), "2");
  EXPECT_EQ(state.GetInstructionBudget(), 0);
}
