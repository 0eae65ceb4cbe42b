/*
 * Gives each flow test a fresh engine with one extra nular that reads the running frame's name,
 * and fails tests whose evaluations leave contexts, namespaces or machines behind.
 */
#include "tests/evaluator/flowTest.h"
#include "engine/Evaluator/vmContext.h"

namespace
{
GameValue &FrameName(GameValue &r, GameState &state)
{
  return r = GameValue(state.GetVMContext()->TopFrame()->_debugName);
}
} // namespace

FlowEngineTest::FlowEngineTest() { state.NewNularOperator(GameNular(GameString, "frameName", FrameName)); }

void FlowEngineTest::TearDown()
{
  EXPECT_EQ(state.GetContextDepth(), 1);
  EXPECT_EQ(state.GetGlobalVariables(), nullptr);
  EXPECT_EQ(state.GetVMContext(), nullptr);
  state.VarResetGlobals();
}

std::string FlowEngineTest::Run(const char *text) { return state.EvaluateMultiple(text).GetText().Data(); }
