/*
 * Registers the test rows on each test's engine, checks its state afterwards, and turns results
 * and instruction lists into strings to compare.
 */
#include "tests/evaluator/engineTest.h"

EngineTest::EngineTest()
{
  RegisterTestRows(state);
  RegisterTestRowsThatNest(state);
  // The counter is no fixture member, so it would carry over between tests.
  TestPlusCalls = 0;
}

void EngineTest::TearDown()
{
  EXPECT_EQ(state.GetContextDepth(), 1);
  EXPECT_EQ(state.GetGlobalVariables(), nullptr);
  EXPECT_EQ(state.GetVMContext(), nullptr);
  // The default namespace outlives this engine; variables left in it would reach the next test.
  state.VarResetGlobals();
}

std::string EngineTest::Run(const char *text) { return state.EvaluateMultiple(text).GetText().Data(); }

std::vector<std::string> Listing(const GameInstructionList &list)
{
  std::vector<std::string> names;
  for (int i = 0; i < list.Size(); ++i) names.push_back(list[i]->GetDebugName().Data());
  return names;
}
