// The instruction budget that a caller may set around its evaluations.
#include "tests/evaluator/engineTest.h"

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
